// The call's limits where a caller can dodge them: minutes that pass zero while the door is
// busy elsewhere, and a caller who stops reading while the door sends (the send's wait
// keeps the carrier, the time limit and the stall bound).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "kit/core/bbs_records.h"
#include "kit/core/call_endings.h"
#include "kit/core/door.h"
#include "kit/core/key_codes.h"
#include "kit/core/key_input.h"
#include "kit/core/kit_init.h"
#include "kit/core/send_wait.h"
#include "kit/core/settings.h"
#include "kit/core/time_limit.h"
#include "kit/sysop/hot_keys.h"
#include "platform/clock.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/linux/testing/test_line.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "tests/kit/core/door_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using namespace vaskor;

// Minutes left seen at the checks of one call, in order; whether the last check expires.
TEST(TimeLimitExpired, ZeroOrLessOnceThereWereMinutesLeft) {
  const struct {
    const char* name;
    std::optional<int16_t> atLoad;  // the record's minutes; none: no record
    std::vector<int16_t> checks;
    bool expired;
  } cases[] = {
      {"exactly 0, as designed", {}, {0}, true},
      {"skipped past 0 after a check above it", {}, {3, -2}, true},
      {"skipped past 0 at the first check after load", 20, {-1}, true},
      {"far below 0 once above", {}, {1, -500}, true},
      {"counting down from midnight, never above 0", {}, {-570, -571}, false},
      {"a record with no minutes left", -5, {-6}, false},
      {"a record with 0 minutes, first checked at -1", 0, {-1}, false},
      {"still above 0", 20, {1}, false},
  };
  for (const auto& c : cases) {
    MinutesWereLeft = false;
    DoorInfoLoaded = c.atLoad.has_value();
    DoorInfo.SetTimeLeft(c.atLoad.value_or(0));
    bool expired = false;
    for (int16_t left : c.checks) expired = TimeLimitExpired(left);
    EXPECT_EQ(expired, c.expired) << c.name;
  }
  DoorInfoLoaded = false;
}

class CallLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ThrowOnHalt(true);
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    platform::ReadTickCount();  // the BIOS services come up with the first look at the clock
    DoorInfoLoaded = false;
    MinutesWereLeft = false;
    CallerOutputDropped = false;
    CallEnding = false;
    CarrierCheck = true;
    TimeLimitEnforced = true;
    CallStartHour = 10;
    CallStartMinute = 0;
    CallMinutes = 60;
  }
  void TearDown() override {
    platform::host::SetIdleHook({});
    CallerOutputDropped = false;
    CallEnding = false;
  }
};

// The key wait's time limit on the door's clock: minutes missed while the door was busy end
// the call; a run without a door-information file counts down from midnight and goes on.
TEST_F(CallLimitsTest, TheKeyWaitEndsMinutesSkippedPastZero) {
  const struct {
    const char* name;
    int16_t allowed;
    uint8_t startHour, hour, minute;
    int code;  // -1: the key is returned
  } cases[] = {
      {"one minute, three passed elsewhere", 1, 10, 10, 3, 0},
      {"no record, at half past nine", 0, 0, 9, 30, -1},
      {"no record, just after midnight", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    doortest::UseFakePort();
    CarrierCheck = false;
    CallerOutputDropped = false;
    MinutesWereLeft = false;
    DoorInfoLoaded = c.allowed > 0;
    DoorInfo.SetTimeLeft(c.allowed);
    CallMinutes = c.allowed;
    CallStartHour = c.startHour;
    CallStartMinute = 0;
    platform::host::SetTestClock(2026, 12, 23, c.hour, c.minute, 10);
    doortest::Line().Sent.clear();
    doortest::Line().Typed = {'k'};
    uint8_t key = 0;
    EXPECT_EQ(doortest::HaltCode([&] { key = WaitKey(); }), c.code) << c.name;
    if (c.code == -1) {
      EXPECT_EQ(key, 'k') << c.name;
    }
    const bool ended =
        doortest::Line().Sent.find("Your time limit has expired") != std::string::npos;
    EXPECT_EQ(ended, c.code == 0) << c.name;
  }
  DoorInfoLoaded = false;
}

// A caller on COM1 (the kit's UART or FOSSIL driver on the in-memory line) who stops taking
// what the door sends, in the ways a line can hold output; then one of the call's limits.
class StalledCallerTest : public CallLimitsTest {
 protected:
  enum class Hold { kNeverReads, kCtsLow, kFossilNeverReads };
  enum class Limit { kStall, kTimeLimit, kCarrier };

  void Connect(Hold hold) {
    InitKit();
    platform::host::test::TestLineOptions options;
    options.fossil = hold == Hold::kFossilNeverReads;
    line = &platform::host::test::WireTestLine(1, options);
    DoorInfo.SetComPort(1);
    DoorInfo.SetCommDriver(options.fossil ? 3 : 0);
    OpenDoorPort();
    LocalMode = false;
    CarrierCheck = true;
    TimeLimitEnforced = true;
    WatchTheEnd();
    line->TakeSent();
    if (hold == Hold::kCtsLow)
      line->SetCts(false);
    else
      line->SetOutputRoom(0);
  }
  // The end of the program closes every port: the queue is looked at just before, and the
  // kit's handle let go.
  static void WatchTheEnd() {
    queuedAtEnd = -1;
    closeAllPorts = platform::GetExitProc();
    platform::SetExitProc([] {
      platform::SetExitProc(closeAllPorts);
      queuedAtEnd = PortHandle->OutCount;
      ringAtEnd.clear();
      const uint8_t* at = PortHandle->OutTail;
      for (int i = 0; i < queuedAtEnd; ++i) {
        ringAtEnd += static_cast<char>(*at);
        if (++at == PortHandle->OutEnd) at = PortHandle->OutBuf;
      }
      PortHandle = nullptr;
    });
  }
  void TearDown() override {
    if (PortHandle != nullptr) CloseDoorPort();
    CallStartHour = 10;
    CallMinutes = 60;
    CallLimitsTest::TearDown();
  }
  platform::host::test::TestLine* line = nullptr;
  static inline int queuedAtEnd = -1;
  static inline std::string ringAtEnd;  // what was still queued for the caller
  static inline platform::ExitProcedure closeAllPorts = nullptr;
};

TEST_F(StalledCallerTest, ALimitEndsTheHeldSendWithoutTheCallersTexts) {
  const struct {
    const char* name;
    Hold hold;
    Limit limit;
    int code;
    std::string text;   // where the ending shows: the local screen, or standard output
    int32_t endsAfter;  // seconds of the door's clock into the send
  } cases[] = {
      {"never reads: the stall bound", Hold::kNeverReads, Limit::kStall, 0,
       "Vaskor: Inactivity occured at 10:0", kOutputStallTimeout},
      {"CTS held: the stall bound", Hold::kCtsLow, Limit::kStall, 0,
       "Vaskor: Inactivity occured at 10:0", kOutputStallTimeout},
      {"FOSSIL, never reads: the stall bound", Hold::kFossilNeverReads, Limit::kStall, 0,
       "Vaskor: Inactivity occured at 10:0", kOutputStallTimeout},
      {"never reads: the time limit", Hold::kNeverReads, Limit::kTimeLimit, 0,
       "Your time limit has expired, please call back tomorrow.", 60},
      {"CTS held: the carrier", Hold::kCtsLow, Limit::kCarrier, 99,
       "No carrier..., Exiting with error level 99.", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Connect(c.hold);
    // One minute left at the first check; without the time limit the minutes never matter.
    TimeLimitEnforced = c.limit == Limit::kTimeLimit;
    CallMinutes = 1;
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    TickTimer started;
    StartTimer(started, 0);
    platform::host::SetIdleHook([&] {
      if (c.limit == Limit::kCarrier && ElapsedSecs(started) >= 30) line->SetCarrier(false);
    });
    const std::string before = platform::host::StandardOutputText();
    int sent = 0;
    const int code = doortest::HaltCode([&] {
      for (; sent < 20000; ++sent) SendRemoteChar('x');
    });
    platform::host::SetIdleHook({});  // it holds this pass's locals
    EXPECT_EQ(code, c.code);
    EXPECT_LT(sent, 20000);
    const int32_t ended = ElapsedSecs(started);
    EXPECT_GE(ended, c.endsAfter - 1);
    EXPECT_LE(ended, c.endsAfter + 1);
    EXPECT_EQ(queuedAtEnd, 0);  // what could not be delivered is thrown away
    EXPECT_EQ(line->HungUp(), c.code == 0);
    const std::string shown = c.code == 99
                                  ? platform::host::StandardOutputText().substr(before.size())
                                  : platform::host::ScreenText();
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
    // The caller side of the ending is skipped: once the line takes bytes again, only what
    // the chip still held comes.
    line->SetCts(true);
    line->SetOutputRoom(-1);
    EXPECT_EQ(line->TakeSent().find_first_not_of('x'), std::string::npos);
    TearDown();
  }
}

// The bound counts from the last byte the line took: a caller who reads a little now and then
// keeps the call going.
TEST_F(StalledCallerTest, AByteTakenStartsTheBoundAgain) {
  Connect(Hold::kNeverReads);
  TimeLimitEnforced = false;
  TickTimer started;
  StartTimer(started, 0);
  int32_t lastRead = 0;
  int reads = 0;
  platform::host::SetIdleHook([&] {
    const int32_t now = ElapsedSecs(started);
    if (now - lastRead < kOutputStallTimeout - 10) return;
    lastRead = now;
    ++reads;
    line->SetOutputRoom(1);  // the caller reads one byte
  });
  EXPECT_EQ(doortest::HaltCode([&] {
              while (reads < 3) SendRemoteChar('x');
            }),
            -1);
  platform::host::SetIdleHook({});
  EXPECT_GT(ElapsedSecs(started), 2 * kOutputStallTimeout);
  EXPECT_FALSE(CallerOutputDropped);
}

// A caller who reads, paced by the line, is not cut off in the middle of a screen when the
// time runs out: the next key wait tells him.
TEST_F(StalledCallerTest, APacedSendGoesOnWhenTheTimeRunsOut) {
  Connect(Hold::kNeverReads);
  CallMinutes = 0;
  MinutesWereLeft = true;  // the minutes have just run out
  TickTimer paced;
  StartTimer(paced, 0);
  platform::host::SetIdleHook([&] {
    if (ElapsedTicks(paced) < kCallerNotReadingTicks / 2) return;
    StartTimer(paced, 0);
    line->SetOutputRoom(1);  // a byte leaves every half of the bound
  });
  EXPECT_EQ(doortest::HaltCode([] {
              for (int i = 0; i < 5000 + 40; ++i) SendRemoteChar('x');
            }),
            -1);
  platform::host::SetIdleHook({});
  EXPECT_FALSE(CallerOutputDropped);
}

// The key wait's time-limit ending behind a full port: for a caller who still reads, however
// slowly, its text is queued (the hang-up may still cut it off, as designed); one who does not
// holds the ending no longer than the stall bound, and it ends as the time limit, not once
// more as inactivity.
TEST_F(StalledCallerTest, TheEndingsTextsWaitForACallerWhoReads) {
  const struct {
    const char* name;
    int32_t readEveryTicks;  // 0: never
    bool told;
    int32_t endsAfter;  // seconds, at most
  } cases[] = {
      {"reads slowly", 2 * kCallerNotReadingTicks, true, 60},
      {"never reads", 0, false, kOutputStallTimeout + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Connect(Hold::kNeverReads);
    while (TransmitReady(PortHandle)) SendRemoteChar('x');
    CallMinutes = 0;
    MinutesWereLeft = true;  // the minutes have just run out
    TickTimer started, paced;
    StartTimer(started, 0);
    StartTimer(paced, 0);
    std::string received;
    platform::host::SetIdleHook([&] {
      if (c.readEveryTicks == 0 || ElapsedTicks(paced) < c.readEveryTicks) return;
      StartTimer(paced, 0);
      received += line->TakeSent();
      line->SetOutputRoom(200);  // a read of the caller's terminal
    });
    EXPECT_EQ(doortest::HaltCode([] { WaitKey(); }), 0);
    platform::host::SetIdleHook({});
    received += line->TakeSent() + ringAtEnd;
    EXPECT_LE(ElapsedSecs(started), c.endsAfter);
    const bool told = received.find("Your time limit has expired") != std::string::npos;
    EXPECT_EQ(told, c.told);
    const std::string screen = platform::host::ScreenText();
    EXPECT_NE(screen.find("Your time limit has expired"), std::string::npos);
    EXPECT_EQ(screen.find("Inactivity occured"), std::string::npos);
    TearDown();
  }
}

// The sysop's endings behind a caller who does not read: each ends as itself, whatever limit
// is reached while its texts are held, with its own exit code and its texts on the local
// screen; what the caller could not take is given up at the stall bound.
TEST_F(StalledCallerTest, TheSysopsEndingsEndAsThemselvesWhileTheirTextsAreHeld) {
  constexpr uint8_t kAltQ = kKeyAltQ, kAltL = kKeyAltL;
  const struct {
    const char* name;
    uint8_t key;
    bool timeUp;  // the minutes have run out when the key comes
    int code;
    const char* text;  // the ending's last words on the local screen
    bool hungUp;
  } cases[] = {
      {"throw-out, the time up", kAltQ, true, 1, "Poff!", false},
      {"throw-out, only the stall bound", kAltQ, false, 1, "Poff!", false},
      {"lock-out, the time up", kAltL, true, 0, "You are locked out.", true},
  };
  vaskor::testing::ScratchDir screens;
  vaskor::testing::WriteFile(screens.Host("LOCKOUT"), "You are locked out.\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Connect(Hold::kNeverReads);
    BbsConfig.SetDisplayFileDir(screens.path() + "/");
    DoorInfo.SetSecurityLevel(50);
    while (TransmitReady(PortHandle)) SendRemoteChar('x');
    platform::SetVideoMode(3, false);  // a clean local screen for this ending's texts
    TimeLimitEnforced = c.timeUp;
    CallMinutes = 0;
    MinutesWereLeft = c.timeUp;
    TickTimer started;
    StartTimer(started, 0);
    uint8_t key = c.key;
    EXPECT_EQ(doortest::HaltCode([&] { HandleSysopKey(key); }), c.code);
    EXPECT_LE(ElapsedSecs(started), kOutputStallTimeout + 2);
    EXPECT_EQ(queuedAtEnd, 0);
    EXPECT_EQ(line->HungUp(), c.hungUp);
    const std::string screen = platform::host::ScreenText();
    EXPECT_NE(screen.find(c.text), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Your time limit has expired"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Inactivity occured"), std::string::npos) << screen;
    if (c.key == kAltL) {
      EXPECT_EQ(DoorInfo.SecurityLevel(), 0);
    }
    TearDown();
  }
}

// The drain at shutdown gives up at once when the caller is gone, rather than wait out its
// ticks for output that nobody can take.
TEST_F(StalledCallerTest, TheDrainAtShutdownTestsTheCarrier) {
  Connect(Hold::kCtsLow);
  for (int i = 0; i < 100; ++i) SendRemoteChar('x');
  line->SetCarrier(false);
  WaitOutputEmpty(PortHandle, 1000);
  EXPECT_EQ(CommStatus, 12926);  // aborted, not timed out (12923)
}

}  // namespace
