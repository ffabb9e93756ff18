// The call's minutes on the call clock: counted from the local time at load, carried on by
// the timer tick, they keep a call's limit across midnight and do not move when the host's
// clock is stepped (summer time, NTP, a sysop setting it), in the minutes left as in a key
// wait's timers.
#include "kit/core/call_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "comm/tick_timer.h"
#include "kit/core/bbs_files.h"
#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/core/time_limit.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/kit/core/door_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using namespace vaskor;
using platform::host::AdvanceTestClockSeconds;
using platform::host::SetTestClock;
using platform::host::StepTestWallClock;

constexpr int64_t kHourMicros = 3600LL * 1'000'000;

class CallClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ThrowOnHalt(true);
    BbsHomeDir = dir_.Dos();
    NodeNumber = 0;
    MinutesWereLeft = false;
  }
  void TearDown() override {
    platform::host::SetIdleHook({});
    StopCallClock();
    DoorInfoLoaded = false;
  }

  // The BBS starts the door at this local time with these minutes for the call.
  void LoadCall(int hour, int minute, int second, int16_t minutes, int hundredths = 0) {
    DoorInfoRecord record;
    record.SetTimeLeft(minutes);
    record.SetLocalLogin(1);
    vaskor::testing::WriteFile(
        dir_.Host("PCEDOOR.DA0"),
        std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()));
    SetTestClock(2026, 12, 23, hour, minute, second, hundredths);
    LoadDoorInfo();
    ASSERT_TRUE(DoorInfoLoaded);
    ASSERT_TRUE(CallClockRunning());
  }

  vaskor::testing::ScratchDir dir_;
};

// The minutes left after some time, and whether the limit has run out by the expiry rule
// (checked once above 0 at load). Minutes turn where the local clock's minutes turn.
TEST_F(CallClockTest, MidnightTakesNoDayBack) {
  const struct {
    const char* name;
    int hour, minute, second;
    int16_t allowed;
    int32_t secondsLater;
    int16_t left;
    bool expired;
  } cases[] = {
      {"22:50 + 90, at 00:05", 22, 50, 30, 90, 75 * 60, 15, false},
      {"22:50 + 90, at 00:20", 22, 50, 30, 90, 90 * 60, 0, true},
      {"22:50 + 90, at 00:21", 22, 50, 30, 90, 91 * 60, -1, true},
      {"23:30 + 120, at 00:31", 23, 30, 30, 120, 61 * 60, 59, false},
      {"23:30 + 120, at 01:30", 23, 30, 30, 120, 120 * 60, 0, true},
      {"23:50 + 20, at 00:05", 23, 50, 30, 20, 15 * 60, 5, false},
      {"23:50 + 20, at 00:10", 23, 50, 30, 20, 20 * 60, 0, true},
      {"a call of more than a day", 10, 0, 30, 3000, 1441 * 60, 1559, false},
      {"10:00:50 + 5, eleven seconds on", 10, 0, 50, 5, 11, 4, false},
      {"10:00:05 + 5, 54 seconds on", 10, 0, 5, 5, 54, 5, false},
  };
  for (const auto& c : cases) {
    LoadCall(c.hour, c.minute, c.second, c.allowed);
    MinutesWereLeft = false;
    // A long call is looked at as it goes on, as the key waits and the status bar do.
    for (int32_t done = 0; done < c.secondsLater; done += 3600) {
      AdvanceTestClockSeconds(std::min(3600, c.secondsLater - done));
      MinutesLeft();
    }
    EXPECT_EQ(MinutesLeft(), c.left) << c.name;
    EXPECT_EQ(TimeLimitExpired(MinutesLeft()), c.expired) << c.name;
  }
}

// Within the minute the door started in, the minute turns at the local clock's turn, to the
// hundredth of a second the door started at.
TEST_F(CallClockTest, TheFirstMinuteTurnsWithTheLocalClock) {
  const struct {
    const char* name;
    int second, hundredths;
    int64_t microsLater;
    int16_t left;
  } cases[] = {
      {"10:00:58.00, 1.5 s on", 58, 0, 1'500'000, 5},
      {"10:00:58.00, 2.5 s on", 58, 0, 2'500'000, 4},
      {"10:00:59.90, 0.3 s on", 59, 90, 300'000, 4},
      {"10:00:59.00, 0.5 s on", 59, 0, 500'000, 5},
  };
  for (const auto& c : cases) {
    LoadCall(10, 0, c.second, 5, c.hundredths);
    platform::host::AdvanceTestClockMicros(c.microsLater);
    EXPECT_EQ(MinutesLeft(), c.left) << c.name;
  }
}

// The host's clock stepped an hour on or back shortly after the call began: a key wait's
// inactivity timer and the call's minutes go on as if nothing happened; the local time shown
// (the inactivity text) is the host's, step and all.
TEST_F(CallClockTest, AStepOfTheHostClockMovesNoTimer) {
  const struct {
    const char* name;
    int hour, minute;
    int64_t step;
    const char* shownAt;  // the local time of the inactivity text
  } cases[] = {
      {"an hour on", 10, 0, kHourMicros, "at 11:03:"},
      {"an hour back", 10, 0, -kHourMicros, "at 9:03:"},
      {"an hour back over midnight", 0, 10, -kHourMicros, "at 23:13:"},
  };
  for (const auto& c : cases) {
    LoadCall(c.hour, c.minute, 30, 60);
    doortest::UseFakePort();  // the caller's line
    TimeLimitEnforced = true;
    CarrierCheck = false;
    MinutesWereLeft = false;
    doortest::Line().Sent.clear();
    doortest::Line().Typed.clear();
    TickTimer waited;
    StartTimer(waited, 0);
    bool stepped = false;
    platform::host::SetIdleHook([&] {
      if (stepped || ElapsedSecs(waited) < 10) return;
      stepped = true;
      StepTestWallClock(c.step);
    });
    EXPECT_EQ(doortest::HaltCode([] { WaitKey(); }), 0) << c.name;
    platform::host::SetIdleHook({});
    const std::string& sent = doortest::Line().Sent;
    EXPECT_EQ(sent.find("time limit"), std::string::npos) << c.name;
    const std::size_t warning = sent.find("Warning: Inactivity");
    EXPECT_NE(warning, std::string::npos) << c.name;
    EXPECT_EQ(warning, sent.rfind("Warning: Inactivity")) << c.name;
    EXPECT_NE(sent.find("Vaskor: Inactivity occured " + std::string(c.shownAt)), std::string::npos)
        << c.name << ": " << sent.substr(sent.size() > 80 ? sent.size() - 80 : 0);
    EXPECT_NEAR(ElapsedSecs(waited), kInactivityTimeout, 1) << c.name;
    EXPECT_EQ(MinutesLeft(), 57) << c.name;
  }
}

}  // namespace
