// The serial library's status word and the small utilities it shares with the door kit:
// heap blocks that report exhaustion as false, an unsigned range test, four-digit hex text.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

// 0 = success; any other value is a status code. Values of 10000 and more carry the error
// class (raised through ReportError); the base code is CommStatus % 10000.
extern uint16_t CommStatus;

// Status codes (base codes; the raisers add kErrorClass where they say so).
inline constexpr uint16_t kErrorClass = 10000;
inline constexpr uint16_t kStatusOk = 0;
inline constexpr uint16_t kNoMemory = 8;
inline constexpr uint16_t kNoFreeSlot = 2900;
inline constexpr uint16_t kOverrunError = 2901;
inline constexpr uint16_t kParityError = 2902;
inline constexpr uint16_t kFramingError = 2903;
inline constexpr uint16_t kBufferFull = 2921;
inline constexpr uint16_t kNothingWaiting = 2922;
inline constexpr uint16_t kTimedOut = 2923;
inline constexpr uint16_t kAborted = 2926;
inline constexpr uint16_t kNoFossil = 2950;
inline constexpr uint16_t kFossilRefused = 8900;
inline constexpr uint16_t kBadRange = 8901;
inline constexpr uint16_t kBadBaud = 8903;
inline constexpr uint16_t kBadArgument = 8904;
inline constexpr uint16_t kNotSupported = 8905;
inline constexpr uint16_t kNoUart = 8906;
inline constexpr uint16_t kBadParity = 8907;
inline constexpr uint16_t kFossilCannot = 8911;

uint16_t GetCommStatus();
void SetCommStatus(uint16_t value);

// Heap blocks: TryAlloc answers false (p null) when the heap cannot meet the request; it
// never ends the program. FreeBlock leaves a null p alone and sets a freed one to null.
bool TryAlloc(void*& p, uint16_t size);
void FreeBlock(void*& p, uint16_t size);

bool InRange(uint16_t value, uint16_t low, uint16_t high);
std::string HexWord(uint16_t value);

void InitCommUtilities();

}  // namespace vaskor
