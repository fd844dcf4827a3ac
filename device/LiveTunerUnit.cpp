/*
 * Picks the bus's Live Tuner serial ports and bootloader HID devices that may belong to a unit, in
 * the bus's order, and words a USB port for messages.
 */
#include "device/LiveTunerUnit.h"

#include "device/BootloaderLink.h"
#include "device/DeviceLinks.h"

namespace dornick {

std::vector<SerialPortInfo> LiveTunerPortsOn(const UnitPort& unit) {
    std::vector<SerialPortInfo> found;
    for (SerialPortInfo& port : deviceBus().listSerialPorts())
        if (IsLiveTunerHardwareId(port.hardwareId) && OnUnit(unit, port.usbPort))
            found.push_back(std::move(port));
    return found;
}

std::vector<HidDeviceInfo> BootloadersOn(const UnitPort& unit) {
    std::vector<HidDeviceInfo> found;
    for (HidDeviceInfo& info : deviceBus().listHidDevices())
        if (IsBootloaderIdentity(info) && OnUnit(unit, info.usbPort))
            found.push_back(std::move(info));
    return found;
}

std::string UnitText(const std::string& usbPort) {
    // An unnamed port gets a phrase instead of a blank.
    return usbPort.empty() ? "a USB port the system cannot name" : "USB port " + usbPort;
}

}  // namespace dornick
