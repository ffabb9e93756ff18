// The PC as the serial library sees it: the interrupt flag, port I/O to the modelled devices
// (16550 UARTs, the two 8259 interrupt controllers), the interrupt vector table and software
// interrupts with their registers (INT 10h, 14h, 15h, 2Fh, 67h).
//
// Hardware interrupts are delivered to the installed handler only while interrupts are
// enabled, and never while a handler runs; the platform delivers pending ones at its own
// calls (EnableInterrupts, port I/O, software interrupts, the tick count).
#pragma once

#include <cstdint>

namespace platform {

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI; pending hardware interrupts are delivered here
bool InterruptsEnabled();

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// An interrupt vector holds a handler; null means nothing is installed. The platform's own
// default handlers (for vectors it fills at start, such as the BIOS's) are not null.
using InterruptHandler = void (*)();
InterruptHandler GetVector(uint8_t vector);
void SetVector(uint8_t vector, InterruptHandler handler);

// Registers of a software interrupt. es:bx / es:di far pointers into real-mode memory are
// given as segment:offset in es and bx/di, as on the PC.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0;
  bool carry = false;

  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
};

// INT n. Serviced here: 10h (video: 1200h/BL=10h EGA information), 14h (FOSSIL, when one is
// loaded), 15h (AH=C0h configuration table; AX=1000h time-slice release, which blocks until
// the next timer tick or host input), 2Fh (AX=1680h time-slice release, likewise; 4300h and
// 4310h XMS), 67h (LIM EMS, when present). Anything else returns with the registers as given.
void CallInterrupt(uint8_t number, Registers& regs);

}  // namespace platform
