// Choosing a line's terminal profile: the wiring's option, and a telnet client's terminal type.
#include "platform/linux/lines/terminal_profile.h"

#include <array>
#include <cctype>
#include <string_view>

namespace platform::host {
namespace {

// Terminal families that are VT terminals speaking UTF-8, as their TERM names start
// ("xterm-256color", "screen.xterm-256color", "tmux-256color", "rxvt-unicode").
constexpr std::array<std::string_view, 25> kVtFamilies = {
    "xterm",     "screen", "tmux",       "linux",   "rxvt",    "putty",  "st",
    "alacritty", "kitty",  "foot",       "wezterm", "konsole", "gnome",  "vte",
    "eterm",     "mlterm", "contour",    "dtterm",  "iterm",   "iterm2", "ghostty",
    "mintty",    "cygwin", "terminator", "hterm"};

std::string Lower(const std::string& text) {
  std::string lower;
  for (unsigned char ch : text) lower += static_cast<char>(std::tolower(ch));
  return lower;
}

// vt100, vt102, vt220, vt320...: the VT100 family. A VT52 knows no ANSI sequences.
bool Vt100Family(std::string_view family) {
  if (family.size() < 5 || family.substr(0, 2) != "vt") return false;
  for (char ch : family.substr(2))
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return family[2] != '0';
}

}  // namespace

std::optional<TerminalChoice> ParseTerminalChoice(const std::string& name) {
  if (name == "ansi") return TerminalChoice::kAnsi;
  if (name == "ansi-bbs") return TerminalChoice::kAnsiBbs;
  if (name == "vt") return TerminalChoice::kVtUtf8;
  if (name == "auto") return TerminalChoice::kAutomatic;
  return std::nullopt;
}

TerminalProfile ProfileForTerminalType(const std::string& name) {
  const std::string lower = Lower(name);
  const std::string_view family = std::string_view(lower).substr(0, lower.find_first_of("-."));
  if (Vt100Family(family)) return TerminalProfile::kVtUtf8;
  for (std::string_view vt : kVtFamilies)
    if (family == vt) return TerminalProfile::kVtUtf8;
  return TerminalProfile::kAnsi;
}

}  // namespace platform::host
