// Telnet decoding and option negotiation for the network lines (RFC 854, 855, 1143, 1091).
#include "platform/linux/lines/telnet.h"

namespace platform::host {
namespace {

void Command(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(TelnetCodec::kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

bool TelnetCodec::WeWill(uint8_t option) {
  return option == kOptionEcho || option == kOptionSuppressGoAhead;
}

bool TelnetCodec::HeMay(uint8_t option) const {
  if (option == kOptionTerminalType) return type_query_ == TypeQuery::kAsked;
  return option == kOptionSuppressGoAhead;
}

std::string TelnetCodec::Offer() {
  std::string out;
  if (!telnet_) return out;
  for (uint8_t option : {kOptionEcho, kOptionSuppressGoAhead}) {
    us_[option] = us_asked_[option] = true;
    Command(out, kWill, option);
  }
  him_[kOptionSuppressGoAhead] = him_asked_[kOptionSuppressGoAhead] = true;
  Command(out, kDo, kOptionSuppressGoAhead);
  return out;
}

std::string TelnetCodec::AskTerminalType(bool request_now) {
  std::string out;
  if (!telnet_) {
    type_query_ = TypeQuery::kRefused;  // a raw line has no way to ask
    return out;
  }
  type_query_ = TypeQuery::kAsked;
  him_[kOptionTerminalType] = him_asked_[kOptionTerminalType] = true;
  Command(out, kDo, kOptionTerminalType);
  if (request_now) HeEnabled(kOptionTerminalType, out);
  return out;
}

size_t TelnetCodec::AnswerOverhang() const {
  const bool request_to_come = type_query_ == TypeQuery::kAsked && !type_requested_;
  return request_to_come ? kMostAnswerOverhang : 2;
}

// The client will send its terminal type: asked for once.
void TelnetCodec::HeEnabled(uint8_t option, std::string& reply) {
  if (option != kOptionTerminalType || type_query_ != TypeQuery::kAsked || type_requested_) return;
  type_requested_ = true;
  reply += static_cast<char>(kIac);
  reply += static_cast<char>(kSb);
  reply += static_cast<char>(kOptionTerminalType);
  reply += static_cast<char>(kSend);
  reply += static_cast<char>(kIac);
  reply += static_cast<char>(kSe);
}

void TelnetCodec::HeDisabled(uint8_t option) {
  if (option == kOptionTerminalType && type_query_ == TypeQuery::kAsked)
    type_query_ = TypeQuery::kRefused;
}

// IAC SB TERMINAL-TYPE IS <name> IAC SE answers the question; other subnegotiations, and
// answers not asked for, are ignored.
void TelnetCodec::Subnegotiation() {
  if (sub_.size() < 2 || static_cast<uint8_t>(sub_[0]) != kOptionTerminalType ||
      static_cast<uint8_t>(sub_[1]) != kIs || type_query_ != TypeQuery::kAsked)
    return;
  terminal_type_ = sub_.substr(2);
  type_query_ = TypeQuery::kAnswered;
}

void TelnetCodec::Data(uint8_t byte, std::string& data) {
  // An Enter is CR LF or CR NUL on the network; the door wants one CR. A bare CR or LF passes.
  if (after_cr_ && (byte == kLf || byte == kNul)) {
    after_cr_ = false;
    return;
  }
  after_cr_ = byte == kCr;
  data += static_cast<char>(byte);
}

void TelnetCodec::Receive(uint8_t byte, std::string& data, std::string& reply) {
  if (!telnet_) {
    Data(byte, data);
    return;
  }
  switch (state_) {
    case State::Data:
      if (byte == kIac)
        state_ = State::Iac;
      else
        Data(byte, data);
      return;
    case State::Iac:
      switch (byte) {
        case kIac:  // an escaped 0xFF data byte
          Data(byte, data);
          state_ = State::Data;
          return;
        case kWill:
          state_ = State::Will;
          return;
        case kWont:
          state_ = State::Wont;
          return;
        case kDo:
          state_ = State::Do;
          return;
        case kDont:
          state_ = State::Dont;
          return;
        case kSb:
          sub_.clear();
          state_ = State::Sub;
          return;
        default:
          // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE: recognised, not acted on.
          state_ = State::Data;
          return;
      }
    case State::Will:
    case State::Wont:
    case State::Do:
    case State::Dont:
      Negotiate(state_, byte, reply);
      state_ = State::Data;
      return;
    case State::Sub:  // kept as far as a terminal type goes, up to IAC SE
      if (byte == kIac) {
        state_ = State::SubIac;
      } else if (sub_.size() < 2 + kMostTerminalType) {
        sub_ += static_cast<char>(byte);
      }
      return;
    case State::SubIac:
      if (byte == kSe) {
        Subnegotiation();
        state_ = State::Data;
        return;
      }
      if (byte == kIac && sub_.size() < 2 + kMostTerminalType) sub_ += static_cast<char>(byte);
      state_ = State::Sub;
      return;
  }
}

void TelnetCodec::Negotiate(State verb, uint8_t option, std::string& reply) {
  switch (verb) {
    case State::Do:  // the client asks us to enable
      if (us_asked_[option]) {
        us_asked_[option] = false;  // the answer to our WILL
      } else if (!us_[option]) {
        us_[option] = WeWill(option);
        Command(reply, us_[option] ? kWill : kWont, option);
      }
      return;
    case State::Dont:
      if (us_asked_[option]) {
        us_asked_[option] = false;  // our WILL refused: nothing to answer
        us_[option] = false;
      } else if (us_[option]) {
        us_[option] = false;
        Command(reply, kWont, option);
      }
      return;
    case State::Will:  // the client offers to enable
      if (him_asked_[option]) {
        him_asked_[option] = false;  // the answer to our DO
        HeEnabled(option, reply);
      } else if (!him_[option]) {
        him_[option] = HeMay(option);
        Command(reply, him_[option] ? kDo : kDont, option);
        if (him_[option]) HeEnabled(option, reply);
      }
      return;
    case State::Wont:
      if (him_asked_[option]) {
        him_asked_[option] = false;
        him_[option] = false;
        HeDisabled(option);
      } else if (him_[option]) {
        him_[option] = false;
        Command(reply, kDont, option);
        HeDisabled(option);
      }
      return;
    default:
      return;
  }
}

std::unique_ptr<LineEncoding> NetworkEncoding(bool telnet) {
  return std::make_unique<TelnetCodec>(telnet);
}

}  // namespace platform::host
