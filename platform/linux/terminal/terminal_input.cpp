// Keys from the sysop's terminal: raw bytes from standard input decoded into BIOS key words.
// Bytes are read only while the BIOS buffer has room, so keys typed while it is full wait in
// the host terminal instead of being lost, as on a PC whose buffer is full.
#include "platform/linux/terminal/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "platform/linux/machine/bios_keyboard.h"
#include "platform/linux/machine/typed_keys.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/terminal/terminal_keys.h"

namespace platform::host {
namespace {

struct TerminalInput {
  TerminalKeyDecoder decoder;
  std::deque<BiosKey> decoded;  // keys decoded but not yet in the BIOS buffer
  // The keys one feeding completes, kept with its room from feeding to feeding: a key typed
  // allocates nothing.
  std::vector<BiosKey> completed;
  int fd = -1;
  int watch = 0;
  int escapeTimeout = 0;
  bool paused = false;
  bool hooked = false;
};
TerminalInput input;

void MoveDecodedKeys() {
  while (!input.decoded.empty() &&
         PutBiosKey(input.decoded.front().Word(), input.decoded.front().shift)) {
    input.decoded.pop_front();
  }
}

// A key goes straight into the BIOS buffer when none waits before it and there is room.
void Decoded(std::vector<BiosKey>& keys) {
  MoveDecodedKeys();
  for (const BiosKey& key : keys) {
    if (!input.decoded.empty() || !PutBiosKey(key.Word(), key.shift)) input.decoded.push_back(key);
  }
  keys.clear();
}

void FlushDecoder() {
  input.decoder.Flush(input.completed);
  Decoded(input.completed);
}

void ArmEscapeTimeout() {
  if (input.escapeTimeout != 0) CancelTimeout(input.escapeTimeout);
  input.escapeTimeout = 0;
  if (!input.decoder.Pending()) return;
  input.escapeTimeout = AddTimeout(kLoneEscapeMicros, [] {
    input.escapeTimeout = 0;
    FlushDecoder();
  });
}

void FeedBytes(const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) input.decoder.Feed(bytes[i], input.completed);
  Decoded(input.completed);
  ArmEscapeTimeout();
}

// Each byte completes at most one key, so reading no more bytes than there are free slots
// never decodes a key that has nowhere to go.
void UpdateWatch() {
  MoveDecodedKeys();
  if (input.watch == 0) return;
  const bool room = !input.paused && input.decoded.empty() && BiosKeyRoom() > 0;
  SetWatchEvents(input.watch, room ? POLLIN : 0);
}

void ReadTerminal(short revents) {
  const int room = input.decoded.empty() && !input.paused ? BiosKeyRoom() : 0;
  if (room > 0 && (revents & POLLIN)) {
    uint8_t bytes[16];
    const ssize_t got =
        read(input.fd, bytes, static_cast<std::size_t>(room) < sizeof bytes ? room : sizeof bytes);
    if (got > 0) FeedBytes(bytes, static_cast<std::size_t>(got));
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      RemoveWatch(input.watch);  // the terminal is gone
      input.watch = 0;
      return;
    }
  } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    RemoveWatch(input.watch);
    input.watch = 0;
    return;
  }
  UpdateWatch();
}

}  // namespace

void StartTerminalInput(int fd) {
  if (input.watch != 0) return;
  input.fd = fd;
  input.watch = AddWatch(fd, POLLIN, ReadTerminal);
  if (!input.hooked) {
    input.hooked = true;
    AddBeforePoll(UpdateWatch);
    SetKeyRoomListener(UpdateWatch);
  }
}

// Pausing only sets the flag (it is called from signal handlers too); the watch follows at
// the next poll.
void PauseTerminalInput(bool paused) {
  input.paused = paused;
  if (!paused) UpdateWatch();
}

void StopTerminalInput() {
  if (input.watch != 0) RemoveWatch(input.watch);
  input.watch = 0;
}

void ResetTerminalInput() {
  StopTerminalInput();
  if (input.escapeTimeout != 0) CancelTimeout(input.escapeTimeout);
  input = TerminalInput{};
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetTerminalInput};

int TerminalKeyRoom() {
  MoveDecodedKeys();
  return input.decoded.empty() && !input.paused ? BiosKeyRoom() : 0;
}

bool FeedTerminalKey(const uint8_t*& next, const uint8_t* end) {
  std::vector<BiosKey>& keys = input.completed;
  while (next < end && keys.empty()) input.decoder.Feed(*next++, keys);
  const bool completed = !keys.empty();
  Decoded(keys);
  ArmEscapeTimeout();
  return completed;
}

void FeedTerminalBytes(const std::string& bytes) {
  FeedBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace platform::host
