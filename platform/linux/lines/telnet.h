// The network lines' byte stream (RFC 854 telnet, RFC 855 option negotiation, RFC 1143's
// rule against negotiation loops). Incoming: IAC commands and subnegotiations are taken out,
// IAC IAC is a 0xFF data byte, options are answered (this side will ECHO and SUPPRESS-GO-AHEAD
// and asks the client to suppress go-ahead; everything else is refused), and an Enter sent
// as CR LF or CR NUL arrives as one CR. Outgoing: 0xFF goes as IAC IAC, and a CR is followed
// by LF or NUL as the network's rule asks: a data CR is held until the next byte, CR LF goes
// as it is and any other CR as CR NUL (so a screen's CR NUL arrives as CR NUL NUL, not as a
// CR with its padding). A raw line keeps only the Enter rule. One entry point per byte with an
// explicit state, so sequences split across reads come out right. Internal to the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::host {

class TelnetCodec {
 public:
  static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
  static constexpr uint8_t kSb = 250, kSe = 240;
  static constexpr uint8_t kOptionEcho = 1, kOptionSuppressGoAhead = 3;

  // The answers to n bytes received are at most n + kMostAnswerOverhang bytes: an answer is
  // three bytes, made by the last byte of a three-byte command, and only the first command
  // of a read can have begun in the read before. A line that bounds what it queues for the
  // network reads no more than its room allows by this rule.
  static constexpr size_t kMostAnswerOverhang = 2;

  explicit TelnetCodec(bool telnet) : telnet_(telnet) {}

  // One byte from the network: data for the device is appended to data, answers to reply.
  void Receive(uint8_t byte, std::string& data, std::string& reply);

  // One byte for the network, appended to out (nothing yet for a CR, which is held).
  void Send(uint8_t byte, std::string& out);
  // What a held CR will take in the output (CR NUL or CR LF): a line counts it as queued.
  size_t HeldBytes() const { return cr_held_ ? 2 : 0; }
  // Nothing follows the held CR for now (the output is drained, or stays idle): CR NUL.
  void ReleaseHeld(std::string& out);
  // The connection is gone: the held CR with it.
  void DropHeld() { cr_held_ = false; }
  // What this side says first when it answers a call: WILL ECHO, WILL SGA, DO SGA.
  std::string Offer();

  bool telnet() const { return telnet_; }

 private:
  enum class State : uint8_t { Data, Iac, Will, Wont, Do, Dont, Sub, SubIac };

  void Data(uint8_t byte, std::string& data);
  void Negotiate(State verb, uint8_t option, std::string& reply);
  static bool WeWill(uint8_t option);
  static bool HeMay(uint8_t option);

  bool telnet_;
  State state_ = State::Data;
  bool after_cr_ = false;
  bool cr_held_ = false;  // a data CR sent, waiting to see whether an LF follows
  // Option states of both sides, and whether we asked and wait for the answer.
  std::array<bool, 256> us_{}, us_asked_{}, him_{}, him_asked_{};
};

}  // namespace platform::host
