// A UART of the 8250/16450/16550 family as a PC serial port has it (National Semiconductor
// PC16550D data sheet): receive buffer / transmit holding register, interrupt enable,
// interrupt identification / FIFO control, line control, modem control, line status, modem
// status and scratch, with the divisor latch behind DLAB; 16-byte FIFOs with trigger levels
// 1/4/8/14 and the character time-out; interrupt priorities line status > received data or
// time-out > transmitter empty > modem status; loopback. The older classes answer as they
// did, so that detection by register probing can be tested: the 8250B has no scratch
// register, the 8250A/16450 no FIFO, the first 16550 a FIFO that reports itself unusable.
//
// The chip talks to its far side (a line backend, through the COM port wiring) by the small
// UartLineSide interface; its INTR output, gated by OUT2 as the PC's buffer does it, drives
// one request input of an 8259 directly.
//
// The transmitter is as fast as its line: a byte written to the holding register goes to the
// line as soon as the line takes it, and THRE, TEMT and the transmitter interrupt follow
// that. A line that takes no more (a full host queue) keeps the byte in the transmitter, which
// is then busy until the line says it takes bytes again (TransmitterReady). Gathering the
// bytes into pieces for the host is the line's business.
#pragma once

#include <array>
#include <cstdint>

#include "platform/linux/machine/pic8259.h"
#include "platform/linux/machine/port_bus.h"
#include "platform/linux/machine/serial_hardware.h"

namespace platform::host {

// What the UART drives and asks of its line.
class UartLineSide {
 public:
  virtual ~UartLineSide() = default;
  // The line takes another byte now; while it does not, the transmitter stays busy.
  virtual bool CanTransmit() = 0;
  virtual void Transmit(uint8_t byte) = 0;
  // The output pins changed: DTR, RTS (false in loopback, where the pins are held inactive).
  virtual void ModemControlChanged(bool dtr, bool rts) = 0;
  // Divisor latch or line control written.
  virtual void LineSettingsChanged(uint16_t divisor, uint8_t line_control) = 0;
  // The receiver has room again after the driver read a byte.
  virtual void ReceiveSpaceAvailable() = 0;
  // The driver polls the line status over and over while the transmitter is busy: a chance
  // to wait for the host line instead of letting the poll spin.
  virtual void TransmitterBusyPolled() = 0;
};

class Uart16550 : public PortDevice {
 public:
  enum class Reg : uint8_t {
    RbrThr = 0,
    Ier = 1,
    IirFcr = 2,
    Lcr = 3,
    Mcr = 4,
    Lsr = 5,
    Msr = 6,
    Scr = 7
  };

  // IER bits.
  static constexpr uint8_t kIerReceivedData = 0x01;
  static constexpr uint8_t kIerTransmitEmpty = 0x02;
  static constexpr uint8_t kIerLineStatus = 0x04;
  static constexpr uint8_t kIerModemStatus = 0x08;
  // IIR values (bits 3..0) and FIFO bits.
  static constexpr uint8_t kIirNone = 0x01;
  static constexpr uint8_t kIirModemStatus = 0x00;
  static constexpr uint8_t kIirTransmitEmpty = 0x02;
  static constexpr uint8_t kIirReceivedData = 0x04;
  static constexpr uint8_t kIirLineStatus = 0x06;
  static constexpr uint8_t kIirTimeout = 0x0C;
  static constexpr uint8_t kIirFifoUsable = 0xC0;
  static constexpr uint8_t kIirFifoUnusable = 0x80;
  // FCR bits.
  static constexpr uint8_t kFcrEnable = 0x01;
  static constexpr uint8_t kFcrClearReceive = 0x02;
  static constexpr uint8_t kFcrClearTransmit = 0x04;
  // LCR bits.
  static constexpr uint8_t kLcrBreak = 0x40;
  static constexpr uint8_t kLcrDlab = 0x80;
  // MCR bits.
  static constexpr uint8_t kMcrDtr = 0x01;
  static constexpr uint8_t kMcrRts = 0x02;
  static constexpr uint8_t kMcrOut1 = 0x04;
  static constexpr uint8_t kMcrOut2 = 0x08;
  static constexpr uint8_t kMcrLoop = 0x10;
  // LSR bits.
  static constexpr uint8_t kLsrDataReady = 0x01;
  static constexpr uint8_t kLsrOverrun = 0x02;
  static constexpr uint8_t kLsrParity = 0x04;
  static constexpr uint8_t kLsrFraming = 0x08;
  static constexpr uint8_t kLsrBreak = 0x10;
  static constexpr uint8_t kLsrThrEmpty = 0x20;
  static constexpr uint8_t kLsrTransmitterEmpty = 0x40;
  static constexpr uint8_t kLsrFifoError = 0x80;
  static constexpr uint8_t kLsrErrors = kLsrOverrun | kLsrParity | kLsrFraming | kLsrBreak;
  // MSR bits.
  static constexpr uint8_t kMsrDeltaCts = 0x01;
  static constexpr uint8_t kMsrDeltaDsr = 0x02;
  static constexpr uint8_t kMsrTrailingRi = 0x04;
  static constexpr uint8_t kMsrDeltaDcd = 0x08;
  static constexpr uint8_t kMsrCts = 0x10;
  static constexpr uint8_t kMsrDsr = 0x20;
  static constexpr uint8_t kMsrRi = 0x40;
  static constexpr uint8_t kMsrDcd = 0x80;

  static constexpr int kFifoSize = 16;

  explicit Uart16550(UartClass uart_class);

  void SetLineSide(UartLineSide* side) { side_ = side; }
  // The 8259 request input the INTR output drives (null: none). The pin is not driven until
  // it next changes: an input shared with another port keeps what that port drives.
  void SetIrqOutput(Pic8259* chip, uint8_t line) {
    irq_chip_ = chip;
    irq_line_ = line;
  }
  // The INTR output as it leaves the OUT2 buffer.
  bool IrqLevel() const { return irq_level_; }

  // Master reset: the data sheet's values (IER, IIR 01h, FCR, LCR, MCR 0; LSR 60h; MSR deltas
  // clear; FIFOs empty and off). The divisor and scratch register are not reset by the chip;
  // here they start at 0.
  void Reset();

  uint8_t ReadPort(uint16_t offset) override;
  void WritePort(uint16_t offset, uint8_t value) override;
  // Every register has handlers of its own: the driver's accesses go straight to them.
  PortAccess AccessAt(uint16_t offset) override;

  // The far side.
  bool CanReceive() const;
  // A byte arrives, with LSR error bits (parity, framing, break) attached; a byte arriving
  // with the receiver full is lost and sets overrun.
  void ReceiveByte(uint8_t byte, uint8_t errors = 0);
  // No byte has arrived for four character times: with the FIFO on and bytes below the
  // trigger level waiting, the time-out indication.
  void CharacterTimeoutElapsed();
  void SetModemInputs(bool cts, bool dsr, bool ri, bool dcd);
  // The line takes bytes again: the transmitter moves on.
  void TransmitterReady() { Transmit(); }

  UartClass Class() const { return class_; }
  uint8_t LineControl() const { return lcr_; }
  uint16_t Divisor() const { return divisor_; }

 private:
  uint8_t ReadReceiveBuffer();
  void WriteTransmitHolding(uint8_t value);
  void WriteFifoControl(uint8_t value);
  void WriteModemControl(uint8_t value);
  uint8_t Identification() const;
  uint8_t LineStatus() const;
  // The shift register hands the bytes in the transmitter to the line as far as it takes
  // them; the holding register empties with the last.
  void Transmit();
  void ClearReceiveFifo();
  void ClearTransmitFifo();
  void LatchHeadErrors();
  void UpdateModemStatus();
  int ReceiveCapacity() const { return fifo_on_ ? kFifoSize : 1; }
  int TransmitCapacity() const { return fifo_on_ ? kFifoSize : 1; }
  int TriggerLevel() const { return fifo_on_ ? trigger_level_ : 1; }
  bool Loopback() const { return mcr_ & kMcrLoop; }
  // The enabled sources that are pending, as IER bits: what makes IIR bit 0 read clear.
  uint8_t PendingSources() const { return sources_ & ier_; }
  // On the PC the INTR pin reaches the bus through a buffer enabled by OUT2; in loopback the
  // OUT2 pin is held inactive, so no interrupt reaches the controller.
  bool IrqGate() const { return (mcr_ & (kMcrOut2 | kMcrLoop)) == kMcrOut2; }
  // After any change of what the chip has to report: the sources and the line follow it.
  void UpdateIrq();
  // After a change of the transmitter's source alone, which is its own state: the line
  // follows the sources as they are.
  void UpdateIrqLine() { SetIrq((sources_ & ier_ & gate_mask_) != 0); }
  void SetTransmitEmpty(bool pending) {
    sources_ = pending ? sources_ | kIerTransmitEmpty : sources_ & ~kIerTransmitEmpty;
  }
  // Most changes of the chip's state leave the line as it is: only an edge is a call.
  void SetIrq(bool level) {
    if (level != irq_level_) [[unlikely]]
      IrqChanged(level);
  }
  [[gnu::noinline]] void IrqChanged(bool level);
  // The registers as the bus reaches them. Any access but a read of the line status ends a
  // run of line status polls.
  void EndLineStatusPolls() { lsr_reads_in_a_row_ = 0; }
  uint8_t ReadBufferOrDivisorLow();
  uint8_t ReadEnableOrDivisorHigh();
  uint8_t ReadIdentification();
  uint8_t ReadLineControl();
  uint8_t ReadModemControl();
  uint8_t ReadLineStatus();
  [[gnu::noinline]] uint8_t ReadLineStatusWithWork();
  uint8_t ReadModemStatusRegister();
  uint8_t ReadScratch();
  void WriteHoldingOrDivisorLow(uint8_t value);
  void WriteEnableOrDivisorHigh(uint8_t value);
  void WriteFifoControlRegister(uint8_t value);
  void WriteLineControl(uint8_t value);
  void WriteModemControlRegister(uint8_t value);
  void WriteFactoryTest(uint8_t value);
  void WriteScratch(uint8_t value);
  void WriteInterruptEnable(uint8_t value);
  void WriteDivisor(uint16_t divisor);

  UartClass class_;
  UartLineSide* side_ = nullptr;
  Pic8259* irq_chip_ = nullptr;
  uint8_t irq_line_ = 0;

  uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
  uint16_t divisor_ = 0;
  bool fifo_on_ = false;
  int trigger_level_ = 1;
  // IIR bits 7..6, as the FCR last left them (a first 16550 reports an enable, though its FIFO
  // does not work)
  uint8_t iir_fifo_bits_ = 0;

  std::array<uint16_t, kFifoSize> rx_fifo_{};  // byte | LSR error bits << 8
  int rx_head_ = 0, rx_count_ = 0;
  int rx_errors_ = 0;  // bytes in the receiver with error bits (LSR bit 7 with the FIFO on)
  std::array<uint8_t, kFifoSize> tx_fifo_{};
  int tx_head_ = 0, tx_count_ = 0;

  uint8_t lsr_errors_ = 0;  // OE, PE, FE, BI as latched for the byte at the top
  // The sources pending, enabled or not, as IER bits. The transmitter's is its own state
  // (set as the holding register empties, cleared by a THR write and by the IIR read that
  // reports it); the others follow the registers, brought up to date by UpdateIrq.
  uint8_t sources_ = 0;
  // All bits while the OUT2 buffer passes INTR (IrqGate), none while it does not: the enabled
  // sources that reach the line are sources_ & ier_ & gate_mask_.
  uint8_t gate_mask_ = 0;
  bool timeout_pending_ = false;

  bool cts_in_ = false, dsr_in_ = false, ri_in_ = false, dcd_in_ = false;
  uint8_t msr_lines_ = 0;   // bits 7..4 as the chip sees them now
  uint8_t msr_deltas_ = 0;  // bits 3..0
  bool irq_level_ = false;
  // The line is taking a byte: a byte the driver writes meanwhile (a line that calls back)
  // joins the transmitter and follows.
  bool transmitting_ = false;
  int lsr_reads_in_a_row_ = 0;
};

}  // namespace platform::host
