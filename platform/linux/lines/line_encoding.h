// How a host line's bytes look on the host's side of it: the kit's bytes as they are (a
// terminal, a serial device), or with a network's rules on top (telnet, or a raw connection's
// Enter rule; telnet.h). A host line holds one, which the kind of line chooses where it is
// opened (line_kinds.cpp): the line itself moves bytes and knows none of the rules.
// Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/lines/output_queue.h"

namespace platform::host {

// The most bytes a host line ever queues for the host, by every path together.
inline constexpr size_t kLineOutputLimit = 8192;
using LineOutput = OutputQueue<kLineOutputLimit>;

class LineEncoding {
 public:
  // Where asking the caller's terminal for its type stands.
  enum class TypeQuery : uint8_t { kNotAsked, kAsked, kAnswered, kRefused };

  // No encoding's answers to the bytes of one read pass them by more than this.
  static constexpr size_t kMostAnswerOverhang = 8;

  virtual ~LineEncoding() = default;

  // Bytes read from the host: data for the device appended to data, answers to reply.
  virtual void Receive(const char* bytes, size_t size, std::string& data, std::string& reply) = 0;
  // One byte for the host, appended to out (nothing yet for a byte the encoding holds).
  virtual void Send(uint8_t byte, LineOutput& out) = 0;
  // True when Send appends the byte alone and as it is whenever nothing is held: a line may
  // then store it itself.
  virtual bool Plain(uint8_t byte) const = 0;
  // What the bytes held will take in the output once released (0: none held), and their
  // release, nothing having followed them; a connection gone drops them.
  virtual size_t HeldBytes() const { return 0; }
  virtual void ReleaseHeld(LineOutput& out) { (void)out; }
  virtual void DropHeld() {}
  // The answers to n bytes received take at most n + AnswerOverhang() bytes; false when this
  // encoding answers nothing.
  virtual bool Answers() const { return false; }
  virtual size_t AnswerOverhang() const { return 0; }
  // What this side says first when a call starts ("" for nothing).
  virtual std::string Offer() { return {}; }
  // The caller's terminal type: the question ("" when this encoding cannot ask), where it
  // stands, giving up on it, and the answer once kAnswered.
  virtual std::string AskTerminalType(bool request_now) {
    (void)request_now;
    return {};
  }
  virtual TypeQuery type_query() const { return TypeQuery::kNotAsked; }
  virtual void GiveUpTerminalType() {}
  virtual const std::string& terminal_type() const {
    static const std::string none;
    return none;
  }
};

// The kit's bytes as they are, both ways.
class AsIsEncoding final : public LineEncoding {
 public:
  void Receive(const char* bytes, size_t size, std::string& data, std::string&) override {
    data.append(bytes, size);
  }
  void Send(uint8_t byte, LineOutput& out) override { out.push_back(static_cast<char>(byte)); }
  bool Plain(uint8_t) const override { return true; }
};

// A network's encoding: telnet, or a raw connection's (telnet.h).
std::unique_ptr<LineEncoding> NetworkEncoding(bool telnet);

}  // namespace platform::host
