#pragma once
// A physical Live Tuner is known by the USB port it hangs on: it keeps that port when it
// restarts into its bootloader and back, while its device nodes change. Whatever writes its
// firmware names it so, never as "the first one on the bus".
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/DeviceBus.h"

namespace dornick {

// The unit an operation is bound to: nothing, any unit (the first found); an empty port, one
// unit whose port the system cannot tell (it can then be told from no other unit).
using UnitPort = std::optional<std::string>;

// Whether a device on `usbPort` may belong to `unit`.
inline bool OnUnit(const UnitPort& unit, const std::string& usbPort) {
    return !unit || unit->empty() || *unit == usbPort;
}

// The Live Tuners' serial ports and the bootloaders on the bus that may belong to `unit`, in
// the order the opens go through them.
std::vector<SerialPortInfo> LiveTunerPortsOn(const UnitPort& unit);
std::vector<HidDeviceInfo> BootloadersOn(const UnitPort& unit);

// "USB port 1-1.2", for messages.
std::string UnitText(const std::string& usbPort);

}  // namespace dornick
