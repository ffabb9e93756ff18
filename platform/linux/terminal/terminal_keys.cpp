// Terminal key decoding: ECMA-48 control sequences as xterm sends them (CSI and SS3, with
// the xterm modifier parameter), ESC-prefixed Alt keys, control characters and UTF-8 text.
#include "platform/linux/terminal/terminal_keys.h"

#include "platform/linux/machine/typed_keys.h"
#include "platform/linux/terminal/cp437.h"

namespace platform::host {
namespace {

constexpr uint8_t kEsc = 0x1B, kDel = 0x7F;

// Scan codes of the keys of a US keyboard, with the character each types unshifted and
// shifted.
struct ScanKey {
  uint8_t scan;
  char plain, shifted;
};
constexpr ScanKey kScanKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

uint8_t ScanOf(uint8_t ch) {
  for (const ScanKey& key : kScanKeys) {
    if (static_cast<uint8_t>(key.plain) == ch || static_cast<uint8_t>(key.shifted) == ch) {
      return key.scan;
    }
  }
  return 0;
}

// The extended keys and their scan codes alone, with Shift, with Ctrl and with Alt (the
// enhanced keyboard's codes; Shift with a cursor key keeps its code and sets the flag).
// kNoKey: Alt with Up, Down, Home, End, PgUp, PgDn, Insert or Delete gives no key. The
// enhanced keyboard's codes for them (98h, A0h, 97h, 9Fh, 99h, A1h, A2h, A3h) read as single
// byte key codes are those of Alt+O, D, I, S, P, F, G and H: a stray Alt on Shift+End or
// Shift+Delete would clear the caller's screen or hang the caller up. Alt+Left (9Bh) and
// Alt+Right (9Dh) are no other key's code and stay.
constexpr uint8_t kNoKey = 0;
enum class Extended : uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};
struct ExtendedScans {
  uint8_t plain, shifted, ctrl, alt;
};
constexpr ExtendedScans kExtendedScans[] = {
    {0x48, 0x48, 0x8D, kNoKey}, {0x50, 0x50, 0x91, kNoKey}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x4B, 0x4B, 0x73, 0x9B},   {0x47, 0x47, 0x77, kNoKey}, {0x4F, 0x4F, 0x75, kNoKey},
    {0x49, 0x49, 0x84, kNoKey}, {0x51, 0x51, 0x76, kNoKey}, {0x52, 0x52, 0x92, kNoKey},
    {0x53, 0x53, 0x93, kNoKey}, {0x3B, 0x54, 0x5E, 0x68},   {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A},   {0x3E, 0x57, 0x61, 0x6B},   {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D},   {0x41, 0x5A, 0x64, 0x6E},   {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70},   {0x44, 0x5D, 0x67, 0x71},   {0x85, 0x87, 0x89, 0x8B},
    {0x86, 0x88, 0x8A, 0x8C},
};

// "CSI n ~" keys (VT220 and xterm numbering).
struct TildeKey {
  int number;
  Extended key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, Extended::kHome}, {2, Extended::kIns},  {3, Extended::kDel},  {4, Extended::kEnd},
    {5, Extended::kPgUp}, {6, Extended::kPgDn}, {7, Extended::kHome}, {8, Extended::kEnd},
    {11, Extended::kF1},  {12, Extended::kF2},  {13, Extended::kF3},  {14, Extended::kF4},
    {15, Extended::kF5},  {17, Extended::kF6},  {18, Extended::kF7},  {19, Extended::kF8},
    {20, Extended::kF9},  {21, Extended::kF10}, {23, Extended::kF11}, {24, Extended::kF12},
};

// Keys named by the final letter of a CSI or SS3 sequence.
struct LetterKey {
  char final;
  Extended key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', Extended::kUp},   {'B', Extended::kDown}, {'C', Extended::kRight}, {'D', Extended::kLeft},
    {'H', Extended::kHome}, {'F', Extended::kEnd},  {'P', Extended::kF1},    {'Q', Extended::kF2},
    {'R', Extended::kF3},   {'S', Extended::kF4},
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). Appends the key, if it is one.
void PushExtendedKey(Extended key, int modifier, std::vector<BiosKey>& keys) {
  const ExtendedScans& scans = kExtendedScans[static_cast<int>(key)];
  const int bits = modifier > 1 ? modifier - 1 : 0;
  const bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
  uint8_t scan = scans.plain;
  if (ctrl) {
    scan = scans.ctrl;
  } else if (alt) {
    scan = scans.alt;
  } else if (shift) {
    scan = scans.shifted;
  }
  if (scan == kNoKey) return;
  keys.push_back(BiosKey{0, scan, static_cast<uint8_t>(shift ? kShiftLeft : 0)});
}

bool ExtendedForTilde(int number, Extended& key) {
  for (const TildeKey& entry : kTildeKeys) {
    if (entry.number == number) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

bool ExtendedForLetter(uint8_t final, Extended& key) {
  for (const LetterKey& entry : kLetterKeys) {
    if (static_cast<uint8_t>(entry.final) == final) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

// Alt with a letter or digit: character 0 and the key's scan code (Alt+1..Alt+= are 78h-83h).
bool AltKey(uint8_t ch, BiosKey& key) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') {
    key = BiosKey{0, ScanOf(ch), 0};
    return true;
  }
  const char* digits = "1234567890-=";
  for (int i = 0; digits[i] != 0; ++i) {
    if (digits[i] == ch) {
      key = BiosKey{0, static_cast<uint8_t>(0x78 + i), 0};
      return true;
    }
  }
  return false;
}

}  // namespace

BiosKey KeyForCharacter(uint8_t ch) {
  switch (ch) {
    case 0x0D:
      return BiosKey{0x0D, 0x1C, 0};
    case 0x08:
    case kDel:
      return BiosKey{0x08, 0x0E, 0};
    case 0x09:
      return BiosKey{0x09, 0x0F, 0};
    case kEsc:
      return BiosKey{kEsc, 0x01, 0};
    case 0x0A:
      return BiosKey{0x0A, 0x24, 0};
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return BiosKey{ch, ScanOf(static_cast<uint8_t>('a' + ch - 1)), 0};
  if (ch < 0x80) return BiosKey{ch, ScanOf(ch), 0};
  return BiosKey{ch, 0, 0};  // typed on the numeric pad with Alt, as a PC enters CP437
}

void TerminalKeyDecoder::Feed(uint8_t byte, std::vector<BiosKey>& keys) {
  if (!pending_.empty() && static_cast<uint8_t>(pending_[0]) == kEsc) {
    FeedEscape(byte, keys);
    return;
  }
  if (utf8Remaining_ > 0 || byte >= 0x80) {
    FeedUtf8(byte, keys);
    return;
  }
  if (byte == kEsc) {
    pending_.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (byte == 0) return;  // Ctrl+Space: no PC key
  keys.push_back(KeyForCharacter(byte));
}

void TerminalKeyDecoder::FeedUtf8(uint8_t byte, std::vector<BiosKey>& keys) {
  if (utf8Remaining_ == 0) {
    if ((byte & 0xE0) == 0xC0) {
      utf8Remaining_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      utf8Remaining_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      utf8Remaining_ = 3;
    } else {
      return;  // a stray continuation byte
    }
    pending_.assign(1, static_cast<char>(byte));
    return;
  }
  if ((byte & 0xC0) != 0x80) {  // broken character: drop it and start over with this byte
    pending_.clear();
    utf8Remaining_ = 0;
    Feed(byte, keys);
    return;
  }
  pending_ += static_cast<char>(byte);
  if (--utf8Remaining_ > 0) return;
  const auto first = static_cast<uint8_t>(pending_[0]);
  char32_t cp = pending_.size() == 2   ? first & 0x1F
                : pending_.size() == 3 ? first & 0x0F
                                       : first & 0x07;
  for (std::size_t i = 1; i < pending_.size(); ++i) cp = (cp << 6) | (pending_[i] & 0x3F);
  pending_.clear();
  const int ch = Cp437FromUnicode(cp);
  if (ch > 0) keys.push_back(KeyForCharacter(static_cast<uint8_t>(ch)));
}

void TerminalKeyDecoder::FeedEscape(uint8_t byte, std::vector<BiosKey>& keys) {
  if (pending_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending_ += static_cast<char>(byte);
      return;
    }
    pending_.clear();
    BiosKey alt{};
    if (byte == kEsc) {  // Esc typed twice: the first is a key, the second may start more
      keys.push_back(KeyForCharacter(kEsc));
      pending_.assign(1, static_cast<char>(kEsc));
    } else if (AltKey(byte, alt)) {
      keys.push_back(alt);
    }
    return;
  }
  pending_ += static_cast<char>(byte);
  // A CSI ends with a byte 40h-7Eh; "ESC [ [" (the Linux console's F1-F5) takes one more.
  const bool linuxConsole = pending_.size() == 3 && pending_[1] == '[' && byte == '[';
  const bool ss3 = pending_[1] == 'O';
  if ((byte >= 0x40 && byte <= 0x7E && !linuxConsole) || (ss3 && pending_.size() == 3)) {
    FinishControlSequence(keys);
  } else if (pending_.size() > 16) {
    pending_.clear();  // nothing a key sends is that long
  }
}

void TerminalKeyDecoder::FinishControlSequence(std::vector<BiosKey>& keys) {
  const std::string sequence = pending_;
  pending_.clear();
  const uint8_t final = static_cast<uint8_t>(sequence.back());
  if (sequence[1] == 'O') {
    Extended key{};
    if (ExtendedForLetter(final, key)) PushExtendedKey(key, 1, keys);
    return;
  }
  if (sequence.size() == 4 && sequence[2] == '[') {  // ESC [ [ A..E: F1-F5
    if (final >= 'A' && final <= 'E') {
      PushExtendedKey(static_cast<Extended>(static_cast<int>(Extended::kF1) + final - 'A'), 1,
                      keys);
    }
    return;
  }
  // Parameters: "n" or "n;m" with m the xterm modifier.
  int params[2] = {0, 0};
  int count = 0;
  for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
    const char c = sequence[i];
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count <= 2) params[count - 1] = params[count - 1] * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
      if (count == 1) count = 2;
    } else {
      return;  // private or intermediate bytes: not a key we know
    }
  }
  const int modifier = params[1] > 0 ? params[1] : 1;
  Extended key{};
  if (final == '~') {
    if (ExtendedForTilde(params[0], key)) PushExtendedKey(key, modifier, keys);
  } else if (final == 'Z') {
    keys.push_back(BiosKey{0, 0x0F, kShiftLeft});  // Shift-Tab
  } else if (ExtendedForLetter(final, key)) {
    PushExtendedKey(key, modifier, keys);
  }
}

void TerminalKeyDecoder::Flush(std::vector<BiosKey>& keys) {
  if (pending_.size() == 1 && static_cast<uint8_t>(pending_[0]) == kEsc) {
    keys.push_back(KeyForCharacter(kEsc));
  } else if (pending_.size() == 2 && pending_[1] == '[') {
    keys.push_back(BiosKey{0, 0x1A, 0});  // Alt+[
  } else if (pending_.size() == 2 && pending_[1] == 'O') {
    keys.push_back(BiosKey{0, 0x18, 0});  // Alt+O
  }
  pending_.clear();
  utf8Remaining_ = 0;
}

}  // namespace platform::host
