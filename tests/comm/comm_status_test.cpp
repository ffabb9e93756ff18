/*
 * Checks the small helpers the serial code shares: hexadecimal formatting, range checks,
 * allocation that reports failure through its result and a null block, and the global status word.
 */
#include "comm/comm_status.h"

#include <gtest/gtest.h>

namespace vaskor {
namespace {

TEST(HexWord, FourUpperCaseDigitsWithLeadingZeros) {
  const struct {
    uint16_t value;
    const char* text;
  } cases[] = {{0, "0000"}, {0xABCD, "ABCD"}, {0x00F1, "00F1"}, {0xFFFF, "FFFF"}, {4096, "1000"}};
  for (const auto& c : cases) EXPECT_EQ(HexWord(c.value), c.text) << c.value;
}

TEST(InRange, InclusiveAndUnsigned) {
  EXPECT_TRUE(InRange(10, 10, 10));
  EXPECT_FALSE(InRange(9, 10, 65521));
  // As a signed 16-bit number 65521 would be -15, below 10, so this fails if the comparison is
  // ever made signed.
  EXPECT_TRUE(InRange(65521, 10, 65521));
  EXPECT_FALSE(InRange(65522, 10, 65521));
  EXPECT_FALSE(InRange(0x8000, 0, 0x7FFF));  // no sign games
}

TEST(TryAlloc, NullBlockOnExhaustionAndFreeBlockClears) {
  // Starts non-null so that the null seen after the failed call must have been written by
  // TryAlloc.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(TryAlloc(p, 0));  // nothing to give
  EXPECT_EQ(p, nullptr);
  ASSERT_TRUE(TryAlloc(p, 100));
  EXPECT_NE(p, nullptr);
  FreeBlock(p, 100);
  EXPECT_EQ(p, nullptr);
  FreeBlock(p, 100);  // a null block is left alone
  EXPECT_EQ(p, nullptr);
}

TEST(CommStatus, SetAndGet) {
  SetCommStatus(12923);
  EXPECT_EQ(GetCommStatus(), 12923);
  EXPECT_EQ(CommStatus % kErrorClass, kTimedOut);
}

}  // namespace
}  // namespace vaskor
