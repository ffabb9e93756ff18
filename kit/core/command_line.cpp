// The door's command line: every argument is a switch, "/" or "-" and a letter.
#include <string>

#include "kit/core/door.h"
#include "kit/core/settings.h"
#include "platform/console_output.h"
#include "platform/runtime.h"

namespace vaskor {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr char kHorizontalLine = '\xC4';

void Console(const std::string& text) {
  platform::WriteStandardOutput(text);
}
void ConsoleLine(const std::string& text) {
  Console(text + kCrLf);
}

// Only a to z are folded, so 'n' (110) becomes 'N' (78) while '?' passes unchanged. The argument
// must have at least two characters, which CheckedArgument ensures.
char SwitchLetter(const std::string& argument) {
  char c = argument[1];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Every argument must be a switch; both passes check, the first meets it first.
std::string CheckedArgument(int index) {
  std::string argument = platform::ParamStr(index);
  // The length is tested first, so both characters exist when they are read; an empty argument or
  // a lone "/" ends the program here.
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
    CommandLineError(kExitBadArgument);
  return argument;
}

// "-N3": exactly three characters, the third the node digit; anything else there is node 0.
void TakeNodeNumber(const std::string& argument) {
  // "-N12" has four characters and ends the program instead of being cut to node 1.
  if (argument.size() > 3) CommandLineError(kExitBadNode);
  // Two characters name no node: taken as node 0, like a third character that is no digit.
  char digit = argument.size() == 3 ? argument[2] : '0';
  NodeNumber = digit >= '0' && digit <= '9' ? static_cast<uint8_t>(digit - '0') : 0;
}

}  // namespace

void FirstCommandLinePass() {
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    std::string argument = CheckedArgument(i);
    switch (SwitchLetter(argument)) {
      case '?':
        // Needs no break: the help ends the program and does not return.
        ShowSwitchHelp();
      case 'D':
        DirectScreenWrites = false;
        break;
      case 'N':
        // The node must be known before the BBS files are read, because its digit ends their
        // names: "-N3" selects PCEDOOR.DA3 and EXPRESS.CF3.
        TakeNodeNumber(argument);
        break;
      case 'Q':
        QuietMode = true;
        break;
      // Letters of the second pass land here, and so do unknown ones: "-X" passes the argument
      // check and is ignored by both passes.
      default:
        break;
    }
  }
}

// Runs after LoadDoorInfo, which sets AnsiEnabled, LocalMode and TimeLimitEnforced from the
// record; run earlier, "-A", "-L" and "-T" would be overwritten.
void SecondCommandLinePass() {
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    std::string argument = CheckedArgument(i);
    switch (SwitchLetter(argument)) {
      case 'A':
        AnsiEnabled = false;
        break;
      case 'C':
        CarrierCheck = false;
        break;
      case 'I':
        InternalAnsi = true;
        break;
      case 'L':
        LocalMode = true;
        break;
      case 'T':
        // This also keeps the shutdown from storing the remaining minutes in the door-information
        // record.
        TimeLimitEnforced = false;
        break;
      default:
        break;
    }
  }
}

void ShowSwitchHelp() {
  ConsoleLine("");
  ConsoleLine(" Valid command line switches for all doors written with Vaskor Version 2.67");
  ConsoleLine("");
  ConsoleLine(" -A  Force no ANSI color switch");
  ConsoleLine(" -C  Force no carrier checking switch");
  ConsoleLine(" -D  Force no direct screen writes switch");
  ConsoleLine(" -L  Force local mode switch");
  ConsoleLine(" -I  Force internal ansi emulation switch");
  ConsoleLine(" -N  Node number switch");
  ConsoleLine(" -T  Time limit override switch");
  ConsoleLine(" -Q  Local quiet mode switch");
  ConsoleLine(" -?  This help screen switch");
  ConsoleLine("");
  // One space, 25 line characters, a 24-character title and 24 more make 74 columns, which fits an
  // 80-column screen.
  ConsoleLine(" " + std::string(25, kHorizontalLine) + "[ Vaskor 2.67 door kit ]" +
              std::string(24, kHorizontalLine));
  platform::Halt(kExitNormal);
}

void CommandLineError(uint8_t code) {
  ConsoleLine("");
  ConsoleLine("Vaskor 2.67: Abnormal termination.");
  Console("ERROR #" + std::to_string(code) + " ");
  // Any code other than kExitBadArgument gets the node text, so a further code needs its own
  // branch.
  if (code == kExitBadArgument)
    ConsoleLine("Unknown or incorrect argument on command line.");
  else
    ConsoleLine("Invalid or missing value in -N:x. \"x\" should be 0..9");
  ConsoleLine("");
  ConsoleLine("Use /? or -? for help with command line switches...");
  ConsoleLine("");
  platform::Halt(code);
}

}  // namespace vaskor
