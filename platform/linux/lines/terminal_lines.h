// The lines on terminal devices: a real serial device (tty:<path>), a new pseudo-terminal
// (pty) and the program's own standard input and output (stdio). Internal to the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/lines/fd_line.h"

namespace platform::host {

// tty:<path> through termios: the rate and format from the UART's divisor and line control,
// DTR and RTS driving the device's lines, CTS, DSR, DCD and RI read from it.
std::unique_ptr<FdLine> OpenTtyLine(const std::string& path, std::string& error);

// pty: a new pseudo-terminal; a terminal program opens the path (written to standard error
// on a line of its own). Carrier is a terminal holding the slave side open.
class PtyLine : public FdLine {
 public:
  PtyLine() : FdLine(Kind::kOwnedFd, std::make_unique<AsIsEncoding>()) {}
  ~PtyLine() override;
  bool Open(std::string& error);
  const std::string& path() const { return path_; }
  void Poll() override;
  // Waits (a tick at a time in the reactor) until a terminal opens the slave side.
  void WaitForTerminal();
  // Sends what is queued and then waits until the terminal has read it: closing the master
  // hangs the slave up and throws away what the terminal has not read yet.
  void Drain(int timeoutMs) override;

 private:
  void ReleaseDescriptors() override {}  // the master stays for the next terminal
  bool SlaveOpen() const;
  int master_ = -1;
  std::string path_;
};

// stdio: standard input and output are the caller's line; carrier until input ends.
std::unique_ptr<FdLine> OpenStdioLine(std::string& error);

}  // namespace platform::host
