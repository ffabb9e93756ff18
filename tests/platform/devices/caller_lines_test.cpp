// Which descriptors carry a COM port's line: by the device or open file, whatever it is named.
#include "platform/linux/lines/caller_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/boot/environment_reader.h"
#include "tests/support/scratch_dir.h"

namespace platform::host {
namespace {

// The lines of the COM ports these environment entries wire.
std::vector<std::string> LinesOf(const std::vector<std::string>& environment) {
  return WiredLines(DescribeMachine(environment));
}

class CallerLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    ASSERT_EQ(grantpt(terminal_), 0);
    ASSERT_EQ(unlockpt(terminal_), 0);
    slave_path_ = ptsname(terminal_);
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(symlink(slave_path_.c_str(), dir_.Host("modem").c_str()), 0);
    plain_ = open(dir_.Host("plain").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(plain_, 0);
  }
  void TearDown() override {
    for (int fd : {sockets_[0], sockets_[1], terminal_, slave_, plain_}) close(fd);
  }

  int sockets_[2] = {-1, -1};
  int terminal_ = -1, slave_ = -1, plain_ = -1;
  std::string slave_path_;
  vaskor::testing::ScratchDir dir_;
};

TEST_F(CallerLines, TheSameDeviceOrOpenFileWhateverItsName) {
  const int copy = dup(sockets_[0]);
  const int reopened = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
  struct Case {
    std::string wiring;
    int fd;
    bool carries;
  };
  const Case cases[] = {
      {"socket:" + std::to_string(sockets_[0]) + ",raw", copy, true},
      {"socket:" + std::to_string(sockets_[0]), sockets_[1], false},  // the caller's end
      {"tty:" + slave_path_, reopened, true},
      {"tty:" + dir_.Host("modem") + ",uart=16450", slave_, true},  // a link to the device
      // The terminal's other side is part of it: keys read there are the line's output, and
      // a screen drawn there the line's input.
      {"tty:" + slave_path_, terminal_, true},
      // Lines that would refuse the descriptor never carry it.
      {"socket:" + std::to_string(slave_), slave_, false},
      {"tty:" + dir_.Host("plain"), plain_, false},
      // The lines that make their own sockets and terminals.
      {"pty", slave_, false},
      {"listen:0", sockets_[0], false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CarriesCallerLine(c.fd, LinesOf({"VASKOR_COM4=" + c.wiring})), c.carries)
        << c.wiring << " on descriptor " << c.fd;
  }
  EXPECT_FALSE(CarriesCallerLine(slave_, LinesOf({"VASKOR_COM4=tty:" + slave_path_ + ",bogus"})))
      << "a port left unwired has no line";
  close(copy);
  close(reopened);
}

TEST_F(CallerLines, StdioIsTheStandardStreamsAndAnyPortMayNameIt) {
  const std::string socket = "VASKOR_COM1=socket:" + std::to_string(sockets_[0]);
  EXPECT_FALSE(CarriesCallerLine(STDIN_FILENO, LinesOf({socket})));
  const std::vector<std::string> both = LinesOf({socket, "VASKOR_COM4=stdio"});
  EXPECT_TRUE(CarriesCallerLine(STDIN_FILENO, both));
  EXPECT_TRUE(CarriesCallerLine(STDOUT_FILENO, both));
  EXPECT_TRUE(CarriesCallerLine(sockets_[0], both));
}

}  // namespace
}  // namespace platform::host
