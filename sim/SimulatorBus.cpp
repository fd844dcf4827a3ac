/*
 * A bus of simulated devices kept in the order they were attached. Listing shows only present
 * devices, and opening takes the first present one with the path. Failures are reported through
 * errno: ENODEV for no such present device, EBUSY when the device refuses to open, and EWOULDBLOCK
 * when it is locked. A HID handle opened for use is wrapped so that it sets the entry's shared
 * flag while it is alive, and holderOf() reads that flag. Serial ports carry no flag; only the
 * device's own open() makes them exclusive.
 */
#include "sim/SimulatorBus.h"

#include <cerrno>

namespace dornick::sim {

namespace {

// A handle opened for use: the device's lock is held until it closes.
class LockedHidDevice final : public HidDevice {
public:
    // The flag is shared with the bus's entry, and the shared_ptr keeps it alive even if
    // detachAll() drops the entry while this handle is open.
    LockedHidDevice(std::unique_ptr<HidDevice> device, std::shared_ptr<bool> locked)
        : device_(std::move(device)), locked_(std::move(locked)) {
        *locked_ = true;
    }
    ~LockedHidDevice() override { *locked_ = false; }
    // Every call passes straight to the wrapped handle; only the wrapper's lifetime adds anything.
    bool write(const uint8_t* report, size_t length, int timeoutMs) override {
        return device_->write(report, length, timeoutMs);
    }
    bool writeLast(const uint8_t* report, size_t length, int timeoutMs) override {
        return device_->writeLast(report, length, timeoutMs);
    }
    long read(uint8_t* report, size_t length, int timeoutMs) override {
        return device_->read(report, length, timeoutMs);
    }

private:
    std::unique_ptr<HidDevice> device_;
    std::shared_ptr<bool> locked_;
};

}  // namespace

void SimulatorBus::attachSerial(std::shared_ptr<SimSerialDevice> device, std::string hardwareId,
                                std::string path, std::string usbPort) {
    // Appended, so earlier attachments come first in lists and win among duplicate paths.
    serial_.push_back(
        {std::move(device), std::move(hardwareId), std::move(path), std::move(usbPort)});
}

void SimulatorBus::attachHid(std::shared_ptr<SimHidDevice> device, std::string path,
                             std::string usbPort) {
    hid_.push_back({std::move(device), std::move(path), std::move(usbPort)});
}

void SimulatorBus::detachAll() {
    serial_.clear();
    hid_.clear();
}

std::vector<SerialPortInfo> SimulatorBus::listSerialPorts() {
    std::vector<SerialPortInfo> out;
    for (const Serial& s : serial_)
        if (s.device->present()) out.push_back({s.hardwareId, s.path, s.usbPort});
    return out;
}

std::unique_ptr<SerialPort> SimulatorBus::openSerialPort(const std::string& path) {
    for (const Serial& s : serial_) {
        // An absent device with this path is skipped, so a later present entry with the same path
        // can still open.
        if (s.path != path || !s.device->present()) continue;
        std::unique_ptr<SerialPort> port = s.device->open();
        // A present port that does not open is held by another handle.
        if (!port) errno = EBUSY;
        return port;
    }
    errno = ENODEV;
    return nullptr;
}

std::vector<HidDeviceInfo> SimulatorBus::listHidDevices() {
    std::vector<HidDeviceInfo> out;
    for (const Hid& h : hid_) {
        if (!h.device->present()) continue;
        HidDeviceInfo info = h.device->info();
        // The bus's path and USB port replace whatever the device's own info holds.
        info.path = h.path;
        info.usbPort = h.usbPort;
        out.push_back(info);
    }
    return out;
}

std::unique_ptr<HidDevice> SimulatorBus::openHidDevice(const std::string& path, OpenFor purpose) {
    for (const Hid& h : hid_) {
        if (h.path != path || !h.device->present()) continue;
        // The lock is checked before open() is called, so a locked device's open() is never
        // reached for use.
        if (purpose == OpenFor::Use && *h.locked) {
            errno = EWOULDBLOCK;
            return nullptr;
        }
        std::unique_ptr<HidDevice> device = h.device->open();
        if (!device) {
            errno = EBUSY;
            return nullptr;
        }
        // A handle to look at the device is returned bare and never sets the flag.
        if (purpose == OpenFor::Look) return device;
        return std::make_unique<LockedHidDevice>(std::move(device), h.locked);
    }
    errno = ENODEV;
    return nullptr;
}

std::optional<std::string> SimulatorBus::holderOf(const std::string& path) {
    // An empty name means held by a holder it cannot name; nullopt means not held here or no such
    // HID path. Serial devices are never reported.
    for (const Hid& h : hid_)
        if (h.path == path && *h.locked) return std::string();
    return std::nullopt;
}

}  // namespace dornick::sim
