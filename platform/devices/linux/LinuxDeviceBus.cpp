// The real devices: udev for discovery, ttys for the Live Tuner, hidraw for HID devices.
#include "platform/devices/DeviceBus.h"
#include "platform/devices/linux/DeviceHolder.h"
#include "platform/devices/linux/LinuxHidDevice.h"
#include "platform/devices/linux/LinuxSerialPort.h"
#include "platform/devices/linux/UdevDiscovery.h"

namespace dornick {

namespace {

class LinuxDeviceBus final : public DeviceBus {
public:
    std::vector<SerialPortInfo> listSerialPorts() override { return EnumerateUsbSerialPorts(); }

    std::unique_ptr<SerialPort> openSerialPort(const std::string& path) override {
        return OpenLinuxSerialPort(path);
    }

    std::vector<HidDeviceInfo> listHidDevices() override {
        std::vector<HidDeviceInfo> infos;
        for (HidRawDevice& device : EnumerateHidRawDevices())
            infos.push_back(std::move(device.info));
        return infos;
    }

    std::unique_ptr<HidDevice> openHidDevice(const std::string& path, OpenFor purpose) override {
        // Whether reads carry the report id depends on the descriptor of the device at this
        // path now, not on an earlier listing (the device may have been replaced since).
        bool numbered = false;
        for (const HidRawDevice& device : EnumerateHidRawDevices()) {
            if (device.info.path == path) {
                numbered = device.numbered;
                break;
            }
        }
        return OpenLinuxHidDevice(path, numbered, purpose);
    }

    std::optional<std::string> holderOf(const std::string& path) override {
        return DescribeDeviceHolder(path);
    }
};

}  // namespace

DeviceBus& linuxDeviceBus() {
    static LinuxDeviceBus bus;
    return bus;
}

}  // namespace dornick
