// Opening the line a COM port names. The lines that wait for their caller (listen, pty) do
// so here, at start-up, so that the door finds carrier when it opens the port, and so does
// the question of an automatic terminal profile, before the door writes a byte.
#include "platform/linux/lines/line_factory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/linux/lines/network_line.h"
#include "platform/linux/lines/terminal_lines.h"

namespace platform::host {
namespace {

bool StartsWith(const std::string& text, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// "<host>:<port>" or "[<v6 host>]:<port>"; with host optional, "<port>" alone.
bool SplitHostPort(const std::string& text, bool host_optional, std::string& host,
                   std::string& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    if (!host_optional || text.empty()) return false;
    host = "127.0.0.1";
    port = text;
    return true;
  }
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty() && !port.empty();
}

// The line itself, its caller there (a listening or pseudo-terminal line waits for one).
std::unique_ptr<FdLine> OpenBareLine(int com, const std::string& name, bool telnet,
                                     std::string& error) {
  std::string rest, host, port;
  if (StartsWith(name, "socket:", rest)) {
    char* end = nullptr;
    const long fd = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end || fd < 0) {
      error = "bad descriptor \"" + rest + "\"";
      return nullptr;
    }
    return OpenSocketLine(static_cast<int>(fd), telnet, error);
  }
  if (StartsWith(name, "tcp:", rest)) {
    if (!SplitHostPort(rest, false, host, port)) {
      error = "tcp: needs <host>:<port>";
      return nullptr;
    }
    return OpenTcpLine(host, port, telnet, error);
  }
  if (StartsWith(name, "listen:", rest)) {
    if (!SplitHostPort(rest, true, host, port)) {
      error = "listen: needs [<host>:]<port>";
      return nullptr;
    }
    auto line = std::make_unique<ListenLine>(telnet);
    if (!line->Listen(host, port, error)) return nullptr;
    std::fprintf(stderr, "COM%d: waiting for a caller on %s port %u\n", com, host.c_str(),
                 line->port());
    line->WaitForCaller();
    return line;
  }
  if (StartsWith(name, "tty:", rest)) return OpenTtyLine(rest, error);
  if (name == "pty") {
    auto line = std::make_unique<PtyLine>();
    if (!line->Open(error)) return nullptr;
    std::fprintf(stderr, "COM%d: the caller's pseudo-terminal is %s\n", com, line->path().c_str());
    line->WaitForTerminal();
    return line;
  }
  if (name == "stdio") return OpenStdioLine(error);
  error = "unknown line \"" + name + "\"";
  return nullptr;
}

TerminalProfile ProfileOf(TerminalChoice choice) {
  switch (choice) {
    case TerminalChoice::kAnsiBbs:
      return TerminalProfile::kAnsiBbs;
    case TerminalChoice::kVtUtf8:
      return TerminalProfile::kVtUtf8;
    default:  // ANSI, and what an automatic choice starts from and keeps without an answer
      return TerminalProfile::kAnsi;
  }
}

}  // namespace

// Without a choice: automatic where the door speaks telnet itself (socket: and tcp: without
// raw, listen:), so that a caller's VT terminal is known without the sysop's guessing; ANSI
// where it cannot ask (a raw network line, tty:, stdio, pty), which every ANSI terminal shows
// right.
TerminalChoice LineDefault(const std::string& name, bool telnet) {
  const bool network = name.compare(0, 7, "socket:") == 0 || name.compare(0, 4, "tcp:") == 0 ||
                       name.compare(0, 7, "listen:") == 0;
  return network && telnet ? TerminalChoice::kAutomatic : TerminalChoice::kAnsi;
}

std::unique_ptr<Line> OpenLine(int com, const std::string& name, bool telnet,
                               TerminalChoice terminal, std::string& error) {
  std::unique_ptr<FdLine> line = OpenBareLine(com, name, telnet, error);
  if (!line) return nullptr;
  if (terminal == TerminalChoice::kLineDefault) terminal = LineDefault(name, telnet);
  line->SetTerminalProfile(ProfileOf(terminal));
  if (terminal == TerminalChoice::kAutomatic) {
    // A BBS that handed the connection over may have had the option on already, and then
    // the client does not answer the DO again: the request goes with it.
    line->AskTerminalType(name.compare(0, 7, "socket:") == 0);
    line->AwaitTerminalType(kTerminalTypeWaitMs);
  }
  return line;
}

}  // namespace platform::host
