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

// A Live Tuner and its bootloader are one unit on one USB port: choosing either chooses the
// other on the same port, so that an update that restarts the Live Tuner writes its own
// bootloader. Where the system cannot tell ports, a chosen bootloader shows no Live Tuner
// (none can be known to be its own), and a chosen Live Tuner leaves every bootloader in
// sight, so that the update sees that it cannot tell them apart and refuses.
std::vector<SerialPortInfo> ChosenDeviceBus::listSerialPorts() {
    std::vector<SerialPortInfo> ports = inner_.listSerialPorts();
    const AttachedDevice* tuner = chosen(DeviceKind::LiveTuner);
    const AttachedDevice* boot = chosen(DeviceKind::Bootloader);
    if (!tuner && !boot) return ports;
    std::vector<SerialPortInfo> kept;
    for (SerialPortInfo& p : ports) {
        const bool keep =
            !IsLiveTunerHardwareId(p.hardwareId) ||
            (tuner ? p.path == tuner->node : !boot->usbPort.empty() && p.usbPort == boot->usbPort);
        if (keep) kept.push_back(std::move(p));
    }
    return kept;
}

std::vector<HidDeviceInfo> ChosenDeviceBus::listHidDevices() {
    std::vector<HidDeviceInfo> devices = inner_.listHidDevices();
    const AttachedDevice* tuner = chosen(DeviceKind::LiveTuner);
    std::vector<HidDeviceInfo> kept;
    for (HidDeviceInfo& info : devices) {
        bool ours = false;
        const DeviceKind kind = HidKind(info, ours);
        const AttachedDevice* wanted = ours ? chosen(kind) : nullptr;
        bool keep = !wanted || info.path == wanted->node;
        if (ours && kind == DeviceKind::Bootloader && !wanted && tuner && !tuner->usbPort.empty())
            keep = info.usbPort == tuner->usbPort;
        if (keep) kept.push_back(std::move(info));
    }
    return kept;
}

std::unique_ptr<SerialPort> ChosenDeviceBus::openSerialPort(const std::string& path) {
    return inner_.openSerialPort(path);
}

std::unique_ptr<HidDevice> ChosenDeviceBus::openHidDevice(const std::string& path,
                                                          OpenFor purpose) {
    return inner_.openHidDevice(path, purpose);
}

std::optional<AttachedDevice> FindDeviceAt(const std::string& node) {
    const std::string wanted = Resolved(node);
    for (AttachedDevice& d : ListAttachedDevices(Probe::kListOnly))
        if (d.node == node || Resolved(d.node) == wanted) return std::move(d);
    return std::nullopt;
}

}  // namespace dornick::cli
