#pragma once
// A device bus of simulated devices, in-process. Tests build their own; the demo mode uses the
// process-wide one, so that device state carries from one call to the next as with hardware.
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/DeviceBus.h"

namespace dornick::sim {

class SimSerialDevice {
public:
    virtual ~SimSerialDevice() = default;
    virtual bool present() const = 0;
    // Exclusive: nullptr while another handle is open or the device is gone.
    virtual std::unique_ptr<SerialPort> open() = 0;
};

class SimHidDevice {
public:
    virtual ~SimHidDevice() = default;
    virtual bool present() const = 0;
    // The identity and report lengths the bus reports (the path is the bus's).
    virtual HidDeviceInfo info() const = 0;
    virtual std::unique_ptr<HidDevice> open() = 0;
};

class SimulatorBus final : public DeviceBus {
public:
    // Adds a serial device under `path` with `hardwareId`, after those already attached;
    // `usbPort` names the USB port it hangs on (empty: the bus cannot tell).
    void attachSerial(std::shared_ptr<SimSerialDevice> device, std::string hardwareId,
                      std::string path, std::string usbPort = {});
    void attachHid(std::shared_ptr<SimHidDevice> device, std::string path,
                   std::string usbPort = {});
    void detachAll();

    std::vector<SerialPortInfo> listSerialPorts() override;
    std::unique_ptr<SerialPort> openSerialPort(const std::string& path) override;
    std::vector<HidDeviceInfo> listHidDevices() override;
    // One handle for use at a time per device, as the system's lock allows; opening to
    // look takes no lock.
    std::unique_ptr<HidDevice> openHidDevice(const std::string& path, OpenFor purpose) override;
    // A device held for use here is held by "another program" whose name a simulator
    // cannot tell.
    std::optional<std::string> holderOf(const std::string& path) override;

private:
    struct Serial {
        std::shared_ptr<SimSerialDevice> device;
        std::string hardwareId;
        std::string path;
        std::string usbPort;
    };
    struct Hid {
        std::shared_ptr<SimHidDevice> device;
        std::string path;
        std::string usbPort;
        // Set while a handle opened for use is open.
        std::shared_ptr<bool> locked = std::make_shared<bool>(false);
    };
    std::vector<Serial> serial_;
    std::vector<Hid> hid_;
};

// The Live Tuner's hardware id as the bus reports it.
inline constexpr const char* kLiveTunerHardwareId = "USB\\VID_03EB&PID_2044&REV_0001";

}  // namespace dornick::sim
