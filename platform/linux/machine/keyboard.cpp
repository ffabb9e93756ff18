// The BIOS keyboard: the 16-word ring at 0040:001E with its head and tail pointers at
// 001A/001C, as INT 16h functions 00h and 01h read it, and the shift flags at 0040:0017 for
// the key being read.
#include "platform/keyboard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/linux/machine/bios_keyboard.h"
#include "platform/linux/machine/typed_keys.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform {
namespace {

constexpr uint8_t kShiftBits = host::kShiftLeft | host::kShiftRight;
// How long the Shift of a shifted key stays down after the key was read.
constexpr int64_t kShiftHoldMicros = 500'000;
// Empty-buffer tests in a row, with nothing else happening, before the tester is held.
constexpr int kSpinTestsBeforeHold = 20000;

// Shift flags of the keys in the ring, by slot.
uint8_t slot_shift[(kBiosKeyboardBufferEnd - kBiosKeyboardBufferStart) / 2];
int shift_timeout = 0;
constexpr int64_t kTestWaitLimitTicks = 7 * int64_t{kTicksPerDay};
void (*room_listener)() = nullptr;
int empty_tests = 0;
uint64_t empty_tests_activity = 0;

uint16_t Pointer(uint16_t offset) {
  return PeekWord(kBiosDataSegment, offset);
}

bool ValidPointer(uint16_t p) {
  return p >= kBiosKeyboardBufferStart && p < kBiosKeyboardBufferEnd && (p & 1) == 0;
}

// The buffer pointers are reset when nothing valid was ever put there (memory starts zeroed).
void EnsureBuffer() {
  if (!ValidPointer(Pointer(kBiosKeyboardHead)) || !ValidPointer(Pointer(kBiosKeyboardTail))) {
    PokeWord(kBiosDataSegment, kBiosKeyboardHead, kBiosKeyboardBufferStart);
    PokeWord(kBiosDataSegment, kBiosKeyboardTail, kBiosKeyboardBufferStart);
  }
}

uint16_t Next(uint16_t p) {
  p += 2;
  return p >= kBiosKeyboardBufferEnd ? kBiosKeyboardBufferStart : p;
}

void SetShift(uint8_t shift) {
  const uint8_t flags = PeekByte(kBiosDataSegment, kBiosShiftFlags);
  PokeByte(kBiosDataSegment, kBiosShiftFlags,
           static_cast<uint8_t>((flags & ~kShiftBits) | (shift & kShiftBits)));
}

void ReleaseShiftLater(uint8_t shift) {
  if (shift_timeout != 0) host::CancelTimeout(shift_timeout);
  shift_timeout = 0;
  if ((shift & kShiftBits) == 0) return;
  shift_timeout = host::AddTimeout(kShiftHoldMicros, [] {
    shift_timeout = 0;
    SetShift(0);
  });
}

bool BufferEmpty() {
  EnsureBuffer();
  return Pointer(kBiosKeyboardHead) == Pointer(kBiosKeyboardTail);
}

void NotifyRoom() {
  if (room_listener != nullptr) room_listener();
}

}  // namespace

namespace host {

bool PutBiosKey(uint16_t word, uint8_t shift) {
  EnsureBuffer();
  const uint16_t tail = Pointer(kBiosKeyboardTail);
  const uint16_t next = Next(tail);
  if (next == Pointer(kBiosKeyboardHead)) return false;
  PokeWord(kBiosDataSegment, tail, word);
  slot_shift[(tail - kBiosKeyboardBufferStart) / 2] = shift;
  PokeWord(kBiosDataSegment, kBiosKeyboardTail, next);
  NoteActivity();
  return true;
}

int BiosKeyRoom() {
  EnsureBuffer();
  const int head = Pointer(kBiosKeyboardHead), tail = Pointer(kBiosKeyboardTail);
  const int size = kBiosKeyboardBufferEnd - kBiosKeyboardBufferStart;
  const int used = ((tail - head) % size + size) % size / 2;
  return size / 2 - 1 - used;
}

void SetKeyRoomListener(void (*listener)()) {
  room_listener = listener;
}

bool PushKey(uint8_t character, uint8_t scan, uint8_t shiftFlags) {
  return PutBiosKey(static_cast<uint16_t>(scan << 8 | character), shiftFlags);
}

void ResetKeyboard() {
  for (uint8_t& shift : slot_shift) shift = 0;
  if (shift_timeout != 0) CancelTimeout(shift_timeout);
  shift_timeout = 0;
  room_listener = nullptr;
  empty_tests = 0;
  empty_tests_activity = 0;
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetKeyboard};

void ClearKeyboard() {
  PokeWord(kBiosDataSegment, kBiosKeyboardHead, kBiosKeyboardBufferStart);
  PokeWord(kBiosDataSegment, kBiosKeyboardTail, kBiosKeyboardBufferStart);
  SetShift(0);
}

}  // namespace host

bool KeyWaiting() {
  NotifyRoom();
  if (!BufferEmpty()) return true;
  // Right after a wait, whatever it found, the host has just been looked at: what came since
  // wakes the next wait at once.
  if (!host::TakeIdleLook()) host::RunEvents(0);
  if (!BufferEmpty()) return true;
  // A program that only asks whether a key is there waits for one: hold it until the next tick
  // or host input rather than let it spin.
  const uint64_t activity = host::ActivityCount();
  if (activity != empty_tests_activity) {
    empty_tests_activity = activity;
    empty_tests = 0;
  } else if (++empty_tests >= kSpinTestsBeforeHold) {
    empty_tests = 0;
    host::IdleUntilNextTick();
    empty_tests_activity = host::ActivityCount();
  }
  return !BufferEmpty();
}

uint16_t ReadKeyWord() {
  NotifyRoom();
  int64_t idleTicks = 0;
  while (BufferEmpty()) {
    if (host::TestClockActive()) {
      // A test whose program waits for a key that nothing will ever put there.
      if (++idleTicks > kTestWaitLimitTicks) {
        std::fputs("ReadKeyWord: a week of test clock passed and no key came\n", stderr);
        std::abort();
      }
      host::IdleUntilNextTick();
    } else {
      host::RunEvents(-1);
    }
    NotifyRoom();
  }
  const uint16_t head = Pointer(kBiosKeyboardHead);
  const uint16_t word = Pointer(head);
  const uint8_t shift = slot_shift[(head - kBiosKeyboardBufferStart) / 2];
  PokeWord(kBiosDataSegment, kBiosKeyboardHead, Next(head));
  SetShift(shift);
  ReleaseShiftLater(shift);
  host::NoteActivity();
  NotifyRoom();
  return word;
}

}  // namespace platform
