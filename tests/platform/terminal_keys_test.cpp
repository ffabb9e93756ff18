// Terminal bytes decoded into BIOS key words, and the BIOS keyboard buffer they fill.
#include "platform/linux/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"

namespace {

using platform::host::BiosKey;
using platform::host::kShiftLeft;

// Each call starts a new decoder, so no half-read sequence carries over from one case to the next.
// Flush stands for the end of input, which is what turns a lone Esc into a key; with flush false,
// a result shows only what the bytes completed by themselves.
std::vector<BiosKey> Decode(const std::string& bytes, bool flush = true) {
  platform::host::TerminalKeyDecoder decoder;
  std::vector<BiosKey> keys;
  for (char ch : bytes) decoder.Feed(static_cast<uint8_t>(ch), keys);
  if (flush) decoder.Flush(keys);
  return keys;
}

// The key's fields are the character, the scan code and the shift flags. Read as a BIOS word, the
// scan code is the high byte and the character the low one.
struct KeyCase {
  const char* name;
  std::string bytes;
  BiosKey key;
};

TEST(TerminalKeys, DecodesOneKeyPerSequence) {
  // In the sequences with two numbers, the second is one more than the sum of Shift 1, Alt 2 and
  // Ctrl 4: "1;5D" is Ctrl with Left, and "3;7~" is Ctrl and Alt with Delete. Shift shows in the
  // flags, while Ctrl and Alt choose another scan code, such as 0x73 instead of 0x4B for Left. The
  // literals for Alt-C and Alt-1 are in two pieces because a hex escape would take the "c" or "1"
  // as a further digit.
  const KeyCase cases[] = {
      {"a", "a", {'a', 0x1E, 0}},
      {"A", "A", {'A', 0x1E, 0}},
      {"3", "3", {'3', 0x04, 0}},
      {"space", " ", {' ', 0x39, 0}},
      {"Enter", "\r", {0x0D, 0x1C, 0}},
      {"Esc alone", "\x1b", {0x1B, 0x01, 0}},
      {"Backspace", "\x7f", {0x08, 0x0E, 0}},
      {"Ctrl-H", "\x08", {0x08, 0x0E, 0}},
      {"Tab", "\t", {0x09, 0x0F, 0}},
      {"Ctrl-C", "\x03", {0x03, 0x2E, 0}},
      {"F1 SS3", "\x1bOP", {0, 0x3B, 0}},
      {"F4 SS3", "\x1bOS", {0, 0x3E, 0}},
      {"F5", "\x1b[15~", {0, 0x3F, 0}},
      {"F10", "\x1b[21~", {0, 0x44, 0}},
      {"F1 Linux console", "\x1b[[A", {0, 0x3B, 0}},
      {"Shift-F1", "\x1b[1;2P", {0, 0x54, kShiftLeft}},
      {"Up", "\x1b[A", {0, 0x48, 0}},
      {"Down app mode", "\x1bOB", {0, 0x50, 0}},
      {"Left", "\x1b[D", {0, 0x4B, 0}},
      {"Right", "\x1b[C", {0, 0x4D, 0}},
      {"Home", "\x1b[H", {0, 0x47, 0}},
      {"Home vt", "\x1b[1~", {0, 0x47, 0}},
      {"End", "\x1b[F", {0, 0x4F, 0}},
      {"End vt", "\x1b[4~", {0, 0x4F, 0}},
      {"PgUp", "\x1b[5~", {0, 0x49, 0}},
      {"PgDn", "\x1b[6~", {0, 0x51, 0}},
      {"Insert", "\x1b[2~", {0, 0x52, 0}},
      {"Delete", "\x1b[3~", {0, 0x53, 0}},
      {"Shift-Up", "\x1b[1;2A", {0, 0x48, kShiftLeft}},
      {"Shift-Left", "\x1b[1;2D", {0, 0x4B, kShiftLeft}},
      {"Shift-Home", "\x1b[1;2H", {0, 0x47, kShiftLeft}},
      {"Shift-End", "\x1b[1;2F", {0, 0x4F, kShiftLeft}},
      {"Shift-PgUp", "\x1b[5;2~", {0, 0x49, kShiftLeft}},
      {"Shift-Insert", "\x1b[2;2~", {0, 0x52, kShiftLeft}},
      {"Shift-Delete", "\x1b[3;2~", {0, 0x53, kShiftLeft}},
      {"Ctrl-Left", "\x1b[1;5D", {0, 0x73, 0}},
      {"Ctrl-PgUp", "\x1b[5;5~", {0, 0x84, 0}},
      {"Alt-Left", "\x1b[1;3D", {0, 0x9B, 0}},
      {"Alt-Right", "\x1b[1;3C", {0, 0x9D, 0}},
      {"Ctrl-Alt-Delete", "\x1b[3;7~", {0, 0x93, 0}},
      {"Alt-F1", "\x1b[1;3P", {0, 0x68, 0}},
      {"F11", "\x1b[23~", {0, 0x85, 0}},
      {"F12", "\x1b[24~", {0, 0x86, 0}},
      {"Shift-F12", "\x1b[24;2~", {0, 0x88, kShiftLeft}},
      {"Ctrl-F11", "\x1b[23;5~", {0, 0x89, 0}},
      {"Alt-F12", "\x1b[24;3~", {0, 0x8C, 0}},
      {"Shift-Tab", "\x1b[Z", {0, 0x0F, kShiftLeft}},
      {"Alt-C",
       "\x1b"
       "c",
       {0, 0x2E, 0}},
      {"Alt-J", "\x1bJ", {0, 0x24, 0}},
      {"Alt-1",
       "\x1b"
       "1",
       {0, 0x78, 0}},
      {"UTF-8 box line", "\xe2\x94\x80", {0xC4, 0, 0}},
      {"UTF-8 e acute", "\xc3\xa9", {0x82, 0, 0}},
  };
  // The size is asserted before keys[0] is read, so a case that gives no key ends the test instead
  // of reading past the vector.
  for (const KeyCase& c : cases) {
    const std::vector<BiosKey> keys = Decode(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << c.name;
    EXPECT_EQ(keys[0], c.key) << c.name << ": got " << std::hex << keys[0].Word();
  }
}

// As single byte key codes these would be Alt+G, Alt+S, Alt+H (hot keys) and Alt+O, D, I, P,
// F: no key at all, and what follows still decodes.
TEST(TerminalKeys, AltWithAnEditingKeyOrAnUpDownArrowIsNoKey) {
  // The modifier is 3 for Alt or 4 for Alt with Shift. The "q" added below proves the sequence was
  // used up whole: a leftover "~" would count as a second key.
  const char* const sequences[] = {
      "\x1b[2;3~", "\x1b[1;3F", "\x1b[4;3~", "\x1b[3;3~", "\x1b[1;3H", "\x1b[5;3~",
      "\x1b[6;3~", "\x1b[1;3A", "\x1b[1;3B", "\x1b[2;4~", "\x1b[1;4F",
  };
  for (const char* sequence : sequences) {
    const std::vector<BiosKey> keys = Decode(std::string(sequence) + "q");
    // The message skips the Esc byte, so a failure prints the sequence as text and the terminal
    // does not act on it.
    ASSERT_EQ(keys.size(), 1u) << sequence + 1;
    EXPECT_EQ(keys[0].character, 'q') << sequence + 1;
  }
}

TEST(TerminalKeys, EscapeWaitsForTheRestOfASequence) {
  // Neither input may give a key yet: Esc could still begin a sequence, and "1;2" lacks its final
  // byte.
  EXPECT_TRUE(Decode("\x1b", false).empty());
  EXPECT_TRUE(Decode("\x1b[1;2", false).empty());
  // Two Escs typed: two Esc keys.
  EXPECT_EQ(Decode("\x1b\x1b").size(), 2u);
  // An unknown sequence is dropped whole, and what follows still decodes.
  const std::vector<BiosKey> keys = Decode("\x1b[?99xq");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].character, 'q');
  // Text not in code page 437 is dropped; a broken UTF-8 character too.
  EXPECT_TRUE(Decode("\xe2\x82\xac").empty());  // the euro sign
  // C3 begins a two-byte character that "z" cannot continue, so the two bytes give one key, not
  // two and not none.
  EXPECT_EQ(Decode("\xc3z").size(), 1u);
}

// Terminal input is read only as far as the BIOS buffer has room, one byte per free slot:
// that holds only while no byte completes more than one key, whatever the bytes are.
TEST(TerminalKeys, NoByteCompletesMoreThanOneKey) {
  // One decoder takes the whole stream, so a byte can arrive in whatever state the earlier ones
  // left.
  platform::host::TerminalKeyDecoder decoder;
  std::vector<BiosKey> keys;
  // The fixed seed makes a failure repeatable at the same index.
  uint32_t seed = 12345;
  const std::string alphabet = "\x1b[O;0123456789ABCDHFPQRSZ~a\x7f\r\xc3\xa9\xe2\x94\x80";
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    // About a third of the bytes can have any value; the rest come from the pieces of real
    // sequences, which pure chance would seldom put together.
    const uint8_t byte = (seed >> 8) % 3 == 0
                             ? static_cast<uint8_t>(seed >> 16)
                             : static_cast<uint8_t>(alphabet[(seed >> 16) % alphabet.size()]);
    const std::size_t before = keys.size();
    decoder.Feed(byte, keys);
    ASSERT_LE(keys.size(), before + 1) << "byte " << int{byte} << " at " << i;
    // Clearing comes after the check, and the next round takes its count anew, so the comparison
    // stays right.
    if (keys.size() > 1000) keys.clear();
  }
  // The end of input must keep the same limit, whatever state the last byte left.
  const std::size_t before = keys.size();
  decoder.Flush(keys);
  EXPECT_LE(keys.size(), before + 1);
}

class BiosKeyboard : public testing::Test {
 protected:
  void SetUp() override {
    platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
    platform::host::ClearKeyboard();
  }
};

// The BIOS buffer is a ring of 16 words with one kept free, since equal head and tail mean empty.
// The words read back run from 0x1061 to 0x106F, and the refused "z" must not follow them.
TEST_F(BiosKeyboard, HoldsFifteenKeysInOrder) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(platform::host::PushKey('a' + i, 0x10));
  EXPECT_FALSE(platform::host::PushKey('z', 0x2C));  // full
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(platform::KeyWaiting());
    EXPECT_EQ(platform::ReadKeyWord(), 0x1000 | ('a' + i));
  }
  EXPECT_FALSE(platform::KeyWaiting());
  EXPECT_EQ(platform::PeekWord(platform::kBiosDataSegment, platform::kBiosKeyboardHead),
            platform::PeekWord(platform::kBiosDataSegment, platform::kBiosKeyboardTail));
}

// Both keys are buffered before the first read and give the same word, 0x4800, so only the flags
// tell them apart. Flags set at decoding time would already be those of the second, plain key. The
// mask 3 keeps the two Shift bits.
TEST_F(BiosKeyboard, ShiftFlagsHoldWhileTheShiftedKeyIsRead) {
  platform::host::FeedTerminalBytes("\x1b[1;2A\x1b[A");
  EXPECT_EQ(platform::ReadKeyWord(), 0x4800);
  EXPECT_EQ(platform::PeekByte(platform::kBiosDataSegment, platform::kBiosShiftFlags) & 3,
            kShiftLeft);
  EXPECT_EQ(platform::ReadKeyWord(), 0x4800);
  EXPECT_EQ(platform::PeekByte(platform::kBiosDataSegment, platform::kBiosShiftFlags) & 3, 0);
}

// The buffer starts empty, so the read has to go through the idle hook; the fifth call supplies
// the key, and a count of 5 shows that no more idling followed.
TEST_F(BiosKeyboard, ReadKeyWordWaitsThroughIdleUntilAKeyComes) {
  int idles = 0;
  platform::host::SetIdleHook([&] {
    if (++idles == 5) platform::host::PushKey('x', 0x2D);
  });
  EXPECT_EQ(platform::ReadKeyWord(), 0x2D00 | 'x');
  EXPECT_EQ(idles, 5);
  // The hook refers to a local variable, so it has to be removed before the test returns.
  platform::host::SetIdleHook(nullptr);
}

}  // namespace
