// The program's heap inside its memory block of the arena, from HeapOrg to HeapEnd: a free
// list kept in the free blocks themselves (next block and size, 8 bytes), in address order,
// blocks of 8-byte granules, as the run-time's heap manager keeps it. Nothing of it lives
// outside conventional memory, so a program swapped out and back keeps its heap whole.
#include <cstring>

#include "platform/dos_memory.h"
#include "platform/linux/dos/dos_arena.h"
#include "platform/linux/dos/memory_managers.h"
#include "platform/memory.h"

namespace platform {
namespace {

constexpr uint32_t kGranule = 8;
constexpr uint32_t kEndOfList = 0;

uint32_t free_list = kEndOfList;  // linear address of the first free block
uint32_t heap_start = 0, heap_end = 0;

uint8_t* At(uint32_t linear) {
  return RealPointer(linear >> 4, linear & 0x0F);
}
uint32_t Linear(const void* block) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(block) - RealPointer(0, 0));
}
uint32_t NextOf(uint32_t block) {
  uint32_t next;
  std::memcpy(&next, At(block), 4);
  return next;
}
uint32_t SizeOf(uint32_t block) {
  uint32_t size;
  std::memcpy(&size, At(block) + 4, 4);
  return size;
}
void SetBlock(uint32_t block, uint32_t next, uint32_t size) {
  std::memcpy(At(block), &next, 4);
  std::memcpy(At(block) + 4, &size, 4);
}
uint32_t Granules(uint16_t size) {
  return (uint32_t{size} + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

namespace host {

void StartHeap() {
  heap_start = uint32_t{HeapOrgSegment()} * 16;
  heap_end = uint32_t{HeapEndSegment()} * 16;
  free_list = heap_start;
  SetBlock(heap_start, kEndOfList, heap_end - heap_start);
}

}  // namespace host

void* HeapAlloc(uint16_t size) {
  if (size == 0) return nullptr;
  uint32_t want = Granules(size);
  uint32_t previous = kEndOfList;
  for (uint32_t block = free_list; block != kEndOfList; block = NextOf(block)) {
    uint32_t have = SizeOf(block);
    if (have < want) {
      previous = block;
      continue;
    }
    uint32_t next = NextOf(block);
    if (have > want) {
      next = block + want;
      SetBlock(next, NextOf(block), have - want);
    }
    if (previous == kEndOfList) {
      free_list = next;
    } else {
      SetBlock(previous, next, SizeOf(previous));
    }
    return At(block);
  }
  return nullptr;
}

void HeapFree(void* pointer, uint16_t size) {
  if (pointer == nullptr || size == 0) return;
  uint32_t block = Linear(pointer);
  uint32_t length = Granules(size);
  if (block < heap_start || block + length > heap_end) return;
  uint32_t previous = kEndOfList;
  uint32_t next = free_list;
  while (next != kEndOfList && next < block) {
    previous = next;
    next = NextOf(next);
  }
  if (next != kEndOfList && block + length == next) {
    length += SizeOf(next);
    next = NextOf(next);
  }
  SetBlock(block, next, length);
  if (previous == kEndOfList) {
    free_list = block;
  } else if (previous + SizeOf(previous) == block) {
    SetBlock(previous, next, SizeOf(previous) + length);
  } else {
    SetBlock(previous, block, SizeOf(previous));
  }
}

namespace host {

std::vector<std::pair<uint32_t, uint32_t>> HeapFreeBlocks() {
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  for (uint32_t block = free_list; block != kEndOfList; block = NextOf(block))
    blocks.emplace_back(block, SizeOf(block));
  return blocks;
}

}  // namespace host
}  // namespace platform
