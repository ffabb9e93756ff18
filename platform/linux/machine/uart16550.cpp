// The 8250/16450/16550 UART family (PC16550D data sheet, with the older parts' differences).
#include "platform/linux/machine/uart16550.h"

namespace platform::host {
namespace {

constexpr uint8_t kIerWritable = 0x0F;  // bits 7..4 always read 0 (software probes rely on it)
constexpr uint8_t kMcrWritable = 0x1F;  // bits 7..5 always read 0
constexpr int kTriggerLevels[4] = {1, 4, 8, 14};

}  // namespace

Uart16550::Uart16550(UartClass uart_class) : class_(uart_class) {
  Reset();
}

void Uart16550::Reset() {
  ier_ = 0;
  lcr_ = 0;
  mcr_ = 0;
  gate_mask_ = 0;
  scr_ = 0;
  divisor_ = 0;
  fifo_on_ = false;
  trigger_level_ = 1;
  iir_fifo_bits_ = 0;
  rx_head_ = rx_count_ = 0;
  rx_errors_ = 0;
  tx_head_ = tx_count_ = 0;
  lsr_errors_ = 0;
  sources_ = 0;
  timeout_pending_ = false;
  lsr_reads_in_a_row_ = 0;
  msr_deltas_ = 0;
  UpdateModemStatus();
  msr_deltas_ = 0;  // the reset itself is no change of the lines
  UpdateIrq();
}

uint8_t Uart16550::ReadPort(uint16_t offset) {
  return ReadThrough(AccessAt(offset), this, offset);
}

void Uart16550::WritePort(uint16_t offset, uint8_t value) {
  WriteThrough(AccessAt(offset), this, offset, value);
}

PortAccess Uart16550::AccessAt(uint16_t offset) {
  using U = Uart16550;
  static constexpr PortAccess kRegisters[8] = {
      {&RegisterReader<U, &U::ReadBufferOrDivisorLow>,
       &RegisterWriter<U, &U::WriteHoldingOrDivisorLow>},
      {&RegisterReader<U, &U::ReadEnableOrDivisorHigh>,
       &RegisterWriter<U, &U::WriteEnableOrDivisorHigh>},
      {&RegisterReader<U, &U::ReadIdentification>,
       &RegisterWriter<U, &U::WriteFifoControlRegister>},
      {&RegisterReader<U, &U::ReadLineControl>, &RegisterWriter<U, &U::WriteLineControl>},
      {&RegisterReader<U, &U::ReadModemControl>, &RegisterWriter<U, &U::WriteModemControlRegister>},
      {&RegisterReader<U, &U::ReadLineStatus>, &RegisterWriter<U, &U::WriteFactoryTest>},
      {&RegisterReader<U, &U::ReadModemStatusRegister>, &RegisterWriter<U, &U::WriteFactoryTest>},
      {&RegisterReader<U, &U::ReadScratch>, &RegisterWriter<U, &U::WriteScratch>},
  };
  return kRegisters[offset & 7];
}

uint8_t Uart16550::ReadBufferOrDivisorLow() {
  EndLineStatusPolls();
  if (lcr_ & kLcrDlab) return divisor_ & 0xFF;  // DLL
  return ReadReceiveBuffer();
}

uint8_t Uart16550::ReadEnableOrDivisorHigh() {
  EndLineStatusPolls();
  if (lcr_ & kLcrDlab) return divisor_ >> 8;  // DLM
  return ier_;
}

uint8_t Uart16550::ReadLineControl() {
  EndLineStatusPolls();
  return lcr_;
}

uint8_t Uart16550::ReadModemControl() {
  EndLineStatusPolls();
  return mcr_;
}

uint8_t Uart16550::ReadModemStatusRegister() {
  EndLineStatusPolls();
  const uint8_t msr = msr_lines_ | msr_deltas_;
  if (msr_deltas_) {
    msr_deltas_ = 0;
    UpdateIrq();
  }
  return msr;
}

uint8_t Uart16550::ReadScratch() {
  EndLineStatusPolls();
  // The 8250B has no scratch register: the bus floats.
  return class_ == UartClass::k8250B ? kFloatingBus : scr_;
}

// Reading the line status clears the errors it reports, and with them their interrupt. The
// common read, with nothing to send and no error to clear, is only the value.
uint8_t Uart16550::ReadLineStatus() {
  if (tx_count_ > 0 || lsr_errors_ != 0) [[unlikely]]
    return ReadLineStatusWithWork();
  return LineStatus();
}

uint8_t Uart16550::ReadLineStatusWithWork() {
  // Line status read again and again with nothing else between: a driver waiting for the
  // transmitter (a driver reading status between received bytes is not waiting).
  if (tx_count_ > 0 && side_ && ++lsr_reads_in_a_row_ >= 2) side_->TransmitterBusyPolled();
  const uint8_t lsr = LineStatus();
  if (lsr_errors_) {
    lsr_errors_ = 0;
    UpdateIrq();
  }
  return lsr;
}

void Uart16550::IrqChanged(bool level) {
  irq_level_ = level;
  if (irq_chip_) irq_chip_->SetInput(irq_line_, level);
}

// Reading the identification that reports the transmitter empty clears that source.
uint8_t Uart16550::ReadIdentification() {
  EndLineStatusPolls();
  const uint8_t iir = Identification();
  if ((iir & 0x0F) == kIirTransmitEmpty) {
    SetTransmitEmpty(false);
    UpdateIrqLine();
  }
  return iir;
}

void Uart16550::WriteHoldingOrDivisorLow(uint8_t value) {
  EndLineStatusPolls();
  if (lcr_ & kLcrDlab)
    WriteDivisor((divisor_ & 0xFF00) | value);  // DLL
  else
    WriteTransmitHolding(value);
}

void Uart16550::WriteEnableOrDivisorHigh(uint8_t value) {
  EndLineStatusPolls();
  if (lcr_ & kLcrDlab)
    WriteDivisor((divisor_ & 0x00FF) | (value << 8));  // DLM
  else
    WriteInterruptEnable(value);
}

void Uart16550::WriteFifoControlRegister(uint8_t value) {
  EndLineStatusPolls();
  WriteFifoControl(value);
}

void Uart16550::WriteLineControl(uint8_t value) {
  EndLineStatusPolls();
  lcr_ = value;
  if (side_) side_->LineSettingsChanged(divisor_, lcr_);
}

void Uart16550::WriteModemControlRegister(uint8_t value) {
  EndLineStatusPolls();
  WriteModemControl(value);
}

// LSR and MSR: the factory test register, and nothing; writes are ignored.
void Uart16550::WriteFactoryTest(uint8_t) {
  EndLineStatusPolls();
}

void Uart16550::WriteScratch(uint8_t value) {
  EndLineStatusPolls();
  scr_ = value;
}

void Uart16550::WriteDivisor(uint16_t divisor) {
  divisor_ = divisor;
  if (side_) side_->LineSettingsChanged(divisor_, lcr_);
}

void Uart16550::WriteInterruptEnable(uint8_t value) {
  const uint8_t enabled = value & kIerWritable;
  // The driver's kick writes the same value before every byte: nothing changes.
  if (enabled == ier_) return;
  // Enabling the transmitter interrupt with the holding register empty raises it at once
  // (data sheet); drivers re-arm the interrupt edge this way.
  if ((enabled & ~ier_ & kIerTransmitEmpty) && tx_count_ == 0) SetTransmitEmpty(true);
  ier_ = enabled;
  UpdateIrqLine();  // the other sources stay as they were: only which of them count changed
}

uint8_t Uart16550::ReadReceiveBuffer() {
  if (rx_count_ == 0) return rx_fifo_[rx_head_] & 0xFF;  // the last byte stays readable
  const uint8_t byte = rx_fifo_[rx_head_] & 0xFF;
  if (rx_fifo_[rx_head_] >> 8) --rx_errors_;
  rx_head_ = (rx_head_ + 1) % kFifoSize;
  --rx_count_;
  timeout_pending_ = false;
  LatchHeadErrors();
  UpdateIrq();
  if (side_) side_->ReceiveSpaceAvailable();
  return byte;
}

void Uart16550::LatchHeadErrors() {
  if (rx_count_ > 0) lsr_errors_ |= (rx_fifo_[rx_head_] >> 8) & kLsrErrors;
}

// The write takes back the interrupt the last byte's leaving raised; the byte joins the
// transmitter (one more than it holds is lost: a driver that ignores THRE loses it) and leaves
// as the line takes it. Looped back, it goes to the receiver and the line sees nothing.
void Uart16550::WriteTransmitHolding(uint8_t value) {
  // The common write first: the transmitter is empty and the line takes the byte, which
  // leaves at once, so the holding register is empty again and the interrupt the write took
  // back is raised anew. Bytes written while the line took it (a line that calls back)
  // follow it.
  if (tx_count_ == 0 && !transmitting_ && !Loopback() && side_ && side_->CanTransmit()) [[likely]] {
    transmitting_ = true;
    side_->Transmit(value);
    transmitting_ = false;
    if (tx_count_ > 0) return Transmit();
    SetTransmitEmpty(true);
    UpdateIrqLine();
    return;
  }
  SetTransmitEmpty(false);
  if (Loopback()) {
    ReceiveByte(value);
    SetTransmitEmpty(true);
    UpdateIrq();
    return;
  }
  if (tx_count_ < TransmitCapacity()) {
    tx_fifo_[(tx_head_ + tx_count_) % kFifoSize] = value;
    ++tx_count_;
  }
  Transmit();
}

void Uart16550::Transmit() {
  if (transmitting_) return;  // the byte the line is taking is followed by the rest
  transmitting_ = true;
  const bool was_busy = tx_count_ > 0;
  while (tx_count_ > 0 && (!side_ || side_->CanTransmit())) {
    const uint8_t byte = tx_fifo_[tx_head_];
    tx_head_ = (tx_head_ + 1) % kFifoSize;
    --tx_count_;
    if (side_) side_->Transmit(byte);  // with nothing connected the bits go nowhere
  }
  transmitting_ = false;
  if (was_busy && tx_count_ == 0) SetTransmitEmpty(true);
  UpdateIrqLine();
}

void Uart16550::WriteFifoControl(uint8_t value) {
  if (class_ == UartClass::k8250B || class_ == UartClass::k16450) return;  // no FCR
  const bool enable = value & kFcrEnable;
  if (class_ == UartClass::k16550) {
    // The first 16550's FIFO is not to be used: it reports itself, and the chip goes on as a
    // 16450.
    iir_fifo_bits_ = enable ? kIirFifoUnusable : 0;
    return;
  }
  if (enable != fifo_on_) {  // switching the FIFOs on or off empties them
    ClearReceiveFifo();
    ClearTransmitFifo();
  }
  fifo_on_ = enable;
  if (enable) {
    if (value & kFcrClearReceive) ClearReceiveFifo();
    if (value & kFcrClearTransmit) ClearTransmitFifo();
    trigger_level_ = kTriggerLevels[value >> 6];
  }
  iir_fifo_bits_ = enable ? kIirFifoUsable : 0;
  UpdateIrq();
}

void Uart16550::ClearReceiveFifo() {
  rx_head_ = rx_count_ = 0;
  rx_errors_ = 0;
  timeout_pending_ = false;
}

void Uart16550::ClearTransmitFifo() {
  if (tx_count_ > 0) SetTransmitEmpty(true);
  tx_head_ = tx_count_ = 0;
}

void Uart16550::WriteModemControl(uint8_t value) {
  mcr_ = value & kMcrWritable;
  gate_mask_ = IrqGate() ? 0xFF : 0;
  UpdateModemStatus();
  if (side_) {
    const bool loop = Loopback();
    side_->ModemControlChanged(!loop && (mcr_ & kMcrDtr), !loop && (mcr_ & kMcrRts));
  }
  UpdateIrq();
}

bool Uart16550::CanReceive() const {
  return !Loopback() && rx_count_ < ReceiveCapacity();
}

void Uart16550::ReceiveByte(uint8_t byte, uint8_t errors) {
  if (rx_count_ >= ReceiveCapacity()) {
    lsr_errors_ |= kLsrOverrun;  // the byte in the shift register is lost
    UpdateIrq();
    return;
  }
  rx_fifo_[(rx_head_ + rx_count_) % kFifoSize] = byte | ((errors & kLsrErrors) << 8);
  if (errors & kLsrErrors) ++rx_errors_;
  ++rx_count_;
  timeout_pending_ = false;
  if (rx_count_ == 1) LatchHeadErrors();
  UpdateIrq();
}

void Uart16550::CharacterTimeoutElapsed() {
  if (fifo_on_ && rx_count_ > 0 && rx_count_ < trigger_level_) {
    timeout_pending_ = true;
    UpdateIrq();
  }
}

void Uart16550::SetModemInputs(bool cts, bool dsr, bool ri, bool dcd) {
  cts_in_ = cts;
  dsr_in_ = dsr;
  ri_in_ = ri;
  dcd_in_ = dcd;
  UpdateModemStatus();
  UpdateIrq();
}

void Uart16550::UpdateModemStatus() {
  bool cts = cts_in_, dsr = dsr_in_, ri = ri_in_, dcd = dcd_in_;
  if (Loopback()) {  // the outputs are wired back to the inputs inside the chip
    cts = mcr_ & kMcrRts;
    dsr = mcr_ & kMcrDtr;
    ri = mcr_ & kMcrOut1;
    dcd = mcr_ & kMcrOut2;
  }
  const uint8_t lines =
      (cts ? kMsrCts : 0) | (dsr ? kMsrDsr : 0) | (ri ? kMsrRi : 0) | (dcd ? kMsrDcd : 0);
  const uint8_t changed = lines ^ msr_lines_;
  if (changed & kMsrCts) msr_deltas_ |= kMsrDeltaCts;
  if (changed & kMsrDsr) msr_deltas_ |= kMsrDeltaDsr;
  if ((changed & kMsrRi) && !(lines & kMsrRi)) msr_deltas_ |= kMsrTrailingRi;
  if (changed & kMsrDcd) msr_deltas_ |= kMsrDeltaDcd;
  msr_lines_ = lines;
}

uint8_t Uart16550::LineStatus() const {
  uint8_t lsr = lsr_errors_;
  if (rx_count_ > 0) lsr |= kLsrDataReady;
  // The transmitter hands bytes straight to the line, so the shift register is empty
  // whenever the holding register is.
  if (tx_count_ == 0) lsr |= kLsrThrEmpty | kLsrTransmitterEmpty;
  if (fifo_on_ && rx_errors_ > 0) lsr |= kLsrFifoError;
  return lsr;
}

void Uart16550::UpdateIrq() {
  const bool received = rx_count_ >= TriggerLevel() || timeout_pending_;
  sources_ = (sources_ & kIerTransmitEmpty) | (lsr_errors_ ? kIerLineStatus : 0) |
             (received ? kIerReceivedData : 0) | (msr_deltas_ ? kIerModemStatus : 0);
  UpdateIrqLine();
}

uint8_t Uart16550::Identification() const {
  // The highest of the pending sources (indexed by their IER bits): line status, received
  // data (or its time-out), transmitter empty, modem status.
  static constexpr uint8_t kHighest[16] = {
      kIirNone,        kIirReceivedData, kIirTransmitEmpty, kIirReceivedData,
      kIirLineStatus,  kIirLineStatus,   kIirLineStatus,    kIirLineStatus,
      kIirModemStatus, kIirReceivedData, kIirTransmitEmpty, kIirReceivedData,
      kIirLineStatus,  kIirLineStatus,   kIirLineStatus,    kIirLineStatus};
  uint8_t source = kHighest[PendingSources()];
  if (source == kIirReceivedData && rx_count_ < TriggerLevel()) source = kIirTimeout;
  return source | iir_fifo_bits_;
}

}  // namespace platform::host
