// The port bus's address decoder. The claims, in the order they were made, are what the bus
// is; the page table is their image for the decoder, drawn again whenever a device claims or
// gives back its ports (at wiring time, never per access).
#include "platform/linux/machine/port_bus.h"

#include <vector>

namespace platform::host {
namespace detail {

// Trivially destructible, so it outlives every exit procedure that may still do port I/O.
constinit std::array<PortPage*, kPortPages> port_pages{};

}  // namespace detail
namespace {

struct PortRange {
  uint16_t base;
  uint16_t count;
  PortDevice* device;
};

// Never destroyed: exit procedures may still map or unmap.
std::vector<PortRange>& Ranges() {
  static auto* ranges = new std::vector<PortRange>();
  return *ranges;
}

void DrawPortTable() {
  for (detail::PortPage*& page : detail::port_pages) {
    delete page;
    page = nullptr;
  }
  for (const PortRange& range : Ranges()) {
    for (uint32_t port = range.base; port < uint32_t{range.base} + range.count && port <= 0xFFFF;
         ++port) {
      detail::PortPage*& page = detail::port_pages[port >> detail::kPortPageBits];
      if (!page) page = new detail::PortPage();
      PortSlot& slot = (*page)[port & ((1 << detail::kPortPageBits) - 1)];
      if (!slot.device) slot = {range.device, range.base};  // an earlier claim keeps the port
    }
  }
}

}  // namespace

void MapPorts(uint16_t base, uint16_t count, PortDevice* device) {
  Ranges().push_back({base, count, device});
  DrawPortTable();
}

void UnmapPorts(PortDevice* device) {
  std::erase_if(Ranges(), [device](const PortRange& range) { return range.device == device; });
  DrawPortTable();
}

}  // namespace platform::host
