// Asking a telnet client for its terminal type (RFC 1091) and choosing the profile: what the
// door sends and takes, in the chunks the client's bytes arrive in, the names, and the wiring's
// option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/boot/com_wiring.h"
#include "platform/linux/lines/telnet.h"
#include "platform/linux/lines/terminal_profile.h"

namespace platform::host {
namespace {

// Held as std::string, not as bare literals, so that + joins them at run time; a hex escape
// written straight before a letter such as A or B would take that letter in as another hex digit.
const std::string IAC = "\xff", DO = "\xfd", DONT = "\xfe", WILL = "\xfb", WONT = "\xfc";
const std::string SB = "\xfa", SE = "\xf0", TTYPE = "\x18";
// Six bytes in all, the length that decides the overhang checked further down.
const std::string SEND = IAC + SB + TTYPE + "\x01" + IAC + SE;

// The zero byte is built as std::string(1, '\0') because a "\0" literal would be appended as an
// empty C string and the byte would vanish. The name goes in as given: an 0xFF inside it is not
// doubled here, so the case that needs one spells out its own bytes.
std::string Is(const std::string& name) {
  return IAC + SB + TTYPE + std::string(1, '\0') + name + IAC + SE;
}

using Query = TelnetCodec::TypeQuery;

// One conversation with the codec. Whatever the chunks hold besides negotiation must add up to
// "keys", since the test checks the same text for each row.
struct Exchange {
  const char* name;
  bool requestNow;
  std::vector<std::string> chunks;  // what the client sends
  // The first is what AskTerminalType returns; the second is gathered from Receive over all the
  // chunks, so it shows the order of the answers but not which byte brought each one.
  std::string asked, replies;       // what the door sends first, and in answer
  // The state after the last byte. It is needed beside the name, because a refusal and an empty
  // answer both leave the name empty and only kRefused or kAnswered tells them apart.
  Query query;
  std::string terminalType;
};

class TerminalTypeTest : public ::testing::TestWithParam<Exchange> {};

// The question has to come before the client's bytes: the same WILL is answered with the request
// once the codec has asked, and with DONT when it has not.
TEST_P(TerminalTypeTest, AsksOnceAndTakesTheFirstAnswer) {
  const Exchange& e = GetParam();
  TelnetCodec codec(true);
  EXPECT_EQ(codec.AskTerminalType(e.requestNow), e.asked);
  std::string data, reply;
  for (const std::string& chunk : e.chunks)
    for (char byte : chunk) codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, e.replies);
  EXPECT_EQ(data, "keys");  // the negotiation is never taken for keys
  EXPECT_EQ(codec.type_query(), e.query);
  EXPECT_EQ(codec.terminal_type(), e.terminalType);
}

// The last argument makes each row's name part of its test's name, so names must be unique and
// hold only letters and digits, with no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTypeTest,
    ::testing::Values(
        Exchange{"AgreedThenAnswered",
                 false,
                 {IAC + WILL + TTYPE + "ke", "ys" + Is("XTERM")},
                 IAC + DO + TTYPE,
                 SEND,
                 Query::kAnswered,
                 "XTERM"},
        Exchange{"AnswerSplitEverywhere",
                 false,
                 {IAC, WILL, TTYPE, "k", IAC, SB, TTYPE, std::string(1, '\0'), "VT", "100", IAC,
                  SE + "eys"},
                 IAC + DO + TTYPE,
                 SEND,
                 Query::kAnswered,
                 "VT100"},
        // A connection a BBS negotiated: the request goes with the DO, and the client's WILL
        // (or none, the option being on already) brings no second one.
        Exchange{"AskedAtOnce",
                 true,
                 {IAC + WILL + TTYPE + Is("ANSI") + "keys"},
                 IAC + DO + TTYPE + SEND,
                 "",
                 Query::kAnswered,
                 "ANSI"},
        Exchange{"AskedAtOnceOptionAlreadyOn",
                 true,
                 {"keys" + Is("syncterm")},
                 IAC + DO + TTYPE + SEND,
                 "",
                 Query::kAnswered,
                 "syncterm"},
        Exchange{"Refused",
                 false,
                 {IAC + WONT + TTYPE + "keys" + Is("XTERM")},
                 IAC + DO + TTYPE,
                 "",
                 Query::kRefused,
                 ""},
        Exchange{"TurnedOffAfterAgreeing",
                 false,
                 {IAC + WILL + TTYPE + IAC + WONT + TTYPE + "keys"},
                 IAC + DO + TTYPE,
                 SEND + IAC + DONT + TTYPE,
                 Query::kRefused,
                 ""},
        // Only the first answer counts; a client cycling through its list is not asked again.
        Exchange{"OnlyTheFirstAnswer",
                 false,
                 {IAC + WILL + TTYPE + Is("XTERM") + Is("XTERM-256COLOR") + "keys"},
                 IAC + DO + TTYPE,
                 SEND,
                 Query::kAnswered,
                 "XTERM"},
        Exchange{"IacIacInTheName",
                 false,
                 {IAC + WILL + TTYPE + IAC + SB + TTYPE + std::string(1, '\0') + "A" + IAC + IAC +
                  "B" + IAC + SE + "keys"},
                 IAC + DO + TTYPE,
                 SEND,
                 Query::kAnswered,
                 "A\xff"
                 "B"},
        Exchange{"AnEmptyAnswerIsAnAnswer",
                 false,
                 {IAC + WILL + TTYPE + Is("") + "keys"},
                 IAC + DO + TTYPE,
                 SEND,
                 Query::kAnswered,
                 ""},
        Exchange{"ALongNameIsCut",
                 false,
                 {IAC + WILL + TTYPE + Is(std::string(300, 'n')) + "keys"},
                 IAC + DO + TTYPE,
                 SEND,
                 Query::kAnswered,
                 std::string(TelnetCodec::kMostTerminalType, 'n')},
        // The client asking the door for its own type is refused, as before.
        Exchange{"TheDoorSendsNoTypeOfItsOwn",
                 false,
                 {IAC + DO + TTYPE + IAC + SB + TTYPE + "\x01" + IAC + SE + "keys"},
                 IAC + DO + TTYPE,
                 IAC + WONT + TTYPE,
                 Query::kAsked,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An offer nobody asked for is turned down with DONT, and the answer that follows it leaves the
// state at kNotAsked.
TEST(TerminalTypeQuestion, NotAskedNothingIsTaken) {
  TelnetCodec codec(true);
  std::string data, reply;
  for (char byte : IAC + WILL + TTYPE + Is("XTERM"))
    codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, IAC + DONT + TTYPE);
  EXPECT_EQ(codec.type_query(), Query::kNotAsked);
  EXPECT_EQ(TelnetCodec(false).AskTerminalType(false), "");  // a raw line cannot ask
}

// Giving up ends in the same state as a refusal. The late WILL gets no reply at all, neither the
// request nor the DONT that a codec which never asked would send, and the complete answer after it
// leaves the name empty.
TEST(TerminalTypeQuestion, GivenUpALateAnswerIsNeitherAskedForNorTaken) {
  TelnetCodec codec(true);
  codec.AskTerminalType(false);
  codec.GiveUpTerminalType();
  std::string data, reply;
  for (char byte : IAC + WILL + TTYPE + Is("XTERM"))
    codec.Receive(static_cast<uint8_t>(byte), data, reply);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(codec.type_query(), Query::kRefused);
  EXPECT_EQ(codec.terminal_type(), "");
}

// A line sizes its reads by the overhang before each read: the request that the client's WILL
// brings, once, keeps within it, wherever the reads are cut.
TEST(TerminalTypeQuestion, AnswersKeepWithinTheOverhangOfTheirRead) {
  // 93 bytes: the WILL that brings the six-byte request, then thirty three-byte commands, one for
  // each option from 0 to 29.
  std::string storm = IAC + WILL + TTYPE;
  for (int option = 0; option < 30; ++option) storm += IAC + DO + static_cast<char>(option);
  // Sizes that are not multiples of three make the cuts drift through the commands, so reads end
  // after the first, second and third byte of one. With one-byte reads, the third byte alone
  // brings the six bytes of the request, so the overhang before it must be at least 5.
  for (size_t size = 1; size <= 7; ++size) {
    TelnetCodec codec(true);
    codec.AskTerminalType(false);
    std::string data;
    for (size_t at = 0; at < storm.size(); at += size) {
      // The last read may be short: 93 bytes in sevens leave 2.
      const size_t count = std::min(size, storm.size() - at);
      // Taken before the bytes go in, as a line must do to size its read; receiving them can
      // change the value. The reply starts empty for each read, so the bound is checked read by
      // read and not on the total.
      const size_t overhang = codec.AnswerOverhang();
      std::string reply;
      for (size_t i = at; i < at + count; ++i)
        codec.Receive(static_cast<uint8_t>(storm[i]), data, reply);
      EXPECT_LE(reply.size(), count + overhang) << size << " " << at;
      EXPECT_LE(overhang, TelnetCodec::kMostAnswerOverhang);
    }
    // Two still covers a three-byte answer set off by a read of one byte, the last of a command
    // cut earlier.
    EXPECT_EQ(codec.AnswerOverhang(), 2u);  // asked for: no request to come any more
  }
}

// Case does not matter, and a known name may carry a suffix after a hyphen, but a longer word that
// merely starts with one, as xtermish does, is not taken for it. Names that are not recognised,
// and the empty one, give kAnsi.
TEST(TerminalProfile, ChosenFromTheTerminalTypeName) {
  const struct {
    const char* name;
    TerminalProfile profile;
  } cases[] = {
      {"XTERM", TerminalProfile::kVtUtf8},
      {"xterm-256color", TerminalProfile::kVtUtf8},
      {"SCREEN.XTERM-256COLOR", TerminalProfile::kVtUtf8},
      {"tmux-256color", TerminalProfile::kVtUtf8},
      {"screen", TerminalProfile::kVtUtf8},
      {"LINUX", TerminalProfile::kVtUtf8},
      {"VT100", TerminalProfile::kVtUtf8},
      {"vt220", TerminalProfile::kVtUtf8},
      {"rxvt-unicode-256color", TerminalProfile::kVtUtf8},
      {"xterm-kitty", TerminalProfile::kVtUtf8},
      {"PUTTY", TerminalProfile::kVtUtf8},
      {"ANSI", TerminalProfile::kAnsi},
      {"ansi-bbs", TerminalProfile::kAnsi},
      {"syncterm", TerminalProfile::kAnsi},
      {"PCANSI", TerminalProfile::kAnsi},
      {"vt52", TerminalProfile::kAnsi},
      {"vt", TerminalProfile::kAnsi},
      {"UNKNOWN", TerminalProfile::kAnsi},
      {"", TerminalProfile::kAnsi},
      {"xtermish", TerminalProfile::kAnsi},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileForTerminalType(c.name), c.profile) << c.name;
}

// Leaving the option out gives kLineDefault, which is kept apart from the kAutomatic that
// term=auto asks for.
TEST(TerminalProfile, TheWiringsOption) {
  const struct {
    const char* value;
    TerminalChoice choice;
  } cases[] = {
      {"socket:3", TerminalChoice::kLineDefault},
      {"socket:3,term=ansi", TerminalChoice::kAnsi},
      {"stdio,term=ansi-bbs", TerminalChoice::kAnsiBbs},
      {"listen:2323,term=vt", TerminalChoice::kVtUtf8},
      {"tty:/dev/ttyS0,term=auto,uart=16450", TerminalChoice::kAutomatic},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<ComWiring> wiring = ParseComWiring(c.value, error);
    // Stops the test on a failed parse, since the next line reads through the optional.
    ASSERT_TRUE(wiring) << c.value << ": " << error;
    EXPECT_EQ(wiring->terminal, c.choice) << c.value;
  }
  // Unlike the client's names above, the option's values are matched exactly: capitals, a
  // terminal's name in place of a choice, an empty value, a missing equals sign and a dropped
  // hyphen are each rejected.
  for (const char* bad : {"socket:3,term=", "socket:3,term=VT", "socket:3,term=xterm", "pty,term",
                          "pty,term=ansibbs"}) {
    std::string error;
    EXPECT_FALSE(ParseComWiring(bad, error)) << bad;
    EXPECT_NE(error.find("unknown option"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace platform::host
