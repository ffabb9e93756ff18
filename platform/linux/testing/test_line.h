// For tests: wire a COM port to an in-memory line the test drives, in place of a line the
// machine's description names. The test plays the caller (bytes to the UART or the FOSSIL),
// reads what the door sent, sets the modem status inputs and reads the modem control
// outputs. Kit code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::host {

enum class UartClass : uint8_t;

namespace test {

struct TestLineOptions {
  uint16_t base = 0;            // 0: the COM number's standard address
  uint8_t irq = 0;              // 0: its standard IRQ
  const char* uart = "16550a";  // "8250b", "16450", "16550", "16550a"
  bool fossil = false;  // the line serves INT 14h instead of a UART (the UART stays, unwired)
};

class TestLine {
 public:
  // The caller types: the bytes queue on the line and reach the device as it takes them.
  virtual void SendToDevice(const std::string& bytes) = 0;
  // Everything the device has sent since the last call.
  virtual std::string TakeSent() = 0;
  // Bytes typed and not yet taken by the device.
  virtual size_t PendingInput() = 0;

  // Carrier: DCD, and DSR and CTS with it (a connected line).
  virtual void SetCarrier(bool on) = 0;
  virtual void SetCts(bool on) = 0;
  virtual void SetDsr(bool on) = 0;
  virtual void SetRi(bool on) = 0;
  virtual bool Dtr() = 0;
  virtual bool Rts() = 0;
  // What the device had sent, since the last TakeSent, when DTR last fell.
  virtual std::string SentWhenDtrFell() = 0;
  // How many more bytes the line takes before it pushes back (negative: no limit).
  virtual void SetOutputRoom(long bytes) = 0;
  // True once DTR was held low long enough to hang the line up.
  virtual bool HungUp() = 0;

 protected:
  ~TestLine() = default;
};

// Wires COM number com (1..8). The line starts connected (carrier on) with no output limit.
TestLine& WireTestLine(int com, const TestLineOptions& options = {});

}  // namespace test
}  // namespace platform::host
