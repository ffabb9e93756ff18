// The FOSSIL driver: each port operation as INT 14h calls (FOSSIL revision 5). The FOSSIL
// owns the buffers, the interrupt and the flow control; the record keeps only the images of
// the last status, the registry slot and the option bits.
#include "comm/fossil_driver.h"

#include <new>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "platform/cpu.h"
#include "platform/memory.h"

namespace vaskor {

namespace {

constexpr uint8_t kFossilInterrupt = 0x14;
// The answer in AX that proves a FOSSIL is present; FossilOpenPort takes anything else as no
// driver.
constexpr uint16_t kFossilSignature = 0x1954;

// INT 14h functions.
constexpr uint8_t kSetLine = 0x00, kTransmitWaiting = 0x01, kReceiveWaiting = 0x02, kStatus = 0x03,
                  kInitialise = 0x04, kDeinitialise = 0x05, kDtr = 0x06, kPurgeOutput = 0x09,
                  kPurgeInput = 0x0A, kTransmitNoWait = 0x0B, kPeek = 0x0C, kFlowControl = 0x0F,
                  kDriverInfo = 0x1B;

// Status (function 03h): AH bits, AL bits.
constexpr uint8_t kStatusDataReady = 0x01, kStatusRoomToSend = 0x20;
constexpr uint8_t kReadFailed = 0x07;  // all three low bits of AH after function 02h

// Function 0Fh bits.
constexpr uint8_t kObeyXonXoff = 0x01, kCtsRts = 0x02, kSendXonXoff = 0x08;

// Stored as both buffer sizes of a FOSSIL port, because the record has no ring of its own. The
// real sizes come from the information block.
constexpr uint16_t kNoLocalBuffer = 65535;

// The driver information block (function 1Bh). It has to lie in real-mode memory for the
// FOSSIL to fill it; the kit keeps it in an unused corner of the DOS communication area.
constexpr uint16_t kInfoSegment = 0x0050, kInfoOffset = 0x00E0;
constexpr uint16_t kInfoSize = 21;
constexpr uint16_t kInfoInSize = 8, kInfoInFree = 10, kInfoOutSize = 12, kInfoOutFree = 14,
                   kInfoLineSetting = 18;

struct BaudCode {
  int32_t Baud;
  uint8_t Code;
};
constexpr BaudCode kBaudCodes[] = {{300, 2},  {600, 3},  {1200, 4},  {2400, 5},
                                   {4800, 6}, {9600, 7}, {19200, 0}, {38400, 1}};
// The inverse of kBaudCodes, indexed by the three-bit code: entry 7 is 9600, as {9600, 7} says
// there. A change to one table needs the same change in the other.
constexpr int32_t kRateOfCode[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// Parity codes none, odd, even as bits 4..3 of the line setting.
constexpr uint8_t kParityBits[] = {0x00, 0x01, 0x03};

// The function goes in AH and the argument in AL: function 01h with the byte 41h makes AX 0141h.
// The answer comes back in the returned registers.
platform::Registers Call(uint8_t function, uint8_t argument, uint16_t port) {
  platform::Registers regs;
  regs.ax = uint16_t(function << 8 | argument);
  regs.dx = port;
  platform::CallInterrupt(kFossilInterrupt, regs);
  return regs;
}
platform::Registers Call(PortRecord* port, uint8_t function, uint8_t argument = 0) {
  return Call(function, argument, port->ComIndex);
}

// Reads the information block afresh for the port.
void ReadDriverInfo(PortRecord* port) {
  // Filling the block first keeps an earlier answer from being read as a new one if the FOSSIL
  // writes less than was asked for.
  for (uint16_t i = 0; i < kInfoSize; ++i) platform::PokeByte(kInfoSegment, kInfoOffset + i, 0xFF);
  platform::Registers regs;
  regs.ax = kDriverInfo << 8;
  regs.cx = kInfoSize;
  regs.dx = port->ComIndex;
  regs.es = kInfoSegment;
  regs.di = kInfoOffset;
  platform::CallInterrupt(kFossilInterrupt, regs);
}
uint16_t InfoWord(uint16_t offset) {
  return platform::PeekWord(kInfoSegment, kInfoOffset + offset);
}

// Returns the code for a rate (a Baud of 305 counts as 300), or -1 when it has none.
int BaudCodeOf(int32_t baud) {
  // Integer division drops the last digit, so 300 to 309 all count as 300, while 310 or an
  // unlisted rate such as 57600 ends in -1.
  const int32_t rate = baud / 10 * 10;
  for (const BaudCode& entry : kBaudCodes) {
    if (entry.Baud == rate) return entry.Code;
  }
  return -1;
}

// One status call refreshes both images in the record, so even a plain readiness test updates
// them. The registers are handed back so the caller can test bits without a second call.
void ReadStatus(PortRecord* port, platform::Registers& regs) {
  regs = Call(port, kStatus);
  port->ModemStatusImage = regs.al();
  port->LineStatusImage = regs.ah();
}

// Translates the record's mode bits into those of function 0Fh. Both directions together give 01h
// | 08h = 09h, and a mode of 0 gives 0.
uint8_t SoftwareFlowBits(uint8_t swFlowMode) {
  return ((swFlowMode & kSwFlowObeyThePeer) ? kObeyXonXoff : 0) |
         ((swFlowMode & kSwFlowPaceThePeer) ? kSendXonXoff : 0);
}

// Takes apart by hand what FossilOpenPort built by hand: slot, object, then heap block. The
// argument must not be the registry slot itself, since the first statement clears that slot and
// the rest would work on a null pointer.
void ReleasePort(PortRecord*& port) {
  PortRegistry[port->RegistrySlot] = nullptr;
  port->~PortRecord();
  void* record = port;
  FreeBlock(record, sizeof(PortRecord));
  port = nullptr;
}

void NotSupportedHere(PortRecord* port) {
  // The sum is 18911: the class marks it as an error, and % 10000 gives back the base code 8911.
  ReportPortError(port, kFossilCannot + kErrorClass);
}

// The slots, in table order.

bool FossilOpenPort(PortRecord*& port, uint8_t comIndex, uint16_t, uint16_t);
void FossilSetLine(PortRecord* port, int32_t baud, uint8_t parity, uint8_t dataBits,
                   uint8_t stopBits);
void FossilClosePort(PortRecord*& port);
void FossilGetLine(PortRecord* port, int32_t& baud, uint8_t& parity, uint8_t& dataBits,
                   uint8_t& stopBits, bool fromHardware);

bool FossilOpenPortFull(PortRecord*& port, uint8_t comIndex, int32_t baud, uint8_t parity,
                        uint8_t dataBits, uint8_t stopBits, uint16_t inSize, uint16_t outSize,
                        uint16_t options) {
  CommStatus = 0;
  if (!FossilOpenPort(port, comIndex, inSize, outSize)) return false;
  FossilSetLine(port, baud, parity, dataBits, stopBits);
  // FossilSetLine returns nothing, so its outcome is read from CommStatus. On failure the record
  // is released and the caller's pointer becomes null.
  if (CommStatus != 0) {
    ReleasePort(port);
    return false;
  }
  // Replaces the kFossilOpenOptions stored by FossilOpenPort. Nothing is merged, so the caller
  // must pass every bit it wants.
  port->Options = options;
  return true;
}

// The size arguments do not matter: the FOSSIL keeps its own buffers.
bool FossilOpenPort(PortRecord*& port, uint8_t comIndex, uint16_t, uint16_t) {
  CommStatus = 0;
  port = nullptr;
  platform::Registers regs;
  regs.ax = kInitialise << 8;
  regs.bx = 0;
  regs.dx = comIndex;
  platform::CallInterrupt(kFossilInterrupt, regs);
  if (regs.ax != kFossilSignature) {
    CommStatus = kNoFossil;
    return false;
  }
  void* record = nullptr;
  if (!TryAlloc(record, sizeof(PortRecord))) {
    CommStatus = kNoMemory;
    return false;
  }
  uint8_t slot = kFirstFossilSlot;
  while (slot <= kLastFossilSlot && PortRegistry[slot] != nullptr) ++slot;
  // The block was allocated before the search for a slot, so it has to be given back on this path.
  if (slot > kLastFossilSlot) {
    FreeBlock(record, sizeof(PortRecord));
    CommStatus = kNoFreeSlot;
    return false;
  }
  // The heap block is raw memory, so the record is constructed in place. ReleasePort therefore
  // calls the destructor itself before freeing the block.
  port = new (record) PortRecord{};
  PortRegistry[slot] = port;
  port->RegistrySlot = slot;
  port->ComIndex = comIndex;
  port->InSize = kNoLocalBuffer;
  port->OutSize = kNoLocalBuffer;
  port->BufferedOutput = 0;
  port->SearchableInput = 0;
  port->TransmitterIdle = 1;
  port->Options = kFossilOpenOptions;
  port->CloseProc = &FossilClosePort;
  // These keep the usual XON and XOFF values, because FossilSetFlowChars refuses to change them.
  port->XonChar = 0x11;
  port->XoffChar = 0x13;
  // The port opens at whatever speed the FOSSIL already has. The outputs are the record's own
  // fields, so the final copies in FossilGetLine change nothing.
  FossilGetLine(port, port->Baud, port->Parity, port->DataBits, port->StopBits, true);
  return true;
}

// DTR stays as the FOSSIL keeps it.
void FossilClosePort(PortRecord*& port) {
  if (port == nullptr) return;
  Call(port, kDeinitialise);
  PortRecord* record = port;  // the caller's variable may be the registry slot itself
  ReleasePort(record);
  port = nullptr;
}

void FossilSetLine(PortRecord* port, int32_t baud, uint8_t parity, uint8_t dataBits,
                   uint8_t stopBits) {
  CommStatus = 0;
  int code;
  // A baud of 0 changes the frame only. The setting byte carries rate and frame together, so the
  // recorded rate has to be sent again.
  if (baud == 0) {
    code = BaudCodeOf(port->Baud);
    if (code < 0) code = 0;  // 19200
  } else {
    code = BaudCodeOf(baud);
    if (code < 0) {
      ReportPortError(port, kBadBaud);
      return;
    }
  }
  // The entries are single bytes, so sizeof is their count and parity 0 to 2 passes.
  if (parity >= sizeof kParityBits) {
    ReportPortError(port, kBadParity);
    return;
  }
  // Rate code in bits 7..5, parity in 4..3, stop bits in 2, data bits in 1..0. For 2400 baud, 7
  // data bits, even parity and 1 stop bit: 160 + 24 + 0 + 2 = BAh. stopBits must be 1 or 2 and
  // dataBits 5 to 8, or they spill into neighbouring fields.
  const uint8_t setting =
      uint8_t(code * 32 + kParityBits[parity] * 8 + (stopBits - 1) * 4 + (dataBits - 5));
  const uint16_t sent = uint16_t(kSetLine << 8 | setting);
  const platform::Registers regs = Call(kSetLine, setting, port->ComIndex & 7);
  // A status answer would have replaced AX, so an unchanged value is taken as a refusal. The
  // record then keeps its old settings.
  if (regs.ax == sent) {
    ReportPortError(port, kFossilRefused);
    return;
  }
  if (baud != 0) port->Baud = baud;
  port->Parity = parity;
  port->DataBits = dataBits;
  port->StopBits = stopBits;
}

// The FOSSIL reports its speed only; the frame is taken as 8 data bits, no parity, 1 stop.
void FossilGetLine(PortRecord* port, int32_t& baud, uint8_t& parity, uint8_t& dataBits,
                   uint8_t& stopBits, bool fromHardware) {
  // Without fromHardware the answer comes from the record alone, with no call to the FOSSIL.
  if (fromHardware) {
    ReadDriverInfo(port);
    const uint8_t setting = platform::PeekByte(kInfoSegment, kInfoOffset + kInfoLineSetting);
    // The top three bits are the rate code: E3h >> 5 is 7, which gives 9600.
    port->Baud = kRateOfCode[setting >> 5];
    port->Parity = 0;
    port->DataBits = 8;
    port->StopBits = 1;
  }
  baud = port->Baud;
  parity = port->Parity;
  dataBits = port->DataBits;
  stopBits = port->StopBits;
}

void FossilSetModemControl(PortRecord* port, bool dtr, bool rts) {
  Call(port, kDtr, dtr ? 1 : 0);
  // Only DTR was sent to the FOSSIL; the RTS bit is just noted in the image.
  port->ModemControlImage = (dtr ? kMcrDtr : 0) | (rts ? kMcrRts : 0);
}

void FossilGetModemControl(PortRecord* port, bool& dtr, bool& rts) {
  NotSupportedHere(port);
  dtr = true;
  rts = true;
}

bool FossilCharReady(PortRecord* port) {
  platform::Registers regs;
  ReadStatus(port, regs);
  return (regs.ah() & kStatusDataReady) != 0;
}

bool FossilGetChar(PortRecord* port, uint8_t& ch) {
  CommStatus = 0;
  // The read below uses the waiting function, which would hold the program on an empty buffer, so
  // an empty buffer is answered here. ch is left unchanged.
  if (!FossilCharReady(port)) {
    ReportPortError(port, kNothingWaiting + kErrorClass);
    return false;
  }
  const platform::Registers regs = Call(port, kReceiveWaiting);
  // The read fails only when all three bits are set. AH = 02h still delivers its character, while
  // 07h counts as a timeout.
  if ((regs.ah() & kReadFailed) == kReadFailed) {
    ch = 0xFF;
    ReportPortError(port, kTimedOut + kErrorClass);
    return false;
  }
  ch = regs.al();
  port->LineStatusImage = regs.ah();
  return true;
}

// The FOSSIL shows only the next byte.
bool FossilPeekChar(PortRecord* port, uint8_t& ch, uint16_t index) {
  CommStatus = 0;
  // Positions count from 1, so 1 is the next byte to be read.
  if (index != 1) {
    ch = 0xFF;
    ReportPortError(port, kBadArgument + kErrorClass);
    return false;
  }
  const platform::Registers regs = Call(port, kPeek);
  // Only AH is tested, so a waiting byte of FFh in AL is not mistaken for an empty buffer.
  if (regs.ah() == 0xFF) {
    ReportPortError(port, kNothingWaiting + kErrorClass);
    return false;
  }
  port->LineStatusImage = regs.ah();
  ch = regs.al();
  return true;
}

void FossilPutChar(PortRecord* port, uint8_t ch) {
  CommStatus = 0;
  const bool waiting = (port->Options & kOptWaitingTransmit) != 0;
  const platform::Registers regs = Call(port, waiting ? kTransmitWaiting : kTransmitNoWait, ch);
  // The no-wait function answers 0 when it could not take the byte. The waiting one holds on until
  // there is room, so its answer is not tested for this.
  if (!waiting && regs.ax == 0) {
    ReportPortError(port, kBufferFull + kErrorClass);
    return;
  }
  port->ModemStatusImage = regs.al();
  port->LineStatusImage = regs.ah();
}

bool FossilTransmitReady(PortRecord* port) {
  platform::Registers regs;
  ReadStatus(port, regs);
  return (regs.ah() & kStatusRoomToSend) != 0;
}

void FossilSendBreak(PortRecord* port) {
  NotSupportedHere(port);
}

// The FOSSIL keeps its own interrupt while another program runs.
void FossilActivatePort(PortRecord*, bool) {}
void FossilDeactivatePort(PortRecord*, bool) {}
void FossilSavePortState(PortRecord*, UartState&) {}
void FossilRestorePortState(PortRecord*, UartState&) {}

uint8_t FossilGetLineStatus(PortRecord* port) {
  platform::Registers regs;
  ReadStatus(port, regs);
  return port->LineStatusImage;
}

uint8_t FossilGetModemStatus(PortRecord* port) {
  platform::Registers regs;
  ReadStatus(port, regs);
  return port->ModemStatusImage;
}

// Only CTS/RTS together, and no levels: the FOSSIL decides when to hold the peer.
void FossilSetHardwareFlow(PortRecord* port, bool enable, uint16_t, uint16_t, uint16_t mode) {
  CommStatus = 0;
  if (enable && ((mode & kHwFlowRts) == 0 || (mode & kHwFlowCts) == 0)) {
    ReportPortError(port, kBadArgument);
    return;
  }
  // Function 0Fh sets all flow control at once, so the recorded software mode is sent along;
  // without it this call would switch XON/XOFF off. Hardware flow with both software directions
  // makes 02h | 09h = 0Bh.
  Call(port, kFlowControl, (enable ? kCtsRts : 0) | SoftwareFlowBits(port->SwFlowMode));
  port->HwFlowLines = enable ? 1 : 0;
}

uint8_t FossilGetHardwareFlowState(PortRecord* port) {
  return port->HwFlowLines == 1 ? 1 : 0;
}

void FossilSetSoftwareFlow(PortRecord* port, bool enable, uint16_t, uint16_t, uint8_t mode) {
  CommStatus = 0;
  // The counterpart of the step in FossilSetHardwareFlow: CTS/RTS is sent again so that a software
  // change does not switch it off.
  const uint8_t hardware = port->HwFlowLines == 1 ? kCtsRts : 0;
  Call(port, kFlowControl, hardware | (enable ? SoftwareFlowBits(mode) : 0));
  port->SwFlowMode = enable ? mode : 0;
}

uint8_t FossilGetSoftwareFlowState(PortRecord* port) {
  return port->SwFlowMode != 0 ? 1 : 0;
}

void FossilSetFlowChars(PortRecord* port, uint8_t, uint8_t, bool) {
  NotSupportedHere(port);
}

void FossilGetBufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                           uint16_t& outUsed) {
  // One read serves all four results, so sizes and free counts belong to the same moment.
  ReadDriverInfo(port);
  const uint16_t inSize = InfoWord(kInfoInSize), inSpace = InfoWord(kInfoInFree);
  const uint16_t outSize = InfoWord(kInfoOutSize), outSpace = InfoWord(kInfoOutFree);
  // With the correction, a buffer one byte short of empty counts as empty: size 4096 with 4095
  // free reports 4096 free in raw mode, and 0 used in either mode.
  const bool correct = (port->Options & kOptCountCorrection) != 0;
  inFree = inSpace;
  inUsed = inSize - inSpace;
  // Without the raw option the caller gets 0 or 0xFFFF, not a count. The percentage is a whole
  // number: of 1000 bytes, 909 free give 90 and the answer 0, while 910 give 91 and 0xFFFF. The
  // product is 32-bit because 16 bits would overflow from 656 free bytes, and a size of 0 is
  // tested before the division.
  if (port->Options & kOptRawOutFree) {
    outFree = (correct && outSpace == uint16_t(outSize - 1)) ? outSize : outSpace;
  } else {
    // Only "nearly empty" or not: above 90 % free.
    outFree = (outSize != 0 && uint32_t(outSpace) * 100 / outSize > 90) ? 0xFFFF : 0;
  }
  outUsed = outSize - outSpace;
  if (correct && outUsed == 1) outUsed = 0;
}

void FossilFlushBuffers(PortRecord* port, bool input, bool output) {
  if (input) Call(port, kPurgeInput);
  if (output) Call(port, kPurgeOutput);
}

void FossilSetPortResources(uint8_t, uint16_t, uint8_t, uint8_t) {
  // There is no port record to report through here, so the status is set directly.
  CommStatus = kFossilCannot + kErrorClass;
}

}  // namespace

void UseFossilDriver() {
  PortOps = PortOpsTable{
      .OpenPortFull = &FossilOpenPortFull,
      .OpenPort = &FossilOpenPort,
      .ClosePort = &FossilClosePort,
      .SetLine = &FossilSetLine,
      .GetLine = &FossilGetLine,
      .SetModemControl = &FossilSetModemControl,
      .GetModemControl = &FossilGetModemControl,
      .GetChar = &FossilGetChar,
      .PeekChar = &FossilPeekChar,
      .PutChar = &FossilPutChar,
      .StartTransmit = NotSupported,  // no FOSSIL meaning
      .CharReady = &FossilCharReady,
      .TransmitReady = &FossilTransmitReady,
      .SendBreak = &FossilSendBreak,
      .ActivatePort = &FossilActivatePort,
      .DeactivatePort = &FossilDeactivatePort,
      .SavePortState = &FossilSavePortState,
      .RestorePortState = &FossilRestorePortState,
      .ReportError = &ReportPortError,
      .GetLineStatus = &FossilGetLineStatus,
      .GetModemStatus = &FossilGetModemStatus,
      .SetHardwareFlow = &FossilSetHardwareFlow,
      .GetHardwareFlowState = &FossilGetHardwareFlowState,
      .SetSoftwareFlow = &FossilSetSoftwareFlow,
      .GetSoftwareFlowState = &FossilGetSoftwareFlowState,
      .SetFlowChars = &FossilSetFlowChars,
      .GetBufferStatus = &FossilGetBufferStatus,
      .FlushBuffers = &FossilFlushBuffers,
      .SetPortResources = &FossilSetPortResources,
  };
}

void InitFossilDriver() {
  UseFossilDriver();
}

}  // namespace vaskor
