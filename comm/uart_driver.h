// The UART driver: an 8250/16450/16550 run directly through its registers, with an interrupt
// routine that moves bytes between the chip and the port's rings (16550 and 8259 data sheets).
#pragma once

#include <cstdint>

namespace vaskor {

// UartType classes.
inline constexpr uint8_t kNoUartClass = 0;
inline constexpr uint8_t kUart8250B = 1;
inline constexpr uint8_t kUart8250A16450 = 2;
inline constexpr uint8_t kUart16550 = 3;
inline constexpr uint8_t kUart16550A = 4;

// How an open fills the resource tables of COM3 and COM4: 0 the PS/2 set, 1 the AT set,
// 2 the PS/2 set on a PS/2-class machine else the AT set, 3 leave them alone.
extern uint8_t Com34Mode;

void UseUartDriver();
void InitUartDriver();
// As the program loaded it: the standard resource tables, Com34Mode 2, no entry in use (for
// tests that start clean).
void ResetUartDriver();
uint8_t UartType(uint16_t base, bool checkPresence);
bool FifoEnabled(uint16_t base);
void SetFifo(uint16_t base, bool enable, uint8_t level);
bool IsPs2Class();
uint16_t UartBase(uint8_t comIndex);

}  // namespace vaskor
