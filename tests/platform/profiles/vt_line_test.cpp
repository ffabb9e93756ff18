// The terminal profile on a real line (a socket pair): the question at the start of a call and
// its three outcomes, the line's own defaults, the wiring's choices (a VT caller's bytes both
// ways, a clear homed or not), and the output bound with the adaptation's growth counted.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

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
// What a telnet line says first: WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD.
const std::string OFFER = IAC + WILL + "\x01" + IAC + WILL + "\x03" + IAC + DO + "\x03";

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
      {IAC + WILL + TTYPE + Is("SyncTERM") + "\x82", TerminalProfile::kAnsi, "\x82"},
      {"\xc3\xa9" + IAC + WONT + TTYPE, TerminalProfile::kAnsi, "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    Renew();
    PeerSend(c.answer);
    FdLine& opened = Open(TerminalChoice::kAutomatic);
    EXPECT_FALSE(opened.AwaitingTerminalType());
    EXPECT_EQ(opened.terminal_profile(), c.profile) << c.keys;
    // A handed-over connection: the request goes with the DO, and is not repeated.
    EXPECT_EQ(PeerReceive(), OFFER + IAC + DO + TTYPE + SEND);
    EXPECT_EQ(Keys(), c.keys);
  }
}

// A client that says nothing: at the bound the profile is the one the line had (ANSI, as the
// wiring starts an automatic choice), and an answer that comes later changes nothing and is
// not asked for.
TEST_F(VtLine, NoAnswerWithinTheBoundKeepsTheProfile) {
  std::string error;
  std::unique_ptr<NetworkLine> network = OpenSocketLine(fds[0], NetworkEncoding(true), error);
  ASSERT_TRUE(network) << error;
  network->SetTerminalProfile(TerminalProfile::kAnsi);
  network->AskTerminalType(false);
  EXPECT_TRUE(network->AwaitingTerminalType());
  network->AwaitTerminalType(0);
  EXPECT_FALSE(network->AwaitingTerminalType());
  EXPECT_EQ(PeerReceive(), OFFER + IAC + DO + TTYPE);
  PeerSend(IAC + WILL + TTYPE + Is("XTERM") + "k");
  while (!network->HasInput()) RunEvents(1000);
  EXPECT_EQ(network->terminal_profile(), TerminalProfile::kAnsi);
  EXPECT_EQ(PeerReceive(50), "");
  network->Write(0xC9);
  network->Drain(1000);
  EXPECT_EQ(PeerReceive(), "\xc9");
}

TEST_F(VtLine, ALineWithoutTelnetCannotAskAndIsAnsi) {
  FdLine& opened = Open(TerminalChoice::kAutomatic, false);
  EXPECT_FALSE(opened.AwaitingTerminalType());
  EXPECT_EQ(opened.terminal_profile(), TerminalProfile::kAnsi);
  EXPECT_EQ(PeerReceive(50), "");
}

// Without a choice, a handed-over socket that speaks telnet asks (this client refuses: ANSI),
// and a raw one is ANSI at once, asking nothing; either way a clear is homed. ANSI-BBS, chosen,
// sends the kit's bytes exactly.
TEST_F(VtLine, TheLinesDefaultAndTheAnsiProfiles) {
  const struct {
    TerminalChoice choice;
    bool telnet;
    std::string asked;  // what the line said before the door's bytes
    TerminalProfile profile;
    std::string wire;
  } cases[] = {
      {TerminalChoice::kLineDefault, true, OFFER + IAC + DO + TTYPE + SEND, TerminalProfile::kAnsi,
       "\x1b[2J\x1b[H\xc9"},
      {TerminalChoice::kLineDefault, false, "", TerminalProfile::kAnsi, "\x1b[2J\x1b[H\xc9"},
      {TerminalChoice::kAnsi, true, OFFER, TerminalProfile::kAnsi, "\x1b[2J\x1b[H\xc9"},
      {TerminalChoice::kAnsiBbs, true, OFFER, TerminalProfile::kAnsiBbs, "\x1b[2J\xc9"},
      {TerminalChoice::kAnsiBbs, false, "", TerminalProfile::kAnsiBbs, "\x1b[2J\xc9"},
  };
  for (const auto& c : cases) {
    Renew();
    if (!c.asked.empty()) PeerSend(IAC + WONT + TTYPE);  // refused before it was asked
    FdLine& opened = Open(c.choice, c.telnet);
    EXPECT_EQ(opened.terminal_profile(), c.profile) << int(c.choice) << c.telnet;
    for (char byte : std::string("\x1b[2J\xc9")) opened.Write(static_cast<uint8_t>(byte));
    opened.Drain(1000);
    EXPECT_EQ(PeerReceive(), c.asked + c.wire) << int(c.choice) << c.telnet;
  }
}

// A line that calls out speaks telnet too: without a choice it offers, then asks (the request
// only once the far end agrees), and takes the far end's refusal as ANSI.
TEST(TcpLineDefault, OffersThenAsksAndARefusalIsAnsi) {
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listening, 1), 0);
  getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
  std::string heard;
  std::thread far_end([&] {  // answers the question when it comes, as a server's client would
    const int peer = accept(listening, nullptr, nullptr);
    const timeval bound{5, 0};  // a line that never asks fails the test rather than hang it
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    const std::string asked = OFFER + IAC + DO + TTYPE;
    heard.resize(asked.size());
    if (recv(peer, heard.data(), heard.size(), MSG_WAITALL) == static_cast<ssize_t>(asked.size()))
      send(peer, (IAC + WONT + TTYPE).data(), 3, 0);
    close(peer);
  });
  std::string error;
  const auto line = OpenLine(1, "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)), true,
                             TerminalChoice::kLineDefault, error);
  far_end.join();
  close(listening);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(heard, OFFER + IAC + DO + TTYPE);
  EXPECT_FALSE(static_cast<FdLine&>(*line).AwaitingTerminalType());
  EXPECT_EQ(static_cast<FdLine&>(*line).terminal_profile(), TerminalProfile::kAnsi);
}

// A VT profile chosen in the wiring adapts the bytes both ways.
TEST_F(VtLine, TheWiringsVtChoiceOnAHandedOverSocket) {
  FdLine& vt = Open(TerminalChoice::kVtUtf8);
  EXPECT_EQ(vt.terminal_profile(), TerminalProfile::kVtUtf8);
  for (char byte : std::string("\x1b[2J\xc9\xcd\r\xff")) vt.Write(static_cast<uint8_t>(byte));
  vt.Drain(1000);
  const std::string NUL(1, '\0');
  EXPECT_EQ(PeerReceive(), OFFER + "\x1b[2J\x1b[H\u2554\u2550\r" + NUL + "\u00a0");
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
  std::string adapted, wire = OFFER;
  for (char byte : sent) adaptation.Send(static_cast<uint8_t>(byte), adapted);
  for (char byte : adapted) telnet.Send(static_cast<uint8_t>(byte), wire);
  ASSERT_GE(got.size(), wire.size());
  EXPECT_TRUE(got.compare(0, wire.size(), wire) == 0);
  EXPECT_GT(got.size(), wire.size());  // some forced bytes had room
}

}  // namespace
}  // namespace platform::host
