// Placeholder until the udev/termios/hidraw backend lands: no devices.
#include "platform/devices/DeviceBus.h"

namespace dornick {
namespace {
class NoDevices final : public DeviceBus {
public:
    std::vector<SerialPortInfo> listSerialPorts() override { return {}; }
    std::unique_ptr<SerialPort> openSerialPort(const std::string&) override { return nullptr; }
    std::vector<HidDeviceInfo> listHidDevices() override { return {}; }
    std::unique_ptr<HidDevice> openHidDevice(const std::string&) override { return nullptr; }
};
}  // namespace

DeviceBus& linuxDeviceBus() {
    static NoDevices bus;
    return bus;
}
}  // namespace dornick
