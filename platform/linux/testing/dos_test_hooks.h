// Hooks for tests of the DOS shell: the memory managers made present, absent, full or
// failing, the arena laid out afresh, the opens refused for sharing counted and each child's
// start watched (declared by the DOS parts that give them). Kit code never includes this
// header.
#pragma once

#include "platform/linux/dos/dos_watch_points.h"
#include "platform/linux/dos/memory_managers.h"
