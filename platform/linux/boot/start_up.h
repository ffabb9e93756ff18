// The program's start on the booted machine. Initialize boots the machine from the
// environment's description first; a test boots from a description of its own, or keeps the
// machine it has. Internal to the Linux platform.
#pragma once

namespace platform::host {

// Takes the command line, tells the sysop what of the booted description could not be used,
// sets up the traps, the termination signals and the local console, and last connects the
// COM ports' lines.
void StartProgram(int argc, char** argv);

}  // namespace platform::host
