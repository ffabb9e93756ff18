// The swap image on its medium: EMS pages through the page frame, an XMS block through the
// driver's move function, or a disk file written in pieces. And the door's memory blocks put
// back at their old places in the MCB chain.
#include <algorithm>
#include <cstring>

#include "kit/shell/swap_internal.h"
#include "platform/cpu.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/memory.h"

namespace vaskor::swap {

// Carries one running stream of bytes between conventional memory and the medium in Swap.Method,
// and rebuilds memory blocks in the MCB chain for that stream to be read into. WriteToMedium and
// ReadFromMedium both go through Transfer, and the three transfer routines advance Position, so
// reads must follow the order and lengths of the writes. A run writes, calls FinishWriting, later
// calls StartReading to rewind, reads, and ends with ReleaseMedium. RecreateBlock has to prepare a
// block before its bytes are read back.
uint32_t Position = 0;

namespace {

constexpr uint8_t kEmsInterrupt = 0x67;
// At -1 no page counts as mapped, so the next transfer maps its page before touching the frame.
int32_t mapped_page = -1;  // the EMS logical page at physical page 0

// AH=44h maps a logical page, AL=0 selects physical page 0, and logical page FFFFh unmaps it.
// mapped_page changes only after the driver reports success, so a failed call is never taken for a
// mapping.
bool MapEmsPage(uint16_t logical) {
  platform::Registers regs;
  regs.ax = 0x4400;
  regs.bx = logical;
  regs.dx = Swap.Handle;
  platform::CallInterrupt(kEmsInterrupt, regs);
  if (regs.ah() != 0) return false;
  mapped_page = logical == 0xFFFF ? -1 : logical;
  return true;
}

// Copies between conventional memory and the swap image in the page frame, page by page.
bool EmsTransfer(uint16_t segment, uint16_t offset, uint32_t bytes, bool toMedium) {
  uint8_t* memory = platform::RealPointer(segment, offset);
  while (bytes > 0) {
    uint16_t page = static_cast<uint16_t>(Position / kEmsPageBytes);
    uint32_t within = Position % kEmsPageBytes;
    if (mapped_page != page && !MapEmsPage(page)) return false;
    // A chunk stops at the end of its 16 KB page: with Position at 16,000 and 1,000 bytes to go,
    // 384 go to page 0 and the next round puts 616 at the start of page 1.
    uint32_t chunk = std::min<uint32_t>(bytes, kEmsPageBytes - within);
    uint8_t* frame = platform::RealPointer(Swap.PageFrame, 0) + within;
    if (toMedium) {
      std::memcpy(frame, memory, chunk);
    } else {
      std::memcpy(memory, frame, chunk);
    }
    memory += chunk;
    bytes -= chunk;
    Position += chunk;
  }
  return true;
}

bool XmsTransfer(uint16_t segment, uint16_t offset, uint32_t bytes, bool toMedium) {
  uint16_t psp = platform::DosGetPsp();
  uint32_t conventional = (uint32_t{segment} << 16) | offset;
  // The move structure lies in the resident part, which the image read back does not cover. Handle
  // 0 means conventional memory, whose offset field is then segment:offset with the segment in the
  // high word.
  platform::PokeLong(psp, kXmsMove, bytes);
  platform::PokeWord(psp, kXmsMove + 4, toMedium ? 0 : Swap.Handle);
  platform::PokeLong(psp, kXmsMove + 6, toMedium ? conventional : Position);
  platform::PokeWord(psp, kXmsMove + 10, toMedium ? Swap.Handle : 0);
  platform::PokeLong(psp, kXmsMove + 12, toMedium ? Position : conventional);
  platform::Registers regs;
  regs.set_ah(0x0B);
  regs.ds = psp;
  regs.si = kXmsMove;
  platform::CallXmsDriver(Swap.XmsEntry >> 16, Swap.XmsEntry & 0xFFFF, regs);
  if (regs.ax != 1) return false;
  Position += bytes;
  return true;
}

// A block of 2,304 paragraphs or more goes 2,048 at a time; a smaller one in one piece.
bool FileTransfer(uint16_t segment, uint16_t offset, uint32_t bytes, bool toMedium) {
  uint32_t paragraphs = bytes / 16;
  // Pieces keep a call within DOS's 16-bit byte count: 2,303 paragraphs go as one call of 36,848
  // bytes, while 5,000 go as 2,048, 2,048 and 904.
  uint32_t piece = paragraphs >= kFilePieceLimit ? kFilePiece : paragraphs;
  while (bytes > 0) {
    uint32_t count = piece == 0 ? bytes : std::min<uint32_t>(bytes, piece * 16);
    uint8_t* memory = platform::RealPointer(segment, offset);
    uint16_t done = 0;
    uint16_t error = toMedium ? platform::DosWrite(Swap.Handle, memory, count, done)
                              : platform::DosRead(Swap.Handle, memory, count, done);
    // DOS reports a full disk as a short count without an error, so the count has to be compared
    // too.
    if (error != 0 || done != count) return false;
    segment = static_cast<uint16_t>(segment + count / 16);
    bytes -= count;
    Position += count;
  }
  return true;
}

bool Transfer(uint16_t segment, uint16_t offset, uint32_t bytes, bool toMedium) {
  switch (Swap.Method) {
    case kSwappedEms:
      return EmsTransfer(segment, offset, bytes, toMedium);
    case kSwappedXms:
      return XmsTransfer(segment, offset, bytes, toMedium);
    case kSwappedFile:
      return FileTransfer(segment, offset, bytes, toMedium);
    default:
      return false;
  }
}

uint8_t McbType(uint16_t mcb) {
  return platform::PeekByte(mcb, platform::kMcbType);
}
uint16_t McbOwner(uint16_t mcb) {
  return platform::PeekWord(mcb, platform::kMcbOwner);
}
uint16_t McbSize(uint16_t mcb) {
  return platform::PeekWord(mcb, platform::kMcbSize);
}
bool ValidMcb(uint16_t mcb) {
  return McbType(mcb) == platform::kMcbMiddle || McbType(mcb) == platform::kMcbLast;
}
void SetMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size) {
  platform::PokeByte(mcb, platform::kMcbType, type);
  platform::PokeWord(mcb, platform::kMcbOwner, owner);
  platform::PokeWord(mcb, platform::kMcbSize, size);
}

}  // namespace

bool WriteToMedium(uint16_t segment, uint16_t offset, uint32_t bytes) {
  return Transfer(segment, offset, bytes, true);
}

bool ReadFromMedium(uint16_t segment, uint16_t offset, uint32_t bytes) {
  return Transfer(segment, offset, bytes, false);
}

bool FinishWriting() {
  if (Swap.Method == kSwappedEms) return MapEmsPage(0xFFFF);
  if (Swap.Method == kSwappedFile) {
    uint16_t handle = Swap.Handle;
    // The handle is forgotten before the close, so that ReleaseMedium does not close it a second
    // time if the close fails.
    Swap.Handle = platform::kNoHandle;
    if (platform::DosClose(handle) != 0) return false;
  }
  return true;
}

bool StartReading() {
  Position = 0;
  // The child may have used the page frame itself, so the first read must map its page again.
  mapped_page = -1;
  if (Swap.Method != kSwappedFile) return true;
  platform::DosHandle handle = platform::kNoHandle;
  if (platform::DosOpen(Swap.SwapName, 0x00, handle) != 0) return false;
  Swap.Handle = handle;
  return true;
}

void ReleaseMedium() {
  platform::Registers regs;
  switch (Swap.Method) {
    case kSwappedEms:
      regs.ax = 0x4500;
      regs.dx = Swap.Handle;
      platform::CallInterrupt(kEmsInterrupt, regs);
      break;
    case kSwappedXms:
      regs.set_ah(0x0A);
      regs.dx = Swap.Handle;
      platform::CallXmsDriver(Swap.XmsEntry >> 16, Swap.XmsEntry & 0xFFFF, regs);
      break;
    case kSwappedFile:
      // The file is still open here after a failed write or after reading back; once FinishWriting
      // has run, only the delete remains.
      if (Swap.Handle != platform::kNoHandle) platform::DosClose(Swap.Handle);
      Swap.Handle = platform::kNoHandle;
      platform::DosDelete(Swap.SwapName);
      break;
    default:
      break;
  }
  mapped_page = -1;
}

uint16_t ChainStart(uint16_t programMcb) {
  uint16_t segment = 0, offset = 0;
  platform::DosListOfLists(segment, offset);
  // The word just before DOS's list of lists holds the first MCB's segment. If no "M" block is
  // there, the walk starts at the program's own block and does not see blocks below it.
  uint16_t first = platform::PeekWord(segment, static_cast<uint16_t>(offset - 2));
  return McbType(first) == platform::kMcbMiddle ? first : programMcb;
}

uint16_t NextFurtherBlock(uint16_t after) {
  uint16_t psp = platform::DosGetPsp();
  uint16_t at = ChainStart(Swap.ProgramMcb);
  while (ValidMcb(at)) {
    // The search goes by address from the chain's start each time, so results come in ascending
    // order. It also goes on correctly when the block passed in "after" has just been freed.
    if (at > after && McbOwner(at) == psp && at != Swap.ProgramMcb && at != Swap.KeptMcb) return at;
    if (McbType(at) == platform::kMcbLast) break;
    at = static_cast<uint16_t>(at + McbSize(at) + 1);
  }
  return 0;
}

// Walks to the block that holds the target address, then splits or merges free blocks until one of
// exactly the wanted size starts there. It fails rather than touch an owned block. The result is
// still marked free; its owner returns when the caller reads the saved header over it.
bool RecreateBlock(uint16_t from, uint16_t mcb, uint16_t size) {
  uint16_t at = from == 0 ? ChainStart(Swap.ProgramMcb) : from;
  while (true) {
    if (at > mcb || !ValidMcb(at)) return false;
    uint32_t next = uint32_t{at} + McbSize(at) + 1;
    if (at == mcb) break;
    if (mcb < next) {
      // The target lies inside this block: it must be free, and is split at the target.
      if (McbOwner(at) != platform::kMcbFree) return false;
      // The target's header is written first because it takes over the old block's type, which the
      // next line overwrites. A free block at 2000h of size FFFh, split at 2400h, leaves 3FFh
      // below and BFFh at the target.
      SetMcb(mcb, McbType(at), platform::kMcbFree, static_cast<uint16_t>(next - mcb - 1));
      SetMcb(at, platform::kMcbMiddle, platform::kMcbFree, static_cast<uint16_t>(mcb - at - 1));
      break;
    }
    if (McbType(at) == platform::kMcbLast) return false;
    at = static_cast<uint16_t>(next);
  }
  if (McbOwner(mcb) != platform::kMcbFree) return false;
  while (McbSize(mcb) < size) {
    if (McbType(mcb) == platform::kMcbLast) return false;
    uint16_t next = static_cast<uint16_t>(mcb + McbSize(mcb) + 1);
    if (!ValidMcb(next) || McbOwner(next) != platform::kMcbFree) return false;
    // The absorbed header becomes usable memory, hence the extra paragraph. Taking the neighbour's
    // type keeps the end of the chain marked when that neighbour was the last block.
    SetMcb(mcb, McbType(next), platform::kMcbFree,
           static_cast<uint16_t>(McbSize(mcb) + McbSize(next) + 1));
  }
  if (McbSize(mcb) > size) {
    // The surplus gets a header of its own: cutting BFFh paragraphs at 2400h down to 100h puts a
    // free block of AFEh at 2501h. A surplus of one paragraph gives a block of size 0.
    uint16_t rest = static_cast<uint16_t>(mcb + size + 1);
    SetMcb(rest, McbType(mcb), platform::kMcbFree, static_cast<uint16_t>(McbSize(mcb) - size - 1));
    SetMcb(mcb, platform::kMcbMiddle, platform::kMcbFree, size);
  }
  return true;
}

void StoreDescriptor(uint16_t psp, const BlockDescriptor& d) {
  platform::PokeWord(psp, kCurrentDescriptor + 0, d.Mcb);
  platform::PokeWord(psp, kCurrentDescriptor + 2, d.Size);
  platform::PokeWord(psp, kCurrentDescriptor + 4, d.Offset);
  platform::PokeWord(psp, kCurrentDescriptor + 6, d.Paragraphs);
  platform::PokeWord(psp, kCurrentDescriptor + 8, d.Following);
  std::memset(platform::RealPointer(psp, kCurrentDescriptor + 10), 0, 6);
}

BlockDescriptor LoadDescriptor(uint16_t psp) {
  BlockDescriptor d;
  d.Mcb = platform::PeekWord(psp, kCurrentDescriptor + 0);
  d.Size = platform::PeekWord(psp, kCurrentDescriptor + 2);
  d.Offset = platform::PeekWord(psp, kCurrentDescriptor + 4);
  d.Paragraphs = platform::PeekWord(psp, kCurrentDescriptor + 6);
  d.Following = platform::PeekWord(psp, kCurrentDescriptor + 8);
  return d;
}

// The fields fill 19 bytes and the name 81, so the copy ends at PSP:754, right before the
// descriptor at 755.
void StoreState(uint16_t psp) {
  platform::PokeLong(psp, kStateCopy + 0, Swap.XmsEntry);
  platform::PokeWord(psp, kStateCopy + 4, Swap.FirstBlock);
  platform::PokeWord(psp, kStateCopy + 6, Swap.ProgramMcb);
  platform::PokeWord(psp, kStateCopy + 8, Swap.EnvironmentMcb);
  platform::PokeWord(psp, kStateCopy + 10, Swap.KeptMcb);
  platform::PokeWord(psp, kStateCopy + 12, Swap.PageFrame);
  platform::PokeWord(psp, kStateCopy + 14, Swap.Handle);
  platform::PokeWord(psp, kStateCopy + 16, Swap.Blocks);
  platform::PokeByte(psp, kStateCopy + 18, Swap.Method);
  std::memcpy(platform::RealPointer(psp, kStateCopy + 19), Swap.SwapName, sizeof Swap.SwapName);
}

void ResetMedium() {
  Position = 0;
  mapped_page = -1;
}

}  // namespace vaskor::swap
