// quendril-console: the sysop's console of a door that runs without a terminal. It attaches
// to the socket the door serves (VASKOR_CONSOLE=socket:...), draws the door's screen on this
// terminal and passes this terminal's keys to the door as the sysop's; Ctrl-] detaches. It
// also lists the nodes served in a directory, with the caller on each.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/console_connection.h"
#include "tools/console_listing.h"
#include "tools/console_options.h"
#include "tools/console_terminal.h"
#include "tools/console_view.h"

namespace vaskor::tools {
namespace {

constexpr int kAnswerMs = 5000;

int Fail(const std::string& text) {
  std::fprintf(stderr, "quendril-console: %s\n", text.c_str());
  return 1;
}

int List(const std::string& directory) {
  std::vector<ServedNode> nodes;
  std::string error;
  if (!ListServedNodes(directory, nodes, error)) return Fail(error);
  std::fputs(ListingText(directory, nodes).c_str(), stdout);
  return 0;
}

std::string NodeName(const std::string& info, const std::string& socket) {
  const std::string node = console::InfoValue(info, "node");
  return node.empty() ? "the door at " + socket : "the door on node " + node;
}

int Attach(const std::string& socket) {
  ConsoleTerminal terminal;
  std::string error;
  int rows = 25, columns = 80;
  terminal.Size(rows, columns);
  const int fd = ConnectConsole(socket, error);
  if (fd < 0) return Fail(error);
  ConsoleConnection connection(fd);
  connection.Send(console::FrameType::kHello,
                  console::HelloPayload(console::Request::kAttach, static_cast<uint16_t>(rows),
                                        static_cast<uint16_t>(columns)));
  console::FrameType type{};
  std::string info;
  if (!connection.Await(type, info, kAnswerMs, error)) return Fail(socket + ": " + error);
  if (type == console::FrameType::kRefused) return Fail(socket + ": " + info);
  if (type != console::FrameType::kInfo) return Fail(socket + ": that is no door's console");
  if (!terminal.Start(error)) return Fail(error);
  ConsoleView view(connection, terminal);
  const ViewEnd end = view.Run();
  terminal.Stop();
  const std::string name = NodeName(info, socket);
  switch (end) {
    case ViewEnd::kDetached:
      std::printf("quendril-console: detached from %s; the door goes on\n", name.c_str());
      return 0;
    case ViewEnd::kDoorEnded:
      // What the door showed last, as the door leaves it on its own terminal.
      std::fputs(LastScreenOf(view.Screen()).c_str(), stdout);
      std::printf("quendril-console: %s has ended\n", name.c_str());
      return 0;
    case ViewEnd::kLost:
      return Fail("the connection to " + name + " was lost");
    case ViewEnd::kBroken:
      return Fail(name + " sent what no door sends; detached");
  }
  return 1;
}

}  // namespace
}  // namespace vaskor::tools

int main(int argc, char** argv) {
  using namespace vaskor::tools;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ConsoleOptions options;
  std::string error;
  const std::string directory =
      DefaultConsoleDirectory(std::getenv("VASKOR_CONSOLE"), std::getenv("XDG_RUNTIME_DIR"));
  if (!ParseConsoleOptions(arguments, directory, options, error)) {
    std::fprintf(stderr, "quendril-console: %s\n\n%s", error.c_str(), kConsoleUsage);
    return 2;
  }
  switch (options.action) {
    case ConsoleAction::kHelp:
      std::fputs(kConsoleUsage, stdout);
      return 0;
    case ConsoleAction::kVersion:
      std::fputs("quendril-console " QUENDRIL_VERSION "\n", stdout);
      return 0;
    case ConsoleAction::kList:
      return List(options.directory);
    case ConsoleAction::kAttach:
      return Attach(options.socket);
  }
  return 1;
}
