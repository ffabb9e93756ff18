// Every module of the kit and its serial library initialised once, in dependency order,
// before the door's own steps.
#pragma once

namespace vaskor {

void InitializeKit();

}  // namespace vaskor
