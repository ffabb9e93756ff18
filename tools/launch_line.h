// The caller's line as the door's COM1 is wired to it (the value of VASKOR_COM1), from the
// drop file's comm type and handle: the telnet connection the server left open (or the one
// the launcher made with --connect) becomes a socket line, a serial port a tty line on the
// device the sysop names (a drop file gives a COM number or a handle, never a device), and a
// local call no line at all. The options the sysop gives (a terminal profile, raw) follow as
// they are.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/lines/socket_fault.h"
#include "tools/drop_file.h"
#include "tools/drop_format.h"

namespace vaskor::tools {

struct LineChoices {
  std::string ttyPath;               // the serial device of a serial call
  std::vector<std::string> options;  // appended to the line's option list as given
  std::string stdinTerminal;         // the terminal device on standard input, or ""
  std::string connect;               // --connect's HOST:PORT, or ""
  int connected = -1;                // the connection made to it, once made
};

// Why a descriptor is not a caller's connection ("" when it is one, or was and the caller has
// gone): the door asks its socket: line the same.
using platform::host::SocketFault;

// The terminal device on standard input, or "" when it is not a terminal.
inline std::string StdinTerminal() {
  if (::isatty(STDIN_FILENO) == 0) return "";
  const char* name = ::ttyname(STDIN_FILENO);
  return name != nullptr ? name : "";
}

inline std::string SerialPortName(const DropFile& call, LineSource source) {
  if (source == LineSource::ComPort) return "COM" + std::to_string(call.comPort);
  return "the serial line of comm handle " + std::to_string(call.handle);
}

// A COM port with no device named is the terminal on standard input, when there is one: a
// server that runs its doors on a pseudo-terminal (or a serial node under getty) has its
// caller there, and the door, finding its own terminal is the caller's line, runs headless.
inline std::string SerialLine(const DropFile& call, LineSource source, const LineChoices& choices) {
  if (choices.ttyPath.empty() && source == LineSource::ComPort && !choices.stdinTerminal.empty())
    return "tty:" + choices.stdinTerminal;
  if (choices.ttyPath.empty() && source == LineSource::ComPort)
    throw LaunchError{"the caller is on " + SerialPortName(call, source) +
                      " and standard input is not a terminal; name the line's device with "
                      "--tty, or start the launcher on the caller's terminal"};
  if (choices.ttyPath.empty())
    throw LaunchError{"the caller is on " + SerialPortName(call, source) +
                      "; name its device with --tty (a drop file gives no device)"};
  struct stat info {};
  if (::stat(choices.ttyPath.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
    throw LaunchError{"the serial device " + choices.ttyPath + " (--tty) is not a terminal device"};
  return "tty:" + choices.ttyPath;
}

inline std::string SocketLine(const DropFile& call, const LineChoices& choices) {
  if (choices.connected >= 0) return "socket:" + std::to_string(choices.connected);
  if (call.handle == kNoHandle)
    throw LaunchError{
        "the drop file gives comm handle -1: the server shares no socket; for a "
        "server that offers the caller on a local port, give that port with "
        "--connect HOST:PORT"};
  const std::string fault = SocketFault(call.handle);
  if (!fault.empty())
    throw LaunchError{"the telnet handle " + std::to_string(call.handle) + " " + fault};
  return "socket:" + std::to_string(call.handle);
}

// A line with the options the sysop gave, as they are.
inline std::string WithOptions(std::string line, const LineChoices& choices) {
  for (const std::string& option : choices.options) line += "," + option;
  return line;
}

// --connect is for a call with a caller: a local call has none to connect to.
inline void NeedCallerToConnect(const DropFile& call, const LineChoices& choices) {
  if (!choices.connect.empty() && call.line == CallLine::Local)
    throw LaunchError{
        "the drop file describes a local call, which has no caller to connect to "
        "(--connect)"};
}

// VASKOR_COM1's value, or nothing for a local call; source: how the drop file's form names
// the line.
inline std::optional<std::string> ComWiringFor(const DropFile& call, LineSource source,
                                               const LineChoices& choices) {
  NeedCallerToConnect(call, choices);
  std::string line;
  switch (call.line) {
    case CallLine::Local:
      return std::nullopt;
    case CallLine::Serial:
      line = choices.connected >= 0 ? SocketLine(call, choices) : SerialLine(call, source, choices);
      break;
    case CallLine::Telnet:
      line = SocketLine(call, choices);
      break;
  }
  return WithOptions(line, choices);
}

}  // namespace vaskor::tools
