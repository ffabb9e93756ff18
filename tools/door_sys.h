// DOOR.SYS in its 52-line form, as its published layout has it, and the time left written
// back into it when the door ends (a server that reads the file back learns the time the
// door used from lines 18 and 19). The lines the launcher reads:
//
//    1  COM port: COM0: for a local call, COM1: and up for a serial line
//    2  baud rate                         28  uploads
//    4  node                              29  downloads
//    5  the port's (DTE) rate             31  download limit a day, in KB
//   10  the user's name                   32  birth date
//   11  location                          35  the sysop's name
//   12  home phone                        36  alias
//   15  security level                    45  time of the last call
//   16  times on                          48  KB uploaded
//   17  date of the last call             49  KB downloaded
//   18  seconds left                      50  comment on the user
//   19  minutes left                      52  messages left
//   20  graphics: GR ANSI, NG none, 7E seven-bit without ANSI (RIP taken as ANSI)
//   21  page length
//   24  the conference the caller came from: a number (a letter, as some servers write,
//       leaves conference 0)
//
// The others (parity, the toggles, password, paths, protocol and the like) the kit has no
// field for; they are kept as they are when the file is written back.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/drop_file.h"

namespace vaskor::tools {

inline constexpr std::size_t kDoorSysLines = 52;
inline constexpr std::size_t kDoorSysSecondsLine = 18;
inline constexpr std::size_t kDoorSysMinutesLine = 19;
// The byte totals are given in KB: the most that still fits a longint of bytes.
inline constexpr int64_t kKilobytesMax = kLongIntMax / 1024;

inline bool IsDoorSysName(std::string_view upper) {
  return upper == "DOOR.SYS";
}

inline bool DoorSysAnsi(const DropFileLines& lines) {
  const std::string mode = UpperCase(lines.Text(20));
  if (mode == "GR" || mode == "RIP") return true;
  if (mode == "NG" || mode == "7E") return false;
  lines.Fail(20, "graphics mode", "\"" + lines.Text(20) + "\" is not GR, NG or 7E");
}

inline uint8_t DoorSysConference(const DropFileLines& lines) {
  const std::string& text = lines.Text(24);
  const bool number =
      !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
  return number ? static_cast<uint8_t>(lines.Number(24, "conference", 0, kByteMax)) : 0;
}

inline int32_t Kilobytes(const DropFileLines& lines, std::size_t n, std::string_view what) {
  return static_cast<int32_t>(lines.Number(n, what, 0, kKilobytesMax) * 1024);
}

inline uint16_t Word(const DropFileLines& lines, std::size_t n, std::string_view what) {
  return static_cast<uint16_t>(lines.Number(n, what, 0, kWordMax));
}

inline void ReadDoorSysLine(const DropFileLines& lines, DropFile& call) {
  call.comPort = ComPortOf(lines, 1, kByteMax, ":");
  call.line = call.comPort == 0 ? CallLine::Local : CallLine::Serial;
  call.baudRate = static_cast<int32_t>(lines.Number(2, "baud rate", 0, kLongIntMax));
  call.node = static_cast<uint8_t>(lines.Number(4, "node", 0, kByteMax));
  call.lockedRate = static_cast<int32_t>(lines.Number(5, "port rate", 0, kLongIntMax));
}

inline void ReadDoorSysUser(const DropFileLines& lines, DropFile& call) {
  call.realName = lines.Text(10);
  call.alias = lines.Text(36);
  if (call.realName.empty() && call.alias.empty())
    lines.Fail(10, "user name", "neither the name nor the alias (line 36) is given");
  call.location = lines.Text(11);
  call.phone = lines.Text(12);
  call.lastCallDate = lines.Text(17);
  call.birthDate = lines.Text(32);
  call.sysopName = lines.Text(35);
  call.lastCallTime = lines.Text(45);
  call.comment = lines.Text(50);
}

inline void ReadDoorSysAccount(const DropFileLines& lines, DropFile& call) {
  call.securityLevel = Word(lines, 15, "security level");
  call.timesCalled = Word(lines, 16, "times on");
  call.secondsLeft =
      static_cast<int32_t>(lines.Number(kDoorSysSecondsLine, "seconds left", 0, kLongIntMax));
  call.minutesLeft =
      static_cast<int16_t>(lines.Number(kDoorSysMinutesLine, "minutes left", 0, kIntegerMax));
  call.ansi = DoorSysAnsi(lines);
  call.pageLength = Word(lines, 21, "page length");
  call.conference = DoorSysConference(lines);
  call.uploads = Word(lines, 28, "uploads");
  call.downloads = Word(lines, 29, "downloads");
  call.downloadBytesPerDay = Kilobytes(lines, 31, "download limit a day in KB");
  call.uploadBytes = Kilobytes(lines, 48, "KB uploaded");
  call.downloadBytes = Kilobytes(lines, 49, "KB downloaded");
  call.messagesPosted = Word(lines, 52, "messages left");
}

inline DropFile ParseDoorSys(const DropFileLines& lines) {
  lines.Need(kDoorSysLines, "DOOR.SYS");
  DropFile call;
  ReadDoorSysLine(lines, call);
  ReadDoorSysUser(lines, call);
  ReadDoorSysAccount(lines, call);
  return call;
}

// The time left to write back: the minutes the door left in the record, and the seconds
// moved by as many minutes as the door used (or was given by the sysop), neither below 0.
struct DoorSysTimeLeft {
  int32_t seconds;
  int32_t minutes;
};

inline DoorSysTimeLeft TimeLeftAfterDoor(const DropFile& call, int32_t minutesAfter) {
  const int64_t seconds =
      int64_t{call.secondsLeft} + (int64_t{minutesAfter} - call.minutesLeft) * 60;
  return {static_cast<int32_t>(std::clamp<int64_t>(seconds, 0, kLongIntMax)),
          std::max<int32_t>(minutesAfter, 0)};
}

// The file's bytes with line n's value replaced, its line end and every other byte kept.
inline std::string ReplaceLine(std::string bytes, std::size_t n, const std::string& value) {
  std::size_t start = 0;
  for (std::size_t line = 1; line < n; ++line) {
    start = bytes.find('\n', start);
    if (start == std::string::npos) return bytes;
    ++start;
  }
  std::size_t end = bytes.find('\n', start);
  if (end == std::string::npos) end = bytes.size();
  if (end > start && bytes[end - 1] == '\r') --end;
  return bytes.replace(start, end - start, value);
}

// The DOOR.SYS bytes with the time left after the door: unchanged when the door left the
// minutes as they were.
inline std::string DoorSysWithTimeLeft(const std::string& bytes, const DropFile& call,
                                       int32_t minutesAfter) {
  if (minutesAfter == call.minutesLeft) return bytes;
  const DoorSysTimeLeft left = TimeLeftAfterDoor(call, minutesAfter);
  const std::string seconds = ReplaceLine(bytes, kDoorSysSecondsLine, std::to_string(left.seconds));
  return ReplaceLine(seconds, kDoorSysMinutesLine, std::to_string(left.minutes));
}

}  // namespace vaskor::tools
