// COM port wiring: UART models on the port bus with their IRQ lines on the interrupt
// controllers, each connected to its line backend.
#include "platform/linux/machine/com_ports.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/linux/machine/fossil_service.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/machine/pic8259.h"
#include "platform/linux/machine/tick_count.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"

namespace platform::host {
namespace {

// How long a driver polling a busy transmitter waits for the host line per poll.
constexpr int kBusyPollWaitMs = 10;
// A driver that keeps polling a busy transmitter (a byte sent directly, such as an XOFF, to a
// caller who never reads) gets its byte through after this many polls: the line takes it
// into the room it keeps for such bytes (losing it when that is full too, as a far end that
// cannot take a byte loses it) rather than hold the driver for ever.
constexpr int kBusyPollsBeforeForcing = 50;
// How long queued output may take to reach the host at program end.
constexpr int kDrainAtExitMs = 2000;
// How long the output queued when a line hangs up may take to reach the host first: about
// what it had at the normal rate while DTR was low (four ticks), now in host time at any
// rate. A caller who does not read holds the hang-up no longer than that.
constexpr int kDrainBeforeHangUpMs = 250;

// The state the BBS leaves a port in when it starts the door: DTR and RTS up, OUT2 on,
// 8 data bits, no parity, 1 stop bit at 38400 bit/s (a real serial device's own rate and
// format instead, as the BBS set them).
constexpr uint8_t kBbsModemControl = Uart16550::kMcrDtr | Uart16550::kMcrRts | Uart16550::kMcrOut2;
constexpr uint8_t kBbsLineControl = 0x03;
constexpr uint16_t kBbsDivisor = 3;

class ComPort final : public UartLineSide, public LineListener {
 public:
  ComPort(int com, std::unique_ptr<Line> line, uint16_t base, uint8_t irq, UartClass uart_class,
          bool fossil)
      : com_(com),
        base_(base),
        irq_(irq),
        uart_(uart_class),
        line_(std::move(line)),
        fossil_(fossil) {
    WireIrq();
    // As the BBS left it, before the line is attached.
    uint16_t divisor = kBbsDivisor;
    uint8_t line_control = kBbsLineControl;
    line_->DeviceSettings(divisor, line_control);
    uart_.WritePort(static_cast<uint16_t>(Uart16550::Reg::Lcr), Uart16550::kLcrDlab);
    uart_.WritePort(static_cast<uint16_t>(Uart16550::Reg::RbrThr), divisor & 0xFF);
    uart_.WritePort(static_cast<uint16_t>(Uart16550::Reg::Ier), divisor >> 8);
    uart_.WritePort(static_cast<uint16_t>(Uart16550::Reg::Lcr), line_control);
    uart_.WritePort(static_cast<uint16_t>(Uart16550::Reg::Mcr), kBbsModemControl);
    MapPorts(base_, 8, &uart_);
    uart_.SetLineSide(this);
    line_->SetListener(this);
    line_->SetModemControl(true, true);
    if (fossil_) FossilAttach(com_ - 1, line_.get());
    LineModemChanged();
    Feed();
  }

  ~ComPort() override {
    if (fossil_) FossilDetach(com_ - 1);
    line_->SetListener(nullptr);
    UnmapPorts(&uart_);
    InterruptControllers().SetIrq(irq_, false);
  }

  Line& line() { return *line_; }

  void Poll() {
    line_->Poll();
    if (!Fossil()) hang_up_.Poll(*line_);
  }

  // UartLineSide.
  bool CanTransmit() override { return forcing_ || line_->CanWrite(); }
  void Transmit(uint8_t byte) override {
    busy_polls_ = 0;
    line_->Write(byte);
  }
  void ModemControlChanged(bool dtr, bool rts) override {
    const bool rts_changed = rts != rts_;
    rts_ = rts;
    dtr_ = dtr;
    if (Fossil()) return;  // the FOSSIL owns the port's lines while it is initialised
    line_->SetModemControl(dtr, rts);
    hang_up_.DtrChanged(dtr, *line_);
    if (rts_changed) Feed();
  }
  void LineSettingsChanged(uint16_t divisor, uint8_t line_control) override {
    if (line_control & Uart16550::kLcrDlab) return;  // the divisor is still being written
    line_->SetLineSettings(divisor == 0 ? 115200 : 115200 / divisor, line_control);
  }
  void ReceiveSpaceAvailable() override { Feed(); }
  void TransmitterBusyPolled() override {
    // A driver spinning on THRE: let the host line drain instead of burning the CPU.
    if (!line_->CanWrite()) RunEvents(kBusyPollWaitMs);
    if (++busy_polls_ >= kBusyPollsBeforeForcing) forcing_ = true;
    uart_.TransmitterReady();
    forcing_ = false;
  }

  // LineListener: the line's news go to the FOSSIL while it is initialised for the port.
  void LineInputReady() override {
    if (LineListener* fossil = Fossil())
      fossil->LineInputReady();
    else
      Feed();
  }
  void LineOutputReady() override {
    if (LineListener* fossil = Fossil()) fossil->LineOutputReady();
    uart_.TransmitterReady();
  }
  void LineModemChanged() override {
    const ModemInputs inputs = line_->GetModemInputs();
    uart_.SetModemInputs(inputs.cts, inputs.dsr, inputs.ri, inputs.dcd);
    if (LineListener* fossil = Fossil()) fossil->LineModemChanged();
  }

  // The FOSSIL gave the port back (function 05h): the UART's lines apply again.
  void FossilReleased() {
    line_->SetModemControl(dtr_, rts_);
    hang_up_.DtrChanged(dtr_, *line_);
    Feed();
  }

 private:
  // The UART's INTR drives its 8259 input itself, found once here (a bus IRQ 2 arrives at
  // the slave's IRQ 9).
  void WireIrq() {
    const PicPair::Input input = InterruptControllers().InputFor(irq_);
    uart_.SetIrqOutput(input.chip, input.line);
  }

  LineListener* Fossil() const { return fossil_ ? ActiveFossil(com_ - 1) : nullptr; }

  // Moves received bytes into the UART as it has room; with RTS low the line holds them.
  void Feed() {
    if (feeding_ || Fossil()) return;
    feeding_ = true;
    uint8_t byte;
    while (rts_ && uart_.CanReceive() && line_->ReadByte(byte)) uart_.ReceiveByte(byte);
    // Nothing more comes for now (the line is empty, or held off by RTS): to the receiver the
    // line has gone quiet, and bytes below the FIFO's trigger level time out.
    if (!rts_ || !line_->HasInput()) uart_.CharacterTimeoutElapsed();
    feeding_ = false;
  }

  int com_;
  uint16_t base_;
  uint8_t irq_;
  Uart16550 uart_;
  std::unique_ptr<Line> line_;
  bool fossil_;
  bool rts_ = true, dtr_ = true;
  bool feeding_ = false;
  // The driver's polls of a busy transmitter since a byte last left, and whether the line is
  // made to take the byte now.
  int busy_polls_ = 0;
  bool forcing_ = false;
  HangUpTimer hang_up_;
};

// Never destroyed: exit procedures may still reach the ports while the program ends.
ComPort* ports[kComPorts + 1] = {};

void PollPorts() {
  for (ComPort* port : ports)
    if (port) port->Poll();
  FossilPoll();
}

}  // namespace

void FossilReleasedPort(int port) {
  if (port >= 0 && port < kComPorts && ports[port + 1]) ports[port + 1]->FossilReleased();
}

namespace {

void EndPorts() {
  // A door told to end by a signal ends now: the kit has waited for its output already.
  if (!EndedBySignal()) {
    for (ComPort* port : ports)
      if (port) port->line().Drain(kDrainAtExitMs);
  }
  GiveBackLines();
}

}  // namespace

void GiveBackLines() {
  for (ComPort* port : ports)
    if (port) port->line().GiveBack();
}

ComResources StandardResources(int com) {
  static constexpr ComResources kTable[kComPorts] = {{0x3F8, 4},  {0x2F8, 3},  {0x3E8, 4},
                                                     {0x2E8, 3},  {0x4220, 3}, {0x4228, 3},
                                                     {0x5220, 3}, {0x5228, 3}};
  return kTable[(com - 1) & 7];
}

void HangUpTimer::DtrChanged(bool dtr, Line& line) {
  if (dtr == dtr_) return;
  if (!dtr) {
    dtr_ = false;
    dropped_at_ = PublishedTicks();
    hung_up_ = false;
    return;
  }
  Poll(line);  // a drop that lasted long enough counts even if nobody looked meanwhile
  dtr_ = true;
}

void HangUpTimer::Poll(Line& line) {
  if (dtr_ || hung_up_) return;
  const uint32_t now = PublishedTicks();
  const uint32_t held = now >= dropped_at_ ? now - dropped_at_ : now + kTicksPerDay - dropped_at_;
  if (held >= kHangUpTicks) {
    hung_up_ = true;
    // What the door sent before it dropped DTR (the time limit's text, the inactivity's)
    // reaches the caller first. The drop lasts a count of ticks, which a fast clock makes a
    // few milliseconds, so the line is given time of its own, on the host's clock.
    line.Drain(kDrainBeforeHangUpMs);
    line.HangUp();
  }
}

void WireComPort(int com, std::unique_ptr<Line> line, uint16_t base, uint8_t irq,
                 UartClass uart_class, bool fossil) {
  if (com < 1 || com > kComPorts) return;
  if (fossil) EnableFossilService();
  const ComResources standard = StandardResources(com);
  delete ports[com];
  ports[com] = new ComPort(com, std::move(line), base ? base : standard.base,
                           irq ? irq : standard.irq, uart_class, fossil);
  SetDevicePoll(&PollPorts);
  static bool end_registered = false;
  if (!end_registered) {
    end_registered = true;
    std::atexit(&EndPorts);
  }
}

void UnwireComPorts() {
  for (ComPort*& port : ports) {
    delete port;
    port = nullptr;
  }
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &UnwireComPorts};

}  // namespace platform::host
