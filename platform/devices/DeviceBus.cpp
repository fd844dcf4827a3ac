/*
 * Keeps the installed bus, which it does not own. Without one, deviceBus hands out the Linux
 * devices.
 */
#include "platform/devices/DeviceBus.h"

namespace dornick {

namespace {
DeviceBus* g_bus = nullptr;
}

DeviceBus& deviceBus() { return g_bus ? *g_bus : linuxDeviceBus(); }
DeviceBus* setDeviceBus(DeviceBus* bus) {
    DeviceBus* previous = g_bus;
    g_bus = bus;
    return previous;
}

}  // namespace dornick
