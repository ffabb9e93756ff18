// Telnet decoding and answers: tables of what the client sends, in the chunks it arrives in.
#include "platform/linux/lines/telnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::host {
namespace {

const std::string IAC = "\xff", DO = "\xfd", DONT = "\xfe", WILL = "\xfb", WONT = "\xfc";
const std::string SB = "\xfa", SE = "\xf0";
const std::string ECHO_ = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f";

struct DecodeCase {
  const char* name;
  bool telnet;
  std::vector<std::string> chunks;
  std::string data;
  std::string reply;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class TelnetDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecodeTest, DecodesAsTheClientMeantIt) {
  const DecodeCase& c = GetParam();
  TelnetCodec codec(c.telnet);
  std::string data, reply;
  for (const std::string& chunk : c.chunks)
    for (char byte : chunk) codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(reply, c.reply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetDecodeTest,
    ::testing::Values(
        DecodeCase{"CrLfIsOneEnter", true, {"ab\r\ncd"}, "ab\rcd", ""},
        DecodeCase{"CrNulIsOneEnter", true, {std::string("x\r\0y", 4)}, "x\ry", ""},
        DecodeCase{"CrLfSplitAcrossReads", true, {"a\r", "\nb"}, "a\rb", ""},
        DecodeCase{"BareCrStaysCr", true, {"\r\r\n", "z"}, "\r\rz", ""},
        DecodeCase{"BareLfPasses", true, {"a\nb"}, "a\nb", ""},
        DecodeCase{"IacIacIsOneFF", true, {IAC + IAC + "q"}, "\xffq", ""},
        DecodeCase{"IacIacSplit", true, {"q" + IAC, IAC}, "q\xff", ""},
        DecodeCase{
            "DoEchoSplitAcrossReads", true, {"a" + IAC, DO, ECHO_ + "b"}, "ab", IAC + WILL + ECHO_},
        DecodeCase{"DoOtherIsRefused", true, {IAC + DO + TTYPE}, "", IAC + WONT + TTYPE},
        DecodeCase{"WillOtherIsRefused", true, {IAC + WILL + NAWS}, "", IAC + DONT + NAWS},
        DecodeCase{
            "WillSgaIsAccepted", true, {IAC + WILL + SGA + IAC + WILL + SGA}, "", IAC + DO + SGA},
        DecodeCase{
            "DontWhatIsOffIsIgnored", true, {IAC + DONT + ECHO_ + IAC + WONT + NAWS}, "", ""},
        DecodeCase{"SubnegotiationIsSkipped",
                   true,
                   {IAC + SB + TTYPE + "\x00VT" + IAC, IAC + "x" + IAC + SE + "z"},
                   "z",
                   ""},
        DecodeCase{"CommandsAreNotKeys", true, {"a" + IAC + "\xf1" + IAC + "\xf6" + "b"}, "ab", ""},
        DecodeCase{"RawPassesIacAndKeepsTheEnterRule",
                   false,
                   {IAC + DO + ECHO_ + "\r\nx\n"},
                   IAC + DO + ECHO_ + "\rx\n",
                   ""}));

// The client's acknowledgements are not answered, even one that acknowledges again (as a
// client that had the options on from the BBS before the door may): nothing goes back and
// forth.
TEST(TelnetCodec, TheOfferIsNotAnsweredTwice) {
  TelnetCodec codec(true);
  EXPECT_EQ(codec.Offer(), IAC + WILL + ECHO_ + IAC + WILL + SGA + IAC + DO + SGA);
  std::string data, reply;
  for (int again = 0; again < 2; ++again)
    for (char byte : IAC + DO + ECHO_ + IAC + DO + SGA + IAC + WILL + SGA)
      codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, "");
  // The client changes its mind later: that is answered.
  for (char byte : IAC + DONT + ECHO_) codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, IAC + WONT + ECHO_);
  reply.clear();
  for (char byte : IAC + DO + ECHO_) codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, IAC + WILL + ECHO_);
}

TEST(TelnetCodec, ARefusedOfferIsNotAnswered) {
  TelnetCodec codec(true);
  codec.Offer();
  std::string data, reply;
  for (char byte : IAC + DONT + ECHO_ + IAC + WONT + SGA)
    codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, "");
}

// A line sizes its reads by this rule to keep its answers within its output bound: a storm
// of commands cut at every offset never answers a read with more than it plus the overhang.
TEST(TelnetCodec, AnswersToAReadNeverPassItsSizeAndTheOverhang) {
  std::string storm;
  for (int option = 0; option < 40; ++option)
    storm += IAC + (option % 2 ? DO : WILL) + static_cast<char>(option);
  for (size_t size = 1; size <= 7; ++size) {
    for (size_t first = 0; first < 3; ++first) {
      TelnetCodec codec(true);
      std::string data, total;
      for (size_t at = 0; at < storm.size();) {
        const size_t count = std::min(at == 0 ? first + 1 : size, storm.size() - at);
        std::string reply;
        for (size_t i = at; i < at + count; ++i)
          codec.Receive(static_cast<uint8_t>(storm[i]), data, reply);
        EXPECT_LE(reply.size(), count + TelnetCodec::kMostAnswerOverhang) << size << " " << at;
        total += reply;
        at += count;
      }
      EXPECT_EQ(total.size(), storm.size()) << size;  // each option is asked once: all answered
    }
  }
}

// What goes on the wire for what the door sends, the held CR released at the end.
TEST(TelnetCodec, SendingKeepsTheNetworksCrRuleAndIacOnlyInTelnet) {
  const std::string NUL(1, '\0');
  const struct {
    bool telnet;
    std::string sent, wire;
  } cases[] = {
      {true, "a\r\nb", "a\r\nb"},
      {true, "a\rb", "a\r" + NUL + "b"},
      {true, "\r" + NUL + "x", "\r" + NUL + NUL + "x"},  // the screen's NUL is not padding
      {true, "\r\r\n", "\r" + NUL + "\r\n"},
      {true, "\r\xff", "\r" + NUL + IAC + IAC},
      {true, "\n\r", "\n\r" + NUL},  // held at the end, released as CR NUL
      {true, "\xff", IAC + IAC},
      {false, "a\rb\r" + NUL + "\xff\r", "a\rb\r" + NUL + "\xff\r"},
  };
  for (const auto& c : cases) {
    TelnetCodec codec(c.telnet);
    std::string out;
    size_t most_held = 0;
    for (char byte : c.sent) {
      const size_t before = out.size() + codec.HeldBytes();
      const size_t out_before = out.size();
      const bool as_is = codec.PassesAsIs(static_cast<uint8_t>(byte));
      codec.Send(static_cast<uint8_t>(byte), out);
      // A line counts a held CR as queued: no byte grows that count by more than two.
      EXPECT_LE(out.size() + codec.HeldBytes(), before + 2);
      if (as_is) {  // a line appends such a byte itself, without the codec
        EXPECT_EQ(out.size(), out_before + 1);
        EXPECT_EQ(out.back(), byte);
        EXPECT_EQ(codec.HeldBytes(), 0u);
      }
      most_held = std::max(most_held, codec.HeldBytes());
    }
    codec.ReleaseHeld(out);
    EXPECT_EQ(out, c.wire) << c.telnet << " " << ::testing::PrintToString(c.sent);
    EXPECT_EQ(codec.HeldBytes(), 0u);
    if (!c.telnet) {
      EXPECT_EQ(most_held, 0u);
    }
  }
  EXPECT_EQ(TelnetCodec(false).Offer(), "");
}

}  // namespace
}  // namespace platform::host
