/*
 * Answers, file by file, whether the door would miss something, with a sentence for the sysop or
 * an empty string. Nothing is printed or remembered here, so a call and the check can share the
 * wording. The answers follow ConfigLines, ConfigLinesRead and AnsiEnabled as they stand when
 * asked.
 */
#include "app/door_files.h"

#include "app/bulletin_menu.h"
#include "app/config_file.h"
#include "kit/console/text_helpers.h"
#include "kit/core/settings.h"
#include "kit/core/sysop_note.h"
#include "kit/output/display_file.h"
#include "platform/dos_files.h"

namespace quendril {
namespace {

constexpr const char* kIntroName = "DEMO";
constexpr const char* kMenuScreen = "QUENDRIL.ANS";

bool DirectoryExists(std::string dir) {
  if (dir.empty()) return true;  // the door directory itself
  if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
  uint16_t attributes = 0;
  return platform::DosGetAttributes(dir, attributes) == 0 &&
         (attributes & platform::kAttrDirectory) != 0;
}

}  // namespace

std::string ShortConfigFault() {
  if (ConfigLinesRead >= kConfigLinesNeeded) return "";
  return "QUENDRIL.CFG has " + std::to_string(ConfigLinesRead) + " lines, fewer than the " +
         std::to_string(kConfigLinesNeeded) +
         " it needs (line 5 the bulletin directory, 7 to 16 the menu): lines " +
         std::to_string(ConfigLinesRead + 1) + " to 16 are taken as empty";
}

std::string IntroFault() {
  if (!vaskor::ResolveScreenFile(kIntroName).empty()) return "";
  const std::string endings = vaskor::AnsiEnabled ? "DEMO.ANS or DEMO.ASC" : "DEMO.ASC";
  return "intro screen not found: no " + endings + " in the door directory, " +
         vaskor::WhereIs(platform::CurrentDirectory()) + "; the call goes on to the menu";
}

std::string MenuScreenFault() {
  if (vaskor::FileExists(kMenuScreen)) return "";
  return std::string("menu screen not found: ") + vaskor::WhereIs(kMenuScreen) +
         "; the menu shows its ten lines on a blank screen";
}

std::string BulletinDirFault() {
  if (DirectoryExists(BulletinDir())) return "";
  return "bulletin directory not found: " + vaskor::WhereIs(BulletinDir()) +
         ", line 5 of QUENDRIL.CFG; a bulletin picked shows only its prompt";
}

std::string BulletinFault(int n) {
  const std::string name = BulletinFileName(n);
  if (vaskor::FileExists(name)) return "";
  return "bulletin " + std::to_string(n) + " not found: " + vaskor::WhereIs(name) +
         "; the caller who picks it sees only the prompt to go back";
}

}  // namespace quendril
