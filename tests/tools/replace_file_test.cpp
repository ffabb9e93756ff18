// Replacing a BBS file from a tool: the whole new content or, when the write cannot be made,
// the old file as it was, with nothing left beside it; a link's target is what changes.
#include "tools/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;
using vaskor::tools::ReplaceFile;

// Binary mode brings back the zero byte and 0xFF unchanged. A file that cannot be opened reads as
// "", just like an empty one.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists hidden names too, so a temporary file left beside the target shows up. Sorted because a
// directory is iterated in no set order.
std::vector<std::string> Names(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The embedded zero catches content handled as a C string; at 5 bytes it is shorter than the 27
// written first, so an old tail left behind would show.
const std::vector<uint8_t> kRecord = {'n', 'e', 'w', 0, 0xFF};

TEST(ReplaceFile, TheWholeNewContentWithTheOldPermissions) {
  ScratchDir dir;
  const std::string file = dir.Host("PCEDOOR.DA0");
  WriteFile(file, "old and longer than the new");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFile(file, kRecord), 0);
  EXPECT_EQ(Read(file), std::string(kRecord.begin(), kRecord.end()));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that stat puts in the same field.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"PCEDOOR.DA0"});
}

TEST(ReplaceFile, AFailedReplaceLeavesWhatWasThere) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Host("BBS.DAT"));
  // Gives the directory content whose survival can be checked after the refusal.
  WriteFile(dir.Host("BBS.DAT/kept"), "x");
  EXPECT_EQ(ReplaceFile(dir.Host("BBS.DAT"), kRecord), EISDIR);
  EXPECT_EQ(Read(dir.Host("BBS.DAT/kept")), "x");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"BBS.DAT"});
  EXPECT_EQ(ReplaceFile(dir.Host("missing/BBS.DAT"), kRecord), ENOENT);
}

TEST(ReplaceFile, ThroughALink) {
  ScratchDir dir;
  WriteFile(dir.Host("real"), "old");
  // The link's target is relative, so it resolves from the link's own directory, not from the
  // working directory.
  ASSERT_EQ(symlink("real", dir.Host("link").c_str()), 0);
  ASSERT_EQ(ReplaceFile(dir.Host("link"), kRecord), 0);
  // Replacing the link's own name would leave a regular file here and "old" in the target, so both
  // are checked.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Host("link")));
  EXPECT_EQ(Read(dir.Host("real")), std::string(kRecord.begin(), kRecord.end()));
}

}  // namespace
