// The swap engine: runs a child program through DOS while everything the door's process owns,
// except the first 1,408 bytes of its program block, is written to EMS, XMS or a disk file,
// and puts the door back exactly where it was afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

// SwapMethods bits.
inline constexpr uint16_t kSwapEms = 1;
inline constexpr uint16_t kSwapXms = 2;
inline constexpr uint16_t kSwapFile = 4;
inline constexpr uint16_t kSwapXmsFirst = 16;
inline constexpr uint16_t kSwapHidden = 64;
inline constexpr uint16_t kSwapUniqueName = 128;
inline constexpr uint16_t kSwapNoPreallocate = 256;
inline constexpr uint16_t kSwapNetworkCheck = 512;
inline constexpr uint16_t kSwapKeepEnvironment = 16384;

// The method a run used (SwapState.Method).
inline constexpr uint8_t kSwappedNone = 0, kSwappedEms = 1, kSwappedXms = 2, kSwappedFile = 4;

// Result words besides "type * 256 + exit code".
inline constexpr uint16_t kRunExecFailed = 768;  // + DOS error
inline constexpr uint16_t kRunNoMedium = 257;
inline constexpr uint16_t kRunResidentCheck = 258;
inline constexpr uint16_t kRunNotFound = 512;  // + the negative CheckPath code
inline constexpr uint16_t kRunNoProcessor = 519;
inline constexpr uint16_t kRunNoEnvironment = 1024;
inline constexpr uint16_t kRunBadMethod = 1280;
inline constexpr uint16_t kRunBlockLost = 1281;
inline constexpr uint16_t kRunWriteFailed = 1282;
inline constexpr uint16_t kRunBadRedirection = 1536;  // + DOS error

// PSP offsets of the resident part.
inline constexpr uint16_t kResidentStart = 92;
inline constexpr uint16_t kResidentEnd = 1408;  // the first byte swapped out
inline constexpr uint16_t kResidentParagraphs = 88;

// One block of the swap image (16 bytes, little-endian words).
struct BlockDescriptor {
  uint16_t Mcb = 0;         // MCB segment
  uint16_t Size = 0;        // block size from the MCB
  uint16_t Offset = 0;      // first byte copied, relative to the MCB segment
  uint16_t Paragraphs = 0;  // paragraphs copied
  uint16_t Following = 0;   // blocks that follow this one
  uint8_t Unused[6] = {};
};
static_assert(sizeof(BlockDescriptor) == 16);

struct SwapState {
  uint32_t XmsEntry = 0;  // segment:offset
  uint16_t FirstBlock = 0;
  uint16_t ProgramMcb = 0;
  uint16_t EnvironmentMcb = 0;
  uint16_t KeptMcb = 0;
  uint16_t PageFrame = 0;
  uint16_t Handle = 0;
  uint16_t Blocks = 0;
  uint8_t Method = 0;
  char SwapName[81] = {};
};

extern SwapState Swap;

uint16_t RunProgram(const std::string& program, const std::string& parameters, uint16_t methods,
                    uint16_t needed, bool passEnvironment);
// The method chosen (1, 2, 4), -1 when no medium could be prepared, -2 when the resident part
// would hold the engine's own code.
int16_t PrepareSwap(uint16_t methods, const std::string& swapName);
uint16_t DoSpawn(uint16_t methods, const std::string& program, const std::string& parameters,
                 uint16_t environmentLength, const uint8_t* environment, const char* inputName,
                 const char* outputName, const char* errorName);

void InitSwapEngine();
// As the program loaded it, before InitSwapEngine: no swap, no start-up vectors kept (for
// tests that start clean).
void ResetSwapEngine();

}  // namespace vaskor
