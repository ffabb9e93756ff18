// A caller's line as the serial devices see it: bytes out, bytes in, the modem control
// outputs (DTR, RTS) and the modem status inputs (CTS, DSR, DCD, RI). Each backend (socket,
// tcp, listen, tty, pty, stdio, the in-memory line of the tests) implements it in its own
// file; the UART model and the FOSSIL service only ever see this interface. Internal to the
// platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::host {

struct ModemInputs {
  bool cts = false, dsr = false, dcd = false, ri = false;
  bool operator==(const ModemInputs&) const = default;
};

// The device side of a line, told when something changed.
class LineListener {
 public:
  virtual ~LineListener() = default;
  virtual void LineInputReady() = 0;    // ReadByte has something now
  virtual void LineOutputReady() = 0;   // CanWrite may have become true
  virtual void LineModemChanged() = 0;  // GetModemInputs may have changed
};

class Line {
 public:
  virtual ~Line() = default;
  void SetListener(LineListener* listener) { listener_ = listener; }

  // Output. While CanWrite is false the device holds its bytes (back-pressure); a line
  // without a connection takes and drops them, as a serial line without a far end does.
  virtual bool CanWrite() = 0;
  virtual void Write(uint8_t byte) = 0;

  // Input, in the order received. A line reads its host side only while RTS is high.
  virtual bool ReadByte(uint8_t& byte) = 0;
  virtual bool HasInput() = 0;

  virtual void SetModemControl(bool dtr, bool rts) = 0;
  virtual ModemInputs GetModemInputs() = 0;

  // The rate and format programmed into the device (a real serial device applies them).
  virtual void SetLineSettings(uint32_t baud, uint8_t line_control) {
    (void)baud;
    (void)line_control;
  }
  // The rate and format the device had when the line was opened, as a UART's divisor and line
  // control: a real serial device starts the UART where the BBS left it. False for a line that
  // has none (the UART then starts as a BBS commonly leaves it).
  virtual bool DeviceSettings(uint16_t& divisor, uint8_t& line_control) {
    (void)divisor;
    (void)line_control;
    return false;
  }
  // The door ends: what the line changed on a host device or connection that outlives it (a
  // serial device's terminal state, an inherited socket's options) is put back, and the line
  // changes nothing more. Safe to call more than once, and from a signal handler.
  virtual void GiveBack() {}
  // DTR has been held low long enough to hang up.
  virtual void HangUp() {}
  // A look now and then, for lines that must ask the host for their modem lines.
  virtual void Poll() {}
  // Sends what is queued, waiting up to timeoutMs (at program end).
  virtual void Drain(int timeoutMs) { (void)timeoutMs; }

 protected:
  void NotifyInput() {
    if (listener_) listener_->LineInputReady();
  }
  void NotifyOutput() {
    if (listener_) listener_->LineOutputReady();
  }
  void NotifyModem() {
    if (listener_) listener_->LineModemChanged();
  }

 private:
  LineListener* listener_ = nullptr;
};

}  // namespace platform::host
