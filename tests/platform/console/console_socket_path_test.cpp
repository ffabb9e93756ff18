// Where the console is served: the socket's place from VASKOR_CONSOLE, and the private
// directory it must be in, which is made when missing and refused, not used, when it is open
// to others, someone else's, or a link.
#include "platform/linux/console/console_socket_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/linux/boot/environment_reader.h"
#include "tests/support/scratch_dir.h"

namespace platform::host::console {
namespace {

// What opening a directory as private says of it ("" when it was opened), the descriptor
// closed: by MakePrivateDirectory, or by OpenPrivateDirectory (OpenProblem).
std::string MadeProblem(const std::string& directory,
                        int (*open)(const std::string&, std::string&) = MakePrivateDirectory) {
  std::string error;
  const int fd = open(directory, error);
  if (fd >= 0) close(fd);
  return fd >= 0 ? "" : error.empty() ? "no descriptor and no reason" : error;
}

std::string OpenProblem(const std::string& directory) {
  return MadeProblem(directory, OpenPrivateDirectory);
}

TEST(ConsoleSocketPlace, ASocketOrADirectoryForAllNodes) {
  struct Case {
    std::string value, directory, name;
  };
  // The last slash parts the directory from the name. Nothing after it leaves the name empty, a
  // doubled slash counts as one, and a socket directly under the root keeps "/" as its directory.
  const Case cases[] = {
      {"socket:/run/quendril/", "/run/quendril", ""},
      {"socket:/run/quendril//", "/run/quendril", ""},
      {"socket:/run/quendril/node1.sock", "/run/quendril", "node1.sock"},
      {"socket:/console", "/", "console"},
  };
  for (const Case& c : cases) {
    SocketPlace place;
    std::string error;
    ASSERT_TRUE(ParseSocketPlace(c.value, place, error)) << c.value << ": " << error;
    EXPECT_EQ(place.directory, c.directory) << c.value;
    EXPECT_EQ(place.name, c.name) << c.value;
  }
  SocketPlace place;
  std::string error;
  ASSERT_TRUE(ParseSocketPlace("socket:/run/q/", place, error));
  // An empty name stands for a directory shared by the nodes, so the node's number makes the file
  // name: 7 gives node7.
  EXPECT_EQ(SocketPath(place, 7), "/run/q/node7");
  // Refused are a place with no path, a relative path, and one of 122 characters, more than the
  // 108 bytes Linux has for a Unix socket's path.
  const std::string bad[] = {"socket:", "socket:run/q/", "socket:/" + std::string(120, 'd') + "/"};
  for (const std::string& value : bad) {
    EXPECT_FALSE(ParseSocketPlace(value, place, error)) << value;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ConsoleSocketPlace, TheDoorServingASocketRunsHeadless) {
  const MachineDescription served = DescribeMachine({"VASKOR_CONSOLE=socket:/run/quendril/"});
  EXPECT_TRUE(served.headless);
  EXPECT_EQ(served.consoleSocket, "/run/quendril/");
  EXPECT_TRUE(served.problems.empty());
  // A place that cannot be served keeps the door off its terminal all the same.
  const MachineDescription bad = DescribeMachine({"VASKOR_CONSOLE=socket:run/quendril/"});
  EXPECT_TRUE(bad.headless);
  EXPECT_EQ(bad.consoleSocket, "");
  ASSERT_EQ(bad.problems.size(), 1u);
  // rfind from position 0 can match only at the start, so the problem has to begin with the
  // variable's name.
  EXPECT_EQ(bad.problems[0].rfind("VASKOR_CONSOLE: ", 0), 0u) << bad.problems[0];
}

TEST(ConsolePrivateDirectory, MadeWhenMissingRefusedWhenNotPrivate) {
  vaskor::testing::ScratchDir scratch;
  const std::string made = scratch.Host("made");
  EXPECT_EQ(MadeProblem(made), "");
  struct stat info {};
  ASSERT_EQ(lstat(made.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(MadeProblem(made), "");  // there already, and private

  const std::string open = scratch.Host("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0710), 0);
  EXPECT_NE(MadeProblem(open).find("0710"), std::string::npos);
  ASSERT_EQ(chmod(open.c_str(), 0701), 0);
  EXPECT_NE(OpenProblem(open), "");
  ASSERT_EQ(stat(open.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0701u);  // refused, not mended

  const std::string link = scratch.Host("link");
  ASSERT_EQ(symlink(made.c_str(), link.c_str()), 0);
  EXPECT_NE(MadeProblem(link).find("link"), std::string::npos);

  const std::string file = scratch.Host("file");
  ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
  EXPECT_NE(MadeProblem(file).find("not a directory"), std::string::npos);

  EXPECT_NE(MadeProblem(scratch.Host("no/such")), "");
}

TEST(ConsolePrivateDirectory, SomeoneElsesIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
  vaskor::testing::ScratchDir scratch;
  const std::string theirs = scratch.Host("theirs");
  ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_NE(MadeProblem(theirs).find("belongs to user 65534"), std::string::npos);
}

}  // namespace
}  // namespace platform::host::console
