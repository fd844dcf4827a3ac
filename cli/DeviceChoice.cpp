#include "cli/DeviceChoice.h"

#include <limits.h>
#include <stdlib.h>

#include <utility>

#include "device/BootloaderLink.h"
#include "device/DeviceLinks.h"

namespace dornick::cli {

namespace {

// The node a path leads to; the path itself when it leads nowhere on this machine (the
// simulated devices' nodes).
std::string Resolved(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

DeviceKind HidKind(const HidDeviceInfo& info, bool& ours) {
    ours = true;
    if (info.vendorId == kPodVendorId && info.productId == kPodProductId) return DeviceKind::Pod;
    if (info.vendorId == kBootloaderVendorId && info.productId == kBootloaderProductId)
        return DeviceKind::Bootloader;
    ours = false;
    return DeviceKind::Pod;
}

}  // namespace

ChosenDeviceBus::ChosenDeviceBus(DeviceBus& inner, std::vector<AttachedDevice> chosen)
    : inner_(inner), chosen_(std::move(chosen)) {}

const AttachedDevice* ChosenDeviceBus::chosen(DeviceKind kind) const {
    for (const AttachedDevice& d : chosen_)
        if (d.kind == kind) return &d;
    return nullptr;
}

std::vector<SerialPortInfo> ChosenDeviceBus::listSerialPorts() {
    std::vector<SerialPortInfo> ports = inner_.listSerialPorts();
    const AttachedDevice* tuner = chosen(DeviceKind::LiveTuner);
    if (!tuner) return ports;
    std::vector<SerialPortInfo> kept;
    for (SerialPortInfo& p : ports)
        if (!IsLiveTunerHardwareId(p.hardwareId) || p.path == tuner->node)
            kept.push_back(std::move(p));
    return kept;
}

std::vector<HidDeviceInfo> ChosenDeviceBus::listHidDevices() {
    std::vector<HidDeviceInfo> devices = inner_.listHidDevices();
    std::vector<HidDeviceInfo> kept;
    for (HidDeviceInfo& info : devices) {
        bool ours = false;
        const DeviceKind kind = HidKind(info, ours);
        const AttachedDevice* wanted = ours ? chosen(kind) : nullptr;
        if (!wanted || info.path == wanted->node) kept.push_back(std::move(info));
    }
    return kept;
}

std::unique_ptr<SerialPort> ChosenDeviceBus::openSerialPort(const std::string& path) {
    return inner_.openSerialPort(path);
}

std::unique_ptr<HidDevice> ChosenDeviceBus::openHidDevice(const std::string& path) {
    return inner_.openHidDevice(path);
}

std::optional<AttachedDevice> FindDeviceAt(const std::string& node) {
    const std::string wanted = Resolved(node);
    for (AttachedDevice& d : ListAttachedDevices(Probe::kListOnly))
        if (d.node == node || Resolved(d.node) == wanted) return std::move(d);
    return std::nullopt;
}

}  // namespace dornick::cli
