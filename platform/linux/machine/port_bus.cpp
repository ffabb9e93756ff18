// The port bus's address decoder. The claims, in the order they were made, are what the bus
// is; the page table is their image for the decoder, drawn again whenever a device claims or
// gives back its ports (at wiring time, never per access).
#include "platform/linux/machine/port_bus.h"

#include <array>
#include <vector>

namespace platform {
namespace {

using detail::PortSlot;
using Page = std::array<PortSlot, detail::kPortPageSize>;
constexpr int kPages = 1 << (16 - detail::kPortPageBits);

// Where no device sits: reads float high, writes go nowhere.
uint8_t FloatingRead(void*, uint16_t) {
  return host::kFloatingBus;
}
void FloatingWrite(void*, uint16_t, uint8_t) {}
constexpr PortSlot kFloatingSlot{{&FloatingRead, &FloatingWrite}, nullptr, 0};

constexpr Page FloatingPage() {
  Page page{};
  page.fill(kFloatingSlot);
  return page;
}
constinit const Page floating_page = FloatingPage();

constexpr std::array<const PortSlot*, kPages> AllFloating() {
  std::array<const PortSlot*, kPages> pages{};
  pages.fill(floating_page.data());
  return pages;
}

// Through the device's own ReadPort and WritePort.
uint8_t ReadThroughDevice(void* device, uint16_t offset) {
  return static_cast<host::PortDevice*>(device)->ReadPort(offset);
}
void WriteThroughDevice(void* device, uint16_t offset, uint8_t value) {
  static_cast<host::PortDevice*>(device)->WritePort(offset, value);
}

}  // namespace

// Trivially destructible, so it outlives every exit procedure that may still do port I/O.
constinit std::array<const PortSlot*, kPages> detail::port_pages = AllFloating();

namespace host {

PortAccess PortDevice::AccessAt(uint16_t) {
  return {&ReadThroughDevice, &WriteThroughDevice};
}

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
constinit std::array<Page*, kPages> drawn_pages{};

void DrawPortTable() {
  for (int page = 0; page < kPages; ++page) {
    delete drawn_pages[page];
    drawn_pages[page] = nullptr;
    detail::port_pages[page] = floating_page.data();
  }
  for (const PortRange& range : Ranges()) {
    for (uint32_t port = range.base; port < uint32_t{range.base} + range.count && port <= 0xFFFF;
         ++port) {
      Page*& page = drawn_pages[port >> detail::kPortPageBits];
      if (!page) {
        page = new Page(floating_page);
        detail::port_pages[port >> detail::kPortPageBits] = page->data();
      }
      PortSlot& slot = (*page)[port & (detail::kPortPageSize - 1)];
      if (slot.device != nullptr) continue;  // an earlier claim keeps the port
      const auto offset = static_cast<uint16_t>(port - range.base);
      slot = {range.device->AccessAt(offset), static_cast<PortDevice*>(range.device), offset};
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

}  // namespace host
}  // namespace platform
