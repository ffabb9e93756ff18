// Text formatting for fields and messages, the file-existence test and the Shift keys.
#include "kit/console/text_helpers.h"

#include "platform/dos_files.h"
#include "platform/memory.h"
#include "platform/short_string.h"

namespace vaskor {

namespace {

constexpr std::size_t kMaxDosPath = 79;
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02;

}  // namespace

bool FileExists(const std::string& name) {
  uint16_t attributes = 0;
  // A name over 79 characters is looked up by its first 79; any DOS error counts as no file.
  if (platform::DosGetAttributes(name.substr(0, kMaxDosPath), attributes) != 0) return false;
  return (attributes & (platform::kAttrDirectory | platform::kAttrVolume)) == 0;
}

int16_t TextToNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // One sign at most: in "+-5" the second one fails the digit test and the result is 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  int32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // 32768 passes here because the sign is applied later: "-32768" is valid, while plain "32768"
    // is refused after the loop. Leaving at once also keeps a long run of digits from overflowing
    // value.
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > 32767) return 0;
  return static_cast<int16_t>(value);
}

std::string NumberText(int32_t value, uint8_t width) {
  std::string digits = std::to_string(value);
  // A number wider than the field is returned whole, so the subtraction below cannot wrap.
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

std::string PadRight(const std::string& text, uint8_t width, char fill) {
  std::string result = text.substr(0, width);
  result.resize(width, fill);
  return result;
}

std::string CentreText(const std::string& text, uint8_t width, char fill) {
  std::size_t length = text.size();
  // "abcdefg" in width 4 starts at (7 - 4) / 2 = 1 and gives "bcde".
  if (length > width) return text.substr((length - width) / 2, width);
  std::string result(width, fill);
  // An odd fill character goes to the right: "abc" in width 6 starts at offset 1, with two after
  // it.
  result.replace((width - length) / 2, length, text);
  return result;
}

std::string LeftText(const std::string& text, uint8_t n) {
  return text.substr(0, n);
}

std::string UpperCase(const std::string& text) {
  std::string result = text;
  for (char& ch : result) {
    // Bytes outside a..z stay as they are, whatever the locale.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}

bool ShiftKeyDown() {
  uint8_t flags = platform::PeekByte(platform::kBiosDataSegment, platform::kBiosShiftFlags);
  return (flags & (kLeftShift | kRightShift)) != 0;
}

}  // namespace vaskor
