// A file opened for reading only is read from the host ahead of the program: what the program
// reads, in pieces of any size with seeks between them, is the file's bytes at that position;
// the descriptor a duplicate or a child program shares has the program's position; and what
// the door itself writes through another handle is seen at once, what another process writes
// over bytes read ahead once a timer tick has passed, or at once by going back to them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/linux/dos/dos_host.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using platform::DosHandle;

constexpr uint8_t kRead = 0x00, kReadWrite = 0x02, kDenyNone = 0x40;
constexpr uint8_t kFromStart = 0, kFromHere = 1, kFromEnd = 2;
// Longer than a few read-aheads, and no stretch of it like another: a byte from the wrong
// place shows.
constexpr size_t kFileBytes = 50'000;

std::string Numbered(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + ",";
  text.resize(size);
  return text;
}

// Another program writes over the file's bytes at offset, as the BBS would.
void WriteOver(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

class ReadAhead : public testing::Test {
 protected:
  void SetUp() override {
    platform::host::test::BootWith([this](platform::host::MachineDescription& machine) {
      machine.drives['D' - 'A'] = scratch_.path();
    });
    platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
    vaskor::testing::WriteFile(path_, text_);
  }

  std::string Read(DosHandle handle, uint16_t count) {
    std::string bytes(count, '\0');
    uint16_t done = 0;
    EXPECT_EQ(platform::DosRead(handle, bytes.data(), count, done), 0);
    bytes.resize(done);
    return bytes;
  }
  uint32_t Seek(DosHandle handle, int32_t offset, uint8_t method) {
    uint32_t position = 0;
    EXPECT_EQ(platform::DosSeek(handle, offset, method, position), 0);
    return position;
  }

  vaskor::testing::ScratchDir scratch_;
  const std::string path_ = scratch_.Host("BULL.ANS");
  const std::string text_ = Numbered(kFileBytes);
};

TEST_F(ReadAhead, ReadsAndSeeksGiveTheFilesBytesAtThePosition) {
  struct Step {
    int32_t seek;  // kNoSeek: read where the last read ended
    uint8_t method;
    uint16_t count;
  };
  constexpr int32_t kNoSeek = INT32_MIN;
  const Step steps[] = {
      {kNoSeek, 0, 128},           {kNoSeek, 0, 128}, {kNoSeek, 0, 1},  // the display's reads
      {16'000, kFromStart, 1'000},                                      // across a piece's end
      {-500, kFromHere, 100},                                           // back, inside the piece
      {0, kFromHere, 0},                                                // asking where it is
      {20'000, kFromHere, 40'000},                                      // past the end, at once
      {-10, kFromEnd, 128},                                             // the last bytes only
      {100, kFromEnd, 128},                                             // beyond the end
      {3, kFromStart, 17'000},                                          // larger than a piece
      {kNoSeek, 0, 128},
  };
  DosHandle h = 0;
  ASSERT_EQ(platform::DosOpen("D:\\BULL.ANS", kRead | kDenyNone, h), 0);
  int64_t position = 0;
  for (const Step& step : steps) {
    if (step.seek != kNoSeek) {
      const int64_t base = step.method == kFromStart  ? 0
                           : step.method == kFromHere ? position
                                                      : static_cast<int64_t>(kFileBytes);
      position = base + step.seek;
      EXPECT_EQ(Seek(h, step.seek, step.method), position);
    }
    const size_t from = std::min<size_t>(position, kFileBytes);
    const std::string wanted = text_.substr(from, step.count);
    EXPECT_EQ(Read(h, step.count), wanted) << "at " << position << ", " << step.count;
    position += static_cast<int64_t>(wanted.size());
  }
  uint32_t unmoved = 0;
  EXPECT_EQ(platform::DosSeek(h, -1, kFromStart, unmoved), 1);  // before the start
  EXPECT_EQ(Seek(h, 0, kFromHere), position);
  platform::DosClose(h);
}

TEST_F(ReadAhead, TheSharedDescriptorHasTheProgramsPosition) {
  DosHandle h = 0, copy = 0;
  ASSERT_EQ(platform::DosOpen("D:\\BULL.ANS", kRead | kDenyNone, h), 0);
  EXPECT_EQ(Read(h, 10), text_.substr(0, 10));
  // A child program given the handle reads on from there, and the door after it.
  const int fd = platform::host::HostDescriptor(h);
  char child[5];
  ASSERT_EQ(read(fd, child, sizeof child), 5);
  EXPECT_EQ(std::string(child, 5), text_.substr(10, 5));
  EXPECT_EQ(Read(h, 5), text_.substr(15, 5));

  // A duplicate shares the position both ways.
  DosHandle other = 0;
  ASSERT_EQ(platform::DosOpen("D:\\BULL.ANS", kRead | kDenyNone, other), 0);
  EXPECT_EQ(Read(other, 100), text_.substr(0, 100));
  ASSERT_EQ(platform::DosDuplicate(other, copy), 0);
  EXPECT_EQ(Read(copy, 7), text_.substr(100, 7));
  EXPECT_EQ(Read(other, 7), text_.substr(107, 7));
  EXPECT_EQ(Seek(copy, 0, kFromHere), 114u);
  for (DosHandle each : {h, other, copy}) platform::DosClose(each);
}

TEST_F(ReadAhead, WritesShowAsTheySharingAllowsThem) {
  DosHandle shown = 0, written = 0;
  ASSERT_EQ(platform::DosOpen("D:\\BULL.ANS", kRead | kDenyNone, shown), 0);
  EXPECT_EQ(Read(shown, 128), text_.substr(0, 128));

  // The door's own write through another handle: at once.
  ASSERT_EQ(platform::DosOpen("D:\\BULL.ANS", kReadWrite | kDenyNone, written), 0);
  Seek(written, 128, kFromStart);
  uint16_t done = 0;
  ASSERT_EQ(platform::DosWrite(written, "OWN", 3, done), 0);
  EXPECT_EQ(Read(shown, 3), "OWN");

  // Another program's: by going back to the bytes, or once a tick has passed.
  WriteOver(path_, 131, "BBS");
  const std::string now = Read(shown, 3);
  EXPECT_TRUE(now == "BBS" || now == text_.substr(131, 3)) << now;
  Seek(shown, 131, kFromStart);
  EXPECT_EQ(Read(shown, 3), "BBS");
  WriteOver(path_, 1000, "LATER");
  platform::host::AdvanceTestHostMicros(platform::host::HostMicrosPerTick());
  Seek(shown, 1000, kFromStart);
  EXPECT_EQ(Read(shown, 5), "LATER");

  // Cut short by the door: the reads end at the new end.
  Seek(written, 2000, kFromStart);
  ASSERT_EQ(platform::DosWrite(written, "", 0, done), 0);
  EXPECT_EQ(Read(shown, 2000).size(), 2000u - 1005u);
  EXPECT_EQ(Read(shown, 128), "");
  platform::DosClose(written);
  platform::DosClose(shown);
}

}  // namespace
