// The queue of what goes to the console's client, at a small size: frames put and chunks
// reserved behind bytes the socket took only in part, so that what is left is moved to the
// front, arrive whole and in order; a frame that does not fit is refused and changes nothing.
#include "platform/linux/console/console_output_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::host::console {
namespace {

constexpr std::size_t kCapacity = 16;

struct Step {
  enum Kind { kFrame, kChunk, kSend } kind;
  std::size_t size;  // the frame's payload, the chunk's bytes, or what the socket takes
  bool fits = true;  // a frame: whether the queue has room for it
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

Step Frame(std::size_t payload, bool fits = true) {
  return {Step::kFrame, payload, fits};
}
Step Chunk(std::size_t size) {
  return {Step::kChunk, size};
}
Step Send(std::size_t size) {
  return {Step::kSend, size};
}

// Round after round of a frame put and the socket taking as much, a frame behind: the bytes
// left go to the front again and again, at every offset.
std::vector<Step> Rounds() {
  std::vector<Step> steps = {Frame(2)};
  for (std::size_t round = 0; round < 12; ++round) {
    steps.push_back(Frame(round % 6));
    steps.push_back(Send(round % 6 + kHeaderBytes));
  }
  return steps;
}

class ConsoleOutputQueue : public ::testing::TestWithParam<Case> {};

TEST_P(ConsoleOutputQueue, WhatGoesOutIsWhatWasPutWholeAndInOrder) {
  OutputQueue<kCapacity> queue;
  std::string queued, sent;
  uint8_t next = 1;  // every byte put differs from its neighbours
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::kFrame) {
      std::string payload;
      for (std::size_t i = 0; i < step.size; ++i) payload += static_cast<char>(next++);
      uint8_t frame[kHeaderBytes + kCapacity];
      const std::size_t length =
          PutFrame(frame, FrameType::kShellOutput, payload.data(), payload.size());
      const std::size_t size = queue.Size();
      ASSERT_EQ(queue.Put(FrameType::kShellOutput, payload.data(), payload.size()), step.fits);
      if (step.fits) {
        queued.append(reinterpret_cast<const char*>(frame), length);
      } else {
        EXPECT_EQ(queue.Size(), size);
      }
    } else if (step.kind == Step::kChunk) {
      ASSERT_LE(step.size, queue.Room());
      uint8_t* room = queue.Reserve(step.size);
      for (std::size_t i = 0; i < step.size; ++i) {
        room[i] = next;
        queued += static_cast<char>(next++);
      }
      queue.Commit(step.size);
    } else {
      const std::size_t size = std::min(step.size, queue.Size());
      sent.append(reinterpret_cast<const char*>(queue.Front()), size);
      queue.Pop(size);
    }
    ASSERT_EQ(queue.Size(), queued.size() - sent.size());
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(queue.Front()), queue.Size()),
              queued.substr(sent.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compaction, ConsoleOutputQueue,
    ::testing::Values(
        Case{"AFrameThatFitsBehindStaysThere", {Frame(2), Send(3), Frame(2), Send(20)}},
        Case{"AFrameThatDoesNotFitBehindMovesTheRestToTheFront",
             {Frame(10), Send(5), Frame(5), Send(4), Send(20)}},
        Case{"TheWholeRoomAfterAMove", {Frame(13), Send(10), Frame(7), Send(20)}},
        Case{"AllSentThenAFullFrame", {Frame(13), Send(16), Frame(13), Send(20)}},
        // The shell's output: a chunk reserved, read into, then committed.
        Case{"AChunkBehindWhatIsLeft", {Chunk(6), Send(4), Chunk(12), Send(3), Send(20)}},
        Case{"ChunksAndFramesMixed", {Frame(4), Chunk(5), Send(8), Frame(8), Send(1), Chunk(1)}},
        Case{"ManyRoundsOfPartialSends", Rounds()}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Full, ConsoleOutputQueue,
    ::testing::Values(Case{"AFrameTooBigIsRefused", {Frame(14, false), Frame(13), Send(20)}},
                      Case{"AFrameLargerThanTheRoomLeftIsRefused",
                           {Frame(10), Send(2), Frame(3, false), Frame(2), Send(20)}},
                      Case{"RefusedWhileTheSocketTakesNothing",
                           {Frame(6), Frame(4), Frame(0, false), Send(1), Frame(0, false), Send(2),
                            Frame(0), Send(20)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::host::console
