// What the parts of the swap engine share: the resident part's layout in the PSP and the swap
// medium's read and write routines.
#pragma once

#include <cstdint>
#include <string>

#include "kit/shell/swap_engine.h"

namespace vaskor::swap {

// PSP offsets of the resident part. On the PC it also holds the door's saved stack (92), the
// loader's stack (below 654) and the previous divide-error vector (146), and from 794 the
// loader's code; here the loader is the host's code and its own data, and those bytes are
// only saved and put back like the rest.
inline constexpr uint16_t kFirstFcb = 96;
inline constexpr uint16_t kSecondFcb = 112;
inline constexpr uint16_t kExecBlock = 130;
inline constexpr uint16_t kSavedHandleTable = 150;      // 20 entries, size word, far pointer
inline constexpr uint16_t kSavedUpperHandles = 176;     // entries 5-10
inline constexpr uint16_t kSavedStandardHandles = 182;  // 3 words, FFFFh = not redirected
inline constexpr uint16_t kProgramPath = 188;
inline constexpr uint16_t kCommandTail = 270;
inline constexpr uint16_t kStateCopy = 655;
inline constexpr uint16_t kCurrentDescriptor = 755;
inline constexpr uint16_t kXmsMove = 771;
inline constexpr uint16_t kExecResult = 787;
inline constexpr uint16_t kResidentBytes = kResidentEnd - kResidentStart;  // 1,316

inline constexpr uint16_t kEmsPageBytes = 16384;
inline constexpr uint16_t kFilePieceLimit = 2304;  // paragraphs: from here on, pieces of 2048
inline constexpr uint16_t kFilePiece = 2048;

// Where the linker put the engine's code in the program image (paragraphs after its start):
// the resident part must not reach it, or the loader would overwrite itself.
inline constexpr uint16_t kEngineCodeParagraph = 0x0400;

// The swap image's running position (bytes from its start).
extern uint32_t Position;

// Appends bytes from segment:offset to the medium, or reads them back into place.
bool WriteToMedium(uint16_t segment, uint16_t offset, uint32_t bytes);
bool ReadFromMedium(uint16_t segment, uint16_t offset, uint32_t bytes);
// After the last write (EMS: unmap; file: close); before the first read (file: open).
bool FinishWriting();
bool StartReading();
// Gives the medium back (EMS and XMS free their memory, the file is closed and deleted).
void ReleaseMedium();

// A block put back at its old MCB address with its old size, in a chain whose blocks may have
// moved since: from mcb "from" on (0: the chain's start).
bool RecreateBlock(uint16_t from, uint16_t mcb, uint16_t size);
// The chain's first MCB: from DOS's list of lists when it points at an "M" block.
uint16_t ChainStart(uint16_t programMcb);
// The next block the program owns besides its own and the one that stays, after mcb (0:
// from the start); 0 when there is none.
uint16_t NextFurtherBlock(uint16_t after);

// The descriptor at PSP:755 and the state at PSP:655 in their 16- and 100-byte forms.
void StoreDescriptor(uint16_t psp, const BlockDescriptor& descriptor);
BlockDescriptor LoadDescriptor(uint16_t psp);
void StoreState(uint16_t psp);

// The medium's and the spawn's own state as the program loaded it (ResetSwapEngine).
void ResetMedium();
void ResetSpawn();

}  // namespace vaskor::swap
