// What a door does again and again allocates nothing once it has run a while: a key from the
// sysop's terminal or console or from the caller's line, typed or in a flood, and a wait in
// the host's event loop. Heap
// churn there would grow without bound under the sanitizers' quarantine and costs every key a
// trip through the allocator. This binary counts the global allocations of its own process
// (the operator new below, for every test of the folder), so it is a test folder of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/linux/lines/network_line.h"
#include "platform/linux/lines/terminal_profile.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/terminal/terminal_input.h"
#include "tests/platform/allocations/allocation_count.h"

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

uint64_t vaskor::testing::AllocationCount() {
  return allocations.load();
}

// Out of line: where GCC inlines a replacement into a new-expression's cleanup it sees
// malloc's block go to free and warns of a mismatch (-Wmismatched-new-delete, on armhf).
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

// The allocations made while the action runs.
template <typename Action>
uint64_t AllocationsOf(Action action) {
  const uint64_t before = allocations.load();
  action();
  return allocations.load() - before;
}

constexpr int kRepetitions = 1000;

// The bytes as the console hands them on, a key at a time.
void FeedConsoleKeys(const std::string& bytes) {
  const auto* next = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = next + bytes.size();
  while (next < end) platform::host::FeedTerminalKey(next, end);
}

// Keys as a terminal sends them: plain, a UTF-8 character, cursor and function keys.
struct TypedKey {
  const char* name;
  std::string bytes;
  uint16_t word;
};
const TypedKey kKeys[] = {
    {"a", "a", 0x1E61},       {"e acute", "\xC3\xA9", 0x0082},     {"Up", "\x1b[A", 0x4800},
    {"F1", "\x1bOP", 0x3B00}, {"Ctrl-Right", "\x1b[1;5C", 0x7400},
};

TEST(SteadyState, TerminalAndConsoleKeysAllocateNothing) {
  // The sysop's terminal: the door reads it in its waits.
  int terminal[2];
  ASSERT_EQ(pipe2(terminal, O_NONBLOCK), 0);
  platform::host::StartTerminalInput(terminal[0]);
  const auto typeAtTheTerminal = [&terminal](const std::string& bytes) {
    ASSERT_EQ(write(terminal[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    platform::host::RunEvents(0);
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> type;
  } ways[] = {{"console", FeedConsoleKeys}, {"terminal", typeAtTheTerminal}};
  for (const auto& way : ways) {
    for (const TypedKey& key : kKeys) {
      const auto typeAndRead = [&] {
        for (int i = 0; i < kRepetitions; ++i) {
          way.type(key.bytes);
          ASSERT_EQ(platform::ReadKeyWord(), key.word) << way.name << ", " << key.name;
        }
      };
      typeAndRead();  // the first keys may find the containers without room yet
      EXPECT_EQ(AllocationsOf(typeAndRead), 0u) << way.name << ", " << key.name;
    }
  }
  platform::host::StopTerminalInput();
  close(terminal[0]);
  close(terminal[1]);
}

TEST(SteadyState, AKeyFloodAllocatesNothing) {
  // A console that sends as much as the BIOS buffer takes each time, read back in full.
  const auto flood = [] {
    for (int i = 0; i < kRepetitions; ++i) {
      const int room = platform::host::TerminalKeyRoom();
      ASSERT_GT(room, 0);
      const std::string keys(static_cast<std::size_t>(room), 'k');
      FeedConsoleKeys(keys);
      while (platform::KeyWaiting()) platform::ReadKeyWord();
    }
  };
  flood();
  EXPECT_EQ(AllocationsOf(flood), 0u);
}

// The caller's keys on a socket line, raw or telnet, for an ANSI-BBS or a VT terminal (whose
// UTF-8 becomes CP437), one key a read as typed or as much as the line reads at once.
TEST(SteadyState, TheCallersKeysAllocateNothing) {
  const struct {
    const char* name;
    bool telnet;
    platform::host::TerminalProfile profile;
    std::string keys;  // sent at once
    std::string read;  // what the UART is given of them
  } cases[] = {
      {"raw, a key", false, platform::host::TerminalProfile::kAnsiBbs, "a", "a"},
      {"telnet, a key and its CR", true, platform::host::TerminalProfile::kAnsiBbs, "x\r\n", "x\r"},
      {"telnet VT, UTF-8", true, platform::host::TerminalProfile::kVtUtf8, "\xC3\xA9", "\x82"},
      {"raw VT, a flood", false, platform::host::TerminalProfile::kVtUtf8,
       [] {
         std::string flood;
         while (flood.size() < 500) flood += "\xC3\xA9z";
         return flood;
       }(),
       [] {
         std::string read;
         while (read.size() < 334) read += "\x82z";
         return read;
       }()},
  };
  for (const auto& c : cases) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::string error;
    auto line =
        platform::host::OpenSocketLine(ends[0], platform::host::NetworkEncoding(c.telnet), error);
    ASSERT_TRUE(line) << error;
    line->SetTerminalProfile(c.profile);
    const auto keys = [&] {
      for (int i = 0; i < kRepetitions; ++i) {
        ASSERT_EQ(send(ends[1], c.keys.data(), c.keys.size(), 0),
                  static_cast<ssize_t>(c.keys.size()));
        platform::host::RunEvents(0);
        char read[1024];
        std::size_t count = 0;
        uint8_t byte;
        while (count < sizeof read && line->ReadByte(byte)) read[count++] = static_cast<char>(byte);
        ASSERT_EQ(std::string_view(read, count), c.read) << c.name;
      }
    };
    keys();
    EXPECT_EQ(AllocationsOf(keys), 0u) << c.name;
    line.reset();
    close(ends[1]);
  }
}

TEST(SteadyState, AWaitWithWatchesAndCallbacksAllocatesNothing) {
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK), 0);
  int callbacks = 0;
  const int reading = platform::host::AddWatch(pipe_ends[0], POLLIN, [&](short) {
    char byte;
    while (read(pipe_ends[0], &byte, 1) == 1) ++callbacks;
  });
  const int idle = platform::host::AddWatch(pipe_ends[1], 0, [](short) {});
  const auto waits = [&] {
    for (int i = 0; i < kRepetitions; ++i) {
      ASSERT_EQ(write(pipe_ends[1], "x", 1), 1);
      EXPECT_TRUE(platform::host::RunEvents(0));
      EXPECT_FALSE(platform::host::RunEvents(0));
    }
  };
  waits();
  EXPECT_EQ(AllocationsOf(waits), 0u);
  EXPECT_EQ(callbacks, 2 * kRepetitions);
  platform::host::RemoveWatch(reading);
  platform::host::RemoveWatch(idle);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
