// What the caller's terminal is, per line: an ANSI terminal (CP437 bytes, ANSI.SYS conventions)
// that may not home the cursor on a clear screen, as a VT terminal behind a server that turns
// the CP437 into UTF-8 does not, for which every clear is followed by a cursor home
// (homed_clear.h); an ANSI-BBS terminal, which takes the kit's bytes exactly as they are; or a
// VT terminal with UTF-8 (xterm, tmux, the Linux console), for which the line adapts them
// (vt_output.h, utf8_input.h). The wiring's term= option chooses one, or asks the caller's
// telnet client (RFC 1091 TERMINAL-TYPE) and picks from its answer. Internal to the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::host {

enum class TerminalProfile : uint8_t { kAnsi, kAnsiBbs, kVtUtf8 };

// VASKOR_COM<n>=...,term=ansi|ansi-bbs|vt|auto; without the option the line's own default
// (automatic where the door speaks telnet itself: socket: and tcp: without raw, listen:; ANSI
// where it cannot ask).
enum class TerminalChoice : uint8_t { kLineDefault, kAnsi, kAnsiBbs, kVtUtf8, kAutomatic };

std::optional<TerminalChoice> ParseTerminalChoice(const std::string& name);

// The profile for a telnet client's terminal-type answer (any case): the VT family (xterm,
// screen, tmux, linux, vt100 and the like) is VT with UTF-8; ANSI and BBS terminals and any
// name not known are ANSI, as a caller who does not answer is.
TerminalProfile ProfileForTerminalType(const std::string& name);

// The longest the door waits for the answer at the start of a call, in host time: a client
// answers within a round trip, and one that never does (a raw TCP client) must not hold the
// call up noticeably.
inline constexpr int kTerminalTypeWaitMs = 1000;

}  // namespace platform::host
