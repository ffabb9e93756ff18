// The call clock and the key reader: minutes left across midnight, the folding of local
// extended keys and of the caller's cursor sequences, and the supervision of a key wait.
#include "kit/core/key_input.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/send_wait.h"
#include "kit/core/settings.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"
#include "tests/kit/core/door_test_support.h"

namespace {

using namespace vaskor;
using platform::host::HaltCalled;

// The minutes left by the local clock, as without a loaded record; a call's own minutes come
// from the call clock (call_clock_test.cpp).
TEST(MinutesLeft, MidnightRule) {
  const struct {
    uint8_t startHour, startMinute;
    int16_t allowed;
    int hour, minute;
    int16_t left;
  } cases[] = {
      {10, 0, 60, 10, 0, 60},    // nothing used yet
      {10, 0, 60, 10, 59, 1},    // 59 minutes used
      {10, 30, 60, 11, 15, 15},  // across an hour
      {23, 50, 20, 0, 5, 5},     // hour 0 taken as 24
      {23, 50, 20, 23, 59, 11},  // before midnight
      {0, 0, 0, 0, 0, 0},        // no record, just after midnight: exactly 0
      {0, 0, 0, 9, 30, -570},    // no record: minus the minutes since midnight
  };
  for (const auto& c : cases) {
    platform::host::SetTestClock(2026, 12, 23, c.hour, c.minute, 30);
    CallStartHour = c.startHour;
    CallStartMinute = c.startMinute;
    CallMinutes = c.allowed;
    EXPECT_EQ(MinutesLeft(), c.left)
        << int(c.startHour) << ":" << int(c.startMinute) << " " << c.hour << ":" << c.minute;
  }
}

TEST(LocalKeys, ExtendedKeysFold) {
  const struct {
    uint16_t keyWord;
    uint8_t code;
  } cases[] = {
      {0x1E61, 'a'},  {0x011B, 27},   {0x0F00, 0x8F},  // Shift-Tab
      {0x1000, 0x90}, {0x1900, 0x99}, {0x1E00, 0x9E}, {0x2600, 0xA6}, {0x2C00, 0xAC},
      {0x3200, 0xB2}, {0x3B00, 0xBB},  // F1
      {0x4400, 0xC4}, {0x4700, 0xC7}, {0x4800, 0xC8}, {0x4900, 0xC9}, {0x4B00, 0xCB},
      {0x4D00, 0xCD}, {0x4F00, 0xCF}, {0x5000, 0xD0}, {0x7F00, 0xFF}, {0x8000, 0x86},
      {0x8C00, 0x92}, {0x4A00, 0x4A},  // unfolded
      {0x1A00, 0x1A}, {0x2700, 0x27}, {0x4C00, 0x4C}, {0x4E00, 0x4E}, {0x8D00, 0x8D},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldLocalKey(c.keyWord), c.code) << std::hex << c.keyWord;
}

class KeyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ThrowOnHalt(true);
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    CarrierCheck = false;
    TimeLimitEnforced = false;
  }
  void TearDown() override { platform::host::SetIdleHook({}); }
};

TEST_F(KeyWaitTest, CallersCursorSequences) {
  doortest::UseFakePort();
  const struct {
    std::string typed;
    uint8_t key;
  } cases[] = {
      {"\x1b[A", kKeyUp},   {"\x1b[B", kKeyDown}, {"\x1b[C", kKeyRight},
      {"\x1b[D", kKeyLeft}, {"\x1b[H", kKeyHome}, {"\x1b[K", kKeyEnd},
      {"\x1b[a", kKeyUp},   {"\x1b[Z", 'Z'},      {"\x1bx", 'x'},
      {"\x1b", 27},         {"q", 'q'},
  };
  for (const auto& c : cases) {
    doortest::Line().Typed.assign(c.typed.begin(), c.typed.end());
    EXPECT_EQ(GetKey(), c.key) << c.typed.substr(1);
    EXPECT_TRUE(doortest::Line().Typed.empty());
  }
}

// The rest of a caller's sequence arrives some host time after the ESC: the wait for it is
// counted in host time, so a fast clock (VASKOR_CLOCK_RATE) makes it no shorter.
TEST_F(KeyWaitTest, TheRestOfASequenceIsAwaitedInHostTime) {
  doortest::UseFakePort();
  const struct {
    double rate;
    uint64_t gapMicros;
    uint8_t key;
  } cases[] = {
      {1, 50'000, kKeyUp},
      {60, 50'000, kKeyUp},
      {60, 200'000, kKeyUp},
      {60, 250'000, 27},
  };
  for (const auto& c : cases) {
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    platform::host::SetTestClockRate(c.rate);
    doortest::Line().Typed = {27};
    const uint64_t start = platform::ReadHostMicroseconds();
    bool sent = false;
    platform::host::SetIdleHook([&] {
      if (sent || platform::ReadHostMicroseconds() - start < c.gapMicros) return;
      sent = true;
      doortest::Line().Typed.insert(doortest::Line().Typed.end(), {'[', 'A'});
    });
    EXPECT_EQ(GetKey(), c.key) << c.rate << " " << c.gapMicros;
    platform::host::SetIdleHook({});
    doortest::Line().Typed.clear();
  }
}

TEST_F(KeyWaitTest, LocalEscapeComesAtOnceAndTypeAheadIsDropped) {
  platform::host::PushKey(27, 0x01);
  platform::host::PushKey('[', 0x1A);
  platform::host::PushKey('A', 0x1E);
  EXPECT_EQ(GetKey(), 27);
  EXPECT_FALSE(KeyFromRemote);
  EXPECT_EQ(platform::PeekWord(platform::kBiosDataSegment, platform::kBiosKeyboardHead),
            platform::PeekWord(platform::kBiosDataSegment, platform::kBiosKeyboardTail));
}

// A local key typed while the caller's sequence arrives (at once, or the rest of it a moment
// later) is no part of it: the caller's key is the result, even a lone Esc, and the local key
// is kept after a cursor key, dropped with the type-ahead after any other key.
TEST_F(KeyWaitTest, TypeAheadStaysOnlyAfterACursorKey) {
  doortest::UseFakePort();
  // The sysop types a key while the caller's last byte is being taken.
  vaskor::PortOps.GetChar = [](vaskor::PortRecord*, uint8_t& ch) {
    if (doortest::Line().Typed.empty()) return false;
    ch = doortest::Line().Typed.front();
    doortest::Line().Typed.pop_front();
    if (doortest::Line().Typed.empty()) platform::host::PushKey('z', 0x2C);
    return true;
  };
  const struct {
    std::string typed, later;  // later: 50 ms after the rest
    uint8_t key;
    bool kept;
  } cases[] = {
      {"\x1b[B", "", kKeyDown, true},  {"\x1bx", "", 'x', false},    {"w", "", 'w', false},
      {"\x1b", "", 27, false},         {"\x1b", "[A", kKeyUp, true}, {"\x1b", "x", 'x', false},
      {"\x1b[", "C", kKeyRight, true},
  };
  for (const auto& c : cases) {
    platform::host::ClearKeyboard();
    doortest::Line().Typed.assign(c.typed.begin(), c.typed.end());
    const uint64_t start = platform::ReadHostMicroseconds();
    std::string later = c.later;
    platform::host::SetIdleHook([&] {
      if (later.empty() || platform::ReadHostMicroseconds() - start < 50'000) return;
      doortest::Line().Typed.assign(later.begin(), later.end());
      later.clear();
    });
    EXPECT_EQ(GetKey(), c.key) << c.typed.substr(1) << c.later;
    EXPECT_TRUE(KeyFromRemote) << c.typed.substr(1) << c.later;
    EXPECT_EQ(platform::KeyWaiting(), c.kept) << c.typed.substr(1) << c.later;
    platform::host::SetIdleHook({});  // it holds this pass's locals
  }
}

// A NUL is no key, but taking one is work done: the wait goes straight on to the next byte
// and gives its time slice away (here: lets the test clock run) only once the caller's bytes
// are all taken, so a run of NULs costs no idle wait at all.
TEST_F(KeyWaitTest, NulsAreTakenWithoutReleasingTheTimeSlice) {
  doortest::UseFakePort();
  // The idle waits of one WaitKey with typed queued and afterwards typed at the first idle
  // wait; the key must be '3' and nothing may be left unread at the first idle wait.
  auto idleWaits = [](const std::string& typed, const std::string& afterwards) {
    doortest::Line().Typed.assign(typed.begin(), typed.end());
    int waits = 0;
    platform::host::SetIdleHook([&] {
      if (waits++ > 0) return;
      EXPECT_TRUE(doortest::Line().Typed.empty()) << typed.size();
      doortest::Line().Typed.insert(doortest::Line().Typed.end(), afterwards.begin(),
                                    afterwards.end());
    });
    EXPECT_EQ(WaitKey(), '3') << typed.size();
    platform::host::SetIdleHook({});  // it holds this call's locals
    return waits;
  };
  const std::string nuls(200, '\0');
  EXPECT_EQ(idleWaits(nuls + "3", ""), 0);
  EXPECT_EQ(idleWaits(nuls, "3"), idleWaits("", "3"));
}

TEST_F(KeyWaitTest, InactivityWarnsThenEnds) {
  doortest::UseFakePort();
  doortest::Line().Sent.clear();
  EXPECT_EQ(doortest::HaltCode([] { WaitKey(); }), 0);
  const std::string& sent = doortest::Line().Sent;
  std::string warning = "Warning: Inactivity timeout in 60 sec.";
  EXPECT_NE(sent.find("\x1b[1A\x07\x07" + warning + "\x1b[1B\x1b[38D"), std::string::npos);
  EXPECT_NE(sent.find("Vaskor: Inactivity occured at 10:0"), std::string::npos) << sent;
}

// The caller's key taken in the pass that reaches the inactivity limit does not save the
// call; a sysop hot key does start a new inactivity period.
TEST_F(KeyWaitTest, InactivityLimitAgainstKeysAndHotKeys) {
  doortest::UseFakePort();
  // The caller's byte is taken as the clock passes the limit.
  vaskor::PortOps.GetChar = [](vaskor::PortRecord*, uint8_t& ch) {
    if (doortest::Line().Typed.empty()) return false;
    ch = doortest::Line().Typed.front();
    doortest::Line().Typed.pop_front();
    platform::host::AdvanceTestClockSeconds(10);
    return true;
  };
  const struct {
    bool hotKey;
    int32_t endsAfter;  // seconds into the wait
  } cases[] = {{false, 175 + 10}, {true, 175 + kInactivityTimeout}};
  for (const auto& c : cases) {
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    platform::host::ClearKeyboard();
    doortest::Line().Typed.clear();
    doortest::Line().Sent.clear();
    TickTimer started;
    StartTimer(started, 0);
    bool typed = false;
    platform::host::SetIdleHook([&] {
      if (typed || ElapsedSecs(started) < 175) return;
      typed = true;
      if (c.hotKey)
        platform::host::PushKey(0, 0x3B);  // F1: a bar page
      else
        doortest::Line().Typed.push_back('x');
    });
    try {
      uint8_t key = WaitKey();
      FAIL() << "the wait returned " << int(key);
    } catch (const HaltCalled& halt) {
      EXPECT_EQ(halt.code, 0);
    }
    EXPECT_TRUE(typed);
    EXPECT_TRUE(doortest::Line().Typed.empty());
    EXPECT_NE(doortest::Line().Sent.find("Vaskor: Inactivity occured at "), std::string::npos);
    int32_t ended = ElapsedSecs(started);  // whole seconds of ticks: one either way
    EXPECT_GE(ended, c.endsAfter - 1) << c.hotKey;
    EXPECT_LE(ended, c.endsAfter + 1) << c.hotKey;
    platform::host::SetIdleHook({});  // it holds this pass's locals
  }
}

TEST_F(KeyWaitTest, TwoMinuteWarningOnceThenExpiry) {
  doortest::UseFakePort();
  doortest::Line().Sent.clear();
  TimeLimitEnforced = true;
  TwoMinuteWarned = false;
  CallStartHour = 10;
  CallStartMinute = 0;
  CallMinutes = 2;  // two minutes left from the start: the warning comes at the first pass
  platform::host::SetTestClock(2026, 12, 23, 10, 0, 30);
  EXPECT_EQ(doortest::HaltCode([] { WaitKey(); }), 0);
  const std::string& sent = doortest::Line().Sent;
  std::string warning = "Warning: Less then 2 minutes remaining for this call.";
  std::size_t first = sent.find(warning);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(sent.find(warning, first + 1), std::string::npos);
  EXPECT_TRUE(TwoMinuteWarned);
  EXPECT_NE(sent.find("\r\nYour time limit has expired, please call back tomorrow."),
            std::string::npos);
  EXPECT_EQ(sent.find("Inactivity"), std::string::npos);  // 90 s: no inactivity warning
}

TEST_F(KeyWaitTest, CarrierLossEndsWith99) {
  doortest::UseFakePort();
  CarrierCheck = true;
  doortest::Line().Carrier = false;
  EXPECT_EQ(doortest::HaltCode([] { WaitKey(); }), 99);
  EXPECT_NE(
      platform::host::StandardOutputText().find("No carrier..., Exiting with error level 99.\r\n"),
      std::string::npos);
}

TEST_F(KeyWaitTest, ReceivedCharactersGoToTheCaller) {
  doortest::UseFakePort();
  doortest::Line().Sent.clear();
  SendRemoteChar('Q');
  EXPECT_EQ(doortest::Line().Sent, "Q");
}

}  // namespace
