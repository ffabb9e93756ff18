// Every module of the kit and its serial library initialised once, in dependency order,
// before the door's own steps.
#pragma once

namespace vaskor {

void InitKit();
// Every setting and every module of the kit, its serial library and its DOS shell back as the
// program loaded them, before InitKit, for tests that start clean. The memory the kit
// held is gone with the machine's reset before it, so nothing is given back: the pointers
// into it are forgotten.
void ResetKit();

}  // namespace vaskor
