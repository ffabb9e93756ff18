// The conventional-memory arena: DOS's memory control block chain, the door's PSP and
// environment block, and DOS memory calls 48h, 49h, 4Ah, 52h and 62h on it.
#include "platform/linux/dos/dos_arena.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_memory.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/memory.h"

namespace platform {
namespace host {
namespace {

constexpr uint16_t kDosError_McbDestroyed = 7;
constexpr uint16_t kDosError_NoMemory = 8;
constexpr uint16_t kDosError_BadBlock = 9;
// In paragraphs of 16 bytes: 0x0800 * 16 = 32768.
constexpr uint16_t kMaxEnvironmentParagraphs = 0x0800;  // 32 KB

// LayOutArena sets this once the size of the environment block is known; the image and heap
// segments below are computed from it. It keeps naming the program while a child runs.
uint16_t program_psp = 0;
uint16_t current_owner = 0;  // the PSP that owns what 48h hands out

uint8_t McbType(uint16_t mcb) {
  return PeekByte(mcb, kMcbType);
}
uint16_t McbOwner(uint16_t mcb) {
  return PeekWord(mcb, kMcbOwner);
}
uint16_t McbSize(uint16_t mcb) {
  return PeekWord(mcb, kMcbSize);
}
// A block's size leaves out its own header paragraph, hence the 1: from 0x0100 with size 0x01FF
// the next header is at 0x0300.
uint16_t NextMcb(uint16_t mcb) {
  return static_cast<uint16_t>(mcb + McbSize(mcb) + 1);
}

void WriteMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size, const char* name) {
  // The whole header is cleared first, so a name shorter than eight characters ends up padded with
  // zeros. A full eight-character name has no terminator.
  std::memset(RealPointer(mcb, 0), 0, 16);
  PokeByte(mcb, kMcbType, type);
  PokeWord(mcb, kMcbOwner, owner);
  PokeWord(mcb, kMcbSize, size);
  if (name) std::memcpy(RealPointer(mcb, kMcbName), name, std::min<size_t>(8, strlen(name)));
}

// The environment block: "NAME=value" strings, an empty one, then the word 1 and the
// program's path, as DOS builds it for a program it starts.
uint16_t WriteEnvironment(uint16_t segment, uint16_t maxParagraphs, bool write) {
  uint32_t limit = uint32_t{maxParagraphs} * 16;
  uint32_t at = 0;
  // With write false the same steps only count, so LayOutArena can size the block before it
  // exists. Both passes must take the same path, or the second would not fit the size the first
  // returned.
  auto put = [&](const void* data, uint32_t length) {
    if (write) std::memcpy(RealPointer(segment, 0) + at, data, length);
    at += length;
  };
  const char kProgram[] = "C:\\QUENDRIL.EXE";
  for (const std::string& entry : BootedDescription().environment) {
    uint32_t length = static_cast<uint32_t>(entry.size()) + 1;
    // Room is held back for the empty string, the word 1 and the program's path. The first entry
    // that does not fit ends the list, even if a shorter one follows.
    if (at + length + 1 + 2 + sizeof(kProgram) > limit) break;
    put(entry.c_str(), length);
  }
  const uint8_t tail[3] = {0, 1, 0};
  put(tail, 3);
  put(kProgram, sizeof(kProgram));
  // Rounded up to whole paragraphs: 33 bytes take 3.
  return static_cast<uint16_t>((at + 15) / 16);
}

void WritePsp(uint16_t psp, uint16_t environment) {
  std::memset(RealPointer(psp, 0), 0, 256);
  PokeWord(psp, 0x00, 0x20CD);  // INT 20h
  PokeWord(psp, 0x02, kConventionalTop);
  const uint8_t standard[5] = {1, 1, 1, 0, 2};  // CON, CON, CON, AUX, PRN
  // All 20 handles start free, then the first five are opened. The far pointer set below leads
  // back to this table, and program execution reads the handles through that pointer.
  std::memset(RealPointer(psp, kPspHandleTable), kHandleFree, 20);
  std::memcpy(RealPointer(psp, kPspHandleTable), standard, 5);
  PokeWord(psp, kPspEnvironment, environment);
  PokeWord(psp, kPspHandleCount, 20);
  PokeWord(psp, kPspHandlePointer, kPspHandleTable);
  PokeWord(psp, kPspHandlePointer + 2, psp);
  PokeByte(psp, kPspCommandTail, 0);
  PokeByte(psp, kPspCommandTail + 1, 0x0D);
}

// The program image stands for the door's code and data: a pattern of its own, so that a
// swap that loses or moves a byte of it shows.
void FillImage(uint16_t segment, uint32_t bytes) {
  uint8_t* image = RealPointer(segment, 0);
  // The product alone repeats every 256 bytes. Adding i >> 9 shifts the pattern from one 512-byte
  // block to the next, and the 192 blocks of the 96 KB image all differ.
  for (uint32_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>((i * 197 + (i >> 9)) ^ 0x5A);
}

// The MCB the block at segment belongs to, when it is one of the chain's.
bool InChain(uint16_t mcb) {
  // The walk starts from the word just before the list of lists. Only a header reached this way
  // counts, so bytes inside a block that merely look like a header are refused.
  uint16_t at = PeekWord(kDosDataSegment, kListOfListsOffset - 2);
  while (true) {
    uint8_t type = McbType(at);
    if (type != kMcbMiddle && type != kMcbLast) return false;
    if (at == mcb) return true;
    if (type == kMcbLast) return false;
    at = NextMcb(at);
  }
}

// Free neighbours become one free block, as DOS does while it walks the chain.
void MergeFree(uint16_t mcb) {
  while (McbType(mcb) == kMcbMiddle && McbOwner(mcb) == kMcbFree) {
    uint16_t next = NextMcb(mcb);
    if (McbOwner(next) != kMcbFree) return;
    // The swallowed header becomes usable memory too: free blocks of 0x10 and 0x20 paragraphs make
    // one of 0x31. Taking over the neighbour's type keeps the end of the chain marked when that
    // neighbour was the last block.
    PokeWord(mcb, kMcbSize, static_cast<uint16_t>(McbSize(mcb) + McbSize(next) + 1));
    PokeByte(mcb, kMcbType, McbType(next));
  }
}

// Cuts the block at mcb to size paragraphs; the rest becomes a free block after it.
void Split(uint16_t mcb, uint16_t size) {
  uint16_t old = McbSize(mcb);
  if (old <= size) return;
  uint16_t rest = static_cast<uint16_t>(mcb + size + 1);
  // The rest inherits the old type, so it must be written before mcb is marked as a middle block.
  // Cutting 0x100 paragraphs at 0x2000 to 0x40 puts a free header at 0x2041 with 0xBF paragraphs.
  // A cut of one paragraph leaves a free block of size 0.
  WriteMcb(rest, McbType(mcb), kMcbFree, static_cast<uint16_t>(old - size - 1), nullptr);
  PokeByte(mcb, kMcbType, kMcbMiddle);
  PokeWord(mcb, kMcbSize, size);
  MergeFree(rest);
}

}  // namespace

void LayOutArena() {
  // Clearing starts above the interrupt vectors and the BIOS data area. It also wipes the DOS data
  // segment, so the pointer to the first MCB has to be written afterwards.
  std::memset(RealPointer(0x0060, 0), 0, (uint32_t{kConventionalTop} - 0x0060) * 16);
  PokeWord(kDosDataSegment, kListOfListsOffset - 2, kFirstMcb);

  const uint16_t commandPsp = 0x0301;
  // These fixed blocks must meet without a gap, since each header is found from the size before
  // it: 0x0100, 0x0300, 0x03E0, then 0x0400.
  WriteMcb(0x0100, kMcbMiddle, kMcbOwnerDos, 0x01FF, "SD");
  WriteMcb(0x0300, kMcbMiddle, commandPsp, 0x00DF, "COMMAND");
  WritePsp(commandPsp, 0x03E1);
  WriteMcb(0x03E0, kMcbMiddle, commandPsp, 0x001F, nullptr);

  const uint16_t environmentMcb = 0x0400;
  uint16_t environmentSize = WriteEnvironment(environmentMcb + 1, kMaxEnvironmentParagraphs, false);
  // The 2 covers the environment's header and the program's own: with 0x10 paragraphs of
  // environment the PSP is at 0x0412 and its header at 0x0411.
  program_psp = static_cast<uint16_t>(environmentMcb + environmentSize + 2);
  WriteMcb(environmentMcb, kMcbMiddle, program_psp, environmentSize, nullptr);
  WriteEnvironment(environmentMcb + 1, environmentSize, true);

  const uint16_t programSize = 0x10 + kImageParagraphs + kHeapParagraphs;
  WriteMcb(program_psp - 1, kMcbMiddle, program_psp, programSize, "QUENDRIL");
  WritePsp(program_psp, environmentMcb + 1);
  FillImage(program_psp + 0x10, uint32_t{kImageParagraphs} * 16);

  uint16_t freeMcb = static_cast<uint16_t>(program_psp + programSize);
  WriteMcb(freeMcb, kMcbLast, kMcbFree, static_cast<uint16_t>(kConventionalTop - freeMcb - 1),
           nullptr);
  current_owner = program_psp;
  // The memory managers come last, because the clearing above would erase what they place in low
  // memory.
  InstallEms();
  InstallXms();
}

uint16_t LoadChildMemory() {
  uint16_t segment = 0, largest = 0;
  // No block can hold 0xFFFF paragraphs, so this call fails on purpose and reports the largest
  // free block, which the next call then takes whole.
  DosAllocateMemory(0xFFFF, segment, largest);
  if (largest < 0x20 || DosAllocateMemory(largest, segment, largest) != 0) return 0;
  // The allocation was booked to the program. The child must own it, because ReleaseChildMemory
  // finds blocks by owner.
  PokeWord(segment - 1, kMcbOwner, segment);
  WritePsp(segment, 0);
  // What the child's code and data do to the memory it was given.
  uint32_t bytes = (uint32_t{McbSize(segment - 1)} - 0x10) * 16;
  // All of the block beyond the 256-byte PSP is overwritten, so nothing the program left in free
  // memory survives a child.
  std::memset(RealPointer(segment + 0x10, 0), 0xF6, bytes);
  return segment;
}

void ReleaseChildMemory(uint16_t childPsp) {
  if (childPsp == 0) return;
  uint16_t at = PeekWord(kDosDataSegment, kListOfListsOffset - 2);
  while (McbType(at) == kMcbMiddle || McbType(at) == kMcbLast) {
    // Freed blocks are not joined here; the next allocation joins them as it walks the chain.
    if (McbOwner(at) == childPsp) PokeWord(at, kMcbOwner, kMcbFree);
    if (McbType(at) == kMcbLast) break;
    at = NextMcb(at);
  }
}

}  // namespace host

uint16_t DosAllocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  segment = 0;
  largest = 0;
  uint16_t at = PeekWord(host::kDosDataSegment, host::kListOfListsOffset - 2);
  while (true) {
    uint8_t type = host::McbType(at);
    if (type != kMcbMiddle && type != kMcbLast) return host::kDosError_McbDestroyed;
    if (host::McbOwner(at) == kMcbFree) {
      // Neighbours are joined before measuring, so several small free blocks can satisfy one
      // request. The type is read again because the joined block may now be the last. The first
      // block large enough is taken, not the best fit.
      host::MergeFree(at);
      type = host::McbType(at);
      uint16_t size = host::McbSize(at);
      if (size >= paragraphs) {
        host::Split(at, paragraphs);
        PokeWord(at, kMcbOwner, host::current_owner);
        segment = static_cast<uint16_t>(at + 1);
        largest = paragraphs;
        return 0;
      }
      if (size > largest) largest = size;
    }
    if (type == kMcbLast) return host::kDosError_NoMemory;
    at = host::NextMcb(at);
  }
}

uint16_t DosFreeMemory(uint16_t segment) {
  uint16_t mcb = static_cast<uint16_t>(segment - 1);
  if (!host::InChain(mcb)) return host::kDosError_BadBlock;
  PokeWord(mcb, kMcbOwner, kMcbFree);
  return 0;
}

uint16_t DosResizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  uint16_t mcb = static_cast<uint16_t>(segment - 1);
  largest = 0;
  if (!host::InChain(mcb)) return host::kDosError_BadBlock;
  uint16_t size = host::McbSize(mcb);
  // Shrinking happens in place, and an equal size changes nothing.
  if (paragraphs <= size) {
    host::Split(mcb, paragraphs);
    largest = paragraphs;
    return 0;
  }
  uint32_t room = size;
  if (host::McbType(mcb) == kMcbMiddle) {
    uint16_t next = host::NextMcb(mcb);
    if (host::McbOwner(next) == kMcbFree) {
      host::MergeFree(next);
      room += host::McbSize(next) + 1;
    }
  }
  // On failure the block keeps its size and owner, and largest tells the caller how far it could
  // grow.
  if (room < paragraphs) {
    largest = static_cast<uint16_t>(std::min<uint32_t>(room, 0xFFFF));
    return host::kDosError_NoMemory;
  }
  // Getting here means the next block is free, as room exceeds the old size only then. It is
  // absorbed whole and the surplus cut off again: 0x100 paragraphs beside 0x50 free give 0x151,
  // and a request for 0x120 leaves 0x30 free.
  uint16_t next = host::NextMcb(mcb);
  PokeByte(mcb, kMcbType, host::McbType(next));
  PokeWord(mcb, kMcbSize, static_cast<uint16_t>(room));
  host::Split(mcb, paragraphs);
  largest = paragraphs;
  return 0;
}

void DosListOfLists(uint16_t& segment, uint16_t& offset) {
  segment = host::kDosDataSegment;
  offset = host::kListOfListsOffset;
}

uint16_t DosGetPsp() {
  return host::program_psp;
}

uint16_t ProgramImageSegment() {
  return static_cast<uint16_t>(DosGetPsp() + 0x10);
}
uint16_t HeapOrgSegment() {
  return static_cast<uint16_t>(ProgramImageSegment() + host::kImageParagraphs);
}
uint16_t HeapEndSegment() {
  // Exclusive: this is the segment of the free block's header that LayOutArena wrote after the
  // program.
  return static_cast<uint16_t>(HeapOrgSegment() + host::kHeapParagraphs);
}

}  // namespace platform
