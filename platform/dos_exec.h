// DOS program execution (INT 21h 4B00h and 4Dh). The program named is a DOS path; a .COM or
// .EXE file on a mapped drive runs as the host program it is, a .BAT file through the host
// shell, and the platform's command processor (Z:\COMMAND.COM, below) starts the user's own
// shell. The child is a real host process, and the call returns when it has ended.
//
// What the child gets from the program: the handles of the PSP's handle table (PSP:18h, 20
// entries; the size at PSP:32h and the far pointer at PSP:34h say which table is in use) that
// are 0 to 4 and not free (FFh), as its host descriptors 0 to 4, and nothing else: the
// program's other open files stay closed to it. The environment is the block the parameter
// block names (segment 0: the program's own block), as "NAME=value" strings.
//
// The command processor: drive Z: is the platform's own drive, unless VASKOR_DRIVE_Z maps it
// elsewhere; it holds COMMAND.COM and nothing else. COMSPEC is Z:\COMMAND.COM when the
// host's environment has none, or names a program that is not there. Its command tail "/C
// command" runs the command with the host shell ($SHELL, else /bin/sh) and an empty tail
// starts the shell interactively, with the DOS PROMPT value of the environment ("$_" line
// break, "$p" current directory, "$g" ">", "$$" "$") as the shell's prompt, and EXIT ending
// it as in DOS.
//
// While the child runs on the sysop's terminal, the local screen is put aside and the
// terminal is given to the child as a host shell expects it; it is taken back and drawn again
// when the child ends. Ctrl-Break (Ctrl-C) at the terminal reaches the child only.
#pragma once

#include <cstdint>

namespace platform {

// The DOS execute parameter block (14 bytes in real memory).
inline constexpr uint16_t kExecEnvironment = 0;  // word: environment segment, 0 = inherit
inline constexpr uint16_t kExecCommandTail = 2;  // far pointer: length, text, CR
inline constexpr uint16_t kExecFirstFcb = 6;     // far pointer
inline constexpr uint16_t kExecSecondFcb = 10;   // far pointer
inline constexpr uint16_t kExecBlockSize = 14;

// INT 21h 4B00h: load and execute the program whose NUL-terminated path is at
// pathSegment:pathOffset with the parameter block at blockSegment:blockOffset. 0 when the
// child ran (its end is in DosTerminationStatus), else 2 file not found, 3 path not found, 5
// access denied, 8 not enough memory, 10 bad environment or 11 bad format.
uint16_t DosExecute(uint16_t pathSegment, uint16_t pathOffset, uint16_t blockSegment,
                    uint16_t blockOffset);

// INT 21h 4Dh: how the last child ended: AH the termination type (0 normal, 1 Ctrl-Break, 2
// critical error, 3 stayed resident), AL its exit code. Reading it clears it.
uint16_t DosTerminationStatus();

// INT 21h 29h: parse a file name from text into an unopened file control block (16 bytes:
// drive, 8-byte name, 3-byte extension, zeros), leading separators skipped. Returns how many
// characters were used.
uint16_t DosParseFileName(const char* text, uint8_t* fcb);

}  // namespace platform
