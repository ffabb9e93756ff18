// The port bus's address decoder. The claims, in the order they were made, are what the bus
// is; the page table is their image for the decoder, drawn again whenever a device claims or
// gives back its ports (at wiring time, never per access).
#include "platform/linux/machine/port_bus.h"

#include <vector>

namespace platform::host {
namespace detail {
namespace {

// What answers where no device sits: reads float high, writes go nowhere.
class FloatingBus final : public PortDevice {
 public:
  uint8_t ReadPort(uint16_t) override { return kFloatingBus; }
  void WritePort(uint16_t, uint8_t) override {}
};
constinit FloatingBus floating_bus;

constexpr PortPage FloatingPage() {
  PortPage page{};
  page.fill({&floating_bus, 0});
  return page;
}
constinit const PortPage floating_page = FloatingPage();

constexpr std::array<const PortPage*, kPortPages> AllFloating() {
  std::array<const PortPage*, kPortPages> pages{};
  pages.fill(&floating_page);
  return pages;
}

}  // namespace

// Trivially destructible, so it outlives every exit procedure that may still do port I/O.
constinit std::array<const PortPage*, kPortPages> port_pages = AllFloating();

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

// The pages drawn for the devices, the decoder's own.
constinit std::array<detail::PortPage*, detail::kPortPages> drawn_pages{};

void DrawPortTable() {
  for (int page = 0; page < detail::kPortPages; ++page) {
    delete drawn_pages[page];
    drawn_pages[page] = nullptr;
    detail::port_pages[page] = &detail::floating_page;
  }
  for (const PortRange& range : Ranges()) {
    for (uint32_t port = range.base; port < uint32_t{range.base} + range.count && port <= 0xFFFF;
         ++port) {
      detail::PortPage*& page = drawn_pages[port >> detail::kPortPageBits];
      if (!page) {
        page = new detail::PortPage(detail::floating_page);
        detail::port_pages[port >> detail::kPortPageBits] = page;
      }
      PortSlot& slot = (*page)[port & ((1 << detail::kPortPageBits) - 1)];
      if (slot.device == &detail::floating_bus)  // an earlier claim keeps the port
        slot = {range.device, static_cast<uint16_t>(port - range.base)};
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
