// The in-memory line of the tests: the test is the caller, typing bytes, reading what was
// sent, switching the modem status lines and limiting how much output the line takes.
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/boot/com_wiring.h"
#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/line.h"
#include "platform/linux/testing/test_line.h"

namespace platform::host {
namespace {

// Two byte queues joined by the modem lines: typed_ runs from the test to the device and is held
// back while RTS is low, sent_ gathers what the device writes while DCD is on.
class MemoryLine : public Line, public test::TestLine {
 public:
  // Line.
  bool CanWrite() override { return !inputs_.dcd || room_ != 0; }
  // Room is counted here but not enforced; CanWrite is what holds the sender back. With room 2,
  // two writes bring it to 0 and CanWrite turns false. A negative room is never counted down, so
  // it stays unlimited.
  void Write(uint8_t byte) override {
    if (!inputs_.dcd) return;  // nobody there
    sent_.push_back(static_cast<char>(byte));
    if (room_ > 0) --room_;
  }
  bool ReadByte(uint8_t& byte) override {
    if (!rts_ || typed_.empty()) return false;
    byte = typed_.front();
    typed_.pop_front();
    return true;
  }
  bool HasInput() override { return rts_ && !typed_.empty(); }
  void SetModemControl(bool dtr, bool rts) override {
    // Copied on the falling edge only, so a later TakeSent does not empty it.
    if (dtr_ && !dtr) sent_when_dtr_fell_ = sent_;
    dtr_ = dtr;
    const bool rose = rts && !rts_;
    rts_ = rts;
    // Bytes typed while RTS was low raised no notice, so its rise gives one. rts_ is already set
    // by then, or ReadByte would still refuse them.
    if (rose && !typed_.empty()) NotifyInput();
  }
  ModemInputs GetModemInputs() override { return inputs_; }
  void HangUp() override {
    hung_up_ = true;
    inputs_ = ModemInputs{};
    NotifyModem();
  }

  // TestLine.
  void SendToDevice(const std::string& bytes) override {
    typed_.insert(typed_.end(), bytes.begin(), bytes.end());
    if (rts_) NotifyInput();
  }
  std::string TakeSent() override { return std::exchange(sent_, std::string()); }
  size_t PendingInput() override { return typed_.size(); }
  void SetCarrier(bool on) override {
    inputs_.dcd = inputs_.dsr = inputs_.cts = on;
    NotifyModem();
    // CanWrite depends on DCD, so a carrier change can also free a waiting sender.
    NotifyOutput();
  }
  void SetCts(bool on) override {
    inputs_.cts = on;
    NotifyModem();
  }
  void SetDsr(bool on) override {
    inputs_.dsr = on;
    NotifyModem();
  }
  void SetRi(bool on) override {
    inputs_.ri = on;
    NotifyModem();
  }
  bool Dtr() override { return dtr_; }
  bool Rts() override { return rts_; }
  std::string SentWhenDtrFell() override { return sent_when_dtr_fell_; }
  void SetOutputRoom(long bytes) override {
    room_ = bytes;
    NotifyOutput();
  }
  bool HungUp() override { return hung_up_; }

 private:
  std::deque<uint8_t> typed_;
  std::string sent_;
  std::string sent_when_dtr_fell_;
  ModemInputs inputs_{true, true, true, false};
  bool dtr_ = true, rts_ = true;
  long room_ = -1;
  bool hung_up_ = false;
};

}  // namespace

namespace test {

TestLine& WireTestLine(int com, const TestLineOptions& options) {
  auto line = std::make_unique<MemoryLine>();
  // Taken before the move, which leaves line null; the returned reference does not own the line.
  MemoryLine* raw = line.get();
  // A null name must not reach a string, and a name that does not parse gives a 16550A.
  const UartClass uart =
      ParseUartClass(options.uart ? options.uart : "").value_or(UartClass::k16550A);
  WireComPort(com, std::move(line), options.base, options.irq, uart, options.fossil);
  return *raw;
}

}  // namespace test
}  // namespace platform::host
