// Hooks for tests: the host put back as a test process finds it when it starts, so that each
// test starts clean whatever ran before it in the same process. Every part of the platform
// goes back to power-on through the reset it registers where it is defined (the modelled PC,
// DOS, the lines, the terminal, the run time; runtime/power_on.h) and the machine boots again
// from the test process's description. The test programs do this before every test
// (tests/support/test_main.cpp). Kit code never includes this header.
#pragma once

namespace platform::host::test {

// Every part at power-on, the process's working directory back where it was at the first
// reset, then a boot from StartDescription.
void ResetHost();

}  // namespace platform::host::test
