// Bytes through the UART driver and the modelled 16550 to an in-memory line: the door's
// output path (TransmitReady, PutChar, the transmit interrupt) and its input path (the
// receive interrupt into the ring, GetChar), with the kit's 5000-byte rings and RTS/CTS flow.
#include <benchmark/benchmark.h>

#include <string>

#include "comm/port_layer.h"
#include "comm/serial_library.h"
#include "comm/uart_driver.h"
#include "platform/cpu.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/test_line.h"

namespace {

using namespace vaskor;

struct OpenLine {
  platform::host::test::TestLine* line;
  PortRecord* port = nullptr;
  OpenLine() {
    platform::host::test::Boot();
    InitSerialLibrary();
    line = &platform::host::test::WireTestLine(1);
    SetFifo(UartBase(0), true, 8);
    OpenPort(port, 0, 5000, 5000);
    EnableHardwareFlow(port, 4000, 500, kHwFlowRts | kHwFlowCts);
  }
  ~OpenLine() { ClosePort(port); }
};

// The program waits as the kit's writers do for room in the ring (INT 15h AX=1000h): the
// UART sends what the program queued since its last wait.
void ReleaseTimeSlice() {
  platform::Registers regs;
  regs.ax = 0x1000;
  platform::CallInterrupt(0x15, regs);
}

void BM_UartSend(benchmark::State& state) {
  OpenLine open;
  const std::string screen(4096, 'x');
  for (auto _ : state) {
    for (char c : screen) {
      while (!TransmitReady(open.port)) ReleaseTimeSlice();
      PutChar(open.port, uint8_t(c));
    }
    while (open.port->OutCount != 0) ReleaseTimeSlice();
    benchmark::DoNotOptimize(open.line->TakeSent());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(screen.size()));
}
BENCHMARK(BM_UartSend);

void BM_UartReceive(benchmark::State& state) {
  OpenLine open;
  const std::string typed(8192, 'k');
  uint8_t ch;
  for (auto _ : state) {
    open.line->SendToDevice(typed);
    size_t got = 0;
    while (got < typed.size()) {
      platform::EnableInterrupts();
      while (CharReady(open.port) && GetChar(open.port, ch)) ++got;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(typed.size()));
}
BENCHMARK(BM_UartReceive);

}  // namespace
