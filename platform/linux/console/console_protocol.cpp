// Framing and the small fixed payloads of the console's wire.
#include "platform/linux/console/console_protocol.h"

#include <cstring>

namespace platform::host::console {
namespace {

// Builds and parses the console's frames and payloads in memory; reading and writing the socket is
// the caller's work. PutWord and Word are the two halves of the 16-bit byte order, low byte first,
// and the payload builders and readers go through them. Parsed frames are views into the caller's
// buffer, not copies.
void PutWord(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// The casts to uint8_t matter where char is signed: a low byte of 0xC8 would otherwise extend its
// sign over the high byte. The caller checks that at + 1 is inside text.
uint16_t Word(std::string_view text, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(text[at]) | static_cast<uint8_t>(text[at + 1])
                                                                    << 8);
}

}  // namespace

long PeekFrame(const uint8_t* data, std::size_t size, std::size_t payloadMax, Frame& frame) {
  if (size < kHeaderBytes) return 0;
  const std::size_t length = data[1] | std::size_t{data[2]} << 8;
  // Judged from the header alone, so an oversized claim is refused at once instead of being waited
  // for in a buffer that may never hold it.
  if (length > payloadMax) return -1;
  if (size < kHeaderBytes + length) return 0;
  frame.type = static_cast<FrameType>(data[0]);
  // The payload points into data, so it must be used before the caller moves or refills the
  // buffer. With length bytes 4 and 0 the frame takes 3 + 4 = 7 bytes.
  frame.payload = std::string_view(reinterpret_cast<const char*>(data + kHeaderBytes), length);
  return static_cast<long>(kHeaderBytes + length);
}

std::size_t PutFrame(uint8_t* out, FrameType type, const void* payload, std::size_t size) {
  out[0] = static_cast<uint8_t>(type);
  out[1] = static_cast<uint8_t>(size & 0xFF);
  out[2] = static_cast<uint8_t>(size >> 8);
  // An empty frame may come with a null payload, which memcpy must not be given.
  if (size > 0) std::memcpy(out + kHeaderBytes, payload, size);
  return kHeaderBytes + size;
}

void AppendFrame(std::string& out, FrameType type, std::string_view payload) {
  out += static_cast<char>(type);
  // The length field holds 16 bits, so a payload must not exceed 65535 bytes, or the length would
  // no longer match what follows.
  PutWord(out, static_cast<uint16_t>(payload.size()));
  out += payload;
}

std::string HelloPayload(Request request, uint16_t rows, uint16_t columns) {
  std::string payload(kMagic, sizeof kMagic);
  payload += static_cast<char>(kVersion);
  payload += static_cast<char>(request);
  PutWord(payload, rows);
  PutWord(payload, columns);
  return payload;
}

// Byte 4 is the version, byte 5 the request, and the words at 6 and 8 are rows and columns. The
// exact size test makes these reads valid, and hello is untouched on failure.
bool ReadHello(std::string_view payload, Hello& hello) {
  if (payload.size() != kHelloBytes ||
      payload.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic) ||
      static_cast<uint8_t>(payload[4]) != kVersion)
    return false;
  const auto request = static_cast<Request>(payload[5]);
  if (request != Request::kAttach && request != Request::kQuery) return false;
  hello = Hello{request, Word(payload, 6), Word(payload, 8)};
  return true;
}

std::string WindowPayload(uint16_t rows, uint16_t columns) {
  std::string payload;
  PutWord(payload, rows);
  PutWord(payload, columns);
  return payload;
}

bool ReadWindow(std::string_view payload, uint16_t& rows, uint16_t& columns) {
  if (payload.size() != 4) return false;
  rows = Word(payload, 0);
  columns = Word(payload, 2);
  return true;
}

std::string InfoValue(std::string_view info, std::string_view name) {
  std::size_t at = 0;
  while (at < info.size()) {
    std::size_t end = info.find('\n', at);
    // The last line may lack its newline.
    if (end == std::string_view::npos) end = info.size();
    const std::string_view line = info.substr(at, end - at);
    // The '=' must follow the name directly, so "node" finds "3" in "node=3" but does not match a
    // longer name that starts with it.
    if (line.size() > name.size() && line[name.size()] == '=' &&
        line.substr(0, name.size()) == name)
      return std::string(line.substr(name.size() + 1));
    at = end + 1;
  }
  return "";
}

}  // namespace platform::host::console
