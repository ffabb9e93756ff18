// The FOSSIL driver: every port request as an INT 14h call to a resident FOSSIL driver,
// which owns the buffers, the interrupt and the flow control (FOSSIL revision 5).
#pragma once

namespace vaskor {

void UseFossilDriver();
void InitFossilDriver();

}  // namespace vaskor
