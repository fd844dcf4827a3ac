#include "platform/devices/linux/UdevDiscovery.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/devices/linux/HidReportDescriptor.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

namespace {

struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, UdevUnref>;
using DevicePtr = std::unique_ptr<udev_device, UdevUnref>;

// The kernel refuses descriptors longer than 4096 bytes; anything past this is not one.
constexpr size_t kMaxDescriptorSize = 65536;

// A hexadecimal field of at most 16 bits, the whole text and nothing else.
std::optional<uint16_t> parseHex16(const char* text) {
    if (text == nullptr) return std::nullopt;
    const char* end = text + std::strlen(text);
    while (end > text && (end[-1] == '\n' || end[-1] == ' ')) --end;
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value, 16);
    if (ec != std::errc() || ptr != end || ptr == text || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// The syspaths of a subsystem's devices, sorted so that discovery does not depend on the
// order the kernel happened to register them in.
std::vector<std::string> syspathsOf(udev* u, const char* subsystem) {
    std::vector<std::string> paths;
    std::unique_ptr<udev_enumerate, UdevUnref> e(udev_enumerate_new(u));
    if (!e) return paths;
    if (udev_enumerate_add_match_subsystem(e.get(), subsystem) < 0) return paths;
    if (udev_enumerate_scan_devices(e.get()) < 0) return paths;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
        if (const char* name = udev_list_entry_get_name(entry)) paths.emplace_back(name);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

udev_device* usbParent(udev_device* dev) {
    return udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
}

// The USB device's name in sysfs ("1-1.2": bus 1, hub port 1, port 2) names the port it is
// plugged into, and stays when the device restarts as another one.
std::string usbPortOf(udev_device* usb) {
    const char* name = usb ? udev_device_get_sysname(usb) : nullptr;
    return name ? name : "";
}

// HID_ID is "bus:vendor:product", each in hexadecimal ("0003:00000925:00001234").
bool parseHidId(const char* text, uint16_t& vendor, uint16_t& product) {
    if (text == nullptr) return false;
    const char* end = text + std::strlen(text);
    uint32_t fields[3] = {};
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        auto [ptr, ec] = std::from_chars(p, end, fields[i], 16);
        if (ec != std::errc() || ptr == p) return false;
        p = ptr;
        if (i < 2) {
            if (p == end || *p != ':') return false;
            ++p;
        }
    }
    if (p != end || fields[1] > 0xFFFF || fields[2] > 0xFFFF) return false;
    vendor = static_cast<uint16_t>(fields[1]);
    product = static_cast<uint16_t>(fields[2]);
    return true;
}

// The raw report descriptor: binary, so read as a file rather than as a udev attribute string.
std::optional<std::vector<uint8_t>> readReportDescriptor(const char* hidSyspath) {
    const std::string path = std::string(hidSyspath) + "/report_descriptor";
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (data.size() + static_cast<size_t>(n) > kMaxDescriptorSize) return std::nullopt;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

}  // namespace

std::string FormatUsbHardwareId(uint16_t vendor, uint16_t product, uint16_t revision) {
    char id[64];
    std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X&REV_%04X", vendor, product, revision);
    return id;
}

std::vector<SerialPortInfo> EnumerateUsbSerialPorts() {
    std::vector<SerialPortInfo> ports;
    UdevPtr u(udev_new());
    if (!u) return ports;
    for (const std::string& syspath : syspathsOf(u.get(), "tty")) {
        DevicePtr dev(udev_device_new_from_syspath(u.get(), syspath.c_str()));
        if (!dev) continue;
        const char* node = udev_device_get_devnode(dev.get());
        udev_device* usb = usbParent(dev.get());
        if (node == nullptr || usb == nullptr) continue;
        const auto vendor = parseHex16(udev_device_get_sysattr_value(usb, "idVendor"));
        const auto product = parseHex16(udev_device_get_sysattr_value(usb, "idProduct"));
        const auto revision = parseHex16(udev_device_get_sysattr_value(usb, "bcdDevice"));
        // Without its ids a port has no hardware id to match; it is passed over.
        if (!vendor || !product || !revision) continue;
        ports.push_back({FormatUsbHardwareId(*vendor, *product, *revision), node, usbPortOf(usb)});
    }
    return ports;
}

std::vector<HidRawDevice> EnumerateHidRawDevices() {
    std::vector<HidRawDevice> devices;
    UdevPtr u(udev_new());
    if (!u) return devices;
    for (const std::string& syspath : syspathsOf(u.get(), "hidraw")) {
        DevicePtr dev(udev_device_new_from_syspath(u.get(), syspath.c_str()));
        if (!dev) continue;
        const char* node = udev_device_get_devnode(dev.get());
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev.get(), "hid", nullptr);
        if (node == nullptr || hid == nullptr) continue;
        HidRawDevice found;
        found.info.path = node;
        if (!parseHidId(udev_device_get_property_value(hid, "HID_ID"), found.info.vendorId,
                        found.info.productId))
            continue;
        // Only USB devices carry a release number; others keep 0.
        if (udev_device* usb = usbParent(dev.get())) {
            if (auto version = parseHex16(udev_device_get_sysattr_value(usb, "bcdDevice")))
                found.info.versionNumber = *version;
            found.info.usbPort = usbPortOf(usb);
        }
        if (const char* hidPath = udev_device_get_syspath(hid)) {
            if (auto descriptor = readReportDescriptor(hidPath)) {
                if (auto lengths =
                        ParseHidReportDescriptor(descriptor->data(), descriptor->size())) {
                    found.info.inputReportLength = lengths->input;
                    found.info.outputReportLength = lengths->output;
                    found.info.capabilitiesKnown = true;
                    found.numbered = lengths->numbered;
                }
            }
        }
        devices.push_back(std::move(found));
    }
    return devices;
}

}  // namespace dornick
