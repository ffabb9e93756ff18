// DORINFO1.DEF, the drop file of the older boards, which many servers of today still write:
// DORINFO1.DEF, or DORINFOn.DEF for node n (a digit 1-9, a letter A-Z for nodes 10-35). The
// node is in the name only; a file of this form under another name is node 1's.
//
//    1  the board's name                 7  the caller's first name
//    2  the sysop's first name           8  the caller's last name
//    3  the sysop's last name            9  the caller's city
//    4  COM port: COM0 local, COM1-COM8 10  graphics: 0 ASCII, 1 ANSI (2 and up taken as ANSI)
//    5  speed: "38400 BAUD,N,8,1"      11  security level
//       ("0 BAUD" or "0": local)       12  minutes left
//    6  a network number, 0 (unused)   13  -1 when a FOSSIL is used (optional, unused)
//
// The format has no convention for handing anything back, so the minutes the door leaves are
// not written into it.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/drop_file.h"

namespace vaskor::tools {

inline constexpr std::size_t kDorinfoLines = 12;
inline constexpr int kDorinfoHighestPort = 8;
inline constexpr int kDorinfoNodeOfName = 1;  // DORINFO1.DEF's, and a file of another name's

// The node a DORINFOn.DEF name gives (1-9, A-Z for 10-35), or 0 for another name.
inline int DorinfoNodeOfName(std::string_view upper) {
  constexpr std::string_view head = "DORINFO";
  constexpr std::string_view tail = ".DEF";
  if (upper.size() != head.size() + 1 + tail.size() || !upper.starts_with(head) ||
      !upper.ends_with(tail))
    return 0;
  const char n = upper[head.size()];
  if (n >= '1' && n <= '9') return n - '0';
  if (n >= 'A' && n <= 'Z') return n - 'A' + 10;
  return 0;
}

inline bool IsDorinfoName(std::string_view upper) {
  return DorinfoNodeOfName(upper) != 0;
}

// Two name lines as one name: "Ada" "Rowe" is "Ada Rowe", a last name alone or a first alone
// as it is.
inline std::string FullName(const DropFileLines& lines, std::size_t first) {
  const std::string& given = lines.Text(first);
  const std::string& family = lines.Text(first + 1);
  if (given.empty() || family.empty()) return given + family;
  return given + " " + family;
}

// "38400 BAUD,N,8,1", "38400", "0 BAUD": the rate, whatever follows a comma after it.
inline int32_t DorinfoSpeed(const DropFileLines& lines) {
  constexpr std::size_t n = 5;
  const std::string& text = lines.Text(n);
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  std::string rest = UpperCase(text.substr(digits));
  const std::size_t word = rest.find_first_not_of(' ');
  rest = word == std::string::npos ? "" : rest.substr(word);
  if (rest.starts_with("BAUD")) rest = rest.substr(4);
  if (digits == 0 || digits > 10 || (!rest.empty() && rest[0] != ','))
    lines.Fail(n, "speed", "\"" + text + "\" is not a speed such as 38400 BAUD,N,8,1");
  const int64_t speed = std::stoll(text.substr(0, digits));
  if (speed > kLongIntMax)
    lines.Fail(n, "speed",
               "\"" + text + "\" is not a speed from 0 to " + std::to_string(kLongIntMax));
  return static_cast<int32_t>(speed);
}

inline void ReadDorinfoLine(const DropFileLines& lines, DropFile& call) {
  call.comPort = ComPortOf(lines, 4, kDorinfoHighestPort, "");
  call.baudRate = DorinfoSpeed(lines);
  call.lockedRate = call.baudRate;
  // Servers say a local call either way: COM0, or a speed of 0.
  call.line = call.comPort == 0 || call.baudRate == 0 ? CallLine::Local : CallLine::Serial;
  const std::string base = UpperCase(lines.Name().substr(lines.Name().find_last_of('/') + 1));
  const int node = DorinfoNodeOfName(base);
  call.node = static_cast<uint8_t>(node != 0 ? node : kDorinfoNodeOfName);
}

inline DropFile ParseDorinfo(const DropFileLines& lines) {
  lines.Need(kDorinfoLines, "DORINFO1.DEF");
  DropFile call;
  call.boardName = lines.Text(1);
  call.sysopName = FullName(lines, 2);
  ReadDorinfoLine(lines, call);
  call.realName = FullName(lines, 7);
  if (call.realName.empty())
    lines.Fail(7, "user name", "neither the first nor the last name (line 8) is given");
  call.location = lines.Text(9);
  call.ansi = lines.Number(10, "graphics", 0, kWordMax) != 0;
  call.securityLevel = static_cast<uint16_t>(lines.Number(11, "security level", 0, kWordMax));
  call.minutesLeft = static_cast<int16_t>(lines.Number(12, "minutes left", 0, kIntegerMax));
  call.secondsLeft = int32_t{call.minutesLeft} * 60;
  return call;
}

}  // namespace vaskor::tools
