// Shared by the sysop-console tests: a door in local mode on a test clock, optionally with a
// caller on COM1 through the in-memory test line, keys typed with or without Shift, and
// keys fed one at a time while the door waits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "comm/port_layer.h"
#include "kit/core/bbs_records.h"
#include "kit/core/door.h"
#include "kit/core/key_input.h"
#include "kit/core/kit_init.h"
#include "kit/core/settings.h"
#include "kit/sysop/hot_keys.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/linux/testing/test_line.h"
#include "platform/memory.h"
#include "tests/kit/sysop/sysop_screen.h"

namespace vaskor::sysop_test {

inline constexpr uint8_t kShiftFlags = platform::host::kShiftLeft;

// Sets the BIOS shift flags the hot keys look at.
inline void HoldShift(bool held) {
  platform::PokeByte(platform::kBiosDataSegment, platform::kBiosShiftFlags, held ? kShiftFlags : 0);
}

// A sysop key offered to the hot keys as the key reader would offer it.
inline bool Press(uint8_t code, bool shift = false) {
  HoldShift(shift);
  uint8_t key = code;
  bool handled = HandleSysopKey(key);
  HoldShift(false);
  return handled;
}

// Steps run one by one whenever the door waits with nothing left to read: each types keys
// on the local keyboard, sends bytes from the caller, or looks at the screen.
class Script {
 public:
  using Step = std::function<void()>;
  Script(std::deque<Step> steps, std::function<bool()> idle)
      : steps_(std::move(steps)), idle_(std::move(idle)) {
    platform::host::SetIdleHook([this] { Next(); });
  }
  ~Script() { platform::host::SetIdleHook({}); }
  bool Done() const { return steps_.empty(); }

 private:
  // A key read in a pass of the key reader's wait is followed by one more idle moment in
  // that pass, before the reader throws away local type-ahead: a step waits for a few quiet
  // moments in a row, so that it comes while the door waits for the next key.
  void Next() {
    if (steps_.empty() || platform::KeyWaiting() || !idle_()) {
      quiet_ = 0;
      return;
    }
    if (++quiet_ < kQuietMoments) return;
    quiet_ = 0;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }
  static constexpr int kQuietMoments = 4;
  int quiet_ = 0;
  std::deque<Step> steps_;
  std::function<bool()> idle_;
};

// A local key as the keyboard gives it: character, or 0 and the scan code.
inline std::function<void()> Local(uint8_t character, uint8_t scan = 0, uint8_t shift = 0) {
  return [=] { platform::host::PushKey(character, scan, shift); };
}

class DoorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    platform::ReadTickCount();  // the BIOS services come up with the first look at the clock
    platform::host::ThrowOnHalt(true);
    FreshScreen();
    CallStartHour = 10;
    CallStartMinute = 0;
    CallMinutes = 60;
    BbsConfig.SetBoardName("Test BBS");
  }

  void TearDown() override { platform::host::SetIdleHook({}); }

  // A caller on COM1: the kit started, the port opened as the door opens it.
  void ConnectCaller() {
    InitKit();
    line_ = &platform::host::test::WireTestLine(1);
    DoorInfo.SetComPort(1);
    OpenDoorPort();
    LocalMode = false;
  }

  // Runs the steps while the door waits; a step comes only after the door has read every
  // key typed before it.
  std::unique_ptr<Script> Run(std::deque<Script::Step> steps) {
    return std::make_unique<Script>(std::move(steps), [this] {
      return line_ == nullptr || (line_->PendingInput() == 0 && !CharReady(PortHandle));
    });
  }

  // The caller types.
  Script::Step Remote(const std::string& bytes) {
    return [this, bytes] { line_->SendToDevice(bytes); };
  }

  // What reached the caller so far.
  std::string Sent() {
    std::string sent;
    for (int i = 0; i < 200; ++i) {
      YieldTimeSlice();
      uint16_t inFree, outFree, inUsed, outUsed;
      GetBufferStatus(PortHandle, inFree, outFree, inUsed, outUsed);
      sent += line_->TakeSent();
      if (outUsed == 0 && i > 4) break;
    }
    return sent;
  }

  platform::host::test::TestLine* line_ = nullptr;
};

}  // namespace vaskor::sysop_test
