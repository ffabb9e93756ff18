// The caller's security level and minutes for this call, changed from the keyboard within
// the ranges the BBS accepts, with the matching cell of the counters page refreshed.
#include <string>

#include "kit/console/text_helpers.h"
#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/sysop/bar_layout.h"
#include "kit/sysop/hot_key_actions.h"
#include "kit/sysop/status_bar.h"

namespace vaskor {

namespace {

constexpr int32_t kHighestLevel = 255;
constexpr int32_t kMostMinutes = 999;

// The new value right-aligned in three columns, then blanks over what is left of a wider
// value shown before (a level of 65535 taken down to 255 must not read 25535).
void RefreshCounterCell(BarCell& cell, int32_t value) {
  if (!BarOn || BarPage != kCountersPage) return;
  std::string text = NumberText(value, kCounterCellWidth);
  if (text.size() < cell.width) text.append(cell.width - text.size(), ' ');
  cell.width = static_cast<uint8_t>(text.size());
  WriteBarCell(BarHighlightColour, BarBackground, cell.column, cell.row, text);
}

}  // namespace

// Up stops at 255; down stops at 0, and a level the BBS gave above 255 also comes back to 0.
void ChangeSecurityLevel(int32_t delta) {
  int32_t level = int32_t{DoorInfo.SecurityLevel()} + delta;
  if (delta > 0 && level > kHighestLevel) level = kHighestLevel;
  if (delta < 0 && (level < 0 || level > kHighestLevel)) level = 0;
  DoorInfo.SetSecurityLevel(static_cast<uint16_t>(level));
  RefreshCounterCell(PageCells.level, DoorInfo.SecurityLevel());
  ConfirmBeep();
}

void ChangeCallMinutes(int32_t delta) {
  int32_t minutes = int32_t{CallMinutes} + delta;
  if (delta > 0 && minutes > kMostMinutes) minutes = kMostMinutes;
  if (delta < 0 && minutes < 0) minutes = 0;
  CallMinutes = static_cast<int16_t>(minutes);
  RefreshCounterCell(PageCells.minutes, MinutesLeft());
  ConfirmBeep();
}

}  // namespace vaskor
