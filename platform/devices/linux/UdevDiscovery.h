#pragma once
// Finding USB serial ports and hidraw devices through udev.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/DeviceBus.h"

namespace dornick {

struct HidRawDevice {
    HidDeviceInfo info;
    // The descriptor declares report ids (reads then carry the id byte themselves).
    bool numbered = false;
};

// "USB\VID_03EB&PID_2044&REV_0001" from the USB device's ids.
std::string FormatUsbHardwareId(uint16_t vendor, uint16_t product, uint16_t revision);

// tty devices with a USB parent, in the order of their sysfs paths.
std::vector<SerialPortInfo> EnumerateUsbSerialPorts();
// hidraw devices, in the order of their sysfs paths.
std::vector<HidRawDevice> EnumerateHidRawDevices();

}  // namespace dornick
