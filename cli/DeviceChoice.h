#pragma once
// --device NODE: with several devices of a kind attached (a shop with several vehicles on the
// bench), the operations see only the one named, as if it were the only one of its kind.
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceInventory.h"
#include "platform/devices/DeviceBus.h"

namespace dornick::cli {

class ChosenDeviceBus final : public DeviceBus {
public:
    // `chosen`: at most one device per kind; kinds not chosen are passed through whole.
    ChosenDeviceBus(DeviceBus& inner, std::vector<AttachedDevice> chosen);

    std::vector<SerialPortInfo> listSerialPorts() override;
    std::unique_ptr<SerialPort> openSerialPort(const std::string& path) override;
    std::vector<HidDeviceInfo> listHidDevices() override;
    std::unique_ptr<HidDevice> openHidDevice(const std::string& path, OpenFor purpose) override;
    std::optional<std::string> holderOf(const std::string& path) override {
        return inner_.holderOf(path);
    }

private:
    const AttachedDevice* chosen(DeviceKind kind) const;

    DeviceBus& inner_;
    std::vector<AttachedDevice> chosen_;
};

// The device of ours at `node` (its path, or a link to it such as /dev/serial/by-id/...), or
// nothing. Looks at the process's bus without opening anything.
std::optional<AttachedDevice> FindDeviceAt(const std::string& node);

}  // namespace dornick::cli
