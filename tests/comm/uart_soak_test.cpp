// Line noise against the receive and transmit paths: random bytes, a small ring, flow control
// engaged both ways, reads and writes in random bursts while the caller's CTS comes and goes.
#include <random>

#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

using UartSoak = PortTest;

TEST_F(UartSoak, RandomTrafficWithFlowControlLosesAndReordersNothing) {
  for (const char* model : {"16550a", "16450"}) {
    InitSerialLibrary();
    OpenCom1(UartOfClass(model), 64, 32);
    if (std::string(model) == "16550a") SetFifo(port->BaseAddress, true, 8);
    EnableHardwareFlow(port, 40, 16, 0x0A);  // room for a full FIFO above the stop level
    SetSoftwareFlow(port, true, 0, 0, 2);    // obey the caller's XON/XOFF
    ASSERT_EQ(CommStatus, 0);
    line->TakeSent();

    std::mt19937 random(2026);
    std::string typed, expectedIn, received, queued, sent;
    for (int round = 0; round < 400; ++round) {
      std::string burst;
      for (int n = random() % 40; n > 0; --n) burst += char(random() % 256);
      for (char c : burst) {
        if (c != 0x11 && c != 0x13) expectedIn += c;  // XON and XOFF are the driver's
      }
      line->SendToDevice(burst);
      line->SetCts(random() % 3 != 0);
      Pump();
      uint8_t ch;
      for (int n = random() % 50; n > 0 && CharReady(port); --n) {
        ASSERT_TRUE(GetChar(port, ch));
        ASSERT_EQ(CommStatus, 0) << "round " << round;
        received += char(ch);
      }
      for (int n = random() % 20; n > 0 && TransmitReady(port); --n) {
        const char c = char('a' + random() % 26);
        PutChar(port, c);
        queued += c;
      }
      ASSERT_LE(port->InCount, port->InSize);
      ASSERT_LE(port->OutCount, port->OutSize);
      sent += line->TakeSent();
    }
    // Let everything through.
    line->SetCts(true);
    line->SendToDevice("\x11");
    for (int i = 0; i < 100 && (line->PendingInput() > 0 || CharReady(port) || port->OutCount);
         ++i) {
      Pump();
      received += ReadAll();
      sent += line->TakeSent();
    }
    EXPECT_EQ(received, expectedIn) << model;
    EXPECT_EQ(sent, queued) << model;
    EXPECT_EQ(port->LostCount, 0);
    ClosePort(port);
  }
}

}  // namespace
}  // namespace vaskor::testing
