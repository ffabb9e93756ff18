// The terminal profile on a real line (a socket pair): the question at the start of a call and
// its three outcomes, the line's own defaults, a VT caller's bytes both ways, and the output
// bound with the adaptation's growth counted.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/linux/lines/line_factory.h"
#include "platform/linux/lines/network_line.h"
#include "platform/linux/lines/telnet.h"
#include "platform/linux/lines/vt_output.h"
#include "platform/linux/runtime/host_events.h"
#include "tests/support/socket_peer.h"

namespace platform::host {
namespace {

const std::string IAC = "\xff", DO = "\xfd", WILL = "\xfb", WONT = "\xfc";
const std::string SB = "\xfa", SE = "\xf0", TTYPE = "\x18";
const std::string SEND = IAC + SB + TTYPE + "\x01" + IAC + SE;

std::string Is(const std::string& name) {
  return IAC + SB + TTYPE + std::string(1, '\0') + name + IAC + SE;
}

class VtLine : public tests::SocketPeerTest {
 protected:
  // The next call: the line closed, a new connection.
  void Renew() {
    line.reset();
    close(fds[1]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  std::string Name() const { return "socket:" + std::to_string(fds[0]); }
  // The line as the COM wiring opens it; the caller's bytes sent before are there for it.
  FdLine& Open(TerminalChoice choice, bool telnet = true) {
    std::string error;
    line = OpenLine(1, Name(), telnet, choice, error);
    EXPECT_TRUE(line) << error;
    return static_cast<FdLine&>(*line);
  }
  std::string Keys() {
    std::string keys;
    uint8_t byte;
    while (line->ReadByte(byte)) keys += static_cast<char>(byte);
    return keys;
  }
  std::unique_ptr<Line> line;
};

// What the caller's client answers, already on its way when the door asks: the profile that
// comes of it, and the keys typed meanwhile read as that terminal sends them.
TEST_F(VtLine, TheAnswerChoosesTheProfile) {
  const struct {
    std::string answer;
    TerminalProfile profile;
    std::string keys;
  } cases[] = {
      {IAC + WILL + TTYPE + "\xc3\xa9" + Is("XTERM-256COLOR"), TerminalProfile::kVtUtf8, "\x82"},
      {IAC + WILL + TTYPE + Is("SyncTERM") + "\x82", TerminalProfile::kAnsiBbs, "\x82"},
      {"\xc3\xa9" + IAC + WONT + TTYPE, TerminalProfile::kAnsiBbs, "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    Renew();
    PeerSend(c.answer);
    FdLine& opened = Open(TerminalChoice::kAutomatic);
    EXPECT_FALSE(opened.AwaitingTerminalType());
    EXPECT_EQ(opened.terminal_profile(), c.profile) << c.keys;
    // A handed-over connection: the request goes with the DO, and is not repeated.
    EXPECT_EQ(PeerReceive(), IAC + DO + TTYPE + SEND);
    EXPECT_EQ(Keys(), c.keys);
  }
}

// A client that says nothing: at the bound the profile is ANSI-BBS, and an answer that comes
// later changes nothing and is not asked for.
TEST_F(VtLine, NoAnswerWithinTheBoundIsAnsiBbs) {
  std::string error;
  std::unique_ptr<NetworkLine> network = OpenSocketLine(fds[0], true, error);
  ASSERT_TRUE(network) << error;
  network->AskTerminalType(false);
  EXPECT_TRUE(network->AwaitingTerminalType());
  network->AwaitTerminalType(0);
  EXPECT_FALSE(network->AwaitingTerminalType());
  EXPECT_EQ(PeerReceive(), IAC + DO + TTYPE);
  PeerSend(IAC + WILL + TTYPE + Is("XTERM") + "k");
  while (!network->HasInput()) RunEvents(1000);
  EXPECT_EQ(network->terminal_profile(), TerminalProfile::kAnsiBbs);
  EXPECT_EQ(PeerReceive(50), "");
  network->Write(0xC9);
  network->Drain(1000);
  EXPECT_EQ(PeerReceive(), "\xc9");
}

TEST_F(VtLine, ALineWithoutTelnetCannotAskAndIsAnsiBbs) {
  FdLine& opened = Open(TerminalChoice::kAutomatic, false);
  EXPECT_FALSE(opened.AwaitingTerminalType());
  EXPECT_EQ(opened.terminal_profile(), TerminalProfile::kAnsiBbs);
  EXPECT_EQ(PeerReceive(50), "");
}

// A socket the BBS hands over is ANSI-BBS unless the wiring says otherwise, and nothing is
// asked; a VT profile chosen in the wiring adapts the bytes both ways.
TEST_F(VtLine, TheWiringsChoiceOnAHandedOverSocket) {
  FdLine& plain = Open(TerminalChoice::kLineDefault);
  EXPECT_EQ(plain.terminal_profile(), TerminalProfile::kAnsiBbs);
  plain.Write(0xC9);
  plain.Drain(1000);
  EXPECT_EQ(PeerReceive(), "\xc9");
  Renew();

  FdLine& vt = Open(TerminalChoice::kVtUtf8);
  EXPECT_EQ(vt.terminal_profile(), TerminalProfile::kVtUtf8);
  for (char byte : std::string("\x1b[2J\xc9\xcd\r\xff")) vt.Write(static_cast<uint8_t>(byte));
  vt.Drain(1000);
  const std::string NUL(1, '\0');
  EXPECT_EQ(PeerReceive(), "\x1b[2J\x1b[H\u2554\u2550\r" + NUL + "\u00a0");
  PeerSend("\xe2\x95");  // a character cut across two reads
  RunEvents(100);
  PeerSend("\x94\x1b[A\xe2\x82\xac\r\n");
  std::string keys;
  while (keys.find('\r') == std::string::npos && vt.connected()) {
    RunEvents(100);
    keys += Keys();
  }
  EXPECT_EQ(keys, "\xc9\x1b[A\r");  // the euro sign has no CP437 byte
}

// Bytes that grow for a VT terminal (glyphs, sequences, wraps, CRs), to a caller who reads
// nothing for a while, then bytes a driver forces out: what is queued never passes the bound,
// and the wire carries the adaptation of everything the line took, in order.
TEST_F(VtLine, TheAdaptationsGrowthKeepsTheOutputBound) {
  FdLine& vt = Open(TerminalChoice::kVtUtf8);
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string pattern =
      "\xdb\xb0\r\n\x1b[0;1;36m\x01\x1b[2J" + std::string(78, '\xcd') + "\x1b[s\r\x1b[u\x1b[44m\n";
  std::string sent;
  size_t most = 0;
  for (int rounds = 0; rounds < 1000 && vt.CanWrite(); ++rounds) {
    while (vt.CanWrite()) {
      const char byte = pattern[sent.size() % pattern.size()];
      vt.Write(static_cast<uint8_t>(byte));
      sent += byte;
      most = std::max(most, vt.QueuedOutput());
    }
    RunEvents(0);
  }
  for (int i = 0; i < 100; ++i) {
    vt.Write(0xDB);
    most = std::max(most, vt.QueuedOutput());
  }
  EXPECT_LE(most, FdLine::kOutputLimit);
  const std::string got = PeerReceiveRest();
  VtOutput adaptation;
  TelnetCodec telnet(true);
  std::string adapted, wire;
  for (char byte : sent) adaptation.Send(static_cast<uint8_t>(byte), adapted);
  for (char byte : adapted) telnet.Send(static_cast<uint8_t>(byte), wire);
  ASSERT_GE(got.size(), wire.size());
  EXPECT_TRUE(got.compare(0, wire.size(), wire) == 0);
  EXPECT_GT(got.size(), wire.size());  // some forced bytes had room
}

}  // namespace
}  // namespace platform::host
