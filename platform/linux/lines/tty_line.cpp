// tty:<path>: a real serial port of the host. The device's own flow control and modem
// control are off: the door's driver works the lines itself, as it does on the UART. The UART
// starts at the device's own rate and format, as the BBS set them, and the device's whole
// terminal state comes back when the door ends.
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/lines/fd_line.h"
#include "platform/linux/lines/terminal_lines.h"
#include "platform/linux/runtime/local_clock.h"

namespace platform::host {
namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

constexpr uint32_t kUartClock = 115200;  // the rate of divisor 1
constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
constexpr uint8_t kLcrStopBits = 0x04, kLcrParity = 0x08, kLcrEven = 0x10, kLcrStick = 0x20;

uint32_t BaudOf(speed_t code) {
  for (const Speed& speed : kSpeeds)
    if (speed.code == code) return speed.baud;
  return 0;
}

// The divisor whose rate is nearest the device's; rates above 115200 show as divisor 1.
uint16_t NearestDivisor(uint32_t baud) {
  const uint32_t divisor = (kUartClock + baud / 2) / baud;
  return static_cast<uint16_t>(divisor < 1 ? 1 : divisor > 0xFFFF ? 0xFFFF : divisor);
}

uint8_t LineControlOf(const termios& settings) {
  uint8_t lcr = 0;
  for (uint8_t bits = 0; bits < 4; ++bits)
    if ((settings.c_cflag & CSIZE) == kSizes[bits]) lcr = bits;
  if (settings.c_cflag & CSTOPB) lcr |= kLcrStopBits;
  if (settings.c_cflag & PARENB) {
    lcr |= kLcrParity;
    if (!(settings.c_cflag & PARODD)) lcr |= kLcrEven;
    if (settings.c_cflag & CMSPAR) lcr |= kLcrStick;
  }
  return lcr;
}

// The nearest rate the host offers (a divisor gives rates such as 115200/7).
speed_t NearestSpeed(uint32_t baud) {
  speed_t best = B9600;
  uint32_t best_gap = UINT32_MAX;
  for (const Speed& speed : kSpeeds) {
    const uint32_t gap = speed.baud > baud ? speed.baud - baud : baud - speed.baud;
    if (gap < best_gap) {
      best_gap = gap;
      best = speed.code;
    }
  }
  return best;
}

class TtyLine : public FdLine {
 public:
  TtyLine() : FdLine(Kind::kOwnedFd, std::make_unique<AsIsEncoding>()) {}

  ~TtyLine() override { GiveBack(); }

  bool Open(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
    if (tcgetattr(fd, &found_) != 0) {
      error = path + " is not a terminal device";
      close(fd);
      return false;
    }
    fd_ = fd;
    termios settings = found_;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;  // carrier is read, not obeyed, by the device
    settings.c_cflag &= ~(HUPCL | CRTSCTS);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &settings);
    Attach(fd, fd);
    ReadLines();
    return true;
  }

  bool DeviceSettings(uint16_t& divisor, uint8_t& line_control) override {
    const uint32_t baud = BaudOf(cfgetospeed(&found_));
    if (baud == 0) return false;  // no rate the UART could show (B0: the line hung up)
    divisor = NearestDivisor(baud);
    line_control = LineControlOf(found_);
    return true;
  }

  // Async-signal-safe: only tcsetattr.
  void GiveBack() override {
    if (fd_ < 0) return;
    tcsetattr(fd_, TCSANOW, &found_);
    fd_ = -1;
  }

  void SetModemControl(bool dtr, bool rts) override {
    FdLine::SetModemControl(dtr, rts);
    if (fd_ < 0) return;  // given back
    SetPin(TIOCM_DTR, dtr);
    SetPin(TIOCM_RTS, rts);
  }

  ModemInputs GetModemInputs() override { return inputs_; }

  void SetLineSettings(uint32_t baud, uint8_t line_control) override {
    termios settings{};
    if (fd_ < 0 || !connected() || tcgetattr(in_fd(), &settings) != 0) return;
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    settings.c_cflag |= kSizes[line_control & 3];
    if (line_control & kLcrStopBits) settings.c_cflag |= CSTOPB;
    if (line_control & kLcrParity) {
      settings.c_cflag |= PARENB;
      if (!(line_control & kLcrEven)) settings.c_cflag |= PARODD;
      if (line_control & kLcrStick) settings.c_cflag |= CMSPAR;
    }
    // The divisor the device's own rate was shown as keeps that rate (230400 shows as
    // divisor 1, and the driver putting divisor 1 back must not make it 115200).
    uint16_t shown = 0;
    uint8_t format = 0;
    const bool own = DeviceSettings(shown, format) && baud == kUartClock / shown;
    const speed_t speed = own ? cfgetospeed(&found_) : NearestSpeed(baud);
    cfsetispeed(&settings, own ? cfgetispeed(&found_) : speed);
    cfsetospeed(&settings, speed);
    tcsetattr(in_fd(), TCSADRAIN, &settings);
  }

  void Poll() override {
    // The device's status lines change without telling anyone: look once a tick.
    const uint32_t now = TickOfDay(LocalMicrosNow() % kMicrosPerDay);
    if (now == last_poll_) return;
    last_poll_ = now;
    ReadLines();
  }

 private:
  // Closing the device: it is given back first.
  void ReleaseDescriptors() override {
    GiveBack();
    FdLine::ReleaseDescriptors();
  }

  void SetPin(int pin, bool on) {
    if (connected()) ioctl(in_fd(), on ? TIOCMBIS : TIOCMBIC, &pin);
  }

  void ReadLines() {
    int status = 0;
    ModemInputs now{};
    if (connected() && ioctl(in_fd(), TIOCMGET, &status) == 0) {
      now.cts = status & TIOCM_CTS;
      now.dsr = status & TIOCM_DSR;
      now.dcd = status & TIOCM_CAR;
      now.ri = status & TIOCM_RNG;
    } else if (connected()) {
      // A device without modem lines (a pseudo-terminal, a three-wire adapter): as a cable
      // with the status lines tied up.
      now = ModemInputs{true, true, true, false};
    }
    if (now == inputs_) return;
    inputs_ = now;
    NotifyModem();
  }

  termios found_{};  // the device's terminal state as the door found it
  int fd_ = -1;      // the device while it is not given back
  ModemInputs inputs_{};
  uint32_t last_poll_ = 0xFFFFFFFF;
};

}  // namespace

std::unique_ptr<FdLine> OpenTtyLine(const std::string& path, std::string& error) {
  auto line = std::make_unique<TtyLine>();
  if (!line->Open(path, error)) return nullptr;
  return line;
}

}  // namespace platform::host
