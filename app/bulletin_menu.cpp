#include "app/bulletin_menu.h"

#include "app/config_file.h"
#include "app/door_files.h"
#include "kit/console/text_helpers.h"
#include "kit/core/door.h"
#include "kit/core/key_input.h"
#include "kit/core/kit_init.h"
#include "kit/core/settings.h"
#include "kit/output/display_file.h"
#include "kit/output/writers.h"
#include "kit/sysop/status_bar.h"
#include "platform/console_output.h"
#include "platform/runtime.h"
#include "platform/sysop_notes.h"

namespace quendril {

bool Done = false;
uint8_t LastKey = 0;

namespace {

constexpr uint8_t kMenuColumn = 30, kPromptColumn = 69, kPromptRow = 18;
constexpr uint8_t kMenuColour = 3, kPromptColour = 5, kPlainColour = 7;
constexpr uint8_t kAboutPage = 9;
constexpr uint8_t kTitleWidth = 84;
constexpr const char* kCredit =
    "^Quendril^ v1.o bulletin menu for PC-Express, by the Quendril team";

void SetDoorTitle() {
  vaskor::DoorTitle = " " + vaskor::CentreText(kCredit, kTitleWidth, ' ');
  vaskor::ShowBarPage(kAboutPage);
}

// Each once a call, however often it comes up (platform::NoteForSysop says a line once).
void NoteIfMissing(const std::string& fault) {
  if (!fault.empty()) platform::NoteForSysop(fault);
}

void ShowIntro() {
  NoteIfMissing(IntroFault());
  vaskor::ClearScreen();
  vaskor::NewLine();
  vaskor::DisplayFile("DEMO", false);
  vaskor::NewLine();
}

void DrawMenu() {
  NoteIfMissing(MenuScreenFault());
  vaskor::ClearScreen();
  vaskor::DisplayFile("QUENDRIL.ANS", false);
  for (int k = kFirstMenuLine; k <= kLastMenuLine; ++k) {
    vaskor::MoveCursor(kMenuColumn, static_cast<uint8_t>(k + 2));
    vaskor::SetForeground(kMenuColour);
    vaskor::WriteText(ConfigLines[k]);
  }
  vaskor::MoveCursor(kPromptColumn, kPromptRow);
  vaskor::SetForeground(kPromptColour);
  vaskor::WriteText("");
}

}  // namespace

std::string BulletinFileName(int n) {
  // The parts are joined with no separator, so the configured directory must end in its own
  // backslash: "C:\B\" and 10 give "C:\B\BULL10.ANS".
  return BulletinDir() + "BULL" + std::to_string(n) + ".ANS";
}

int MenuChoice(uint8_t key) {
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
  if (key == vaskor::kKeyEsc) return 0;
  // One key cannot type 10, so '0' stands for the tenth bulletin. It must not fall through as 0,
  // which means Esc.
  if (key == '0') return 10;
  if (key >= '1' && key <= '9') return key - '0';
  return -1;
}

void ShowBulletin(int n) {
  if (n == 1) {
    // Background 8 is no ANSI background colour; the writer keeps to the eight it knows.
    vaskor::SetBackground(8);
    vaskor::SetForeground(kMenuColour);
  }
  vaskor::ClearScreen();
  // After the clear, which is then on its way to the caller while the files are looked at. A
  // directory that is not there says so once, not once for each bulletin in it.
  if (BulletinDirFault().empty()) NoteIfMissing(BulletinFault(n));
  vaskor::DisplayFile(BulletinFileName(n), false);
  vaskor::WriteLine("@X03 Press any key to resume to @X05pc/x@X03! ");
  LastKey = vaskor::GetKey();
}

void MenuPass() {
  vaskor::AnsiEnabled = true;  // menu and bulletins are always drawn in ANSI
  DrawMenu();
  int choice;
  // An ignored key is simply followed by another read, so it does not cause a redraw.
  do {
    choice = MenuChoice(vaskor::GetKey());
  } while (choice < 0);
  if (choice == 0)
    Done = true;
  else
    ShowBulletin(choice);
}

void CloseDoor() {
  for (int i = 0; i < 6; ++i) vaskor::WriteLine("");
  vaskor::WriteLine("       @X03Quendril @X05v1.o @X03by the Quendril team");
  vaskor::WriteLine("");
  vaskor::SetForeground(kPlainColour);
  platform::Halt(vaskor::kExitNormal);
}

void RunDoor() {
  vaskor::InitKit();
  if (!ReadConfigFile(kConfigFileName)) {
    // The kit has not started: the sysop reads this on the console.
    platform::WriteStandardOutput("\\QUENDRIL.CFG not found");
    platform::Halt(kExitNoConfig);
  }
  vaskor::StartDoor();
  NoteIfMissing(ShortConfigFault());
  NoteIfMissing(BulletinDirFault());
  SetDoorTitle();
  ShowIntro();
  while (!Done) MenuPass();
  CloseDoor();
}

}  // namespace quendril
