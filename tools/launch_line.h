// The caller's line as the door's COM1 is wired to it (the value of VASKOR_COM1), from the
// drop file's comm type and handle: the telnet connection the server left open becomes a
// socket line, a serial port a tty line on the device the sysop names (a drop file gives a
// COM number or a handle, never a device), and a local call no line at all. The options the
// sysop gives (a terminal profile, raw) follow as they are.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/drop_file.h"
#include "tools/drop_format.h"

namespace vaskor::tools {

struct LineChoices {
  std::string ttyPath;               // the serial device of a serial call
  std::vector<std::string> options;  // appended to the line's option list as given
};

// Why descriptor fd is not a caller's connection, or "" when it is one: open, a socket, a
// stream, and connected rather than listening.
inline std::string SocketFault(long fd) {
  const int handle = static_cast<int>(fd);
  if (::fcntl(handle, F_GETFD) < 0) return "is not open";
  struct stat info {};
  if (::fstat(handle, &info) != 0 || !S_ISSOCK(info.st_mode)) return "is not a socket";
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
    return "is not a stream socket";
  int listening = 0;
  size = sizeof listening;
  if (::getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening)
    return "is a listening socket, not a caller's connection";
  return "";
}

inline std::string SerialPortName(const DropFile& call, LineSource source) {
  if (source == LineSource::ComPort) return "COM" + std::to_string(call.comPort);
  return "the serial line of comm handle " + std::to_string(call.handle);
}

inline std::string SerialLine(const DropFile& call, LineSource source, const std::string& ttyPath) {
  if (ttyPath.empty())
    throw LaunchError{"the caller is on " + SerialPortName(call, source) +
                      "; name its device with --tty (a drop file gives no device)"};
  struct stat info {};
  if (::stat(ttyPath.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
    throw LaunchError{"the serial device " + ttyPath + " (--tty) is not a terminal device"};
  return "tty:" + ttyPath;
}

inline std::string SocketLine(const DropFile& call) {
  const std::string fault = SocketFault(call.handle);
  if (!fault.empty())
    throw LaunchError{"the telnet handle " + std::to_string(call.handle) + " " + fault};
  return "socket:" + std::to_string(call.handle);
}

// VASKOR_COM1's value, or nothing for a local call; source: how the drop file's form names
// the line.
inline std::optional<std::string> ComWiringFor(const DropFile& call, LineSource source,
                                               const LineChoices& choices) {
  std::string line;
  switch (call.line) {
    case CallLine::Local:
      return std::nullopt;
    case CallLine::Serial:
      line = SerialLine(call, source, choices.ttyPath);
      break;
    case CallLine::Telnet:
      line = SocketLine(call);
      break;
  }
  for (const std::string& option : choices.options) line += "," + option;
  return line;
}

}  // namespace vaskor::tools
