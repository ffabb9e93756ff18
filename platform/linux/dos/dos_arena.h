// The modelled PC's conventional memory as DOS lays it out. Internal to the Linux platform.
//
//   0000-003F  interrupt vector table        0040  BIOS data area
//   0070       DOS data: the list of lists at 0070:0026 (the first MCB's segment at 0070:0024)
//              and the XMS driver's entry point at 0070:0100
//   00C0       the EMS manager's device header ("EMMXXXX0" at offset 10), when one is loaded
//   0100       first MCB: DOS's own block (buffers, files), then the resident part of the
//              BBS's COMMAND.COM and its environment
//   0400       the door's environment block (its host environment, at most 32 KB)
//   then       the door's program block: PSP (256 bytes), program image (96 KB: code, data
//              and stack), heap (160 KB, the kit's rings, records and tables)
//   up to 9FFF free memory, a child program's (about 370 KB)
//   E000       the EMS page frame (four 16 KB pages)
#pragma once

#include <cstdint>

namespace platform::host {

inline constexpr uint16_t kDosDataSegment = 0x0070;
inline constexpr uint16_t kListOfListsOffset = 0x0026;
inline constexpr uint16_t kXmsEntryOffset = 0x0100;
inline constexpr uint16_t kEmmHeaderSegment = 0x00C0;
inline constexpr uint16_t kFirstMcb = 0x0100;
inline constexpr uint16_t kConventionalTop = 0xA000;
inline constexpr uint16_t kEmsPageFrame = 0xE000;
inline constexpr uint16_t kImageParagraphs = 0x1800;
inline constexpr uint16_t kHeapParagraphs = 0x2800;

// At boot: lays the arena out afresh, the environment block made from the booted
// description's environment, and loads the memory managers it asks for.
void LayOutArena();
// At boot, once the arena is laid out: the program's heap, all of it free.
void StartHeap();

// Loaded by the memory managers at boot (dos_arena.cpp calls them) with the booted
// description's sizes.
void InstallEms();
void InstallXms();

// A child's memory while it runs: the largest free block, owned by a PSP at its start,
// filled as a loaded program fills it. Freed again with everything the child owned.
uint16_t LoadChildMemory();
void ReleaseChildMemory(uint16_t childPsp);

}  // namespace platform::host
