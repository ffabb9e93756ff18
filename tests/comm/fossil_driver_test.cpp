/*
 * Checks the serial library's port calls when they go through a FOSSIL on INT 14h instead of a
 * UART. One fixture boots a machine with the platform's FOSSIL and passes real bytes over an
 * in-memory line; the other boots without one and registers a handler that logs the registers of
 * each call and answers from fields the test sets. The tests then compare the logged functions and
 * arguments, the returned values and CommStatus with fixed numbers. The set-up order matters:
 * boot, initialise the library, select the FOSSIL driver, have something in place to answer, and
 * only then open a port.
 */
#include "comm/fossil_driver.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/memory.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

// The platform's FOSSIL on an in-memory line.
class FossilOnALine : public PortTest {
 protected:
  // The boot comes first because it decides whether INT 14h has a FOSSIL, and the base set-up then
  // initialises the library on that machine. The line is wired last, before the test opens the
  // port.
  void SetUp() override {
    platform::host::test::BootWith(
        [](platform::host::MachineDescription& machine) { machine.fossil = true; });
    PortTest::SetUp();
    UseFossilDriver();
    TestLineOptions options;
    options.fossil = true;
    line = &WireTestLine(1, options);
  }
};

TEST_F(FossilOnALine, ACallThroughInt14) {
  ASSERT_TRUE(OpenPort(port, 0, 5000, 5000));
  // With the FOSSIL driver the first port lands in slot 9, whereas the first UART port takes slot
  // 1.
  EXPECT_EQ(port->RegistrySlot, 9);
  EXPECT_EQ(PortRegistry[9], port);
  EXPECT_EQ(port->Options, kFossilOpenOptions);
  // The 5000 asked for is not what is recorded: the buffers belong to the FOSSIL, so the port has
  // no input ring of that size.
  EXPECT_EQ(port->InSize, 65535);
  EXPECT_EQ(port->Baud, 38400);
  EXPECT_TRUE(CarrierDetect(port));
  SetPortOptions(port, 0xA000);  // as the kit does
  EnableHardwareFlow(port, 4000, 500, 0x0A);
  EXPECT_EQ(CommStatus, 0);

  line->SendToDevice("hi");
  std::string got;
  uint8_t ch;
  while (CharReady(port) && GetChar(port, ch)) got += char(ch);
  EXPECT_EQ(got, "hi");
  // Reading past the last byte fails at once with 12922, the code for nothing waiting, and does
  // not block.
  EXPECT_FALSE(GetChar(port, ch));
  EXPECT_EQ(CommStatus, 12922);

  for (char c : std::string("menu")) PutChar(port, c);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(line->TakeSent(), "menu");
  WaitOutputEmpty(port, 10);  // no local ring: nothing to wait for
  EXPECT_EQ(CommStatus, 0);

  SetDtr(port, false);
  EXPECT_FALSE(line->Dtr());
  SetDtr(port, true);
  line->SetCarrier(false);
  EXPECT_FALSE(CarrierDetect(port));
  ClosePort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[9], nullptr);
}

// No FOSSIL answers for COM6 (none is loaded, or it does not serve that port).
TEST(FossilAbsent, OpenFindsNoFossil) {
  platform::host::test::BootWith(
      [](platform::host::MachineDescription& machine) { machine.fossil = false; });
  InitSerialLibrary();
  UseFossilDriver();
  // A non-null dummy, so that the null checked below can only have been stored by the failing
  // OpenPort.
  PortRecord* port = reinterpret_cast<PortRecord*>(1);
  EXPECT_FALSE(OpenPort(port, 5, 5000, 5000));
  EXPECT_EQ(CommStatus, 2950);
  EXPECT_EQ(port, nullptr);
  for (int slot = 1; slot <= kRegistrySlots; ++slot) EXPECT_EQ(PortRegistry[slot], nullptr);
}

// A scripted FOSSIL, to see exactly what the driver asks and how it reads the answers.
struct ScriptedFossil {
  // Registers as the driver passed them, logged before the handler changes AX, so a test sees the
  // question and not the answer.
  std::vector<platform::Registers> calls;
  uint8_t info[21];
  bool fillInfo = true;
  bool refuseLine = false;
  // The character is in the low byte; the top bit of the high byte marks a time-out, as in 0x87FF.
  uint16_t receive = 0x0041;
  // Line status in the high byte, modem status in the low one: 0x6088 is an idle transmitter
  // (0x60) with carrier (0x80) and no data waiting (0x01 clear in the high byte).
  uint16_t status = 0x6088;
  uint16_t peek = 0xFFFF;
  bool accept = true;

  // Gives AL of each logged call to one function, in call order. For functions that take no
  // argument in AL only the number of entries means something.
  std::vector<uint8_t> Functions(uint8_t function) const {
    std::vector<uint8_t> arguments;
    for (const auto& regs : calls)
      if (regs.ah() == function) arguments.push_back(regs.al());
    return arguments;
  }
};
// The interrupt service is a plain function and cannot hold a fixture, so it reaches the running
// test's script through this pointer. Null makes the handler decline the interrupt.
ScriptedFossil* script = nullptr;

// Functions without a case still count as handled and return with their registers unchanged.
bool ScriptedInt14(platform::Registers& regs) {
  if (script == nullptr) return false;
  script->calls.push_back(regs);
  switch (regs.ah()) {
    case 0x00:
      // A refusal leaves AX as the driver sent it, with AH still 0, and the driver must recognise
      // that as no answer.
      if (!script->refuseLine) regs.ax = script->status;
      break;
    case 0x01:
      regs.ax = script->status;
      break;
    case 0x02:
      regs.ax = script->receive;
      break;
    case 0x03:
      regs.ax = script->status;
      break;
    case 0x04:
      // 0x1954 is the signature by which a FOSSIL acknowledges initialisation; without it the open
      // finds no driver.
      regs.ax = 0x1954;
      break;
    case 0x0B:
      regs.ax = script->accept ? 1 : 0;
      break;
    case 0x0C:
      regs.ax = script->peek;
      break;
    case 0x1B:
      if (script->fillInfo) std::memcpy(platform::RealPointer(regs.es, regs.di), script->info, 19);
      break;
  }
  return true;
}

class FossilScripted : public ::testing::Test {
 protected:
  // The platform's own FOSSIL stays off so that only the script answers. The information block and
  // the script pointer must be ready before OpenPort, which already calls INT 14h and takes its
  // 38400 from setting 0x23. The log is emptied afterwards, so tests see only their own calls.
  void SetUp() override {
    platform::host::test::BootWith(
        [](platform::host::MachineDescription& machine) { machine.fossil = false; });
    InitSerialLibrary();
    UseFossilDriver();
    std::memset(fossil.info, 0, sizeof fossil.info);
    fossil.info[18] = 0x23;
    script = &fossil;
    // Every test starts on a machine of its own, with no INT 14h service yet.
    platform::host::RegisterInterruptService(0x14, &ScriptedInt14);
    ASSERT_TRUE(OpenPort(port, 1, 0, 0));
    fossil.calls.clear();
  }
  // The port is closed while the script can still answer; the pointer is then cleared because the
  // script dies with the fixture.
  void TearDown() override {
    if (port != nullptr) ClosePort(port);
    script = nullptr;
  }
  // Stores each word low byte first, at the block's offsets 8 to 15: 2048 (0x0800) becomes 0x00 at
  // 8 and 0x08 at 9.
  void SetInfo(uint16_t inSize, uint16_t inFree, uint16_t outSize, uint16_t outFree) {
    auto word = [&](int at, uint16_t value) {
      fossil.info[at] = value & 0xFF;
      fossil.info[at + 1] = value >> 8;
    };
    word(8, inSize);
    word(10, inFree);
    word(12, outSize);
    word(14, outFree);
  }

  ScriptedFossil fossil;
  PortRecord* port = nullptr;
};

// The setting packs speed in bits 5-7, parity in bits 3-4, the second stop bit in bit 2 and data
// bits less five in bits 0-1. For 2400, even, 7, 1 that is 0xA0 + 0x18 + 0 + 2 = 0xBA. A speed of
// 305 goes out with the code for 300. The rows depend on their order, as the last one reuses the
// speed of the row before it.
TEST_F(FossilScripted, SetLineCodes) {
  const struct {
    int32_t baud;
    uint8_t parity, dataBits, stopBits, setting;
  } cases[] = {
      {2400, 2, 7, 1, 0xBA},  {38400, 0, 8, 1, 0x23}, {305, 1, 8, 2, 0x4F},
      {19200, 0, 8, 1, 0x03}, {9600, 0, 5, 1, 0xE0},  {0, 0, 8, 1, 0xE3},  // 0 keeps 9600
  };
  for (const auto& c : cases) {
    fossil.calls.clear();
    SetLine(port, c.baud, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(CommStatus, 0);
    ASSERT_EQ(fossil.Functions(0x00), std::vector<uint8_t>{c.setting}) << c.baud;
    EXPECT_EQ(fossil.calls[0].dx, 1);
  }
  EXPECT_EQ(port->Baud, 9600);
}

TEST_F(FossilScripted, LineSettingsTheFossilCannotExpress) {
  const struct {
    int32_t baud;
    uint8_t parity;
    uint16_t expected;
  } cases[] = {{57600, 0, 8903}, {115200, 0, 8903}, {2400, 3, 8907}, {2400, 4, 8907}};
  for (const auto& c : cases) {
    fossil.calls.clear();
    SetLine(port, c.baud, c.parity, 8, 1);
    EXPECT_EQ(CommStatus, c.expected) << c.baud << " " << int(c.parity);
    // Unsupported speeds and parities are rejected before any interrupt is issued, so the line
    // keeps its settings.
    EXPECT_TRUE(fossil.calls.empty());
  }
  fossil.refuseLine = true;
  SetLine(port, 2400, 0, 8, 1);
  EXPECT_EQ(CommStatus, 8900);
  EXPECT_EQ(port->Baud, 38400);

  // Slot 9 is freed first, so finding it empty below shows that the failed OpenPortFull released
  // the slot it took.
  ClosePort(port);
  EXPECT_FALSE(OpenPortFull(port, 1, 2400, 0, 8, 1, 0, 0, 0));
  EXPECT_EQ(CommStatus, 8900);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[9], nullptr);
}

// Only the top three bits of the setting are used. 0x3F also encodes even parity and two stop
// bits, yet the call still reports no parity and one stop bit.
TEST_F(FossilScripted, GetLineReadsTheSpeedFromTheInformationBlock) {
  const struct {
    uint8_t setting;
    int32_t baud;
  } cases[] = {{0x43, 300},  {0x63, 600},  {0x83, 1200},  {0xA3, 2400},
               {0xC3, 4800}, {0xE3, 9600}, {0x03, 19200}, {0x3F, 38400}};
  int32_t baud;
  uint8_t parity, dataBits, stopBits;
  for (const auto& c : cases) {
    fossil.info[18] = c.setting;
    GetLine(port, baud, parity, dataBits, stopBits, true);
    EXPECT_EQ(baud, c.baud) << int(c.setting);
    EXPECT_EQ(parity, 0);
    EXPECT_EQ(dataBits, 8);
    EXPECT_EQ(stopBits, 1);
  }
  fossil.fillInfo = false;  // a FOSSIL that leaves the block as it was given
  GetLine(port, baud, parity, dataBits, stopBits, true);
  EXPECT_EQ(baud, 9600);
}

// The last argument of PeekChar is how far ahead to look. A FOSSIL shows just the next character,
// so 2 is an error (18904), while 1 on an empty buffer is merely 12922.
TEST_F(FossilScripted, ReadingAndPeeking) {
  uint8_t ch = 0;
  EXPECT_FALSE(PeekChar(port, ch, 2));
  EXPECT_EQ(CommStatus, 18904);
  EXPECT_EQ(ch, 0xFF);
  EXPECT_FALSE(PeekChar(port, ch, 1));
  EXPECT_EQ(CommStatus, 12922);
  fossil.peek = 0x6041;
  EXPECT_TRUE(PeekChar(port, ch, 1));
  EXPECT_EQ(ch, 'A');

  fossil.status = 0x6188;  // data waiting
  EXPECT_TRUE(GetChar(port, ch));
  EXPECT_EQ(ch, 'A');
  EXPECT_EQ(CommStatus, 0);
  fossil.receive = 0x87FF;  // the FOSSIL gave up waiting
  ch = 0;
  EXPECT_FALSE(GetChar(port, ch));
  EXPECT_EQ(ch, 0xFF);
  EXPECT_EQ(CommStatus, 12923);
  // The receive answer is still the time-out, yet the code is now 12922 and not 12923: GetChar
  // checks the status first and does not ask for a character when none waits.
  fossil.status = 0x6088;
  EXPECT_FALSE(GetChar(port, ch));
  EXPECT_EQ(CommStatus, 12922);
}

// The option selects the function: 0x0B returns at once and may refuse the character (12921), 0x01
// waits for room. The script still refuses 0x0B when 'y' is sent, which shows that the waiting
// path does not use it.
TEST_F(FossilScripted, SendingWithAndWithoutWaiting) {
  EXPECT_TRUE(PortOptionsSet(port, kOptWaitingTransmit));  // set at open
  ClearPortOptions(port, kOptWaitingTransmit);
  fossil.accept = false;
  PutChar(port, 'x');
  EXPECT_EQ(CommStatus, 12921);
  EXPECT_EQ(fossil.Functions(0x0B), std::vector<uint8_t>{'x'});
  SetPortOptions(port, kOptWaitingTransmit);
  PutChar(port, 'y');
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(fossil.Functions(0x01), std::vector<uint8_t>{'y'});
}

// Without option 0x4000 the free space is reduced to 0xFFFF or 0, switching somewhere between 935
// and 930 free of 1024; with it the real count is given. Option 0x8000 counts a buffer with one
// byte used as empty, so 1023 free becomes 1024 free and 0 used, while 1000 free stays 1000 and
// 24.
TEST_F(FossilScripted, BufferStatusArithmetic) {
  const struct {
    uint16_t options, outFree, expectedOutFree, expectedOutUsed;
  } cases[] = {
      {0x0000, 935, 0xFFFF, 89}, {0x0000, 930, 0, 94},     {0x0000, 1024, 0xFFFF, 0},
      {0x4000, 930, 930, 94},    {0xC000, 1023, 1024, 0},  {0x8000, 1023, 0xFFFF, 0},
      {0x4000, 1023, 1023, 1},   {0xC000, 1000, 1000, 24},
  };
  for (const auto& c : cases) {
    port->Options = c.options;
    SetInfo(2048, 2000, 1024, c.outFree);
    uint16_t inFree, outFree, inUsed, outUsed;
    GetBufferStatus(port, inFree, outFree, inUsed, outUsed);
    EXPECT_EQ(inFree, 2000);
    EXPECT_EQ(inUsed, 48);
    EXPECT_EQ(outFree, c.expectedOutFree) << c.options << " " << c.outFree;
    EXPECT_EQ(outUsed, c.expectedOutUsed) << c.options << " " << c.outFree;
  }
  SetInfo(0, 0, 0, 0);
  uint16_t inFree, outFree, inUsed, outUsed;
  GetBufferStatus(port, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(outFree, 0);  // no output buffer: no division
  // The block the FOSSIL fills is as long as the driver says, and what lies after it stays.
  ASSERT_EQ(fossil.calls.back().ah(), 0x1B);
  // A copy, because the next call appends to the log and may move its elements.
  const platform::Registers asked = fossil.calls.back();
  uint8_t* after = platform::RealPointer(asked.es, static_cast<uint16_t>(asked.di + asked.cx));
  *after = 0x5A;
  // The script writes 19 bytes whatever length CX gives, so a CX below 19 would put the marker
  // inside the block and lose it.
  GetBufferStatus(port, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(*after, 0x5A);
}

TEST_F(FossilScripted, FlowControlBits) {
  EnableHardwareFlow(port, 4000, 500, 0x08);  // CTS without RTS
  EXPECT_EQ(CommStatus, 8904);
  EXPECT_TRUE(fossil.Functions(0x0F).empty());
  EnableHardwareFlow(port, 4000, 500, 0x0A);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(GetHardwareFlowState(port), 1);
  SetSoftwareFlow(port, true, 0, 0, 3);
  EXPECT_EQ(GetSoftwareFlowState(port), 1);
  SetHardwareFlow(port, false, 0, 0, 0);
  SetSoftwareFlow(port, true, 0, 0, 1);
  SetSoftwareFlow(port, false, 0, 0, 0);
  // Each change sends the whole mask, so one kind of flow control must not disturb the other.
  // Hardware flow is 0x02; software mode 3 adds 0x09, giving 0x0B; hardware off leaves 0x09; mode
  // 1 is 0x08; off is 0x00.
  EXPECT_EQ(fossil.Functions(0x0F), (std::vector<uint8_t>{0x02, 0x0B, 0x09, 0x08, 0x00}));
  EXPECT_EQ(GetHardwareFlowState(port), 0);
  EXPECT_EQ(GetSoftwareFlowState(port), 0);
  // A call that works leaves no error of the one before.
  EnableHardwareFlow(port, 4000, 500, 0x08);
  ASSERT_EQ(CommStatus, 8904);
  SetSoftwareFlow(port, true, 0, 0, 2);
  EXPECT_EQ(CommStatus, 0);
}

TEST_F(FossilScripted, WhatTheFossilCannotDo) {
  static int hookCalls;  // static for the hook, which captures nothing; counted afresh each run
  hookCalls = 0;
  port->ErrorHook = [](void*, uint16_t&) { ++hookCalls; };
  bool dtr = false, rts = false;
  GetModemControl(port, dtr, rts);
  EXPECT_EQ(CommStatus, 18911);
  // The lines cannot be read back, so both are reported as up along with the error.
  EXPECT_TRUE(dtr && rts);
  SendBreak(port);
  EXPECT_EQ(CommStatus, 18911);
  SetFlowChars(port, 1, 2, true);
  EXPECT_EQ(CommStatus, 18911);
  EXPECT_EQ(hookCalls, 3);
  CommStatus = 0;  // what an earlier call left is not the answer
  SetPortResources(1, 0x2F8, 3, 0);
  EXPECT_EQ(CommStatus, 18911);
  // SetPortResources takes a port number and no record, so there is no hook for it to call.
  EXPECT_EQ(hookCalls, 3);  // set directly, no hook
  StartTransmit(port);
  EXPECT_EQ(CommStatus, kNotSupported);
  UartState state;
  SavePortState(port, state);  // the FOSSIL keeps its interrupt: nothing to do
  DeactivatePort(port, true);
  // Function 0x05 would shut the FOSSIL down, which setting the port aside must not do.
  EXPECT_TRUE(fossil.calls.empty() || fossil.calls.back().ah() != 0x05);
}

TEST_F(FossilScripted, ModemControlAndFlushes) {
  SetDtr(port, false);
  SetRts(port, true);
  // Function 0x06 carries DTR alone, so raising RTS just repeats the lowered DTR, and RTS is kept
  // only in the image.
  EXPECT_EQ(fossil.Functions(0x06), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(port->ModemControlImage, kMcrRts);
  FlushBuffers(port, true, true);
  EXPECT_EQ(fossil.Functions(0x0A).size(), 1u);
  EXPECT_EQ(fossil.Functions(0x09).size(), 1u);
  fossil.status = 0x2088;
  EXPECT_TRUE(TransmitReady(port));
  EXPECT_TRUE(CarrierDetect(port));
  EXPECT_EQ(GetLineStatus(port), 0x20);
  // Modem bit 0x08 without 0x80 must not pass for carrier.
  fossil.status = 0x0008;
  EXPECT_FALSE(TransmitReady(port));
  EXPECT_FALSE(CarrierDetect(port));
  EXPECT_FALSE(TransmitterEmpty(port));
  // Each status read asks the FOSSIL afresh.
  fossil.status = 0x6088;
  EXPECT_EQ(GetLineStatus(port), 0x60);
  fossil.status = 0x0080;
  EXPECT_EQ(GetModemStatus(port), 0x80);
}

}  // namespace
}  // namespace vaskor::testing
