// The console's wire: frames cut anywhere in a stream, the hello, and screen updates that
// bring the client's copy to the door's screen whatever changed, never longer than the
// largest update, and refused when broken.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/linux/console/console_protocol.h"
#include "platform/linux/console/console_screen_sync.h"

namespace platform::host::console {
namespace {

bool SameScreen(const TextScreen& a, const TextScreen& b) {
  if (a.rows != b.rows || a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn ||
      a.cursorStart != b.cursorStart || a.cursorEnd != b.cursorEnd)
    return false;
  // Only the rows in use are compared: after a change from 50 rows to 25 the cells below may
  // differ without being seen.
  for (int row = 0; row < a.rows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      if (a.cells[row][column].ch != b.cells[row][column].ch ||
          a.cells[row][column].attribute != b.cells[row][column].attribute)
        return false;
  return true;
}

// Sends what changed and applies it to the copy; the update's size.
std::size_t Sync(ScreenSender& sender, const TextScreen& screen, TextScreen& copy) {
  static uint8_t update[kScreenUpdateMax];
  const std::size_t size = sender.Encode(screen, update);
  // Size 0 means there is nothing to send. An empty update has no header and would be refused, so
  // the copy is left alone.
  if (size > 0) {
    EXPECT_TRUE(ApplyScreenUpdate(std::string_view(reinterpret_cast<char*>(update), size), copy));
  }
  return size;
}

TEST(ConsoleFrames, AFrameIsTakenOnlyWhenWholeAndATooLongOneIsBroken) {
  std::string stream;
  AppendFrame(stream, FrameType::kKeys, "\x1bj");
  AppendFrame(stream, FrameType::kBell, "");
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  Frame frame{};
  // The first frame is a head of 3 bytes and 2 of payload. Any cut from 0 to 4 bytes answers 0,
  // meaning wait for more, whether it falls in the head or in the payload.
  for (std::size_t cut = 0; cut < 5; ++cut) EXPECT_EQ(PeekFrame(bytes, cut, 16, frame), 0) << cut;
  ASSERT_EQ(PeekFrame(bytes, stream.size(), 16, frame), 5);
  EXPECT_EQ(frame.type, FrameType::kKeys);
  EXPECT_EQ(frame.payload, "\x1bj");
  // An empty payload is still a frame: the head alone, right behind the first frame's 5 bytes.
  ASSERT_EQ(PeekFrame(bytes + 5, 3, 16, frame), 3);
  EXPECT_EQ(frame.type, FrameType::kBell);
  EXPECT_EQ(frame.payload, "");
  // The limit of 1 is below the payload's 2 bytes. The answer is -1 and not 0, since no further
  // bytes could make this frame acceptable.
  EXPECT_EQ(PeekFrame(bytes, stream.size(), 1, frame), -1);  // longer than the side sends
}

TEST(ConsoleFrames, OnlyAHelloOfThisVersionIsOne) {
  Hello hello{};
  ASSERT_TRUE(ReadHello(HelloPayload(Request::kAttach, 50, 132), hello));
  EXPECT_EQ(hello.request, Request::kAttach);
  EXPECT_EQ(hello.rows, 50);
  EXPECT_EQ(hello.columns, 132);
  std::string wrongVersion = HelloPayload(Request::kQuery, 25, 80);
  wrongVersion[4] = kVersion + 1;
  std::string wrongRequest = HelloPayload(Request::kQuery, 25, 80);
  wrongRequest[5] = 'Z';
  // A hello must match in full: the four-byte mark, the version at index 4, a known request at
  // index 5, and the exact length. The last three entries each spoil one of those fields in an
  // otherwise good hello.
  const std::string bad[] = {"",
                             "QCON",
                             "GET / HTTP/1.1\r\n",
                             HelloPayload(Request::kQuery, 25, 80) + "x",
                             wrongVersion,
                             wrongRequest,
                             "QCOX" + HelloPayload(Request::kQuery, 25, 80).substr(4)};
  for (const std::string& payload : bad) EXPECT_FALSE(ReadHello(payload, hello)) << payload;
}

TEST(ConsoleFrames, InfoValuesByName) {
  const std::string info = "node=3\ncaller=Ann Oak\nconsole=free\ndoor=77\n";
  EXPECT_EQ(InfoValue(info, "node"), "3");
  EXPECT_EQ(InfoValue(info, "caller"), "Ann Oak");
  EXPECT_EQ(InfoValue(info, "door"), "77");
  EXPECT_EQ(InfoValue(info, "no"), "");
  // A name must match up to its equals sign; "nod" is only the beginning of "node" and finds
  // nothing.
  EXPECT_EQ(InfoValue(info, "nod"), "");
}

TEST(ConsoleScreenSync, TheCopyFollowsTheScreenThroughAnyChanges) {
  // The fixed seed repeats the same changes in each run, so a failing round can be reproduced.
  std::mt19937 random(14);
  TextScreen screen{}, copy{};
  ScreenSender sender;
  for (int round = 0; round < 300; ++round) {
    // Every seventh round, from round 0 on, makes 4000 changes, so that most of the screen differs
    // and the update comes near its largest size. The others make 0 to 39, which leaves scattered
    // runs.
    const int changes = round % 7 == 0 ? 4000 : static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      const int row = static_cast<int>(random() % screen.rows);
      const int column = static_cast<int>(random() % kScreenColumns);
      screen.cells[row][column] =
          ScreenCell{static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    }
    // The height flips in rounds 25, 75, 125 and so on, so the copy has to follow both growing and
    // shrinking.
    if (round % 50 == 25) screen.rows = screen.rows == 25 ? 50 : 25;
    // Cursor positions count from 1, while the cell indexes above count from 0.
    screen.cursorRow = static_cast<uint8_t>(1 + random() % screen.rows);
    screen.cursorColumn = static_cast<uint8_t>(1 + random() % kScreenColumns);
    screen.cursorStart = static_cast<uint8_t>(random());
    const std::size_t size = Sync(sender, screen, copy);
    EXPECT_LE(size, kScreenUpdateMax);
    ASSERT_TRUE(SameScreen(screen, copy)) << "round " << round;
  }
}

TEST(ConsoleScreenSync, OnlyWhatChangedIsSent) {
  TextScreen screen{}, copy{};
  ScreenSender sender;
  // A new sender has sent nothing yet, so all 25 rows go out. A run costs 3 bytes and 2 for each
  // cell, 163 for a full row of 80; the largest update has room for 50 such rows, so this one is
  // 25 * 163 = 4075 bytes shorter.
  EXPECT_EQ(Sync(sender, screen, copy), kScreenUpdateMax - 25 * (3 + 2 * kScreenColumns));
  EXPECT_EQ(Sync(sender, screen, copy), 0u);  // nothing changed, nothing sent
  screen.cursorColumn = 9;
  // The cursor travels in the header, so moving it needs no runs.
  EXPECT_EQ(Sync(sender, screen, copy), kScreenHeaderBytes);
  screen.cells[3][10] = ScreenCell{'a', 0x1E};
  screen.cells[3][12] = ScreenCell{'b', 0x1E};  // one unchanged cell between: one run
  screen.cells[20][79] = ScreenCell{'c', 0x0F};
  // Columns 10 to 12 as one run take 3 + 6 = 9 bytes; two runs of one cell would take 10. The cell
  // in row 20 adds 5.
  EXPECT_EQ(Sync(sender, screen, copy), kScreenHeaderBytes + (3 + 6) + (3 + 2));
  EXPECT_TRUE(SameScreen(screen, copy));
  // After this the sender no longer relies on what the client holds, so the unchanged screen is
  // sent whole.
  sender.Invalidate();
  EXPECT_EQ(Sync(sender, screen, copy), kScreenUpdateMax - 25 * (3 + 2 * kScreenColumns));
}

TEST(ConsoleScreenSync, ABrokenUpdateIsRefused) {
  const std::string header("\x19\x03\x01\x01\x06\x07", 6);
  // The lengths are given because a string made from a bare literal would end at its first zero
  // byte. The literals are split before "a" and "b" because those are hex digits and would be read
  // into the escape. Rows and columns count from 1 here: start 0x50 with 2 cells means columns 80
  // and 81.
  const std::string bad[] = {
      std::string("\x19\x03\x01", 3),              // a header cut short
      std::string("\x00\x03\x01\x01\x06\x07", 6),  // no rows
      std::string("\x33\x03\x01\x01\x06\x07", 6),  // 51 rows
      header + std::string("\x01\x50\x02"
                           "a\x07"
                           "b\x07",
                           7),  // past column 80
      header + std::string("\x1a\x01\x01"
                           "a\x07",
                           5),                  // row 26 of 25
      header + std::string("\x01\x01\x00", 3),  // a run of nothing
      header + std::string("\x01\x01\x02"
                           "a\x07",
                           5),              // cells cut short
      header + std::string("\x01\x01", 2),  // a run's head cut short
  };
  for (const std::string& payload : bad) {
    TextScreen copy{};
    EXPECT_FALSE(ApplyScreenUpdate(payload, copy)) << testing::PrintToString(payload);
  }
}

}  // namespace
}  // namespace platform::host::console
