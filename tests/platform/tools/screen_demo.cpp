// A known screen drawn through the platform's local console, for checking the terminal
// drawing in a real terminal: colours, CP437 glyphs, blink, a scrolled window, the cursor.
// Then it shows each key it reads as its BIOS word until "q", and ends through Halt with
// a standard output text. "!" hands the terminal to a child shell command meanwhile, as the
// sysop's DOS shell does.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console_output.h"
#include "platform/keyboard.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/memory.h"
#include "platform/runtime.h"
#include "platform/video.h"

namespace {

void Write(const std::string& text) {
  for (char ch : text) platform::WriteChar(static_cast<uint8_t>(ch));
}

void WriteAt(uint8_t column, uint8_t row, uint8_t attribute, const std::string& text) {
  platform::GotoXY(column, row);
  platform::SetTextAttr(attribute);
  Write(text);
}

// A child that owns the terminal: it reads a line, and catches Ctrl-C itself.
void RunChild() {
  platform::host::SuspendConsole();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c",
          "trap 'echo child interrupted' INT; echo child here; while ! read line; do :; done",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0) {
  }
  platform::host::ResumeConsole();
}

void SaysGoodbye() {
  platform::WriteStandardOutput("Screen demo ended.\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  platform::Initialize(argc, argv);
  platform::SetExitProc(SaysGoodbye);
  platform::SetTextAttr(0x07);
  platform::ClearWindow();
  WriteAt(1, 1, 0x1F, "Quendril screen check");
  WriteAt(1, 2, 0x0E, "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \x01\x03 caf\x82");
  WriteAt(1, 3, 0x8C, "BLINK");
  for (int attribute = 0; attribute < 16; ++attribute) {
    WriteAt(static_cast<uint8_t>(1 + attribute), 4,
            static_cast<uint8_t>(attribute | 0x70 * (attribute == 0)), "#");
  }
  WriteAt(1, 5, 0x4F, "white on red");
  // A window of 3 rows that scrolls: only its last three lines stay.
  platform::SetWindow(41, 6, 60, 8);
  platform::SetTextAttr(0x2E);
  Write("one\r\ntwo\r\nthree\r\nfour");
  platform::SetWindow(1, 1, 80, 25);
  WriteAt(1, 10, 0x07, "keys:");
  platform::GotoXY(1, 11);
  for (;;) {
    const uint16_t key = platform::ReadKeyWord();
    if ((key & 0xFF) == 'q') break;
    if ((key & 0xFF) == '!') {
      RunChild();
      continue;
    }
    const bool shifted =
        (platform::PeekByte(platform::kBiosDataSegment, platform::kBiosShiftFlags) & 3) != 0;
    char text[16];
    std::snprintf(text, sizeof text, "%04X%s ", key, shifted ? "S" : "");
    Write(text);
  }
  platform::Halt(3);
}
