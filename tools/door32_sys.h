// DOOR32.SYS, the drop file of today's BBS servers, as its published layout has it: eleven
// lines, one value each.
//
//    1  comm type: 0 local, 1 serial, 2 telnet
//    2  comm or socket handle (the server leaves it open for the door); -1 for none, from a
//       server that offers the caller on a local port instead
//    3  baud rate
//    4  the server's software and version (BBSID)
//    5  the user's record number
//    6  the user's real name
//    7  the user's handle (alias)
//    8  security level
//    9  minutes left
//   10  emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 maximum graphics
//   11  node
//
// The format carries nothing back to the server.
#pragma once

#include <climits>
#include <string>
#include <string_view>

#include "tools/drop_file.h"

namespace vaskor::tools {

inline constexpr std::size_t kDoor32SysLines = 11;

inline bool IsDoor32SysName(std::string_view upper) {
  return upper == "DOOR32.SYS";
}

inline CallLine Door32SysLine(const DropFileLines& lines) {
  switch (lines.Number(1, "comm type", 0, 2)) {
    case 0:
      return CallLine::Local;
    case 1:
      return CallLine::Serial;
    default:
      return CallLine::Telnet;
  }
}

// Every emulation past plain ASCII is a superset of ANSI on the terminals that offer it.
inline bool Door32SysAnsi(const DropFileLines& lines) {
  return lines.Number(10, "emulation", 0, 4) != 0;
}

inline DropFile ParseDoor32Sys(const DropFileLines& lines) {
  lines.Need(kDoor32SysLines, "DOOR32.SYS");
  DropFile call;
  call.line = Door32SysLine(lines);
  call.handle = static_cast<long>(lines.Number(2, "comm handle", kNoHandle, INT_MAX));
  call.baudRate = static_cast<int32_t>(lines.Number(3, "baud rate", 0, kLongIntMax));
  call.lockedRate = call.baudRate;
  call.boardName = lines.Text(4);
  call.realName = lines.Text(6);
  call.alias = lines.Text(7);
  if (call.realName.empty() && call.alias.empty())
    lines.Fail(6, "user name", "neither the name nor the handle (line 7) is given");
  call.securityLevel = static_cast<uint16_t>(lines.Number(8, "security level", 0, kWordMax));
  call.minutesLeft = static_cast<int16_t>(lines.Number(9, "minutes left", 0, kIntegerMax));
  call.secondsLeft = int32_t{call.minutesLeft} * 60;
  call.ansi = Door32SysAnsi(lines);
  call.node = static_cast<uint8_t>(lines.Number(11, "node", 0, kByteMax));
  return call;
}

}  // namespace vaskor::tools
