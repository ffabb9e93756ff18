// The wire between a door's console service and the sysop's console client
// (quendril-console) on a Unix-domain stream socket: frames of a type byte, a 16-bit
// little-endian payload length and the payload. The client opens with a hello; the door
// answers with the node's facts, then (when the client attaches) sends the screen as it
// changes while the client sends the bytes its terminal gives for keys. Internal to the Linux
// platform and the console client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::host::console {

inline constexpr char kMagic[4] = {'Q', 'C', 'O', 'N'};
inline constexpr uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 3;
inline constexpr std::size_t kHelloBytes = 10;  // magic, version, request, rows, columns
// The longest frame each side sends; a longer one comes from something that is no peer.
inline constexpr std::size_t kClientPayloadMax = 1024;
inline constexpr std::size_t kDoorPayloadMax = 16384;

enum class FrameType : uint8_t {
  // From the client.
  kHello = 'H',   // kMagic, kVersion, a Request, rows and columns of its terminal (16 bits)
  kKeys = 'K',    // bytes the sysop's terminal sent, as they came
  kWindow = 'W',  // the terminal's new rows and columns (16 bits each)
  // From the door.
  kInfo = 'I',         // "name=value" lines: node, caller (UTF-8), console (free/attached), door
  kRefused = 'X',      // why not, as a line of text; the door closes the connection after it
  kScreen = 'C',       // the cells that changed (console_screen_sync.h)
  kBell = 'B',         // the speaker sounded
  kShellStart = 'S',   // a child program has the console: kShellOutput follows
  kShellOutput = 'P',  // what the child wrote on its terminal
  kShellEnd = 'E',     // the door has the console again: the screen is sent whole
  kEnded = 'Z',        // the door has ended
};

enum class Request : uint8_t {
  kAttach = 'A',  // the console: the screen, the keys
  kQuery = 'Q',   // the node's facts only (kInfo), then the door closes
};

struct Frame {
  FrameType type;
  std::string_view payload;
};

// The first frame in data: its whole size, with frame filled in; 0 while it is not complete;
// -1 when it claims a payload longer than payloadMax.
long PeekFrame(const uint8_t* data, std::size_t size, std::size_t payloadMax, Frame& frame);

// Writes a frame into out (kHeaderBytes + payload size of room) and returns its size.
// Allocates nothing.
std::size_t PutFrame(uint8_t* out, FrameType type, const void* payload, std::size_t size);
void AppendFrame(std::string& out, FrameType type, std::string_view payload);

std::string HelloPayload(Request request, uint16_t rows, uint16_t columns);
struct Hello {
  Request request;
  uint16_t rows, columns;
};
// False when the payload is not a hello of this version.
bool ReadHello(std::string_view payload, Hello& hello);

std::string WindowPayload(uint16_t rows, uint16_t columns);
bool ReadWindow(std::string_view payload, uint16_t& rows, uint16_t& columns);

// The value of name in a kInfo payload ("" when absent).
std::string InfoValue(std::string_view info, std::string_view name);

}  // namespace platform::host::console
