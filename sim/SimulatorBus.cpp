#include "sim/SimulatorBus.h"

#include <cerrno>

namespace dornick::sim {

void SimulatorBus::attachSerial(std::shared_ptr<SimSerialDevice> device, std::string hardwareId,
                                std::string path) {
    serial_.push_back({std::move(device), std::move(hardwareId), std::move(path)});
}

void SimulatorBus::attachHid(std::shared_ptr<SimHidDevice> device, std::string path) {
    hid_.push_back({std::move(device), std::move(path)});
}

void SimulatorBus::detachAll() {
    serial_.clear();
    hid_.clear();
}

std::vector<SerialPortInfo> SimulatorBus::listSerialPorts() {
    std::vector<SerialPortInfo> out;
    for (const Serial& s : serial_)
        if (s.device->present()) out.push_back({s.hardwareId, s.path});
    return out;
}

std::unique_ptr<SerialPort> SimulatorBus::openSerialPort(const std::string& path) {
    for (const Serial& s : serial_) {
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
        info.path = h.path;
        out.push_back(info);
    }
    return out;
}

std::unique_ptr<HidDevice> SimulatorBus::openHidDevice(const std::string& path) {
    for (const Hid& h : hid_) {
        if (h.path != path || !h.device->present()) continue;
        std::unique_ptr<HidDevice> device = h.device->open();
        if (!device) errno = EBUSY;
        return device;
    }
    errno = ENODEV;
    return nullptr;
}

}  // namespace dornick::sim
