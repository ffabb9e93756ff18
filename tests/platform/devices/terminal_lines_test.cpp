// The lines on terminal devices, played against pseudo-terminals.
#include "platform/linux/lines/terminal_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/linux/runtime/host_events.h"
#include "platform/memory.h"

namespace platform::host {
namespace {

std::string ReadAll(int fd, int timeoutMs = 1000) {
  std::string got;
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, got.empty() ? timeoutMs : 50) == 1 && (ready.revents & POLLIN)) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

std::string Drain(Line& line) {
  std::string got;
  uint8_t byte;
  while (line.ReadByte(byte)) got += static_cast<char>(byte);
  return got;
}

TEST(PtyLine, CarrierIsATerminalHoldingTheSlaveOpen) {
  PtyLine line;
  std::string error;
  ASSERT_TRUE(line.Open(error)) << error;
  EXPECT_EQ(line.path().rfind("/dev/pts/", 0), 0u);
  line.Poll();
  EXPECT_FALSE(line.GetModemInputs().dcd);
  const int terminal = open(line.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  line.WaitForTerminal();
  EXPECT_TRUE(line.GetModemInputs().dcd);
  ASSERT_EQ(write(terminal, "ab\r", 3), 3);
  RunEvents(500);
  EXPECT_EQ(Drain(line), "ab\r");  // no Enter rule on a terminal line: CR is what it sends
  line.Write('\n');
  line.Write(0xFF);
  line.Drain(1000);
  EXPECT_EQ(ReadAll(terminal), "\n\xff");  // the slave side passes bytes untouched
  close(terminal);
  for (int i = 0; i < 10 && line.GetModemInputs().dcd; ++i) RunEvents(100);
  EXPECT_FALSE(line.GetModemInputs().dcd);
  const int again = open(line.path().c_str(), O_RDWR | O_NOCTTY);
  line.Poll();
  EXPECT_TRUE(line.GetModemInputs().dcd);  // the next terminal calls in on the same path
  close(again);
}

class TtyOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    path = ptsname(master);
  }
  void TearDown() override { close(master); }
  int master = -1;
  std::string path;
};

TEST_F(TtyOnPty, BytesPassRawBothWays) {
  std::string error;
  auto line = OpenTtyLine(path, error);
  ASSERT_TRUE(line) << error;
  // A pseudo-terminal has no modem lines: the line counts as a cable with them tied up.
  EXPECT_TRUE(line->GetModemInputs().dcd);
  ASSERT_EQ(write(master, "x\r\n\x03", 4), 4);
  RunEvents(500);
  EXPECT_EQ(Drain(*line), "x\r\n\x03");
  line->Write('\n');
  line->Drain(1000);
  EXPECT_EQ(ReadAll(master), "\n");  // no CR added on output
}

TEST_F(TtyOnPty, TheUartsRateAndFormatReachTheDevice) {
  std::string error;
  auto line = OpenTtyLine(path, error);
  ASSERT_TRUE(line) << error;
  // (A pseudo-terminal keeps 8 bits without parity whatever it is told, so only the rate
  // and the stop bits show here.)
  line->SetLineSettings(2400, 0x1A);  // 7 data bits, even parity, 1 stop bit
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  termios settings{};
  ASSERT_EQ(tcgetattr(slave, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B2400);
  EXPECT_FALSE(settings.c_cflag & CSTOPB);
  line->SetLineSettings(115200 / 3, 0x07);  // 38400, 8 data bits, 2 stop bits
  ASSERT_EQ(tcgetattr(slave, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B38400);
  EXPECT_TRUE(settings.c_cflag & CSTOPB);
  close(slave);
}

TEST(TtyLine, AMissingDeviceIsReported) {
  std::string error;
  EXPECT_FALSE(OpenTtyLine("/nonexistent/ttyS9", error));
  EXPECT_NE(error.find("/nonexistent/ttyS9"), std::string::npos);
}

TEST(StdioLine, TheCallerIsOnStandardInputAndOutput) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  dup2(in[0], STDIN_FILENO);
  dup2(out[1], STDOUT_FILENO);
  std::string error;
  auto line = OpenStdioLine(error);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->GetModemInputs().dcd);
  ASSERT_EQ(write(in[1], "hi", 2), 2);
  RunEvents(500);
  EXPECT_EQ(Drain(*line), "hi");
  line->Write('!');
  line->Drain(1000);
  EXPECT_EQ(ReadAll(out[0]), "!");
  close(in[1]);  // the caller's side ends
  for (int i = 0; i < 10 && line->GetModemInputs().dcd; ++i) RunEvents(100);
  EXPECT_FALSE(line->GetModemInputs().dcd);
}

}  // namespace
}  // namespace platform::host
