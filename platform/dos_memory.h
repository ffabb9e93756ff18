// DOS memory (INT 21h 48h, 49h, 4Ah, 52h, 62h) over the conventional-memory arena of real
// memory, and the two memory managers above it: LIM EMS (INT 67h) and the XMS driver
// (INT 2Fh 4300h/4310h and its far entry point).
//
// The arena is 640 KB, segments 0000h-9FFFh. DOS hands out the part above its own data as a
// chain of memory control blocks: each block is preceded by one paragraph, its MCB, holding the
// type byte ("M" more blocks follow, "Z" the last), the owner's PSP segment (0 free, 8 DOS), the
// size in paragraphs and, from offset 8, the owner's name. The first MCB's segment is the word
// just before the list of lists (INT 21h 52h).
//
// The program's PSP block holds, after the 256-byte PSP, the program image (code, data and
// stack) and then the program's heap (platform::HeapAlloc) up to the end of the block, so
// what the heap holds is part of the program's memory like on the PC.
#pragma once

#include <cstdint>

#include "platform/cpu.h"

namespace platform {

// Memory control block fields (offsets in the MCB paragraph).
inline constexpr uint16_t kMcbType = 0x00;   // 'M' or 'Z'
inline constexpr uint16_t kMcbOwner = 0x01;  // PSP segment of the owner, 0 when free
inline constexpr uint16_t kMcbSize = 0x03;   // paragraphs, not counting the MCB
inline constexpr uint16_t kMcbName = 0x08;   // 8 bytes
inline constexpr uint8_t kMcbMiddle = 'M';
inline constexpr uint8_t kMcbLast = 'Z';
inline constexpr uint16_t kMcbFree = 0x0000;
inline constexpr uint16_t kMcbOwnerDos = 0x0008;

// Program segment prefix fields.
inline constexpr uint16_t kPspHandleTable = 0x18;    // 20 bytes, FFh = free
inline constexpr uint16_t kPspEnvironment = 0x2C;    // segment of the environment block
inline constexpr uint16_t kPspHandleCount = 0x32;    // size of the handle table in use
inline constexpr uint16_t kPspHandlePointer = 0x34;  // far pointer (offset, segment) to it
inline constexpr uint16_t kPspCommandTail = 0x80;
inline constexpr uint8_t kHandleFree = 0xFF;

// INT 21h 48h: allocate a block of the given paragraphs. 0 and the block's segment, or 7 (the
// MCB chain is destroyed) or 8 (not enough memory) with the largest free block in largest.
uint16_t DosAllocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
// INT 21h 49h: free the block at segment (the segment after its MCB). 0, 7 or 9 (bad block).
uint16_t DosFreeMemory(uint16_t segment);
// INT 21h 4Ah: grow or shrink the block at segment. 0, 7, 9, or 8 with the largest size the
// block could have in largest.
uint16_t DosResizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
// INT 21h 52h: the list of lists, ES:BX. The word at BX - 2 is the first MCB's segment.
void DosListOfLists(uint16_t& segment, uint16_t& offset);
// INT 21h 62h: the program's PSP segment.
uint16_t DosGetPsp();

// The program image's first paragraph (right after the PSP) and the heap's bounds, in
// paragraphs (the run-time's HeapOrg and HeapEnd segments).
uint16_t ProgramImageSegment();
uint16_t HeapOrgSegment();
uint16_t HeapEndSegment();

// The XMS driver's far entry point as INT 2Fh AX=4310h gave it in ES:BX: AH the function,
// the other registers as the XMS interface defines them (DS:SI the move structure of 0Bh).
void CallXmsDriver(uint16_t segment, uint16_t offset, Registers& regs);

}  // namespace platform
