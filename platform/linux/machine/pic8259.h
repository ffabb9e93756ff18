// The two 8259A programmable interrupt controllers of a PC/AT: the master at 20h/21h serving
// IRQ 0-7, the slave at A0h/A1h serving IRQ 8-15 and cascaded into the master's IRQ 2.
// Follows the 8259A data sheet: edge-triggered requests (as the AT BIOS programs them),
// fully nested fixed priorities, IMR, IRR and ISR, non-specific and specific EOI, the
// initialisation words ICW1-ICW4 and OCW3's register select. Rotation, special mask mode and
// polling are not modelled: nothing on this machine uses them.
#pragma once

#include <cstdint>

#include "platform/linux/machine/port_bus.h"

namespace platform::host {

class Pic8259 : public PortDevice {
 public:
  // Port offsets from the chip's base (20h or A0h).
  enum class Reg : uint8_t { Command = 0, Data = 1 };

  // Sets the registers as the chip holds them after ICW1 (data sheet: IMR cleared, IRR
  // selected for reading, no request or service pending) and no vector base.
  void Reset();

  uint8_t ReadPort(uint16_t offset) override;
  void WritePort(uint16_t offset, uint8_t value) override;
  // Both ports have handlers of their own: the end of every interrupt reaches the command
  // port straight.
  PortAccess AccessAt(uint16_t offset) override;

  // The level of request input line (0..7); a rising edge latches the request in IRR.
  // Inline: a device's interrupt line is set on every change of its state, and most changes
  // latch nothing (a falling line, or a request already waiting in IRR).
  void SetInput(uint8_t line, bool level) {
    const uint8_t bit = 1 << (line & 7);
    // Edge-triggered: a request is latched on the rising edge and stays latched until the
    // CPU acknowledges it, even if the line falls again first. Only a new request in IRR can
    // change INT.
    if (!level) {
      input_levels_ &= ~bit;
      return;
    }
    const uint8_t latched = bit & ~input_levels_ & ~irr_;
    input_levels_ |= bit;
    if (latched) Latch(latched);
  }
  // INT: a request that is unmasked and of higher priority than any in service.
  bool Output() const { return output_; }
  // INTA: moves the highest request to in-service and answers its line, or -1 when none.
  int Acknowledge();

  uint8_t Irr() const { return irr_; }
  uint8_t Isr() const { return isr_; }
  uint8_t Imr() const { return imr_; }
  uint8_t VectorBase() const { return vector_base_; }
  bool AutoEoi() const { return auto_eoi_; }

  // A slave's INT output drives the given request line of its master.
  constexpr void CascadeInto(Pic8259* master, uint8_t line) {
    master_ = master;
    master_line_ = line;
  }
  // A master's INT output drives a pin of the CPU's, the bit pin of the byte at pins, which
  // follows it from now on (null: no longer wired).
  void WireOutput(uint8_t* pins, uint8_t pin) {
    pins_ = pins;
    pin_ = pin;
    DrivePin();
  }

 private:
  enum class InitStep : uint8_t { Ready, Icw2, Icw3, Icw4 };

  int HighestRequest() const;
  int HighestInService() const;
  void WriteCommand(uint8_t value);
  void WriteData(uint8_t value);
  // A new request in IRR, out of line so that the edges that latch nothing stay short.
  void Latch(uint8_t request);
  // Called after every change of IRR, ISR or IMR. Fully nested priorities: INT is up for an
  // unmasked request on a line below the lowest one in service (line 0 is the highest
  // priority). Below the lowest set bit of ISR lie the lines of higher priority; with nothing
  // in service, every line.
  void UpdateIrq() {
    const unsigned in_service = isr_;
    const unsigned higher = (in_service & -in_service) - 1;
    const bool level = (irr_ & ~imr_ & higher & 0xFF) != 0;
    if (level != output_) OutputChanged(level);
  }
  void OutputChanged(bool level);
  void DrivePin() {
    if (pins_) *pins_ = output_ ? (*pins_ | pin_) : (*pins_ & ~pin_);
  }
  // The registers as the bus reaches them.
  uint8_t ReadRequestOrService() { return read_isr_ ? isr_ : irr_; }
  uint8_t ReadMask() { return imr_; }
  void WriteCommandPort(uint8_t value);
  void WriteDataPort(uint8_t value);

  uint8_t irr_ = 0, isr_ = 0, imr_ = 0, input_levels_ = 0;
  uint8_t vector_base_ = 0;
  bool read_isr_ = false;
  bool auto_eoi_ = false;
  bool icw4_needed_ = false, single_ = false;
  InitStep init_step_ = InitStep::Ready;
  bool output_ = false;
  Pic8259* master_ = nullptr;  // for a slave: the chip its INT output is wired to
  uint8_t master_line_ = 0;
  uint8_t* pins_ = nullptr;  // for a master: the CPU's pins, and the one INT drives
  uint8_t pin_ = 0;
};

// The master and slave pair as the BIOS leaves them: vector bases 08h and 70h, the slave on
// the master's IRQ 2, and the masks with the timer, keyboard and cascade open. The master's
// IRQ 2 input carries the slave, so a card's IRQ 2 line is wired to the slave's IRQ 9 (as on
// every AT), which the BIOS leaves open and hands on to INT 0Ah: a driver written for IRQ 2
// hooks INT 0Ah and unmasks IRQ 2 at the master, as it would on a PC.
class PicPair {
 public:
  static constexpr uint16_t kMasterBase = 0x20;
  static constexpr uint16_t kSlaveBase = 0xA0;
  static constexpr uint8_t kCascadeIrq = 2;
  static constexpr uint8_t kRedirectedIrq = 9;  // where the bus's IRQ 2 arrives
  static constexpr uint8_t kBiosMasterMask = 0xF8;
  static constexpr uint8_t kBiosSlaveMask = 0xFD;  // IRQ 9 open for the redirection

  // Power-on followed by the BIOS's initialisation.
  PicPair() : PicPair(PoweredOn{}) { Reset(); }
  // The pair as it powers up, before the BIOS's initialisation: for the machine's own, which
  // is there before any constructor runs.
  struct PoweredOn {};
  constexpr explicit PicPair(PoweredOn) { slave_.CascadeInto(&master_, kCascadeIrq); }
  PicPair(const PicPair&) = delete;  // the slave is wired to this pair's master
  PicPair& operator=(const PicPair&) = delete;
  // Power-on reset of both chips followed by the BIOS's initialisation sequence.
  void Reset();
  // The level of a bus IRQ line 0..15; IRQ 2 raises IRQ 9.
  void SetIrq(uint8_t irq, bool level) {
    const Input input = InputFor(irq);
    if (input.chip) input.chip->SetInput(input.line, level);
  }
  // The chip and request input a bus IRQ line 0..15 reaches (none past 15), for a device that
  // drives its line itself.
  struct Input {
    Pic8259* chip;
    uint8_t line;
  };
  Input InputFor(uint8_t irq) {
    if (irq == kCascadeIrq) irq = kRedirectedIrq;  // the master's IRQ 2 is the slave's output
    if (irq < 8) return {&master_, irq};
    if (irq < 16) return {&slave_, static_cast<uint8_t>(irq - 8)};
    return {nullptr, 0};
  }
  bool InterruptRequested() const { return master_.Output(); }
  // The master's INT drives the CPU's INTR pin.
  void WireInterruptLine(uint8_t* pins, uint8_t intr) { master_.WireOutput(pins, intr); }
  // The vector of the interrupt the CPU takes now, or -1 when none is requested.
  int Acknowledge();

  Pic8259& Master() { return master_; }
  Pic8259& Slave() { return slave_; }

 private:
  Pic8259 master_, slave_;
};

// The machine's interrupt controllers. Inline, and one fixed object: a device reaches them on
// every edge of its interrupt line.
namespace detail {
extern constinit PicPair interrupt_controllers;
}  // namespace detail
inline PicPair& InterruptControllers() {
  return detail::interrupt_controllers;
}
// At boot: the machine's pair on the bus at 20h/21h and A0h/A1h, initialised by the BIOS. Only
// the first boot does it; the pair then stays there, and later boots find it reset by its own
// Reset.
void StartInterruptControllers();

}  // namespace platform::host
