// Hooks for tests of the DOS shell: the memory managers made present, absent, full or
// failing, and the arena laid out afresh. Kit code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::host {

// An EMS manager (LIM 4.0) or XMS driver (3.0) with this much memory; -1 none at all. The
// machine boots with the sizes its description gives (VASKOR_EMS and VASKOR_XMS, KB or
// "off"); both are off unless set. Taking effect at once; blocks already handed out are
// dropped.
void ConfigureEms(int32_t kilobytes);
void ConfigureXms(int32_t kilobytes);
// The n-th page mapping (EMS 44h) or move (XMS 0Bh) from now on fails, counting from 1;
// 0 turns it off.
void FailEmsMapAfter(int32_t calls);
void FailXmsMoveAfter(int32_t calls);
// Handles or blocks still allocated (a run must give back what it took).
int32_t EmsHandlesInUse();
int32_t XmsHandlesInUse();

// Opens refused for another open's sharing mode (error 32) since the last reset: the kit's
// retries of a file the BBS holds, counted.
int32_t SharingRefusals();

// Called as each child program starts, with the machine as the child finds it (its
// interrupt vectors, its memory); none after a reset.
void SetChildStartHook(std::function<void()> hook);

// The program heap's free blocks as (linear address, bytes), in address order.
std::vector<std::pair<uint32_t, uint32_t>> HeapFreeBlocks();

}  // namespace platform::host
