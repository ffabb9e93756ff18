// DOS file services over the host: path mapping, open and create semantics, the handle
// table, and sharing modes within one process and across two.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_directories.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/testing/boot_hooks.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

namespace fs = std::filesystem;
using platform::DosHandle;
using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;

// The low bits of an open mode are the access and the bits from 0x10 up the sharing, so one of
// each is combined with a bitwise or.
constexpr uint8_t kRead = 0x00, kWrite = 0x01, kReadWrite = 0x02;
constexpr uint8_t kCompat = 0x00, kDenyAll = 0x10, kDenyWrite = 0x20, kDenyRead = 0x30,
                  kDenyNone = 0x40;

// Gives each test a scratch tree of its own as drive D:. The host names mix upper and lower case,
// so finding them by DOS names needs a lookup that ignores case.
class DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "/Bbs/Screens");
    WriteFile(scratch_.Host("bull1.ans"), "bulletin one");
    WriteFile(scratch_.Host("Bbs/PCEDOOR.DA0"), "door info");
    WriteFile(scratch_.Host("Bbs/Screens/Menu.Ans"), "menu");
    machine_.drives['D' - 'A'] = root_;
    platform::host::BootMachine(machine_);
  }
  // Kept as a member so that a test can change the description and boot again.
  platform::host::MachineDescription machine_ = platform::host::test::StartDescription();
  // Reads through the host, not the DOS services, to see what really reached the disk. A missing
  // file reads as empty too.
  std::string ReadFile(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ScratchDir scratch_;
  // Has to follow scratch_, as members are initialised in the order of their declaration.
  const std::string root_ = scratch_.path();
};

TEST_F(DosFiles, PathsMapCaseInsensitivelyOntoTheDrive) {
  struct Case {
    std::string dos, host;
  };
  const std::vector<Case> cases = {
      {"D:\\BULL1.ANS", root_ + "/bull1.ans"},
      {"D:/bull1.ans", root_ + "/bull1.ans"},
      {"d:\\bbs\\pcedoor.da0", root_ + "/Bbs/PCEDOOR.DA0"},
      {"D:\\BBS\\SCREENS\\..\\PCEDOOR.DA0", root_ + "/Bbs/PCEDOOR.DA0"},
      {"D:\\BBS\\.\\Screens\\MENU.ANS", root_ + "/Bbs/Screens/Menu.Ans"},
      {"D:\\..\\..\\BULL1.ANS", root_ + "/bull1.ans"},  // never above the drive's root
      {"D:\\BBS\\NEW.TXT", root_ + "/Bbs/NEW.TXT"},     // a new file keeps its name as given
      {"D:\\", root_},
      {"C:\\tmp", "/tmp"},
      {"Q:\\ANY", ""},           // no such drive
      {"D:\\NOPE\\X.TXT", ""},   // no such directory
      {"D:\\BULL1.ANS\\X", ""},  // a file is no directory
  };
  for (const Case& c : cases) EXPECT_EQ(platform::HostPath(c.dos), c.host) << c.dos;
}

TEST_F(DosFiles, RelativePathsStartAtTheCurrentDirectory) {
  fs::current_path(root_ + "/Bbs/Screens");
  platform::host::BootMachine(machine_);  // the door starts there
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\BBS\\SCREENS");
  EXPECT_EQ(platform::HostPath("menu.ans"), root_ + "/Bbs/Screens/Menu.Ans");
  EXPECT_EQ(platform::HostPath("..\\PCEDOOR.DA0"), root_ + "/Bbs/PCEDOOR.DA0");
  EXPECT_EQ(platform::HostPath(".\\..\\..\\BULL1.ANS"), root_ + "/bull1.ans");
  EXPECT_EQ(platform::HostPath("D:BULL1.ANS"), root_ + "/Bbs/Screens/BULL1.ANS");
}

// Only the door's own changes of directory move it: each is followed, a refused one changes
// nothing, and one on another drive leaves the current directory where it is.
TEST_F(DosFiles, RelativePathsFollowTheDoorsChangesOfDirectory) {
  fs::current_path(root_);
  platform::host::BootMachine(machine_);
  struct Step {
    std::string change;
    uint16_t error;
    std::string current, menu;  // the current directory, then where "menu.ans" is
  };
  const std::vector<Step> steps = {
      {"BBS\\SCREENS", 0, "D:\\BBS\\SCREENS", root_ + "/Bbs/Screens/Menu.Ans"},
      {"..", 0, "D:\\BBS", root_ + "/Bbs/menu.ans"},
      {"NOWHERE", 3, "D:\\BBS", root_ + "/Bbs/menu.ans"},
      {"C:\\tmp", 0, "D:\\BBS", root_ + "/Bbs/menu.ans"},
      {"D:\\bbs\\screens", 0, "D:\\BBS\\SCREENS", root_ + "/Bbs/Screens/Menu.Ans"},
      {"\\", 0, "D:\\", root_ + "/menu.ans"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(platform::DosChangeDirectory(step.change), step.error) << step.change;
    EXPECT_EQ(platform::CurrentDirectory(), step.current) << step.change;
    EXPECT_EQ(platform::HostPath("menu.ans"), step.menu) << step.change;
    EXPECT_EQ(fs::current_path(), fs::path(step.menu).parent_path()) << step.change;
  }
  uint16_t attributes = 0;
  EXPECT_EQ(platform::DosGetAttributes("bull1.ans", attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrArchive);
}

// Links are what they lead to; one that leads nowhere is a name without a file.
TEST_F(DosFiles, LinksAreWhatTheyLeadTo) {
  fs::create_directory_symlink(root_ + "/Bbs", root_ + "/Board");
  fs::create_symlink(root_ + "/bull1.ans", root_ + "/Link.ans");
  fs::create_symlink(root_ + "/gone", root_ + "/Gone.ans");
  struct Case {
    std::string dos, host;
    uint16_t error, attributes;  // of DosGetAttributes
  };
  const std::vector<Case> cases = {
      {"D:\\BOARD", root_ + "/Board", 0, platform::kAttrDirectory},
      {"D:\\Board\\PCEDOOR.DA0", root_ + "/Board/PCEDOOR.DA0", 0, platform::kAttrArchive},
      {"D:\\board\\screens\\menu.ans", root_ + "/Board/Screens/Menu.Ans", 0,
       platform::kAttrArchive},
      {"D:\\Link.ans", root_ + "/Link.ans", 0, platform::kAttrArchive},
      {"D:\\Gone.ans", root_ + "/Gone.ans", 2, 0},
      {"D:\\GONE.ANS", root_ + "/Gone.ans", 2, 0},
      {"D:\\Gone.ans\\X", "", 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::HostPath(c.dos), c.host) << c.dos;
    uint16_t attributes = 0;
    EXPECT_EQ(platform::DosGetAttributes(c.dos, attributes), c.error) << c.dos;
    EXPECT_EQ(attributes, c.attributes) << c.dos;
  }
  DosHandle h = 0;
  ASSERT_EQ(platform::DosOpen("D:\\LINK.ANS", kRead, h), 0);
  EXPECT_EQ(platform::DosClose(h), 0);
  EXPECT_EQ(platform::DosOpen("D:\\GONE.ANS", kRead, h), 2);
}

// Every service that goes to the host's files lets the caller's line send what the program
// wrote before it: a screen's first bytes are on their way while the door opens its file. A
// read the read-ahead serves goes nowhere and flushes nothing.
TEST_F(DosFiles, WhatWasWrittenLeavesBeforeEachServiceGoesToTheHost) {
  int flushes = 0;
  const int id =
      platform::host::AddOutputFlush([](void* count) { ++*static_cast<int*>(count); }, &flushes);
  DosHandle reader = 0, writer = 0;
  uint16_t attributes = 0, done = 0;
  char buffer[4];
  platform::DosSearchRecord found;
  std::string directory;
  const std::vector<std::pair<std::string, std::function<void()>>> services = {
      {"attributes", [&] { platform::DosGetAttributes("D:\\BULL1.ANS", attributes); }},
      {"open", [&] { ASSERT_EQ(platform::DosOpen("D:\\BULL1.ANS", kRead, reader), 0); }},
      {"read", [&] { platform::DosRead(reader, buffer, 4, done); }},
      {"create", [&] { ASSERT_EQ(platform::DosCreate("D:\\NEW.TXT", 0, writer), 0); }},
      {"write", [&] { platform::DosWrite(writer, "new", 3, done); }},
      {"find first", [&] { platform::DosFindFirst("D:\\*.*", 0, found); }},
      {"change directory", [&] { platform::DosChangeDirectory("D:\\BBS"); }},
      {"delete", [&] { platform::DosDelete("D:\\NEW.TXT"); }},
  };
  for (const auto& [name, service] : services) {
    flushes = 0;
    service();
    EXPECT_GE(flushes, 1) << name;
  }
  flushes = 0;
  platform::DosRead(reader, buffer, 4, done);  // from the read-ahead
  EXPECT_EQ(std::string(buffer, done), "etin");
  EXPECT_EQ(flushes, 0);
  platform::DosClose(reader);
  platform::DosClose(writer);
  platform::host::RemoveOutputFlush(id);
}

TEST_F(DosFiles, OpenErrors) {
  DosHandle h = 0;
  // The DOS codes expected here are 2 for file not found, 3 for path not found, 15 for an invalid
  // drive, 12 for an invalid access code and 6 for an invalid handle.
  EXPECT_EQ(platform::DosOpen("D:\\MISSING.TXT", kRead, h), 2);
  EXPECT_EQ(h, platform::kNoHandle);
  EXPECT_EQ(platform::DosOpen("D:\\NODIR\\BULL1.ANS", kRead, h), 3);
  EXPECT_EQ(platform::DosOpen("Q:\\BULL1.ANS", kRead, h), 15);
  EXPECT_EQ(platform::DosOpen("", kRead, h), 2);
  EXPECT_EQ(platform::DosOpen("D:\\BBS", kRead, h), 2);  // a directory is no file
  // 3 is no valid access and 0x50 no valid sharing mode; both are refused although the file
  // exists.
  EXPECT_EQ(platform::DosOpen("D:\\BULL1.ANS", 0x03, h), 12);
  EXPECT_EQ(platform::DosOpen("D:\\BULL1.ANS", 0x50, h), 12);
  EXPECT_EQ(platform::DosClose(77), 6);
  uint16_t attributes = 0;
  EXPECT_EQ(platform::DosGetAttributes("D:\\BBS", attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrDirectory);
  EXPECT_EQ(platform::DosGetAttributes("D:\\bull1.ANS", attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrArchive);
  EXPECT_EQ(platform::DosGetAttributes("D:\\none", attributes), 2);
}

TEST_F(DosFiles, ReadWriteSeekAndAccess) {
  DosHandle h = 0;
  ASSERT_EQ(platform::DosOpen("D:\\BULL1.ANS", kRead | kDenyNone, h), 0);
  EXPECT_EQ(h, 5);  // the first handle after the five standard ones
  char buffer[64] = {};
  uint16_t done = 0;
  EXPECT_EQ(platform::DosRead(h, buffer, 8, done), 0);
  EXPECT_EQ(std::string(buffer, done), "bulletin");
  EXPECT_EQ(platform::DosWrite(h, "x", 1, done), 5);  // opened for reading only
  uint32_t position = 0;
  // Origin 2 counts from the end: the file has 12 bytes, so -3 lands on 9, in front of "one".
  EXPECT_EQ(platform::DosSeek(h, -3, 2, position), 0);
  EXPECT_EQ(position, 9u);
  // Asking for more than is left is no error; the count tells how much came.
  EXPECT_EQ(platform::DosRead(h, buffer, 64, done), 0);
  EXPECT_EQ(std::string(buffer, done), "one");
  EXPECT_EQ(platform::DosRead(h, buffer, 64, done), 0);
  EXPECT_EQ(done, 0);  // end of file
  // Origins run from 0 to 2, so 3 gives error 1, invalid function.
  EXPECT_EQ(platform::DosSeek(h, 0, 3, position), 1);
  EXPECT_EQ(platform::DosClose(h), 0);
  EXPECT_EQ(platform::DosClose(h), 6);

  ASSERT_EQ(platform::DosOpen("D:\\BULL1.ANS", kWrite, h), 0);
  EXPECT_EQ(platform::DosRead(h, buffer, 1, done), 5);
  // Writing 4 bytes at 4 leaves the position at 8, and the empty write that follows cuts off "
  // one" there.
  EXPECT_EQ(platform::DosSeek(h, 4, 0, position), 0);
  EXPECT_EQ(platform::DosWrite(h, "ETIN", 4, done), 0);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(platform::DosWrite(h, "", 0, done), 0);  // writing nothing cuts the file here
  EXPECT_EQ(platform::DosClose(h), 0);
  EXPECT_EQ(ReadFile("bull1.ans"), "bullETIN");
}

TEST_F(DosFiles, CreateTruncatesAndCreateUniqueMakesANewName) {
  DosHandle h = 0;
  uint16_t done = 0;
  // The name differs in case from the one on disk, yet the existing file is emptied and no second
  // one is made beside it.
  ASSERT_EQ(platform::DosCreate("D:\\Bull1.ans", 0, h), 0);
  EXPECT_EQ(ReadFile("bull1.ans"), "");
  EXPECT_EQ(platform::DosWrite(h, "new", 3, done), 0);
  EXPECT_EQ(platform::DosClose(h), 0);
  EXPECT_EQ(ReadFile("bull1.ans"), "new");
  EXPECT_EQ(platform::DosCreate("D:\\NODIR\\X.TXT", 0, h), 3);
  EXPECT_EQ(platform::DosCreate("D:\\BBS", 0, h), 5);

  std::string directory = "D:\\BBS\\";
  // The call appends the name it made, 8 characters, to the directory passed in, so the string
  // then serves as the file's full path.
  ASSERT_EQ(platform::DosCreateUnique(directory, 0, h), 0);
  ASSERT_EQ(directory.size(), std::string("D:\\BBS\\").size() + 8);
  EXPECT_TRUE(fs::exists(platform::HostPath(directory)));
  std::string again = "D:\\BBS\\";
  DosHandle second = 0;
  ASSERT_EQ(platform::DosCreateUnique(again, 0, second), 0);
  EXPECT_NE(again, directory);
  platform::DosClose(h);
  platform::DosClose(second);
  EXPECT_EQ(platform::DosDelete(directory), 0);
  // The first 7 characters are "D:\BBS\"; the rest is the file's name on the host.
  EXPECT_FALSE(fs::exists(root_ + "/Bbs/" + directory.substr(7)));
  EXPECT_EQ(platform::DosDelete(directory), 2);
}

TEST_F(DosFiles, HandleTableFillsUpAndDuplicatesShareThePosition) {
  std::vector<DosHandle> open;
  DosHandle h = 0;
  while (platform::DosOpen("D:\\BULL1.ANS", kRead | kDenyNone, h) == 0) open.push_back(h);
  EXPECT_EQ(open.size(), 15u);  // handles 5 to 19
  // The loop above ends on any error; this shows that it was 4, too many open files.
  EXPECT_EQ(platform::DosOpen("D:\\BULL1.ANS", kRead | kDenyNone, h), 4);
  for (DosHandle each : open) platform::DosClose(each);

  ASSERT_EQ(platform::DosOpen("D:\\BULL1.ANS", kRead, h), 0);
  DosHandle copy = 0;
  // Both handles refer to one open file, so reading 4 bytes through h moves copy to 4 as well.
  ASSERT_EQ(platform::DosDuplicate(h, copy), 0);
  char buffer[4];
  uint16_t done = 0;
  platform::DosRead(h, buffer, 4, done);
  uint32_t position = 0;
  // A move of 0 from origin 1, the current position, only reports where the handle stands.
  platform::DosSeek(copy, 0, 1, position);
  EXPECT_EQ(position, 4u);
  // Closing one duplicate leaves the file open for the other, which reads on from 4.
  EXPECT_EQ(platform::DosClose(h), 0);
  EXPECT_EQ(platform::DosRead(copy, buffer, 4, done), 0);
  EXPECT_EQ(std::string(buffer, done), "etin");
  // The caller picks the number of the new handle here; it joins at position 8, after the two
  // reads of 4.
  ASSERT_EQ(platform::DosForceDuplicate(copy, 18), 0);
  platform::DosSeek(18, 0, 1, position);
  EXPECT_EQ(position, 8u);
  platform::DosClose(copy);
  platform::DosClose(18);
  // Starts as true so that the false below must come from the call.
  bool remote = true;
  EXPECT_EQ(platform::DosIsRemote(1, remote), 0);
  EXPECT_FALSE(remote);
}

// A file opened for reading only is read from the host ahead, in pieces: every read and seek
// still sees the file as DOS has it, across the pieces' edges, back into a piece read before,
// past the end, and as big as it was when it was opened; a duplicate made after reads shares
// the file pointer where the reads left it.
TEST_F(DosFiles, AReadOnlyFileReadAheadReadsAndSeeksAsDosDoes) {
  std::string content(40000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  WriteFile(scratch_.Host("long.ans"), content);
  DosHandle h = 0;
  ASSERT_EQ(platform::DosOpen("D:\\LONG.ANS", kRead, h), 0);
  // The file grows after the open: its reads still end where it ended then.
  std::ofstream(root_ + "/long.ans", std::ios::app | std::ios::binary) << "grown";
  struct Step {
    uint8_t method;  // 0 from the start, 1 from the pointer, 2 from the end
    int32_t offset;
    uint16_t count;
    uint32_t at;  // where the read starts
    uint16_t got;
  };
  const Step steps[] = {
      {1, 0, 128, 0, 128},           // the first read
      {0, 16380, 10, 16380, 10},     // across the first piece's edge
      {1, -500, 1000, 15890, 1000},  // back into the piece before, and out of it again
      {0, 20000, 300, 20000, 300},
      {2, -10, 100, 39995, 5},   // the end as the host has it, the reads as it was opened
      {0, 50000, 10, 50000, 0},  // past the end
      {0, 39990, 64, 39990, 10},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    uint32_t position = 0;
    ASSERT_EQ(platform::DosSeek(h, step.offset, step.method, position), 0);
    EXPECT_EQ(position, step.at);
    std::vector<char> buffer(step.count);
    uint16_t done = 0;
    ASSERT_EQ(platform::DosRead(h, buffer.data(), step.count, done), 0);
    ASSERT_EQ(done, step.got);
    EXPECT_EQ(std::string(buffer.data(), done),
              content.substr(std::min<size_t>(step.at, content.size()), done));
  }
  uint32_t position = 0;
  EXPECT_EQ(platform::DosSeek(h, -40000, 1, position), 0);  // 40000 - 40000: the start
  EXPECT_EQ(platform::DosSeek(h, -1, 1, position), 1);      // before it
  ASSERT_EQ(platform::DosSeek(h, 1000, 0, position), 0);
  char buffer[8];
  uint16_t done = 0;
  ASSERT_EQ(platform::DosRead(h, buffer, 4, done), 0);
  DosHandle copy = 0;
  ASSERT_EQ(platform::DosDuplicate(h, copy), 0);
  ASSERT_EQ(platform::DosRead(copy, buffer, 8, done), 0);
  EXPECT_EQ(std::string(buffer, done), content.substr(1004, 8));
  ASSERT_EQ(platform::DosRead(h, buffer, 8, done), 0);
  EXPECT_EQ(std::string(buffer, done), content.substr(1012, 8));
  platform::DosClose(copy);
  platform::DosClose(h);
}

struct SharingCase {
  uint8_t first, second;
  uint16_t result;
};

TEST_F(DosFiles, SharingModesDecideTheSecondOpen) {
  // A result of 0 grants the second open and 32 is a sharing violation. The check works both ways:
  // the second open must respect what the first denies, and may not itself deny what the first is
  // already doing.
  const SharingCase cases[] = {
      {kRead | kDenyNone, kReadWrite | kDenyNone, 0},
      {kRead | kDenyWrite, kRead | kDenyNone, 0},
      {kRead | kDenyWrite, kWrite | kDenyNone, 32},
      {kRead | kDenyWrite, kReadWrite | kCompat, 32},
      {kReadWrite | kDenyNone, kRead | kDenyWrite, 32},  // someone writes already
      {kRead | kDenyRead, kRead | kDenyNone, 32},
      {kRead | kDenyRead, kWrite | kDenyNone, 0},
      {kReadWrite | kDenyAll, kRead | kDenyNone, 32},
      {kReadWrite | kDenyAll, kWrite | kDenyNone, 32},
      {kRead | kCompat, kRead | kDenyWrite, 0},
      {kReadWrite | kCompat, kRead | kDenyNone, 0},
  };
  for (const SharingCase& c : cases) {
    DosHandle first = 0, second = 0;
    ASSERT_EQ(platform::DosOpen("D:\\BULL1.ANS", c.first, first), 0);
    EXPECT_EQ(platform::DosOpen("D:\\BULL1.ANS", c.second, second), c.result)
        << std::hex << int{c.first} << " then " << int{c.second};
    // Both handles are closed before the next case, as one left open would take part in its
    // sharing check.
    if (c.result == 0) platform::DosClose(second);
    platform::DosClose(first);
  }
}

// Another process (a second node, the BBS) holds the file: the sharing holds across
// processes, and a create does not empty a file held with a deny mode.
TEST_F(DosFiles, SharingHoldsAcrossProcesses) {
  // The child reports on ready that it holds the file, and the parent tells it on done to let go;
  // the blocking reads keep the two in step.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DosHandle h = 0;
    const char status =
        platform::DosOpen("D:\\BBS\\PCEDOOR.DA0", kRead | kDenyWrite, h) == 0 ? 'y' : 'n';
    if (write(ready[1], &status, 1) != 1) _exit(2);
    char wait = 0;
    // Waits here with the file open, so the deny mode stays in force during the parent's checks.
    if (read(done[0], &wait, 1) != 1) _exit(3);
    // Leaves by _exit so that the child runs neither the rest of the test nor any exit handlers.
    // Codes 2 and 3 tell which pipe failed.
    _exit(0);
  }
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  ASSERT_EQ(status, 'y');

  DosHandle h = 0;
  EXPECT_EQ(platform::DosOpen("D:\\BBS\\PCEDOOR.DA0", kReadWrite | kDenyNone, h), 32);
  EXPECT_EQ(platform::DosOpen("D:\\BBS\\PCEDOOR.DA0", kWrite | kCompat, h), 32);
  EXPECT_EQ(platform::DosCreate("D:\\BBS\\PCEDOOR.DA0", 0, h), 32);
  // The refused create must not have emptied the file before it found the sharing conflict.
  EXPECT_EQ(ReadFile("Bbs/PCEDOOR.DA0"), "door info");
  EXPECT_EQ(platform::DosDelete("D:\\BBS\\PCEDOOR.DA0"), 5);
  // The child denies writing only, so a reader that denies nothing still gets in.
  ASSERT_EQ(platform::DosOpen("D:\\BBS\\PCEDOOR.DA0", kRead | kDenyNone, h), 0);
  platform::DosClose(h);

  ASSERT_EQ(write(done[1], "x", 1), 1);
  int childStatus = 0;
  // Waits for the child's end, without which the open below could still meet its lock.
  waitpid(child, &childStatus, 0);
  EXPECT_EQ(WEXITSTATUS(childStatus), 0);
  // The other process has ended: its locks went with it.
  ASSERT_EQ(platform::DosOpen("D:\\BBS\\PCEDOOR.DA0", kReadWrite | kDenyWrite, h), 0);
  platform::DosClose(h);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// A BBS locks the bytes of the record it updates; the sharing locks lie far past any data,
// so no record's lock is taken for a sharing mode, wherever the record lies.
TEST_F(DosFiles, ARecordLockOfAnotherProgramIsNoSharingConflict) {
  const int bbs = open((root_ + "/Bbs/PCEDOOR.DA0").c_str(), O_RDWR);
  ASSERT_GE(bbs, 0);
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  record.l_start = 0;
  record.l_len = 4096;
  ASSERT_EQ(fcntl(bbs, F_OFD_SETLK, &record), 0);
  for (uint8_t mode : {uint8_t{kReadWrite | kDenyNone}, uint8_t{kRead | kDenyWrite},
                       uint8_t{kReadWrite | kDenyAll}}) {
    DosHandle h = 0;
    EXPECT_EQ(platform::DosOpen("D:\\BBS\\PCEDOOR.DA0", mode, h), 0) << std::hex << int{mode};
    platform::DosClose(h);
  }
  close(bbs);
}

// DOS reaches 4 GB into a file: a record past 2 GB is written and read where the seek put it
// (the file stays sparse, so this costs no disk).
TEST_F(DosFiles, ARecordPastTwoGigabytes) {
  DosHandle h = 0;
  ASSERT_EQ(platform::DosCreate("D:\\USERS.DAT", 0, h), 0);
  uint32_t position = 0;
  ASSERT_EQ(platform::DosSeek(h, 0x7FFF'FFFF, 0, position), 0);
  ASSERT_EQ(platform::DosSeek(h, 0x11, 1, position), 0);
  EXPECT_EQ(position, 0x8000'0010u);
  uint16_t done = 0;
  ASSERT_EQ(platform::DosWrite(h, "rec!", 4, done), 0);
  EXPECT_EQ(done, 4);
  ASSERT_EQ(platform::DosSeek(h, -4, 2, position), 0);
  EXPECT_EQ(position, 0x8000'0010u);
  char back[4] = {};
  ASSERT_EQ(platform::DosRead(h, back, 4, done), 0);
  EXPECT_EQ(std::string(back, done), "rec!");
  platform::DosClose(h);
  struct stat info {};
  ASSERT_EQ(stat((root_ + "/USERS.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, off_t{0x8000'0014});
}

// A file dated past 2038 (a 32-bit time would end there) is found, with its own date.
TEST_F(DosFiles, FindFirstGivesTheDateOfAFileDatedPast2038) {
  std::tm local{};
  local.tm_year = 2040 - 1900;
  local.tm_mon = 6 - 1;
  local.tm_mday = 15;
  local.tm_hour = 12;
  local.tm_min = 34;
  local.tm_sec = 56;
  local.tm_isdst = -1;
  const timespec when[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/bull1.ans").c_str(), when, 0), 0);
  platform::DosSearchRecord found;
  ASSERT_EQ(platform::DosFindFirst("D:\\BULL?.ANS", 0, found), 0);
  EXPECT_EQ(found.name, "BULL1.ANS");
  EXPECT_EQ(found.date, ((2040 - 1980) << 9) | (6 << 5) | 15);
  EXPECT_EQ(found.time, (12 << 11) | (34 << 5) | (56 / 2));
}

// A file nobody may write to is read-only to every service that tells its attributes, for
// root too (who could write to it anyway).
TEST_F(DosFiles, AFileWithoutWritePermissionIsReadOnlyToEveryService) {
  ASSERT_EQ(chmod((root_ + "/bull1.ans").c_str(), 0444), 0);
  uint16_t attributes = 0;
  EXPECT_EQ(platform::DosGetAttributes("D:\\BULL1.ANS", attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrArchive | platform::kAttrReadOnly);
  platform::DosSearchRecord found;
  ASSERT_EQ(platform::DosFindFirst("D:\\BULL1.ANS", 0, found), 0);
  EXPECT_EQ(found.attributes, platform::kAttrArchive | platform::kAttrReadOnly);
  ASSERT_EQ(chmod((root_ + "/bull1.ans").c_str(), 0644), 0);
}

TEST_F(DosFiles, EnvironmentComesFromTheMachinesDescription) {
  machine_.environment.push_back("PCEXPRESS=C:\\PCEXPRES");
  // SetUp has already booted without the new variable, so the machine is booted again to take it
  // up.
  platform::host::BootMachine(machine_);
  const std::vector<std::string> entries = platform::ProgramEnvironment();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "PCEXPRESS=C:\\PCEXPRES"), entries.end());
}

}  // namespace
