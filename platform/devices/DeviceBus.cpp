#include "platform/devices/DeviceBus.h"

namespace dornick {

namespace {
DeviceBus* g_bus = nullptr;
}

DeviceBus& deviceBus() { return g_bus ? *g_bus : linuxDeviceBus(); }
void setDeviceBus(DeviceBus* bus) { g_bus = bus; }

}  // namespace dornick
