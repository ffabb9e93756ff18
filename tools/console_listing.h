// The nodes whose doors serve a console in a directory, each asked what it is doing: the
// node, the caller on it, whether a console is attached. Sockets left by doors that ended
// answer nothing and are not listed.
#pragma once

#include <dirent.h>
#include <poll.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/console_connection.h"

namespace vaskor::tools {

inline constexpr int kListingAnswerMs = 2000;

struct ServedNode {
  std::string socket;
  std::string node, caller, console;
};

// The served nodes in order of node, or false with why in error (a directory that is not
// private is not looked in).
inline bool ListServedNodes(const std::string& directory, std::vector<ServedNode>& nodes,
                            std::string& error) {
  const int dirFd = OpenPrivateDirectory(directory, error);
  if (dirFd < 0) return false;
  DIR* listing = fdopendir(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing == nullptr) {
    error = directory + ": " + std::strerror(errno);
    close(dirFd);
    return false;
  }
  struct Asked {
    ServedNode node;
    int fd;
  };
  std::vector<Asked> asked;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(info.st_mode))
      continue;
    std::string ignored;
    const int fd = ConnectInDirectory(dirFd, directory + "/" + name, name, ignored);
    if (fd < 0) continue;
    std::string hello;
    console::AppendFrame(hello, console::FrameType::kHello,
                         console::HelloPayload(console::Request::kQuery, 0, 0));
    if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
      close(fd);
      continue;
    }
    asked.push_back(Asked{ServedNode{directory + "/" + name, "", "", ""}, fd});
  }
  closedir(listing);
  close(dirFd);
  // Every door is asked at once, and gets the same time to answer.
  const int64_t deadline = MonotonicMillis() + kListingAnswerMs;
  for (Asked& one : asked) {
    ConsoleConnection connection(one.fd);
    const int64_t left = std::max<int64_t>(0, deadline - MonotonicMillis());
    console::FrameType type{};
    std::string payload, why;
    if (!connection.Await(type, payload, static_cast<int>(left), why) ||
        type != console::FrameType::kInfo)
      continue;
    one.node.node = console::InfoValue(payload, "node");
    one.node.caller = console::InfoValue(payload, "caller");
    one.node.console = console::InfoValue(payload, "console");
    nodes.push_back(one.node);
  }
  std::sort(nodes.begin(), nodes.end(), [](const ServedNode& a, const ServedNode& b) {
    return a.node != b.node ? a.node < b.node : a.socket < b.socket;
  });
  return true;
}

inline std::string ListingText(const std::string& directory, const std::vector<ServedNode>& nodes) {
  if (nodes.empty()) return "No door serves a console in " + directory + ".\n";
  std::string text = "NODE  CALLER                          CONSOLE   SOCKET\n";
  for (const ServedNode& node : nodes) {
    std::string caller = node.caller.empty() ? "-" : node.caller;
    std::string line = (node.node.empty() ? "?" : node.node);
    line.resize(6, ' ');
    line += caller;
    // The caller's name is UTF-8: pad by characters, not bytes.
    std::size_t shown = 0;
    for (unsigned char c : caller) shown += (c & 0xC0) != 0x80;
    line.append(shown < 32 ? 32 - shown : 1, ' ');
    std::string state = node.console;
    state.resize(std::max<std::size_t>(state.size() + 1, 10), ' ');
    text += line + state + node.socket + "\n";
  }
  return text;
}

}  // namespace vaskor::tools
