// The BIOS day tick count, read from the machine's clock (steady, started at the local time);
// the DOS date and time, read from the host's local time; and the host's steady time. The
// count is also kept at 0040:006C, where a PC's timer interrupt keeps it, each time it is read.
#include <cstdint>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/linux/machine/tick_count.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform {
namespace {

// Reads of an unchanged count with no activity between them before the reader is held until
// the next tick: enough that a loop doing real work between reads never notices (the key
// wait working through a caller's type-ahead in its receive ring reads the count a few times
// a key, and the platform cannot see that work), few enough that a pure spin costs a couple
// of milliseconds a tick.
constexpr int kSpinReadsBeforeHold = 20000;

struct SpinWatch {
  uint32_t lastTicks = 0xFFFFFFFF;
  uint64_t lastActivity = 0;
  int sameReads = 0;
};
SpinWatch spin_watch;

int64_t DayOf(int64_t micros) {
  return micros >= 0 ? micros / host::kMicrosPerDay : -((-micros - 1) / host::kMicrosPerDay) - 1;
}
int64_t TimeOfDay(int64_t micros) {
  return micros - DayOf(micros) * host::kMicrosPerDay;
}

uint32_t CurrentTicks() {
  const uint32_t ticks = host::TickOfDay(TimeOfDay(host::LocalMicrosNow()));
  host::PublishTicks(ticks);
  return ticks;
}

}  // namespace

void host::PublishTicks(uint32_t ticks) {
  if (ticks == PublishedTicks()) return;
  PokeLong(kBiosDataSegment, kBiosTickCount, ticks);
  platform::detail::cpu_pins.Raise(platform::detail::CpuPins::kTickChanged);
}

uint32_t host::PublishedTicks() {
  return PeekLong(kBiosDataSegment, kBiosTickCount);
}

namespace host {
void ResetTickClock() {
  spin_watch = SpinWatch{};
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetTickClock};

}  // namespace host

uint32_t ReadTickCount() {
  host::RunHostTasksIfDue();
  uint32_t ticks = CurrentTicks();
  const uint64_t activity = host::ActivityCount();
  if (ticks != spin_watch.lastTicks || activity != spin_watch.lastActivity) {
    spin_watch = SpinWatch{ticks, activity, 0};
    return ticks;
  }
  if (++spin_watch.sameReads >= kSpinReadsBeforeHold) {
    // All a spinning reader can be waiting for is the next tick or something from the host.
    host::IdleUntilNextTick();
    ticks = CurrentTicks();
    spin_watch = SpinWatch{ticks, host::ActivityCount(), 0};
  }
  return ticks;
}

DosTime GetDosTime() {
  const int64_t hundredths = TimeOfDay(host::CivilMicrosNow()) / 10'000;
  return DosTime{
      static_cast<uint8_t>(hundredths / 360'000), static_cast<uint8_t>(hundredths / 6'000 % 60),
      static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

DosDate GetDosDate() {
  const int64_t days = DayOf(host::CivilMicrosNow());
  int year = 0, month = 0, day = 0;
  host::CivilFromDays(days, year, month, day);
  // 1970-01-01 was a Thursday.
  const int dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);
  return DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                 static_cast<uint8_t>(day), static_cast<uint8_t>(dayOfWeek)};
}

uint64_t ReadHostMicroseconds() {
  return static_cast<uint64_t>(host::HostSteadyMicros());
}

}  // namespace platform
