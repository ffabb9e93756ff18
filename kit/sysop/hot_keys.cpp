// The table of the sysop's hot keys. F1-F10 switch the bar's pages; the Shift keys are hot
// only while a Shift key is held, so the same codes without Shift reach the door as its
// cursor and editing keys; the Alt keys are always hot.
#include "kit/sysop/hot_keys.h"

#include "kit/console/text_helpers.h"
#include "kit/core/key_codes.h"
#include "kit/sysop/hot_key_actions.h"
#include "kit/sysop/shell_access.h"
#include "kit/sysop/status_bar.h"

namespace vaskor {

namespace {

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
    {kKeyInsert, Needs::Shift, [](uint8_t&) { ToggleVip(); }},
    {kKeyDelete, Needs::Shift, [](uint8_t&) { ToggleKillUser(); }},
    {kKeyHome, Needs::Shift, [](uint8_t&) { SendBell(); }},
    {kKeyEnd, Needs::Shift, [](uint8_t&) { ToggleScreenLines(); }},
    {kKeyPageUp, Needs::Shift, [](uint8_t&) { ChangeSecurityLevel(kLevelStep); }},
    {kKeyPageDown, Needs::Shift, [](uint8_t&) { ChangeSecurityLevel(-kLevelStep); }},
    {kKeyUp, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(kMinuteStep); }},
    {kKeyDown, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(-kMinuteStep); }},
    {kKeyRight, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(kFiveMinutes); }},
    {kKeyLeft, Needs::Shift, [](uint8_t&) { ChangeCallMinutes(-kFiveMinutes); }},
    {kKeyAltC, Needs::Nothing, [](uint8_t& key) { SysopChat(key); }},
    {kKeyAltG, Needs::Nothing, [](uint8_t&) { SendLineNoise(); }},
    {kKeyAltH, Needs::Nothing, [](uint8_t&) { HangUpCall(); }},
    {kKeyAltQ, Needs::Nothing, [](uint8_t&) { ThrowOut(); }},
    {kKeyAltS, Needs::Nothing, [](uint8_t&) { ClearCallerScreen(); }},
    {kKeyAltT, Needs::Nothing, [](uint8_t&) { TypeFilePrompt(); }},
    {kKeyAltJ, Needs::Nothing, [](uint8_t&) { JumpToDos(); }},
    {kKeyAltL, Needs::Nothing, [](uint8_t&) { LockOut(); }},
};

}  // namespace

bool HandleSysopKey(uint8_t& key) {
  if (key >= kKeyF1 && key <= kKeyF10) {
    ShowBarPage(key - kKeyF1 + 1);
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
