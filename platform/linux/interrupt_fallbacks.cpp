// FIXME: weak stand-ins for the CPU model's interrupt services, so the platform links before
// the CPU model does; the CPU model's definitions replace them.
#include "platform/linux/interrupt_services.h"

namespace platform::host {

[[gnu::weak]] void RegisterInterruptService(uint8_t, InterruptService) {}
[[gnu::weak]] void DeliverPendingInterrupts() {}

}  // namespace platform::host
