// The serial library as start-up leaves it, with COM ports wired to in-memory lines that the
// test drives as the caller.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/comm_status.h"
#include "comm/fossil_driver.h"
#include "comm/port_layer.h"
#include "comm/serial_library.h"
#include "comm/uart_driver.h"
#include "platform/cpu.h"
#include "platform/linux/machine/com_ports.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/testing/test_line.h"

namespace vaskor::testing {

using platform::host::test::TestLine;
using platform::host::test::TestLineOptions;
using platform::host::test::WireTestLine;

inline TestLineOptions UartOfClass(const char* uart) {
  TestLineOptions options;
  options.uart = uart;
  return options;
}

// Takes every block the heap can still give, largest first; FreeAll gives them back.
struct HeapHog {
  std::vector<std::pair<void*, uint16_t>> blocks;
  HeapHog() {
    for (uint32_t size = 65520; size >= 1; size /= 2) {
      void* p;
      while (TryAlloc(p, uint16_t(size))) blocks.push_back({p, uint16_t(size)});
    }
  }
  void FreeAll() {
    for (auto& [p, size] : blocks) FreeBlock(p, size);
  }
};

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override { InitSerialLibrary(); }
  void TearDown() override {
    if (port != nullptr) ClosePort(port);
  }

  // COM1 on a line, opened with the kit's buffers.
  void OpenCom1(const TestLineOptions& options = {}, uint16_t inSize = 5000,
                uint16_t outSize = 5000) {
    line = &WireTestLine(1, options);
    ASSERT_TRUE(OpenPort(port, 0, inSize, outSize)) << CommStatus;
    ASSERT_EQ(CommStatus, 0);
  }

  // Lets the pending interrupts run, as any instruction boundary of the PC would.
  static void Pump() {
    for (int i = 0; i < 4; ++i) platform::EnableInterrupts();
  }

  // The program waits, as a time-slice release starts: the wait is counted, and the
  // interrupts pending run.
  static void Wait() {
    platform::host::NoteProgramWait();
    Pump();
  }

  // Everything waiting in the input ring, through GetChar.
  std::string ReadAll() {
    std::string text;
    uint8_t ch;
    while (CharReady(port) && GetChar(port, ch)) text += char(ch);
    return text;
  }

  void Send(const std::string& text) {
    for (char c : text) PutChar(port, uint8_t(c));
    Pump();
  }

  uint8_t Reg(uint16_t offset) { return platform::InPort(port->BaseAddress + offset); }

  TestLine* line = nullptr;
  PortRecord* port = nullptr;
};

}  // namespace vaskor::testing
