#pragma once
// The device bus: how the library finds and opens its USB devices. The Linux backend talks to
// udev, tty and hidraw; the simulators implement the same interface in-process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dornick {

struct SerialPortInfo {
    // "USB\VID_xxxx&PID_xxxx&REV_xxxx" built from the USB parent's ids.
    std::string hardwareId;
    // Device node to open, e.g. /dev/ttyACM0.
    std::string path;
    // The USB port the device hangs on (see HidDeviceInfo::usbPort).
    std::string usbPort;
};

struct HidDeviceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
    // Report lengths as the protocol counts them: the report id byte included.
    uint16_t inputReportLength = 0;
    uint16_t outputReportLength = 0;
    // False when the report descriptor could not be read or understood.
    bool capabilitiesKnown = false;
    // The USB port the device hangs on: the name of its USB device in sysfs (such as "1-1.2"),
    // empty when it cannot be told. A device that restarts as another device (the Live Tuner
    // into its bootloader and back) comes back on the same port, so the port names the
    // physical unit.
    std::string usbPort;
};

// Why a device is opened: to talk to it, which one program at a time may do, or only to see
// that it opens, which disturbs nobody who is talking to it.
enum class OpenFor { Use, Look };

// An open serial port, configured for 256000 baud 8N1 raw.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Writes all bytes within a bounded time; false on failure or time-out.
    virtual bool write(const uint8_t* data, size_t length) = 0;
    // Returns when `length` bytes arrived, 1 ms after a byte with no further byte, or
    // 1 + length ms in all. The number of bytes read (possibly 0), or -1 when the call failed.
    virtual long read(uint8_t* data, size_t length) = 0;
};

// An open HID device. Byte 0 of every report is its report id, as the protocols expect.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // Writes one output report; false on failure or when `timeoutMs` passed first. After a
    // false result the report may still reach the device if the system already had it.
    virtual bool write(const uint8_t* report, size_t length, int timeoutMs) = 0;
    // Writes the handle's last report, one that must reach the device even when an earlier
    // report is stuck: it then stays queued past `timeoutMs`, and past the handle's closing,
    // until that write ends. True when it was written within `timeoutMs`. Later writes on the
    // handle may fail: the last report stays last.
    virtual bool writeLast(const uint8_t* report, size_t length, int timeoutMs) {
        return write(report, length, timeoutMs);
    }
    // Reads one input report into `report` (byte 0 = report id). The number of bytes stored,
    // 0 when no report arrived within `timeoutMs`, -1 when the call failed.
    virtual long read(uint8_t* report, size_t length, int timeoutMs) = 0;
};

class DeviceBus {
public:
    virtual ~DeviceBus() = default;
    virtual std::vector<SerialPortInfo> listSerialPorts() = 0;
    // Opens exclusively and configures the line; nullptr when the port cannot be had, errno
    // then saying why (EACCES or EPERM: no permission; EBUSY or EWOULDBLOCK: another program
    // holds it; ENOENT, ENODEV or ENXIO: gone).
    virtual std::unique_ptr<SerialPort> openSerialPort(const std::string& path) = 0;
    virtual std::vector<HidDeviceInfo> listHidDevices() = 0;
    // nullptr when the device cannot be opened, errno then saying why, as above. Opened for
    // use, the device is this handle's alone until it closes: another open for use fails
    // with EWOULDBLOCK meanwhile.
    virtual std::unique_ptr<HidDevice> openHidDevice(const std::string& path, OpenFor purpose) = 0;
    // Which program holds the device at `path`: its "name (process N)", or an empty text when
    // the system cannot tell which program; nothing when none is seen. Linux names the holder
    // of the lock an open for use takes, or failing that (a tty held with TIOCEXCL leaves no
    // lock) another process that has the node open.
    virtual std::optional<std::string> holderOf(const std::string& /*path*/) {
        return std::nullopt;
    }
};

// The process-wide bus: the real devices unless another bus was installed.
DeviceBus& deviceBus();
// Installs `bus` (not owned; nullptr: the real devices); returns the one it replaced.
DeviceBus* setDeviceBus(DeviceBus* bus);

// The real devices of this machine.
DeviceBus& linuxDeviceBus();

}  // namespace dornick
