// What the sysop is told of the door's fallbacks: each time the door goes on without
// something it needs (a BBS file, a screen, a COM port's wiring), one line on the host's
// standard error names what it looked for, where, and what it does instead. The caller and
// the local screen get what they always did.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Writes the line once per run, however often it is noted. While the door's screen holds
// the terminal that standard error goes to, the line is kept, and written when the terminal
// is given back, after the door's last screen.
void NoteForSysop(const std::string& line);

// How COM port com (1 to 8) is wired, as the sysop set it ("socket:3", "listen:2323"), or ""
// when it is not.
std::string ComWiring(int com);
// What the sysop sets to wire COM port com: the variable and its forms.
std::string ComWiringAdvice(int com);
// A FOSSIL driver answers INT 14h (VASKOR_FOSSIL=1).
bool FossilLoaded();

// The door's check of its host (--check): one line per fact or fault about the host's part
// of a call (the BBS home, the drives, each COM port's wiring, the console), found without
// opening a line or writing a file.
struct CheckLine {
  bool fault = false;
  std::string text;
};
std::vector<CheckLine> CheckHost();

}  // namespace platform
