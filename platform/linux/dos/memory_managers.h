// The EMS manager and the XMS driver as the machine has them, their failures planned, the
// handles they still hand out, and the program heap's free blocks: what a host that checks
// the DOS shell's use of memory (the test programs) asks of them. Internal to the platform.
#pragma once

#include <cstdint>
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

// The program heap's free blocks as (linear address, bytes), in address order.
std::vector<std::pair<uint32_t, uint32_t>> HeapFreeBlocks();

}  // namespace platform::host
