// The FOSSIL driver of this machine (FOSSIL revision 5 interface on INT 14h). Functions
// answered: 00h set line, 01h transmit with wait, 02h receive with wait, 03h status, 04h
// initialise, 05h deinitialise, 06h DTR, 08h flush output, 09h purge output, 0Ah purge input,
// 0Bh transmit without wait, 0Ch peek, 0Fh flow control, 1Bh driver information. Recognised
// and not answered: the keyboard and screen functions (0Dh, 0Eh, 10h-1Ah), which a door does
// not use here.
#include "platform/linux/machine/fossil_service.h"

#include <cstring>
#include <deque>

#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform::host {
namespace {

constexpr uint16_t kFossilSignature = 0x1954;
constexpr uint8_t kFossilRevision = 5;
constexpr uint8_t kHighestFunction = 0x1B;
constexpr size_t kInputSize = 4096;
constexpr size_t kOutputSize = 4096;
constexpr size_t kFlowStopLevel = kInputSize * 3 / 4;
constexpr size_t kFlowResumeLevel = kInputSize / 4;
constexpr int kWaitSliceMs = 55;  // one tick
constexpr uint8_t kXon = 0x11, kXoff = 0x13;

// Function 0Fh bits.
constexpr uint8_t kFlowObeyXonXoff = 0x01;
constexpr uint8_t kFlowCtsRts = 0x02;
constexpr uint8_t kFlowSendXonXoff = 0x08;

// Status bits: AH line status, AL modem status.
constexpr uint8_t kStatusDataReady = 0x01;
constexpr uint8_t kStatusRoomToSend = 0x20;
constexpr uint8_t kStatusOutputEmpty = 0x40;
constexpr uint8_t kStatusAlwaysSet = 0x08;  // the interface defines bit 3 of AL as always 1
constexpr uint8_t kStatusCarrier = 0x80;
constexpr uint16_t kReceiveTimedOut = 0x87FF;

// The driver identification string the information block points to, in the ROM area.
constexpr uint16_t kIdentSegment = 0xF000;
constexpr uint16_t kIdentOffset = 0xFD00;
constexpr char kIdent[] = "Vaskor platform FOSSIL, revision 5";

// Information block (function 1Bh).
constexpr uint16_t kInfoSize = 19;
constexpr int kInfoSizeField = 0, kInfoMajor = 2, kInfoMinor = 3, kInfoIdent = 4;
constexpr int kInfoInputSize = 8, kInfoInputFree = 10, kInfoOutputSize = 12;
constexpr int kInfoOutputFree = 14, kInfoWidth = 16, kInfoHeight = 17, kInfoLine = 18;

// Function 00h bits 7..5 to bit/s.
constexpr uint32_t kBaudCodes[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

class FossilPort : public LineListener {
 public:
  explicit FossilPort(Line* line) : line_(line) {}

  bool active() const { return active_; }
  void Initialise() {
    active_ = true;
    SetDtr(true);  // initialising raises DTR
    Pull();
  }
  void Deinitialise() { active_ = false; }

  bool Carrier() { return line_->GetModemInputs().dcd; }

  uint16_t Status() {
    Pull();
    Push();
    uint8_t ah = 0;
    if (!in_.empty()) ah |= kStatusDataReady;
    if (out_.size() < kOutputSize) ah |= kStatusRoomToSend;
    if (out_.empty()) ah |= kStatusOutputEmpty;
    const uint8_t al = kStatusAlwaysSet | (Carrier() ? kStatusCarrier : 0);
    return (ah << 8) | al;
  }

  void SetLine(uint8_t setting) {
    setting_ = setting;
    static constexpr uint8_t kParity[4] = {0x00, 0x08, 0x00, 0x18};  // none, odd, -, even
    const uint8_t line_control = (setting & 0x03) | (setting & 0x04) | kParity[(setting >> 3) & 3];
    line_->SetLineSettings(kBaudCodes[setting >> 5], line_control);
  }

  bool TryTransmit(uint8_t byte) {
    Push();
    if (out_.size() >= kOutputSize) return false;
    out_.push_back(byte);
    Push();
    return true;
  }

  // Waits while the buffer is full; a line without carrier takes everything.
  void Transmit(uint8_t byte) {
    while (!TryTransmit(byte)) {
      if (!Carrier()) return;
      RunEvents(kWaitSliceMs);
    }
  }

  uint16_t Receive() {
    Pull();
    while (in_.empty() && Carrier()) {
      RunEvents(kWaitSliceMs);
      Pull();
    }
    if (in_.empty()) return kReceiveTimedOut;
    const uint8_t byte = in_.front();
    in_.pop_front();
    Released();
    return (Status() & 0xFF00) | byte;
  }

  uint16_t Peek() {
    Pull();
    return in_.empty() ? 0xFFFF : in_.front();
  }

  void FlushOutput() {
    Push();
    while (!out_.empty() && Carrier()) {
      RunEvents(kWaitSliceMs);
      Push();
    }
  }
  void PurgeOutput() { out_.clear(); }
  void PurgeInput() {
    in_.clear();
    Released();
  }

  void SetDtr(bool dtr) {
    dtr_ = dtr;
    ApplyModemControl();
    hang_up_.DtrChanged(dtr, *line_);
  }

  void SetFlow(uint8_t flow) {
    flow_ = flow;
    if (!(flow_ & kFlowObeyXonXoff)) xoff_received_ = false;
    if (!(flow_ & kFlowCtsRts)) held_ = false;
    ApplyModemControl();
    Push();
  }

  void WriteInfo(uint8_t* block, uint16_t size) {
    uint8_t info[kInfoSize] = {};
    auto word = [&info](int at, uint16_t value) {
      info[at] = value & 0xFF;
      info[at + 1] = value >> 8;
    };
    Pull();
    word(kInfoSizeField, kInfoSize);
    info[kInfoMajor] = kFossilRevision;
    info[kInfoMinor] = 0;
    word(kInfoIdent, kIdentOffset);
    word(kInfoIdent + 2, kIdentSegment);
    word(kInfoInputSize, kInputSize);
    word(kInfoInputFree, kInputSize - in_.size());
    word(kInfoOutputSize, kOutputSize);
    word(kInfoOutputFree, kOutputSize - out_.size());
    info[kInfoWidth] = 80;
    info[kInfoHeight] = 25;
    info[kInfoLine] = setting_;
    std::memcpy(block, info, size < kInfoSize ? size : kInfoSize);
  }

  void Poll() {
    if (active_) hang_up_.Poll(*line_);
  }

  // LineListener.
  void LineInputReady() override { Pull(); }
  void LineOutputReady() override { Push(); }
  void LineModemChanged() override { Push(); }

 private:
  // Takes what the line has received while there is room; the rest waits on the line.
  void Pull() {
    uint8_t byte;
    while (in_.size() < kInputSize && line_->ReadByte(byte)) {
      if (flow_ & kFlowObeyXonXoff) {
        if (byte == kXoff) {
          xoff_received_ = true;
          continue;
        }
        if (byte == kXon) {
          xoff_received_ = false;
          Push();
          continue;
        }
      }
      in_.push_back(byte);
    }
    if (in_.size() >= kFlowStopLevel) {
      if ((flow_ & kFlowCtsRts) && !held_) {
        held_ = true;
        ApplyModemControl();
      }
      if ((flow_ & kFlowSendXonXoff) && !xoff_sent_) {
        xoff_sent_ = true;
        SendDirect(kXoff);
      }
    }
  }

  // After bytes left the input buffer: let the caller send again.
  void Released() {
    if (in_.size() > kFlowResumeLevel) return;
    if (held_) {
      held_ = false;
      ApplyModemControl();
    }
    if (xoff_sent_) {
      xoff_sent_ = false;
      SendDirect(kXon);
    }
  }

  void SendDirect(uint8_t byte) {
    if (line_->CanWrite())
      line_->Write(byte);
    else
      out_.push_front(byte);
  }

  void Push() {
    while (!out_.empty() && !xoff_received_ && line_->CanWrite()) {
      if ((flow_ & kFlowCtsRts) && !line_->GetModemInputs().cts) break;
      line_->Write(out_.front());
      out_.pop_front();
    }
  }

  void ApplyModemControl() { line_->SetModemControl(dtr_, !held_); }

  Line* line_;
  std::deque<uint8_t> in_, out_;
  bool dtr_ = true;  // as the BBS left it
  bool held_ = false;
  bool xoff_received_ = false, xoff_sent_ = false;
  uint8_t flow_ = 0;
  uint8_t setting_ = 0x23;  // 38400 bit/s, 8 data bits, no parity, 1 stop bit
  HangUpTimer hang_up_;
  bool active_ = false;
};

FossilPort* fossil_ports[kComPorts] = {};
bool service_enabled = false;

FossilPort* PortFor(uint16_t dx) {
  return dx < kComPorts ? fossil_ports[dx] : nullptr;
}

bool Int14(Registers& regs) {
  FossilPort* port = PortFor(regs.dx);
  if (!port) return false;  // no FOSSIL for this port: the registers come back as given
  // Before initialisation the port is the UART's: nothing but 04h does anything.
  if (!port->active() && regs.ah() != 0x04) return true;
  switch (regs.ah()) {
    case 0x00:  // set baud rate and format
      port->SetLine(regs.al());
      regs.ax = port->Status();
      return true;
    case 0x01:  // transmit, waiting
      port->Transmit(regs.al());
      regs.ax = port->Status();
      return true;
    case 0x02:  // receive, waiting
      regs.ax = port->Receive();
      return true;
    case 0x03:  // status
      regs.ax = port->Status();
      return true;
    case 0x04:  // initialise: the FOSSIL takes the port, DTR up
      port->Initialise();
      regs.ax = kFossilSignature;
      regs.bx = (kFossilRevision << 8) | kHighestFunction;
      return true;
    case 0x05:  // deinitialise: DTR stays as it is, the port goes back to its UART
      if (port->active()) {
        port->Deinitialise();
        FossilReleasedPort(static_cast<int>(regs.dx));
      }
      return true;
    case 0x06:  // DTR
      port->SetDtr(regs.al() != 0);
      return true;
    case 0x08:  // flush output: wait until sent
      port->FlushOutput();
      return true;
    case 0x09:  // purge output
      port->PurgeOutput();
      return true;
    case 0x0A:  // purge input
      port->PurgeInput();
      return true;
    case 0x0B:  // transmit, no wait
      regs.ax = port->TryTransmit(regs.al()) ? 1 : 0;
      return true;
    case 0x0C:  // peek at the next byte
      regs.ax = port->Peek();
      return true;
    case 0x0F:  // flow control
      port->SetFlow(regs.al());
      return true;
    case 0x1B: {  // driver information
      port->WriteInfo(RealPointer(regs.es, regs.di), regs.cx);
      regs.ax = regs.cx < kInfoSize ? regs.cx : kInfoSize;
      return true;
    }
    default:
      return true;  // a FOSSIL ignores what it does not offer
  }
}

}  // namespace

void EnableFossilService() {
  if (service_enabled) return;
  service_enabled = true;
  std::memcpy(RealPointer(kIdentSegment, kIdentOffset), kIdent, sizeof kIdent);
  RegisterInterruptService(0x14, &Int14);
}

void FossilAttach(int port, Line* line) {
  if (port < 0 || port >= kComPorts) return;
  delete fossil_ports[port];
  fossil_ports[port] = new FossilPort(line);
}

void FossilDetach(int port) {
  if (port < 0 || port >= kComPorts) return;
  delete fossil_ports[port];
  fossil_ports[port] = nullptr;
}

LineListener* ActiveFossil(int port) {
  if (port < 0 || port >= kComPorts || !fossil_ports[port]) return nullptr;
  return fossil_ports[port]->active() ? fossil_ports[port] : nullptr;
}

void ResetFossilService() {
  for (int port = 0; port < kComPorts; ++port) FossilDetach(port);
  service_enabled = false;
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetFossilService};

void FossilPoll() {
  for (FossilPort* port : fossil_ports)
    if (port) port->Poll();
}

}  // namespace platform::host
