/*
 * Checks the registry of port operations with bare records and no wired line. The tests cover what
 * the operations answer right after InitPortRegistry, how ReportError passes a code to a record's
 * hook, which option bits callers can change, and how CloseAllPorts enters and leaves the exit
 * chain. The status and the exit chain are global, so each test that depends on them puts them
 * into a known state before it looks at the result.
 */
#include <gtest/gtest.h>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "platform/runtime.h"

namespace vaskor {
namespace {

// Every slot of a fresh table reports "no driver" and answers false or 0.
TEST(PortOps, FreshTableReportsNotSupportedEverywhere) {
  InitPortRegistry();
  PortRecord record;
  PortRecord* port = &record;
  // The marker value would be overwritten if GetChar or PeekChar stored a character, which the
  // last check would notice.
  uint8_t ch = 0x55;
  bool dtr = true, rts = true;
  int32_t baud = 0;
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  uint16_t w1, w2, w3, w4;
  UartState state;
  // Operations without a result are wrapped to return false, and those returning a number are
  // compared with 0, so one loop can check every entry the same way.
  const std::pair<const char*, std::function<bool()>> calls[] = {
      {"OpenPortFull", [&] { return OpenPortFull(port, 0, 2400, 0, 8, 1, 100, 100, 0); }},
      {"OpenPort", [&] { return OpenPort(port, 0, 100, 100); }},
      {"ClosePort",
       [&] {
         ClosePort(port);
         return false;
       }},
      {"SetLine",
       [&] {
         SetLine(port, 2400, 0, 8, 1);
         return false;
       }},
      {"GetLine",
       [&] {
         GetLine(port, baud, b1, b2, b3, true);
         return false;
       }},
      {"SetModemControl",
       [&] {
         SetModemControl(port, true, true);
         return false;
       }},
      {"GetModemControl",
       [&] {
         GetModemControl(port, dtr, rts);
         return false;
       }},
      {"GetChar", [&] { return GetChar(port, ch); }},
      {"PeekChar", [&] { return PeekChar(port, ch, 1); }},
      {"PutChar",
       [&] {
         PutChar(port, 'x');
         return false;
       }},
      {"StartTransmit",
       [&] {
         StartTransmit(port);
         return false;
       }},
      {"CharReady", [&] { return CharReady(port); }},
      {"TransmitReady", [&] { return TransmitReady(port); }},
      {"SendBreak",
       [&] {
         SendBreak(port);
         return false;
       }},
      {"ActivatePort",
       [&] {
         ActivatePort(port, true);
         return false;
       }},
      {"DeactivatePort",
       [&] {
         DeactivatePort(port, true);
         return false;
       }},
      {"SavePortState",
       [&] {
         SavePortState(port, state);
         return false;
       }},
      {"RestorePortState",
       [&] {
         RestorePortState(port, state);
         return false;
       }},
      {"GetLineStatus", [&] { return GetLineStatus(port) != 0; }},
      {"GetModemStatus", [&] { return GetModemStatus(port) != 0; }},
      {"SetHardwareFlow",
       [&] {
         SetHardwareFlow(port, true, 4000, 500, 0x0A);
         return false;
       }},
      {"GetHardwareFlowState", [&] { return GetHardwareFlowState(port) != 0; }},
      {"SetSoftwareFlow",
       [&] {
         SetSoftwareFlow(port, true, 4000, 500, 3);
         return false;
       }},
      {"GetSoftwareFlowState", [&] { return GetSoftwareFlowState(port) != 0; }},
      {"SetFlowChars",
       [&] {
         SetFlowChars(port, 0x11, 0x13, true);
         return false;
       }},
      {"GetBufferStatus",
       [&] {
         GetBufferStatus(port, w1, w2, w3, w4);
         return false;
       }},
      {"FlushBuffers",
       [&] {
         FlushBuffers(port, true, true);
         return false;
       }},
      {"SetPortResources",
       [&] {
         SetPortResources(1, 0x2F8, 3, 0);
         return false;
       }},
  };
  for (const auto& [name, call] : calls) {
    // Clearing the status first ensures that kNotSupported comes from this call and not from the
    // one before.
    SetCommStatus(0);
    EXPECT_FALSE(call()) << name;
    EXPECT_EQ(GetCommStatus(), kNotSupported) << name;
  }
  EXPECT_EQ(port, &record);  // nothing opened or closed
  EXPECT_EQ(ch, 0x55);
}

TEST(PortOps, ReportErrorStoresTheCodeAndTheHookSeesACopy) {
  InitPortRegistry();
  PortRecord record;
  // Static variables let the hook record what it saw without capturing anything; its context
  // arrives through ErrorHookData instead.
  static uint16_t seen;
  static void* seenData;
  record.ErrorHookData = &record;
  record.ErrorHook = [](void* data, uint16_t& code) {
    seen = code;
    seenData = data;
    // The hook overwrites its argument on purpose: the stored status must remain 12923, not become
    // 1.
    code = 1;
  };
  ReportError(&record, 12923);
  EXPECT_EQ(GetCommStatus(), 12923);
  EXPECT_EQ(seen, 12923);
  EXPECT_EQ(seenData, &record);
}

TEST(PortOptions, SecondControllerBitIsTheDriversOwn) {
  PortRecord low, high;
  low.Options = 0x0077;
  high.Options = 0x0077 | kOptSecondPic;
  // With every bit requested, all are set except kOptSecondPic, which this record lacked and must
  // not gain.
  SetPortOptions(&low, 0xFFFF);
  EXPECT_EQ(low.Options, 0xFFFF & ~kOptSecondPic);
  // The opposite case: with every bit cleared, kOptSecondPic alone survives, because this record
  // already had it.
  ClearPortOptions(&high, 0xFFFF);
  EXPECT_EQ(high.Options, kOptSecondPic);
  // An empty mask changes nothing, so the low record still holds both 0x2000 and 0x0020 for the
  // check that follows, while the high one has lost 0x0020.
  SetPortOptions(&low, 0);
  EXPECT_TRUE(PortOptionsSet(&low, 0x2020));
  EXPECT_FALSE(PortOptionsSet(&high, 0x0020));
}

// The exit step goes at the head of the chain and puts the previous head back when it runs.
TEST(CloseAllPorts, InstalledAtTheHeadOfTheExitChain) {
  static bool previousRan = false;
  // A recognisable procedure becomes the head first, so the test can tell both that it is put back
  // and whether it was run.
  platform::SetExitProc([] { previousRan = true; });
  const platform::ExitProcedure before = platform::GetExitProc();
  InitPortRegistry();
  EXPECT_EQ(platform::GetExitProc(), &CloseAllPorts);
  CloseAllPorts();
  EXPECT_EQ(platform::GetExitProc(), before);
  // Running the exit step only restores the previous head; it does not call that procedure itself.
  EXPECT_FALSE(previousRan);
}

}  // namespace
}  // namespace vaskor
