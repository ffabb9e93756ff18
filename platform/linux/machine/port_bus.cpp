// The port bus's address decoder. The claims, in the order they were made, are what the bus
// is; the port map and its slots are their image for the decoder, drawn again whenever a
// device claims or gives back its ports (at wiring time, never per access).
#include "platform/linux/machine/port_bus.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

using detail::PortSlot;

// Where no device sits: reads float high, writes go nowhere.
uint8_t FloatingRead(const PortSlot&) {
  return host::kFloatingBus;
}
void FloatingWrite(const PortSlot&, uint8_t) {}
constexpr PortSlot kFloatingSlot{{&FloatingRead, &FloatingWrite}, nullptr, 0};

// Through the device's own ReadPort and WritePort.
uint8_t ReadThroughDevice(const PortSlot& slot) {
  return static_cast<host::PortDevice*>(slot.device)->ReadPort(slot.offset);
}
void WriteThroughDevice(const PortSlot& slot, uint8_t value) {
  static_cast<host::PortDevice*>(slot.device)->WritePort(slot.offset, value);
}

}  // namespace

// Trivially destructible, so they outlive every exit procedure that may still do port I/O.
constinit std::array<uint8_t, 1 << 16> detail::port_map{};
constinit std::array<PortSlot, detail::kPortSlots> detail::port_slots{kFloatingSlot};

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

// The slot of a device's register, a new one the first time it is asked for.
uint8_t SlotFor(PortDevice* device, uint16_t offset, int& slots_used) {
  for (int slot = 1; slot < slots_used; ++slot) {
    const PortSlot& drawn = detail::port_slots[slot];
    if (drawn.device == device && drawn.offset == offset) return static_cast<uint8_t>(slot);
  }
  if (slots_used == detail::kPortSlots) {
    // The machine's own wiring asks for more registers than the decoder has: a fault in the
    // build, never in what a caller or sysop gives.
    std::fprintf(stderr, "port bus: more than %d device registers mapped\n",
                 detail::kPortSlots - 1);
    std::abort();
  }
  detail::port_slots[slots_used] = {device->AccessAt(offset), device, offset};
  return static_cast<uint8_t>(slots_used++);
}

void DrawPortTable() {
  detail::port_map.fill(0);
  int slots_used = 1;
  for (const PortRange& range : Ranges()) {
    for (uint32_t port = range.base; port < uint32_t{range.base} + range.count && port <= 0xFFFF;
         ++port) {
      uint8_t& slot = detail::port_map[port];
      if (slot != 0) continue;  // an earlier claim keeps the port
      slot = SlotFor(range.device, static_cast<uint16_t>(port - range.base), slots_used);
    }
  }
  for (int slot = slots_used; slot < detail::kPortSlots; ++slot)
    detail::port_slots[slot] = kFloatingSlot;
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
