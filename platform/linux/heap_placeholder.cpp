// FIXME: a placeholder heap on the host's allocator, until the kit's heap lives in the
// conventional-memory arena.
#include <cstdlib>

#include "platform/memory.h"

namespace platform {

void* HeapAlloc(uint16_t size) { return size == 0 ? nullptr : std::malloc(size); }
void HeapFree(void* block, uint16_t) { std::free(block); }

}  // namespace platform
