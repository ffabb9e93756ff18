// What a BBS server's drop file tells the launcher about one call, whichever form it came in
// (DOOR32.SYS, the 52-line DOOR.SYS, DORINFO1.DEF), and the line-by-line reading the parsers
// share.
//
// A drop file is a text file of one value a line, each line's meaning fixed by its number.
// Lines end in CR LF or LF; spaces and tabs around a value are not part of it; a Ctrl-Z
// (the DOS end-of-file mark some servers still write) ends the file. A value the kit has a
// field for is checked against that field's range, so a number that does not fit is an error
// and never a record quietly holding something else.
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaskor::tools {

// A drop file the launcher refuses, or a call it cannot wire: the message says why.
struct LaunchError {
  std::string message;
};

// The handle a server writes when it has no socket to share (DOOR32.SYS).
inline constexpr long kNoHandle = -1;

// How the caller is connected, as the drop file says.
enum class CallLine : uint8_t { Local, Serial, Telnet };

// The call. Members a format does not carry keep the defaults given here (the README lists
// them); the parsers set the rest.
struct DropFile {
  CallLine line = CallLine::Local;
  long handle = 0;   // DOOR32.SYS: the socket (telnet) or comm handle the server left open
  int comPort = 0;   // DOOR.SYS, DORINFO: the COM number of a serial line
  uint8_t node = 0;  // the server's node
  int32_t baudRate = 0;
  int32_t lockedRate = 0;  // the port's rate; DOOR32.SYS gives only one rate, used for both
  std::string boardName;   // DORINFO: the board's; DOOR32.SYS: the server's software (BBSID)
  std::string realName;
  std::string alias;
  std::string location;
  std::string phone;
  std::string lastCallDate;
  std::string lastCallTime;
  std::string birthDate;
  std::string comment;    // DOOR.SYS: the comment the board keeps on the caller
  std::string sysopName;  // DOOR.SYS, DORINFO: what the board calls its sysop
  uint16_t securityLevel = 0;
  int16_t minutesLeft = 0;
  int32_t secondsLeft = 0;  // DOOR.SYS only; the others count minutes alone
  bool ansi = false;
  uint16_t pageLength = 24;
  uint16_t timesCalled = 0;
  uint16_t uploads = 0;
  uint16_t downloads = 0;
  uint16_t messagesPosted = 0;
  int32_t uploadBytes = 0;
  int32_t downloadBytes = 0;
  int32_t downloadBytesPerDay = 0;
  uint8_t conference = 0;
};

// The lines of a drop file, each value trimmed, and the checks every numbered value gets.
class DropFileLines {
 public:
  DropFileLines(std::string_view bytes, std::string name) : name_(std::move(name)) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      lines_.push_back(Trim(bytes.substr(0, end)));
      bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
  }

  std::size_t Count() const { return lines_.size(); }
  const std::string& Name() const { return name_; }

  // Refuses a file with fewer lines than the form has.
  void Need(std::size_t count, std::string_view form) const {
    if (lines_.size() >= count) return;
    throw LaunchError{name_ + ": " + std::to_string(lines_.size()) +
                      (lines_.size() == 1 ? " line" : " lines") + ", but " + std::string(form) +
                      " has " + std::to_string(count)};
  }

  // Line n (from 1), as text.
  const std::string& Text(std::size_t n) const { return lines_.at(n - 1); }

  // Line n as a whole number from low to high; what names the value in the message.
  int64_t Number(std::size_t n, std::string_view what, int64_t low, int64_t high) const {
    const std::string& text = Text(n);
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
      Fail(n, what,
           "\"" + text + "\" is not a number from " + std::to_string(low) + " to " +
               std::to_string(high));
    return value;
  }

  [[noreturn]] void Fail(std::size_t n, std::string_view what, const std::string& why) const {
    throw LaunchError{name_ + ": line " + std::to_string(n) + " (" + std::string(what) +
                      "): " + why};
  }

 private:
  static std::string Trim(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return "";
    return std::string(line.substr(start, line.find_last_not_of(" \t\r") - start + 1));
  }

  std::string name_;
  std::vector<std::string> lines_;
};

inline std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "COM2" (with a colon after it or not) is COM port 2; COM0 is a local call. colon says how
// the format writes the ports, for the message.
inline int ComPortOf(const DropFileLines& lines, std::size_t n, int highest,
                     std::string_view colon) {
  std::string port = UpperCase(lines.Text(n));
  if (!port.empty() && port.back() == ':') port.pop_back();
  const bool digits = port.size() > 3 && port.size() <= 6 && port.starts_with("COM") &&
                      std::all_of(port.begin() + 3, port.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c));
                      });
  const int number = digits ? std::stoi(port.substr(3)) : -1;
  if (number < 0 || number > highest)
    lines.Fail(n, "COM port",
               "\"" + lines.Text(n) + "\" is not COM0" + std::string(colon) + " to COM" +
                   std::to_string(highest) + std::string(colon));
  return number;
}

// The ranges of the kit's fields that drop-file values go into.
inline constexpr int64_t kLongIntMax = INT32_MAX;
inline constexpr int64_t kWordMax = UINT16_MAX;
inline constexpr int64_t kIntegerMax = INT16_MAX;
inline constexpr int64_t kByteMax = UINT8_MAX;

}  // namespace vaskor::tools
