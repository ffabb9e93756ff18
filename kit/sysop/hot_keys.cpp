// The table of the sysop's hot keys. F1-F10 switch the bar's pages; the Shift keys are hot
// only while a Shift key is held, so the same codes without Shift reach the door as its
// cursor and editing keys; the Alt keys are always hot.
#include "kit/sysop/hot_keys.h"

#include "kit/console/text_helpers.h"
#include "kit/sysop/hot_key_actions.h"
#include "kit/sysop/shell_access.h"
#include "kit/sysop/status_bar.h"

namespace vaskor {

namespace {

// Key codes as the key reader folds them: scan code + 80h.
constexpr uint8_t kF1 = 0xBB, kF10 = 0xC4;
constexpr uint8_t kInsert = 0xD2, kDelete = 0xD3, kHome = 0xC7, kEnd = 0xCF;
constexpr uint8_t kPageUp = 0xC9, kPageDown = 0xD1;
constexpr uint8_t kUp = 0xC8, kDown = 0xD0, kRight = 0xCD, kLeft = 0xCB;
constexpr uint8_t kAltC = 0xAE, kAltG = 0xA2, kAltH = 0xA3, kAltQ = 0x90, kAltS = 0x9F,
                  kAltT = 0x94, kAltJ = 0xA4, kAltL = 0xA6;

constexpr int32_t kLevelStep = 5;
constexpr int32_t kMinuteStep = 1, kFiveMinutes = 5;

enum class Needs { Nothing, Shift };
using Action = void (*)(uint8_t& key);

struct HotKey {
  uint8_t code;
  Needs needs;
  Action action;
};

const HotKey kHotKeys[] = {
    {kInsert, Needs::Shift, [](uint8_t&) { ToggleVip(); }},
    {kDelete, Needs::Shift, [](uint8_t&) { ToggleKillUser(); }},
    {kHome, Needs::Shift, [](uint8_t&) { SendBell(); }},
    {kEnd, Needs::Shift, [](uint8_t&) { ToggleScreenLines(); }},
    {kPageUp, Needs::Shift, [](uint8_t&) { ChangeSecurityLevel(kLevelStep); }},
    {kPageDown, Needs::Shift, [](uint8_t&) { ChangeSecurityLevel(-kLevelStep); }},
    {kUp, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(kMinuteStep); }},
    {kDown, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(-kMinuteStep); }},
    {kRight, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(kFiveMinutes); }},
    {kLeft, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(-kFiveMinutes); }},
    {kAltC, Needs::Nothing, [](uint8_t& key) { SysopChat(key); }},
    {kAltG, Needs::Nothing, [](uint8_t&) { SendLineNoise(); }},
    {kAltH, Needs::Nothing, [](uint8_t&) { HangUpCall(); }},
    {kAltQ, Needs::Nothing, [](uint8_t&) { ThrowOut(); }},
    {kAltS, Needs::Nothing, [](uint8_t&) { ClearCallerScreen(); }},
    {kAltT, Needs::Nothing, [](uint8_t&) { TypeFilePrompt(); }},
    {kAltJ, Needs::Nothing, [](uint8_t&) { JumpToDos(); }},
    {kAltL, Needs::Nothing, [](uint8_t&) { LockOut(); }},
};

}  // namespace

bool HandleSysopKey(uint8_t& key) {
  if (key >= kF1 && key <= kF10) {
    ShowBarPage(key - kF1 + 1);
    return true;
  }
  for (const HotKey& hotKey : kHotKeys) {
    if (hotKey.code != key) continue;
    if (hotKey.needs == Needs::Shift && !ShiftKeyDown()) return false;
    hotKey.action(key);
    return true;
  }
  return false;
}

}  // namespace vaskor
