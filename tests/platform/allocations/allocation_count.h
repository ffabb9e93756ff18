// The allocations this test program has made so far: its global operator new counts them
// (steady_state_test.cpp replaces it for the whole binary, which is why these tests are a
// folder of their own).
#pragma once

#include <cstdint>

namespace vaskor::testing {

uint64_t AllocationCount();

}  // namespace vaskor::testing
