// The VIP and kill-user flags of the caller's record, toggled from the keyboard and shown in
// their boxes when the page that holds the box is on the bar.
#include "kit/core/bbs_records.h"
#include "kit/sysop/bar_layout.h"
#include "kit/sysop/hot_key_actions.h"
#include "kit/sysop/status_bar.h"

namespace vaskor {

namespace {

bool PageShown(uint8_t page) {
  return BarOn && BarPage == page;
}

}  // namespace

void ToggleVip() {
  bool set = DoorInfo.VipUser() == 0;
  DoorInfo.SetVipUser(set ? 1 : 0);
  if (PageShown(kCallerPage)) DrawFlagBox(PageCells.vip, set, kVipSetColour);
  ConfirmBeep();
}

void ToggleKillUser() {
  bool set = DoorInfo.KillUser() == 0;
  DoorInfo.SetKillUser(set ? 1 : 0);
  KillUserSweep(set);
  if (PageShown(kCountersPage)) DrawFlagBox(PageCells.killUser, set, kFlagSetColour);
}

}  // namespace vaskor
