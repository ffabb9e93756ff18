/*
 * Sorts the process arguments into flags for main and a list for the door, and supplies the texts
 * main prints. Sorting acts on nothing itself: main decides the precedence, help before version
 * and both before the check.
 */
#include "app/host_arguments.h"

#include <string_view>

namespace quendril {

// The list holds argv's own pointers, so argv must outlive it. For "quendril -N3 --check -L",
// check is set and rest holds quendril, -N3, -L and a null.
HostArguments TakeHostArguments(int argc, char** argv) {
  HostArguments taken;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Index 0 is the program name and is kept whatever it says. Only an exact match is taken, so
    // "--help=x" stays in rest.
    if (i > 0 && argument == "--help") {
      taken.help = true;
    } else if (i > 0 && argument == "--version") {
      taken.version = true;
    } else if (i > 0 && argument == "--check") {
      taken.check = true;
    } else {
      taken.rest.push_back(argv[i]);
    }
  }
  // Ends the list as argv itself ends; main subtracts this entry from its count.
  taken.rest.push_back(nullptr);
  return taken;
}

std::string HelpText() {
  return "Usage: quendril [-A] [-C] [-D] [-I] [-L] [-N<digit>] [-Q] [-T]\n"
         "       quendril -?          the door's own list of its switches\n"
         "       quendril --check [-N<digit>]\n"
         "       quendril --help | --version\n"
         "\n"
         "The bulletin-menu door for the PC-Express BBS. The BBS starts it in the door\n"
         "directory (which holds QUENDRIL.CFG) for one caller on node <digit>, with\n"
         "PCEXPRESS naming the BBS home directory and VASKOR_COM<n> wiring the COM port\n"
         "the caller's record names.\n"
         "\n"
         "  -A  no ANSI colour for the caller      -L  local mode: no line is opened\n"
         "  -C  no carrier checks                  -N  the node number, 0 to 9 (-N3)\n"
         "  -D  no direct screen writes            -Q  no bells, to either side\n"
         "  -I  the kit's own ANSI emulation       -T  no time limit\n"
         "\n"
         "  --check    says what a call from here would use and what is wrong, and starts\n"
         "             no call: it opens no line and writes no file (exit 0: a call would\n"
         "             run as the records say; 1: it would not)\n"
         "  --help     this text\n"
         "  --version  the version\n"
         "\n"
         "The exit code tells the BBS how the call ended; quendril(1) lists every code,\n"
         "the environment and the COM lines.\n";
}

std::string VersionText() {
  // QUENDRIL_VERSION must be a macro for a string literal, as it is joined to its neighbours at
  // compile time.
  return "quendril " QUENDRIL_VERSION " (the Vaskor 2.67 door kit)\n";
}

}  // namespace quendril
