// The lines on terminal devices, played against pseudo-terminals.
#include "platform/linux/lines/terminal_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/cpu.h"
#include "platform/linux/machine/com_ports.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/memory.h"
#include "tests/support/standard_stream.h"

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

// The divisor and line control of COM1's UART, as a driver reads them.
uint16_t Com1Divisor(uint8_t& lineControl) {
  lineControl = InPort(0x3FB);
  OutPort(0x3FB, lineControl | 0x80);
  const uint16_t divisor = InPort(0x3F8) | InPort(0x3F9) << 8;
  OutPort(0x3FB, lineControl);
  return divisor;
}

void SetCom1Divisor(uint16_t divisor) {
  const uint8_t lineControl = InPort(0x3FB);
  OutPort(0x3FB, lineControl | 0x80);
  OutPort(0x3F8, divisor & 0xFF);
  OutPort(0x3F9, divisor >> 8);
  OutPort(0x3FB, lineControl);
}

bool SameState(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
         cfgetispeed(&a) == cfgetispeed(&b) && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// The BBS left the device at 19200 with two stop bits, hardware flow, hang-up on close and
// line editing on. The UART starts there; while the door runs the device is raw with the
// door's own flow and modem control; once the door ends it is exactly as the BBS left it.
TEST_F(TtyOnPty, TheUartStartsAtTheDevicesSettingsAndTheDeviceComesBackWhole) {
  const int device = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(device, 0);
  termios bbs{};
  ASSERT_EQ(tcgetattr(device, &bbs), 0);
  bbs.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
  bbs.c_lflag |= ICANON | ECHO;
  cfsetspeed(&bbs, B19200);
  ASSERT_EQ(tcsetattr(device, TCSANOW, &bbs), 0);
  ASSERT_EQ(tcgetattr(device, &bbs), 0);

  std::string error;
  auto line = OpenTtyLine(path, error);
  ASSERT_TRUE(line) << error;
  WireComPort(1, std::move(line), 0, 0, UartClass::k16550A, false);
  uint8_t lineControl = 0;
  EXPECT_EQ(Com1Divisor(lineControl), 6);
  EXPECT_EQ(lineControl, 0x07);  // 8 data bits (all a pseudo-terminal keeps), 2 stop bits
  termios during{};
  ASSERT_EQ(tcgetattr(device, &during), 0);
  EXPECT_EQ(cfgetospeed(&during), B19200);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(during.c_cflag & (CRTSCTS | HUPCL));
  EXPECT_TRUE(during.c_cflag & CSTOPB);

  GiveBackLines();
  termios after{};
  ASSERT_EQ(tcgetattr(device, &after), 0);
  EXPECT_TRUE(SameState(after, bbs));
  SetCom1Divisor(12);  // given back: the door changes the device no more
  ASSERT_EQ(tcgetattr(device, &after), 0);
  EXPECT_TRUE(SameState(after, bbs));
  close(device);
}

// A rate no divisor gives shows as the nearest divisor; the driver putting that divisor back
// (as it does when it closes) leaves the device at its own rate, another divisor sets another.
TEST_F(TtyOnPty, ARateNoDivisorGivesShowsAsTheNearestAndTheDeviceKeepsIt) {
  const int device = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(device, 0);
  const struct {
    speed_t speed;
    uint16_t shown;
  } cases[] = {{B230400, 1}, {B921600, 1}, {B110, 1047}, {B57600, 2}, {B300, 384}};
  for (const auto& c : cases) {
    termios bbs{};
    ASSERT_EQ(tcgetattr(device, &bbs), 0);
    cfsetspeed(&bbs, c.speed);
    ASSERT_EQ(tcsetattr(device, TCSANOW, &bbs), 0);
    std::string error;
    auto line = OpenTtyLine(path, error);
    ASSERT_TRUE(line) << error;
    WireComPort(1, std::move(line), 0, 0, UartClass::k16550A, false);
    uint8_t lineControl = 0;
    EXPECT_EQ(Com1Divisor(lineControl), c.shown) << c.shown;
    SetCom1Divisor(c.shown);
    termios now{};
    ASSERT_EQ(tcgetattr(device, &now), 0);
    EXPECT_EQ(cfgetospeed(&now), c.speed) << c.shown;
    SetCom1Divisor(12);
    ASSERT_EQ(tcgetattr(device, &now), 0);
    EXPECT_EQ(cfgetospeed(&now), B9600) << c.shown;
    GiveBackLines();
  }
  close(device);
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
  const vaskor::testing::StandardStreamReplaced input(STDIN_FILENO, in[0]);
  const vaskor::testing::StandardStreamReplaced output(STDOUT_FILENO, out[1]);
  close(in[0]);
  close(out[1]);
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
  line.reset();
  close(out[0]);
}

}  // namespace
}  // namespace platform::host
