// The network lines on real sockets: telnet on the wire, carrier from the connection,
// hang-up, and back-pressure in both directions.
#include "platform/linux/lines/network_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/cpu.h"
#include "platform/linux/lines/homed_clear.h"
#include "platform/linux/lines/telnet.h"
#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/tick_count.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/memory.h"
#include "tests/support/socket_peer.h"

namespace platform::host {
namespace {

// What a telnet line says first: WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD.
const std::string kOffer = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03";

// What the wire carries for data the line sends: its encoding, the held CR let go at the end.
std::string WireOf(bool telnet, const std::string& data) {
  TelnetCodec codec(telnet);
  std::string wire;
  for (char byte : data) codec.Send(static_cast<uint8_t>(byte), wire);
  codec.ReleaseHeld(wire);
  return wire;
}

// The kit's bytes with each clear screen homed, as the ANSI profile sends them.
std::string HomedOf(const std::string& data) {
  HomedClear homing;
  std::string homed;
  for (char byte : data) homing.Send(static_cast<uint8_t>(byte), homed);
  return homed;
}

class SocketPair : public tests::SocketPeerTest {
 protected:
  // The line on a handed-over connection; a telnet line's offer, the first thing on the wire
  // while the caller is there, has been read off it, so the wire holds what came after.
  std::unique_ptr<NetworkLine> Open(bool telnet = true) {
    std::string error;
    auto line = OpenSocketLine(fds[0], NetworkEncoding(telnet), error);
    EXPECT_TRUE(line) << error;
    if (line && telnet && line->connected()) {
      EXPECT_EQ(PeerReceive(), kOffer);
    }
    return line;
  }
  static std::string Drain(Line& line) {
    std::string got;
    uint8_t byte;
    while (line.ReadByte(byte)) got += static_cast<char>(byte);
    return got;
  }
};

TEST_F(SocketPair, ANonSocketIsRefused) {
  std::string error;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_FALSE(OpenSocketLine(pipe_fds[0], NetworkEncoding(true), error));
  EXPECT_FALSE(error.empty());
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(fds[0]);
}

// The client's DO ECHO acknowledges the offer and is not answered; its DO NAWS is refused.
TEST_F(SocketPair, TelnetIsDecodedAndAnsweredOnTheWire) {
  auto line = Open();
  EXPECT_TRUE(line->GetModemInputs().dcd);
  PeerSend(
      "\xff\xfd\x01\xff\xfd\x1f"
      "a\r\n"
      "\xff");  // DO ECHO, DO NAWS, then an IAC split across reads
  RunEvents(100);
  PeerSend(
      "\xff"
      "b\r");
  RunEvents(100);
  PeerSend(std::string("\0c", 2));
  RunEvents(100);
  EXPECT_EQ(Drain(*line),
            "a\r\xff"
            "b\rc");
  line->Write(0xFF);
  line->Write('z');
  line->Drain(1000);
  EXPECT_EQ(PeerReceive(),
            "\xff\xfc\x1f\xff\xff"
            "z");
}

TEST_F(SocketPair, RawPassesEverythingButTheEnterRule) {
  auto line = Open(false);
  PeerSend("\xff\xfd\x01\r\nx\n");
  RunEvents(100);
  EXPECT_EQ(Drain(*line), "\xff\xfd\x01\rx\n");
  line->Write(0xFF);
  line->Drain(1000);
  EXPECT_EQ(PeerReceive(), "\xff");
}

// A CR waits for the byte after it; one that ends the output goes as CR NUL when the line
// drains, or once a whole tick has passed with nothing after it.
TEST_F(SocketPair, AHeldCrGoesWithWhatFollowsOrAloneAtTheEnd) {
  auto line = Open();
  for (char byte : std::string("one\r\ntwo\r")) line->Write(static_cast<uint8_t>(byte));
  EXPECT_EQ(PeerReceive(100), "");
  RunEvents(0);
  EXPECT_EQ(PeerReceive(), "one\r\ntwo");
  line->Poll();  // the tick the CR was written in
  EXPECT_EQ(PeerReceive(50), "");
  line->Poll();
  RunEvents(0);
  EXPECT_EQ(PeerReceive(), std::string("\r\0", 2));
  line->Write('\r');
  line->Drain(1000);
  EXPECT_EQ(PeerReceive(), std::string("\r\0", 2));
}

// The answer to a caller's key begins on the wire at once: the first byte written after the
// program has waited with nothing to send goes to the host by itself (on telnet the CR it
// holds goes with the byte after it), the rest gathers until the program waits again or a
// whole piece is queued. Output that goes on through a wait in which the line wrote is not
// cut up. The line writes synchronously, so what it wrote is there to read without waiting.
TEST_F(SocketPair, TheFirstByteAfterAnIdleWaitLeavesAtOnceTheRestInPieces) {
  for (bool telnet : {false, true}) {
    PairAgainIfHungUp();
    auto line = Open(telnet);
    NoteProgramWait();
    const std::string answer = telnet ? "\r\nok" : "ok\r\n";
    for (char byte : answer) line->Write(static_cast<uint8_t>(byte));
    EXPECT_EQ(PeerReceive(0), telnet ? "\r\n" : "o") << telnet;
    NoteProgramWait();  // the program's next wait, in which the line writes the rest
    RunEvents(0);
    EXPECT_EQ(PeerReceive(0), telnet ? "ok" : "k\r\n") << telnet;

    // Output that goes on after that wait, with no wait between: nothing leaves until a
    // piece is full, then all of it.
    for (size_t i = 0; i + 1 < FdLine::kWriteChunk; ++i) line->Write('x');
    EXPECT_EQ(PeerReceive(0), "") << telnet;
    line->Write('y');
    EXPECT_EQ(PeerReceive(0), std::string(FdLine::kWriteChunk - 1, 'x') + "y") << telnet;
    NoteProgramWait();  // a wait with nothing to send: the next answer begins at once again
    line->Write('z');
    EXPECT_EQ(PeerReceive(0), "z") << telnet;
    line.reset();
    PeerHangUp();
  }
}

// Before the door does host work that sends nothing (a file's open or read, a wait), what it
// has written leaves, whole pieces or not: a caller sees an answer while the door reads the
// rest of it. A line whose host takes no more keeps its queue for the watch; a line whose
// caller has gone has nothing left to flush.
TEST_F(SocketPair, WhatIsQueuedLeavesBeforeHostWork) {
  auto line = Open(false);
  NoteProgramWait();
  for (char byte : std::string("\x1b[2J")) line->Write(static_cast<uint8_t>(byte));
  EXPECT_EQ(PeerReceive(0), "\x1b");
  FlushOutputBeforeHostWork();
  EXPECT_EQ(PeerReceive(0), "[2J");
  FlushOutputBeforeHostWork();  // nothing queued: nothing written
  EXPECT_EQ(PeerReceive(0), "");

  // A peer that reads nothing: the host fills, what is left stays queued and goes once the
  // peer reads and the program waits.
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string written;
  for (int rounds = 0; rounds < 1000 && line->CanWrite(); ++rounds) {
    for (int i = 0; i < 100 && line->CanWrite(); ++i) {
      line->Write(static_cast<uint8_t>('a' + written.size() % 26));
      written += static_cast<char>('a' + written.size() % 26);
    }
    FlushOutputBeforeHostWork();
  }
  ASSERT_FALSE(line->CanWrite());
  const size_t queued = line->QueuedOutput();
  FlushOutputBeforeHostWork();
  EXPECT_EQ(line->QueuedOutput(), queued);
  std::string got;
  while (got.size() < written.size()) {
    got += PeerReceive(0);
    RunEvents(0);
  }
  EXPECT_EQ(got, written);

  PeerHangUp();
  RunEvents(0);
  EXPECT_FALSE(line->connected());
  FlushOutputBeforeHostWork();
}

// CRs and 0xFF bytes, which grow on the wire, to a caller who reads nothing for a while:
// the queue keeps its bound, and the wire carries each CR followed by LF or NUL.
TEST_F(SocketPair, CrsAndIacsKeepTheOutputBound) {
  auto line = Open();
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string pattern("\r\xff\r\r\nx\r\0", 8);
  std::string sent;
  size_t most = 0;
  for (int rounds = 0; rounds < 1000 && line->CanWrite(); ++rounds) {
    while (line->CanWrite()) {
      const char byte = pattern[sent.size() % pattern.size()];
      line->Write(static_cast<uint8_t>(byte));
      sent += byte;
      most = std::max(most, line->QueuedOutput());
    }
    RunEvents(0);
  }
  for (int i = 0; i < 100; ++i) {  // a driver forcing bytes out on top
    line->Write('\r');
    most = std::max(most, line->QueuedOutput());
  }
  EXPECT_LE(most, FdLine::kOutputLimit);
  const std::string got = PeerReceiveRest();
  std::string wire;
  for (size_t i = 0; i < sent.size(); ++i) {
    wire += sent[i];
    if (sent[i] == '\xff') wire += '\xff';
    if (sent[i] == '\r' && (i + 1 == sent.size() || sent[i + 1] != '\n')) wire += '\0';
  }
  ASSERT_GE(got.size(), wire.size());
  EXPECT_TRUE(got.substr(0, wire.size()) == wire);
  for (size_t i = wire.size(); i < got.size(); i += 2)  // the forced CRs, each as CR NUL
    EXPECT_EQ(got.substr(i, 2), std::string("\r\0", 2));
}

// Long runs of plain bytes between CRs, LFs, NULs, 0xFF bytes and sequences (clear screens
// among them), to a caller who reads only now and then: whether a byte goes straight into the
// queue or through the encoding, with a piece begun or not and the host's buffer full or not,
// the wire is the encoding's, for each terminal profile.
TEST_F(SocketPair, TheWireIsTheEncodingsWhicheverWayEachByteIsQueued) {
  using enum TerminalProfile;
  for (const auto& [telnet, profile] : {std::pair{false, kAnsiBbs},
                                        {true, kAnsiBbs},
                                        {true, kVtUtf8},
                                        {false, kAnsi},
                                        {true, kAnsi}}) {
    PairAgainIfHungUp();
    auto line = Open(telnet);
    line->SetTerminalProfile(profile);
    int small = 4096;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string sent;
    uint32_t seed = 12345;
    while (sent.size() < 4 * FdLine::kOutputLimit) {
      seed = seed * 1103515245 + 12345;
      const size_t run = (seed >> 8) % 3000;  // some runs pass a whole piece
      sent.append(run % 100 == 0 ? run : run % 100, static_cast<char>('a' + seed % 26));
      sent += "\r\n\0\xff\x1b\xdb"[(seed >> 20) % 6];
      if ((seed >> 24) % 4 == 0) sent += "[1;3";  // a sequence, ended or not by what follows
      if ((seed >> 24) % 4 == 1) sent += "[2";    // a clear, if a J follows
    }
    std::string got;
    size_t at = 0;
    for (int round = 0; at < sent.size(); ++round) {
      while (at < sent.size() && line->CanWrite()) line->Write(static_cast<uint8_t>(sent[at++]));
      RunEvents(0);
      if (round % 3 == 0) got += PeerReceive(0);  // the caller reads now and then
      if (round % 5 == 0) NoteProgramWait();
    }
    line->Drain(0);  // the held CR goes now, the rest as the caller reads
    got += PeerReceiveRest();
    std::string adapted;
    if (profile == kVtUtf8) {
      VtOutput adaptation;
      for (char byte : sent) adaptation.Send(static_cast<uint8_t>(byte), adapted);
      adaptation.Release(adapted);
    } else {
      adapted = profile == kAnsi ? HomedOf(sent) : sent;
    }
    const std::string wire = WireOf(telnet, adapted);
    EXPECT_TRUE(got == wire) << telnet << int(profile) << ": " << got.size() << " bytes, "
                             << wire.size() << " expected";
    line.reset();
    PeerHangUp();
  }
}

TEST_F(SocketPair, APeerThatClosesDropsCarrier) {
  auto line = Open();
  PeerSend("bye");
  PeerHangUp();
  for (int i = 0; i < 10 && line->GetModemInputs().dcd; ++i) RunEvents(100);
  const ModemInputs inputs = line->GetModemInputs();
  EXPECT_FALSE(inputs.dcd);
  EXPECT_FALSE(inputs.dsr);
  EXPECT_FALSE(inputs.cts);
  EXPECT_EQ(Drain(*line), "bye");  // what came before the close is still delivered
  EXPECT_TRUE(line->CanWrite());   // and output goes nowhere, without blocking
  line->Write('x');
}

// A caller who hung up before the door started: the port has no carrier when it opens,
// whatever the caller typed before going.
TEST_F(SocketPair, APeerGoneBeforeTheOpenGivesNoCarrierAtOnce) {
  for (bool telnet : {true, false}) {
    for (const char* typed : {"", "typed before going"}) {
      PairAgainIfHungUp();
      PeerSend(typed);
      PeerHangUp();
      WireComPort(1, Open(telnet), 0, 0, UartClass::k16550A, false);
      EXPECT_EQ(InPort(0x3FE) & 0x80, 0) << telnet << " " << typed;
    }
  }
  // Still there: carrier.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  WireComPort(1, Open(), 0, 0, UartClass::k16550A, false);
  EXPECT_EQ(InPort(0x3FE) & 0x80, 0x80);
}

TEST_F(SocketPair, APeerThatClosesWhileHeldOffStillDropsCarrier) {
  auto line = Open();
  line->SetModemControl(true, false);
  PeerSend("typed while held");
  PeerHangUp();
  for (int i = 0; i < 10 && line->GetModemInputs().dcd; ++i) RunEvents(100);
  EXPECT_FALSE(line->GetModemInputs().dcd);
}

TEST_F(SocketPair, HangingUpClosesTheConnection) {
  auto line = Open();
  line->HangUp();
  EXPECT_FALSE(line->GetModemInputs().dcd);
  char byte;
  pollfd ready{fds[1], POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 1000), 1);
  EXPECT_EQ(recv(fds[1], &byte, 1, 0), 0);
}

TEST_F(SocketPair, RtsLowLeavesTheBytesWithTheHost) {
  auto line = Open();
  line->SetModemControl(true, false);
  PeerSend(std::string(3000, 'k'));
  RunEvents(50);
  EXPECT_FALSE(line->HasInput());
  int queued = 0;
  ioctl(fds[0], FIONREAD, &queued);
  EXPECT_EQ(queued, 3000);
  line->SetModemControl(true, true);
  std::string got;
  while (got.size() < 3000) {
    ASSERT_TRUE(RunEvents(1000));
    const std::string part = Drain(*line);
    EXPECT_LE(part.size(), FdLine::kInputLimit);
    got += part;
  }
  EXPECT_EQ(got, std::string(3000, 'k'));
}

TEST_F(SocketPair, ACallerThatNeverReadsPushesBackWithoutLossOrReordering) {
  auto line = Open(false);
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  uint32_t written = 0;
  // Fill until the line refuses, letting the reactor flush as a door's wait loop would.
  for (int rounds = 0; rounds < 1000; ++rounds) {
    while (line->CanWrite()) line->Write(static_cast<uint8_t>(written++ % 251));
    RunEvents(0);
    if (!line->CanWrite()) break;
  }
  EXPECT_FALSE(line->CanWrite());
  EXPECT_FALSE(RunEvents(20));  // nothing to do while the caller does not read: no spinning
  std::string got;
  while (got.size() < written) {
    got += PeerReceive(1000);
    RunEvents(10);
  }
  ASSERT_EQ(got.size(), written);
  for (uint32_t i = 0; i < written; ++i) ASSERT_EQ(static_cast<uint8_t>(got[i]), i % 251) << i;
}

// Some data, then a caller asking for answers and never reading, then bytes a driver forces
// out: what is queued for the caller never passes the bound, and the line stops reading the
// caller once the answers fill it (the storm stays in the host's buffers, nothing to do, no
// spinning). Once the caller reads, everything comes in order and every command is answered.
TEST_F(SocketPair, EveryPathQueuesWithinTheOutputBoundAndReadingStopsAtIt) {
  auto line = Open();
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  size_t most = 0;
  auto note = [&] { most = std::max(most, line->QueuedOutput()); };
  auto run = [&](int timeoutMs) {
    const bool ran = RunEvents(timeoutMs);
    note();
    return ran;
  };
  const std::string data(1000, 'd');
  for (char byte : data) line->Write(static_cast<uint8_t>(byte));
  std::string storm;
  for (int i = 0; i < 20000; ++i) storm += "\xff\xfd\x18";  // DO TERMINAL-TYPE, refused each time
  ASSERT_EQ(send(fds[1], storm.data(), storm.size(), MSG_DONTWAIT), ssize_t(storm.size()));
  while (run(0)) {
  }
  EXPECT_FALSE(line->CanWrite());
  for (int i = 0; i < 100; ++i) {
    line->Write('F');
    note();
  }
  EXPECT_LE(most, FdLine::kOutputLimit);
  EXPECT_FALSE(run(20));
  int unread = 0;
  ioctl(fds[0], FIONREAD, &unread);
  EXPECT_GT(unread, 0);

  // The caller reads until the line has nothing more to do and nothing more comes.
  std::string got;
  for (;;) {
    const std::string part = PeerReceive(200);
    got += part;
    if (!run(0) && part.empty()) break;
  }
  EXPECT_LE(most, FdLine::kOutputLimit);
  ASSERT_GE(got.size(), data.size());
  EXPECT_EQ(got.substr(0, data.size()), data);
  std::string answers = got.substr(data.size());
  const size_t forced = std::erase(answers, 'F');
  EXPECT_GT(forced, 0u);
  EXPECT_LT(forced, 100u);
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "\xff\xfc\x18";  // WONT TERMINAL-TYPE
  EXPECT_TRUE(answers == expected) << answers.size() << " bytes of answers";
}

TEST_F(SocketPair, ThroughTheUartTheCallersCloseShowsAsCarrierLoss) {
  WireComPort(1, Open(), 0, 0, UartClass::k16550A, false);
  InPort(0x3FE);
  PeerHangUp();
  for (int i = 0; i < 10 && (InPort(0x3FE) & 0x80); ++i) RunEvents(100);
  EXPECT_EQ(InPort(0x3FE) & 0x80, 0);
}

TEST_F(SocketPair, ADtrDropThroughTheUartHangsUpTheSocket) {
  WireComPort(1, Open(), 0, 0, UartClass::k16550A, false);
  PublishTicks(500);
  OutPort(0x3FC, 0x0A);
  PublishTicks(508);
  OutPort(0x3FC, 0x0B);
  char byte;
  pollfd ready{fds[1], POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 1000), 1);
  EXPECT_EQ(recv(fds[1], &byte, 1, 0), 0);
}

// A minimal interrupt routine for COM1: each time the transmitter empties it sends the next
// byte of the text, so every byte leaves from inside the routine.
std::string routine_text;
size_t routine_next = 0;
void SendTextRoutine() {
  while (!(InPort(0x3FA) & 0x01)) {
    if (routine_next < routine_text.size() && (InPort(0x3FD) & 0x20))
      OutPort(0x3F8, static_cast<uint8_t>(routine_text[routine_next++]));
  }
  OutPort(0x20, 0x20);
}

// The room for bytes as they are takes the routine's bytes, on a line that homes its clears
// too, but never one the encoding must see.
TEST_F(SocketPair, BytesSentInsideTheInterruptRoutineAreTheEncodingsOnTheWire) {
  for (const auto& [telnet, homed] : {std::pair{false, false}, {true, false}, {true, true}}) {
    PairAgainIfHungUp();
    auto line = Open(telnet);
    if (homed) line->SetTerminalProfile(TerminalProfile::kAnsi);
    WireComPort(1, std::move(line), 0, 0, UartClass::k16550A, false);
    routine_text.clear();
    for (int i = 0; routine_text.size() < 3 * FdLine::kOutputLimit; ++i) {
      routine_text.append(i % 700, static_cast<char>('a' + i % 26));
      routine_text += "\r\n\0\xff"[i % 4];
      if (i % 3 == 0) routine_text += i % 2 ? "\x1b[2J" : "\x1b[0m";
    }
    routine_text += '.';  // nothing held at the end
    routine_next = 0;
    SetVector(0x0C, &SendTextRoutine);
    OutPort(0x21, InPort(0x21) & ~0x10);  // IRQ 4 open
    OutPort(0x3F9, 0x02);  // the transmitter interrupt on, raised at once: the routine starts
    const std::string wire = WireOf(telnet, homed ? HomedOf(routine_text) : routine_text);
    std::string got;
    // Until the caller has it all: the line takes bytes as the caller reads, the routine runs
    // again each time it does, and the last piece leaves when the host has room.
    for (int idle = 0; got.size() < wire.size() && idle < 100; ++idle) {
      RunEvents(0);
      EnableInterrupts();
      const std::string more = PeerReceive(10);
      if (!more.empty()) idle = 0;
      got += more;
    }
    UnwireComPorts();
    EXPECT_TRUE(got == wire) << telnet << ": " << got.size() << " bytes, " << wire.size()
                             << " expected";
    PeerHangUp();
  }
  SetVector(0x0C, nullptr);
}

// A listening TCP socket on the loopback for the tests to call or be called on.
struct Loopback {
  Loopback() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 1);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  }
  ~Loopback() { close(fd); }
  std::string port() const { return std::to_string(ntohs(address.sin_port)); }
  int fd;
  sockaddr_in address{};
};

TEST(TcpLine, CallsOutAndCarriesBytes) {
  Loopback far;
  std::string error;
  auto line = OpenTcpLine("127.0.0.1", far.port(), NetworkEncoding(true), error);
  ASSERT_TRUE(line) << error;
  const int peer = accept(far.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  EXPECT_TRUE(line->GetModemInputs().dcd);
  line->Write('k');
  line->Drain(1000);
  std::string got(kOffer.size() + 1, '\0');  // the far end is the caller's, or hands them on
  ASSERT_EQ(recv(peer, got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, kOffer + "k");
  close(peer);
}

TEST(TcpLine, ARefusedCallIsReported) {
  std::string port;
  {
    Loopback gone;
    port = gone.port();
  }
  std::string error;
  EXPECT_FALSE(OpenTcpLine("127.0.0.1", port, NetworkEncoding(true), error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST(TuneSocket, ADeadCallerIsFoundInWellUnderAMinute) {
  Loopback far;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&far.address), sizeof far.address), 0);
  TuneSocket(fd);
  int on = 0, idle = 0, interval = 0, probes = 0;
  socklen_t size = sizeof(int);
  getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size);
  getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size);
  getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &size);
  getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, &size);
  EXPECT_EQ(on, 1);
  EXPECT_LT(idle + interval * probes, 60);
  close(fd);
}

struct Options {
  int keepalive = 0, idle = 0, nodelay = 0;
  unsigned userTimeout = 0;
  bool operator==(const Options&) const = default;
};

Options OptionsOf(int fd) {
  Options options;
  socklen_t size = sizeof(int);
  getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &options.keepalive, &size);
  getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &options.idle, &size);
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &options.nodelay, &size);
  getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &options.userTimeout, &size);
  return options;
}

// The BBS's connection, tuned for the call on the door's copy of it, has the BBS's own options
// again when the door ends; a connection the caller has closed meanwhile is left alone.
TEST(SocketLine, AnInheritedConnectionGetsItsOptionsBack) {
  for (bool caller_stays : {true, false}) {
    Loopback far;
    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&far.address), sizeof far.address), 0);
    const int bbs = accept(far.fd, nullptr, nullptr);
    ASSERT_GE(bbs, 0);
    const unsigned bbs_timeout = 90000;
    setsockopt(bbs, IPPROTO_TCP, TCP_USER_TIMEOUT, &bbs_timeout, sizeof bbs_timeout);
    const Options before = OptionsOf(bbs);
    std::string error;
    auto line = OpenSocketLine(dup(bbs), NetworkEncoding(true), error);
    ASSERT_TRUE(line) << error;
    const Options during = OptionsOf(bbs);
    EXPECT_EQ(during.keepalive, 1);
    EXPECT_EQ(during.nodelay, 1);
    EXPECT_EQ(during.userTimeout, 30000u);
    if (!caller_stays) {
      close(caller);
      for (int i = 0; i < 10 && line->GetModemInputs().dcd; ++i) RunEvents(100);
    }
    line->GiveBack();
    EXPECT_TRUE(OptionsOf(bbs) == (caller_stays ? before : during)) << caller_stays;
    line.reset();
    if (caller_stays) close(caller);
    close(bbs);
  }
}

TEST(ListenLine, TakesOneCallerAndOffersTelnet) {
  ListenLine line(NetworkEncoding(true));
  std::string error;
  ASSERT_TRUE(line.Listen("127.0.0.1", "0", error)) << error;
  EXPECT_FALSE(line.GetModemInputs().dcd);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(line.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  line.WaitForCaller();
  EXPECT_TRUE(line.GetModemInputs().dcd);
  std::string got(9, '\0');
  ASSERT_EQ(recv(client, got.data(), got.size(), MSG_WAITALL), 9);
  EXPECT_EQ(got, kOffer);
  // Nobody else gets in.
  const int second = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(connect(second, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(second);
  close(client);
}

}  // namespace
}  // namespace platform::host
