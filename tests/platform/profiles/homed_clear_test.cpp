// The ANSI profile's clear screen: ED 2 is followed by a cursor home, and nothing else changes,
// however the kit's bytes are cut into writes.
#include "platform/linux/lines/homed_clear.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::host {
namespace {

const std::string CSI = "\x1b[", HOME = "\x1b[H";

TEST(HomedClear, OnlyAWholeEd2IsFollowedByAHome) {
  const struct {
    const char* name;
    std::string sent, wire;
  } cases[] = {
      {"clear", CSI + "2J", CSI + "2J" + HOME},
      {"clear after text and before it", "ab" + CSI + "2Jc", "ab" + CSI + "2J" + HOME + "c"},
      {"two clears", CSI + "2J" + CSI + "2J", CSI + "2J" + HOME + CSI + "2J" + HOME},
      {"an ESC that begins nothing, then the clear", "\x1b\x1b[2J", "\x1b" + CSI + "2J" + HOME},
      {"a sequence cut by a new one", CSI + "2" + CSI + "2J", CSI + "2" + CSI + "2J" + HOME},
      {"erase below", CSI + "J" + CSI + "0J", CSI + "J" + CSI + "0J"},
      {"erase above", CSI + "1J", CSI + "1J"},
      {"other parameters", CSI + "12J" + CSI + "22J" + CSI + "0;2J",
       CSI + "12J" + CSI + "22J" + CSI + "0;2J"},
      {"erase the line", CSI + "2K", CSI + "2K"},
      {"text that looks like it", "[2J 2J", "[2J 2J"},
      {"a private form", CSI + "?2J", CSI + "?2J"},
  };
  for (const auto& c : cases) {
    // Whole, and a byte a write: the clear is followed across writes.
    HomedClear whole;
    std::string out;
    for (char byte : c.sent) whole.Send(static_cast<uint8_t>(byte), out);
    EXPECT_EQ(out, c.wire) << c.name;
    HomedClear split;
    std::string joined;
    for (char byte : c.sent) {
      std::string piece;
      split.Send(static_cast<uint8_t>(byte), piece);
      joined += piece;
    }
    EXPECT_EQ(joined, c.wire) << c.name;
    EXPECT_TRUE(whole.Outside()) << c.name;
  }
}

// Each byte goes out as it comes, none held; only a sequence begun is not outside, and a new
// call starts outside it.
TEST(HomedClear, NothingIsHeldAndResetEndsASequenceBegun) {
  HomedClear homing;
  std::string out;
  for (char byte : CSI + "2") {
    homing.Send(static_cast<uint8_t>(byte), out);
    EXPECT_FALSE(homing.Outside());
  }
  EXPECT_EQ(out, CSI + "2");
  homing.Reset();
  EXPECT_TRUE(homing.Outside());
  out.clear();
  homing.Send('J', out);
  EXPECT_EQ(out, "J");
}

}  // namespace
}  // namespace platform::host
