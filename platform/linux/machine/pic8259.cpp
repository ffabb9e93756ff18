// The 8259A pair of a PC/AT (8259A data sheet; the AT BIOS's initialisation words).
#include "platform/linux/machine/pic8259.h"

#include <type_traits>

#include "platform/linux/runtime/power_on.h"

namespace platform::host {
namespace {

constexpr uint8_t kIcw1 = 0x10;  // command bit 4: start of initialisation
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kOcwSelect = 0x18;  // bits 4..3: 00 OCW2, 01 OCW3
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kOcw2NonSpecificEoi = 1;                     // bits 7..5 of OCW2
constexpr uint8_t kNonSpecificEoi = kOcw2NonSpecificEoi << 5;  // the whole OCW2
constexpr uint8_t kOcw2SpecificEoi = 3;
constexpr uint8_t kIcw4AutoEoi = 0x02;

constexpr uint8_t kNoInService = 8;  // below every real priority level

}  // namespace

void Pic8259::Reset() {
  irr_ = 0;
  isr_ = 0;
  imr_ = 0;
  vector_base_ = 0;
  read_isr_ = false;
  auto_eoi_ = false;
  icw4_needed_ = false;
  single_ = false;
  init_step_ = InitStep::Ready;
  UpdateIrq();
}

void Pic8259::Latch(uint8_t request) {
  irr_ |= request;
  UpdateIrq();
}

void Pic8259::OutputChanged(bool level) {
  output_ = level;
  if (master_)
    master_->SetInput(master_line_, level);
  else
    DrivePin();
}

// Fixed priorities: line 0 highest, so the lowest set bit wins.
int Pic8259::HighestRequest() const {
  const unsigned pending = irr_ & ~imr_ & 0xFF;
  return pending ? __builtin_ctz(pending) : -1;
}

int Pic8259::HighestInService() const {
  return isr_ ? __builtin_ctz(isr_) : kNoInService;
}

int Pic8259::Acknowledge() {
  const int request = HighestRequest();
  if (request < 0 || request >= HighestInService()) return -1;
  irr_ &= ~(1 << request);
  if (!auto_eoi_) isr_ |= 1 << request;
  UpdateIrq();
  return request;
}

uint8_t Pic8259::ReadPort(uint16_t offset) {
  return ReadThrough(AccessAt(offset), this, offset);
}

void Pic8259::WritePort(uint16_t offset, uint8_t value) {
  WriteThrough(AccessAt(offset), this, offset, value);
}

PortAccess Pic8259::AccessAt(uint16_t offset) {
  using P = Pic8259;
  static constexpr PortAccess kCommand{&RegisterReader<P, &P::ReadRequestOrService>,
                                       &RegisterWriter<P, &P::WriteCommandPort>};
  static constexpr PortAccess kData{&RegisterReader<P, &P::ReadMask>,
                                    &RegisterWriter<P, &P::WriteDataPort>};
  return offset == static_cast<uint16_t>(Reg::Data) ? kData : kCommand;
}

// The non-specific EOI, which ends every interrupt, first: it clears the highest priority in
// service, the lowest set bit of ISR.
void Pic8259::WriteCommandPort(uint8_t value) {
  if (value == kNonSpecificEoi) [[likely]] {
    isr_ &= isr_ - 1;
  } else {
    WriteCommand(value);
  }
  UpdateIrq();
}

void Pic8259::WriteDataPort(uint8_t value) {
  WriteData(value);
  UpdateIrq();
}

void Pic8259::WriteCommand(uint8_t value) {
  if (value & kIcw1) {
    // ICW1: masks cleared, IRR selected, requests need a fresh edge (data sheet).
    irr_ = 0;
    isr_ = 0;
    imr_ = 0;
    read_isr_ = false;
    auto_eoi_ = false;
    icw4_needed_ = value & kIcw1NeedIcw4;
    single_ = value & kIcw1Single;
    init_step_ = InitStep::Icw2;
    return;
  }
  if ((value & kOcwSelect) == kOcw3) {
    if (value & kOcw3ReadRegister) read_isr_ = value & kOcw3ReadIsr;
    return;
  }
  if ((value & kOcwSelect) != 0) return;
  // OCW2. Recognised and not acted on: the rotate commands and set-priority (nothing here
  // uses rotating priorities).
  switch (value >> 5) {
    case kOcw2NonSpecificEoi: {
      const int line = HighestInService();
      if (line != kNoInService) isr_ &= ~(1 << line);
      break;
    }
    case kOcw2SpecificEoi:
      isr_ &= ~(1 << (value & 7));
      break;
    default:
      break;
  }
}

void Pic8259::WriteData(uint8_t value) {
  switch (init_step_) {
    case InitStep::Icw2:
      vector_base_ = value & 0xF8;
      init_step_ = single_ ? (icw4_needed_ ? InitStep::Icw4 : InitStep::Ready) : InitStep::Icw3;
      return;
    case InitStep::Icw3:  // the cascade wiring is fixed on this machine
      init_step_ = icw4_needed_ ? InitStep::Icw4 : InitStep::Ready;
      return;
    case InitStep::Icw4:
      auto_eoi_ = value & kIcw4AutoEoi;
      init_step_ = InitStep::Ready;
      return;
    case InitStep::Ready:
      imr_ = value;  // OCW1
      return;
  }
}

void PicPair::Reset() {
  master_.Reset();
  slave_.Reset();
  // The AT BIOS's initialisation: edge-triggered, cascaded, ICW4 for 8086 mode.
  const uint8_t master_words[] = {0x08, 1 << kCascadeIrq, 0x01};
  const uint8_t slave_words[] = {0x70, kCascadeIrq, 0x01};
  master_.WritePort(0, 0x11);
  for (uint8_t word : master_words) master_.WritePort(1, word);
  slave_.WritePort(0, 0x11);
  for (uint8_t word : slave_words) slave_.WritePort(1, word);
  master_.WritePort(1, kBiosMasterMask);
  slave_.WritePort(1, kBiosSlaveMask);
}

int PicPair::Acknowledge() {
  const int line = master_.Acknowledge();
  if (line < 0) return -1;
  if (line != kCascadeIrq) return master_.VectorBase() + line;
  const int slave_line = slave_.Acknowledge();
  // The slave's request went away between INT and INTA: the data sheet's spurious IR7.
  return slave_.VectorBase() + (slave_line < 0 ? 7 : slave_line);
}

// Set before any constructor runs and never destroyed: exit procedures may still reach the
// controllers.
static_assert(std::is_trivially_destructible_v<PicPair>);
constinit PicPair detail::interrupt_controllers{PicPair::PoweredOn{}};

namespace {

void ResetInterruptControllers() {
  detail::interrupt_controllers.Reset();
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetInterruptControllers};

}  // namespace

void StartInterruptControllers() {
  static bool started = false;
  if (started) return;
  started = true;
  PicPair& pair = detail::interrupt_controllers;
  pair.Reset();
  MapPorts(PicPair::kMasterBase, 2, &pair.Master());
  MapPorts(PicPair::kSlaveBase, 2, &pair.Slave());
}

}  // namespace platform::host
