// The sysop's console served on a Unix-domain socket, for a door without a terminal: a client
// (quendril-console) attaches, is sent the local screen as it changes and sends the sysop's
// keys, which are decoded as the keys of a terminal the door runs on; a shell the sysop starts
// runs on a pseudo-terminal relayed to the client. Only the door's own user may attach, one
// client at a time. The door runs the same whether a client is attached or not and never
// waits for one. Internal to the Linux platform.
#pragma once

#include <string>

namespace platform::host {

// Serves the console at the place VASKOR_CONSOLE=socket:<path> names (the path): a socket of
// its own at once, one in a directory for all nodes once the kit has named the node
// (SetConsoleCall). What keeps it from being served (a directory open to others, another
// door serving there) is said on standard error, and the door goes on without a console.
void StartConsoleService(const std::string& path);
// The door ends: the attached client is sent the last screen and told, the socket is
// removed. Safe to call more than once, and from a signal handler.
void EndConsoleService();
// The pseudo-terminal that a child program gets as the console while a client is attached,
// or -1.
int ConsoleServiceTerminal();
// The pseudo-terminal given to the child program that runs now has been hung up: its client
// detached, and nobody is left to type to the child.
bool ConsoleServiceTerminalHungUp();
// A child program has the console (true) or has ended (false). Meanwhile what the child
// writes on the pseudo-terminal goes to the client and the client's keys go to the child.
void HandConsoleServiceOver(bool toChild);

}  // namespace platform::host
