// quendril-console's command line: a node to attach to (in the directory of all nodes'
// sockets) or a socket's path, or the list of the nodes served in the directory.
#pragma once

#include <string>
#include <vector>

namespace vaskor::tools {

inline constexpr char kConsoleUsage[] =
    "Usage: quendril-console [-d DIR] NODE    attach to the door on node NODE (0-9)\n"
    "       quendril-console SOCKET           attach to the door serving SOCKET (a path)\n"
    "       quendril-console [-d DIR] -l      list the nodes served in DIR, with their callers\n"
    "       quendril-console -h               this help (also -? and --help)\n"
    "       quendril-console --version        the version\n"
    "\n"
    "DIR is the directory the doors serve their consoles in, one socket per node\n"
    "(VASKOR_CONSOLE=socket:DIR/ for the doors). It defaults to the directory that\n"
    "VASKOR_CONSOLE names here, else $XDG_RUNTIME_DIR/quendril. It must be the user's own,\n"
    "mode 0700, and neither it nor the socket may be a link.\n"
    "\n"
    "Attached, the door's screen is drawn here and every key goes to the door as the\n"
    "sysop's, hot keys and all. Ctrl-] detaches (it is no hot key: the door never sees\n"
    "it); the door goes on. A shell started with Alt+J runs on this terminal; detaching\n"
    "there hangs the shell up.\n";

enum class ConsoleAction { kAttach, kList, kHelp, kVersion };

// After a successful parse to kAttach, socket is filled in whichever way the target was given. For
// help and version the parse stops early, so the other fields mean nothing.
struct ConsoleOptions {
  ConsoleAction action = ConsoleAction::kList;
  std::string directory;  // of all nodes' sockets
  std::string socket;     // the socket to attach to
  // Stays -1 unless the target was a single digit; 0 is a valid node.
  int node = -1;
};

// The directory VASKOR_CONSOLE names for all nodes (socket:DIR/), else $XDG_RUNTIME_DIR's
// quendril, else "".
inline std::string DefaultConsoleDirectory(const char* console, const char* runtime) {
  const std::string form = "socket:";
  if (console != nullptr) {
    std::string value = console;
    // A value shorter than the prefix simply compares unequal, so it needs no length check first.
    if (value.compare(0, form.size(), form) == 0) {
      value = value.substr(form.size());
      // A trailing slash marks a directory for all nodes: "socket:/run/q//" gives "/run/q", while
      // "socket:/" keeps its one slash and stays the root.
      if (!value.empty() && value.back() == '/') {
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value;
      }
      // Without the trailing slash the value names one socket, and its parent is used:
      // "socket:/run/q/node3" gives "/run/q". A name with no slash at all falls through to the
      // runtime directory.
      const std::size_t slash = value.rfind('/');
      if (slash != std::string::npos) return slash == 0 ? "/" : value.substr(0, slash);
    }
  }
  // A relative runtime directory is ignored, since it would depend on where the client was
  // started.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/quendril";
  return "";
}

// False, with why in error, for a command line that is none of the forms above.
inline bool ParseConsoleOptions(const std::vector<std::string>& arguments,
                                const std::string& defaultDirectory, ConsoleOptions& options,
                                std::string& error) {
  options = ConsoleOptions{};
  options.directory = defaultDirectory;
  bool list = false;
  std::string target;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Arguments are read in order and help returns at once: "-h --bad" shows help, but "--bad -h"
    // fails on the unknown option.
    if (argument == "-h" || argument == "-?" || argument == "--help") {
      options.action = ConsoleAction::kHelp;
      return true;
    } else if (argument == "--version") {
      options.action = ConsoleAction::kVersion;
      return true;
    } else if (argument == "-l" || argument == "--list") {
      list = true;
    } else if (argument == "-d" || argument == "--dir") {
      // Steps on to the value, so the loop does not read it again as an option or target. The
      // value is taken as it stands, even with a leading dash, and the last one given wins.
      if (++i == arguments.size()) {
        error = argument + " needs a directory";
        return false;
      }
      options.directory = arguments[i];
    } else if (!argument.empty() && argument[0] == '-') {
      error = "unknown option " + argument;
      return false;
    } else if (!target.empty()) {
      error = "one node or socket at a time";
      return false;
    } else {
      target = argument;
    }
  }
  // Checked after the loop because -l and the target may come in either order.
  if (list && !target.empty()) {
    error = "-l lists the nodes: it takes no node";
    return false;
  }
  // No target means the list, with or without -l.
  if (target.empty()) {
    options.action = ConsoleAction::kList;
  } else if (target.find('/') != std::string::npos) {
    // Any slash makes the target a path, so a socket in the working directory has to be written as
    // "./name".
    options.action = ConsoleAction::kAttach;
    options.socket = target;
  } else if (target.size() == 1 && target[0] >= '0' && target[0] <= '9') {
    options.action = ConsoleAction::kAttach;
    options.node = target[0] - '0';
  } else {
    error = "\"" + target + "\" is neither a node (0-9) nor a socket's path";
    return false;
  }
  // Only a node or the list needs a directory; an explicit socket path passes without one.
  if (options.socket.empty() && options.directory.empty()) {
    error = "no directory: give -d DIR, or set VASKOR_CONSOLE=socket:DIR/";
    return false;
  }
  while (options.directory.size() > 1 && options.directory.back() == '/')
    options.directory.pop_back();
  // Built after the trim, so "-d /run/q/ 3" gives "/run/q/node3".
  if (options.node >= 0)
    options.socket = options.directory + "/node" + std::to_string(options.node);
  return true;
}

}  // namespace vaskor::tools
