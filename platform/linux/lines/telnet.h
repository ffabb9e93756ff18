// The network lines' byte stream (RFC 854 telnet, RFC 855 option negotiation, RFC 1143's
// rule against negotiation loops, RFC 1091 terminal type). Incoming: IAC commands and
// subnegotiations are taken out, IAC IAC is a 0xFF data byte, options are answered (this side
// will ECHO and SUPPRESS-GO-AHEAD and asks the client to suppress go-ahead; the client may
// send its TERMINAL-TYPE only while this side asks for it; everything else is refused), and an
// Enter sent as CR LF or CR NUL arrives as one CR. Outgoing: 0xFF goes as IAC IAC, and a CR is
// followed by LF or NUL as the network's rule asks: a data CR is held until the next byte, CR
// LF goes as it is and any other CR as CR NUL (so a screen's CR NUL arrives as CR NUL NUL, not
// as a CR with its padding). A raw line keeps only the Enter rule. One entry point per byte
// with an explicit state, so sequences split across reads come out right. Internal to the
// platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/lines/line_encoding.h"

namespace platform::host {

class TelnetCodec final : public LineEncoding {
 public:
  static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
  static constexpr uint8_t kSb = 250, kSe = 240;
  static constexpr uint8_t kOptionEcho = 1, kOptionSuppressGoAhead = 3, kOptionTerminalType = 24;
  static constexpr uint8_t kIs = 0, kSend = 1;  // the terminal type's subnegotiation
  static constexpr uint8_t kCr = 0x0D, kLf = 0x0A, kNul = 0x00;
  // The longest terminal type kept (RFC 1091 allows 40 characters); the rest is dropped.
  static constexpr size_t kMostTerminalType = 40;

  // The answers to n bytes received are at most n + AnswerOverhang() bytes: an answer is
  // three bytes, made by the last byte of a three-byte command, and only the first command
  // of a read can have begun in the read before; while this side waits to ask for the
  // terminal type, the client's WILL TERMINAL-TYPE also brings the request (six bytes), once.
  // A line that bounds what it queues for the network reads no more than its room allows by
  // this rule.
  static_assert(2 + 6 <= kMostAnswerOverhang);
  size_t AnswerOverhang() const override;
  bool Answers() const override { return telnet_; }

  explicit TelnetCodec(bool telnet) : telnet_(telnet) {}

  // One byte from the network: data for the device is appended to data, answers to reply.
  void Receive(uint8_t byte, std::string& data, std::string& reply);
  void Receive(const char* bytes, size_t size, std::string& data, std::string& reply) override {
    for (size_t i = 0; i < size; ++i) Receive(static_cast<uint8_t>(bytes[i]), data, reply);
  }

  // One byte for the network, appended to out (nothing yet for a CR, which is held). out is a
  // string or a line's output queue: anything with push_back(char).
  template <typename Out>
  void Send(uint8_t byte, Out& out);
  void Send(uint8_t byte, LineOutput& out) override { Send<LineOutput>(byte, out); }
  // True when Send would append the byte alone, as it is, and hold nothing: a line may then
  // append it itself. A raw line's every byte; on telnet, all but CR and IAC while no CR is
  // held.
  bool PassesAsIs(uint8_t byte) const { return !cr_held_ && Plain(byte); }
  bool Plain(uint8_t byte) const override { return !telnet_ || (byte != kCr && byte != kIac); }
  // What a held CR will take in the output (CR NUL or CR LF): a line counts it as queued.
  size_t HeldBytes() const override { return cr_held_ ? 2 : 0; }
  // Nothing follows the held CR for now (the output is drained, or stays idle): CR NUL.
  template <typename Out>
  void ReleaseHeld(Out& out);
  void ReleaseHeld(LineOutput& out) override { ReleaseHeld<LineOutput>(out); }
  // The connection is gone: the held CR with it.
  void DropHeld() override { cr_held_ = false; }
  // What this side says first when it answers a call: WILL ECHO, WILL SGA, DO SGA.
  std::string Offer() override;
  // Asks for the client's terminal type: DO TERMINAL-TYPE, and the request to send it once
  // the client agrees, or at once with request_now (a connection a BBS has negotiated may
  // have the option on already, so that the DO gets no answer).
  std::string AskTerminalType(bool request_now) override;
  TypeQuery type_query() const override { return type_query_; }
  // No answer in time: one that comes later is not taken, and not asked for again.
  void GiveUpTerminalType() override {
    if (type_query_ == TypeQuery::kAsked) type_query_ = TypeQuery::kRefused;
  }
  // The client's answer, once type_query() is kAnswered.
  const std::string& terminal_type() const override { return terminal_type_; }

  bool telnet() const { return telnet_; }

 private:
  enum class State : uint8_t { Data, Iac, Will, Wont, Do, Dont, Sub, SubIac };

  void Data(uint8_t byte, std::string& data);
  void Negotiate(State verb, uint8_t option, std::string& reply);
  void HeEnabled(uint8_t option, std::string& reply);
  void HeDisabled(uint8_t option);
  void Subnegotiation();
  static bool WeWill(uint8_t option);
  bool HeMay(uint8_t option) const;

  bool telnet_;
  State state_ = State::Data;
  bool after_cr_ = false;
  bool cr_held_ = false;  // a data CR sent, waiting to see whether an LF follows
  // Option states of both sides, and whether we asked and wait for the answer.
  std::array<bool, 256> us_{}, us_asked_{}, him_{}, him_asked_{};
  TypeQuery type_query_ = TypeQuery::kNotAsked;
  bool type_requested_ = false;  // SB TERMINAL-TYPE SEND has gone
  // A subnegotiation's option and contents as far as they are kept.
  std::string sub_;
  std::string terminal_type_;
};

// In the header: a line sends every byte through here.
template <typename Out>
void TelnetCodec::Send(uint8_t byte, Out& out) {
  if (!telnet_) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  if (cr_held_) {
    cr_held_ = false;
    out.push_back(static_cast<char>(kCr));
    if (byte == kLf) {
      out.push_back(static_cast<char>(kLf));
      return;
    }
    out.push_back(static_cast<char>(kNul));
  }
  if (byte == kCr) {
    cr_held_ = true;
    return;
  }
  out.push_back(static_cast<char>(byte));
  if (byte == kIac) out.push_back(static_cast<char>(kIac));
}

template <typename Out>
void TelnetCodec::ReleaseHeld(Out& out) {
  if (!cr_held_) return;
  cr_held_ = false;
  out.push_back(static_cast<char>(kCr));
  out.push_back(static_cast<char>(kNul));
}

}  // namespace platform::host
