// The local keyboard's type-ahead, as the BIOS keeps it in its data area.
#pragma once

namespace vaskor {

// Throws away every key waiting in the BIOS keyboard buffer.
void FlushBiosKeyboard();

}  // namespace vaskor
