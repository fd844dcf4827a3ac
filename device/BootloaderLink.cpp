#include "device/BootloaderLink.h"

#include <algorithm>
#include <array>

#include "platform/Trace.h"

namespace dornick {

BootloaderLink& ProcessBootloaderLink() {
    static BootloaderLink link;
    return link;
}

namespace {

// The first bootloader on `usbPort` (when given) that opens; `seen` is what it is, or else
// the last one that would not open (with the errno in `error`).
std::unique_ptr<HidDevice> OpenFirst(OpenFor purpose, const std::optional<std::string>& usbPort,
                                     HidDeviceInfo* seen, int* error) {
    DeviceBus& bus = deviceBus();
    for (const HidDeviceInfo& info : bus.listHidDevices()) {
        // Known before opening, so other HID devices are never opened. The report lengths
        // play no part: every report is 131 bytes.
        if (!IsBootloaderIdentity(info)) continue;
        if (usbPort && !usbPort->empty() && info.usbPort != *usbPort) continue;
        std::unique_ptr<HidDevice> device = bus.openHidDevice(info.path, purpose);
        if (seen) *seen = info;
        if (error) *error = device ? 0 : errno;
        if (device) return device;
        TraceErrno(("bootloader " + info.path + " does not open").c_str());
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<HidDevice> FindBootloader(OpenFor purpose, HidDeviceInfo* found) {
    return OpenFirst(purpose, std::nullopt, found, nullptr);
}

Opened OpenBootloader(BootloaderLink& link, const std::optional<std::string>& usbPort) {
    link.close();
    HidDeviceInfo seen;
    link.openError = 0;
    link.bootloaderHandle = OpenFirst(OpenFor::Use, usbPort, &seen, &link.openError);
    link.node = seen.path;
    link.usbPort = seen.usbPort;
    return link.isOpen() ? kOpened : kNotOpened;
}

ReportResult WriteBootloaderReport(BootloaderLink& link, const BootloaderPacket& packet,
                                   int timeoutMs) {
    if (!link.isOpen()) return kReportNotSent;
    std::array<uint8_t, kBootloaderReportSize> report;
    report[0] = 0;
    std::copy(packet.begin(), packet.end(), report.begin() + 1);
    if (link.bootloaderHandle->write(report.data(), report.size(), timeoutMs)) return kReportSent;
    Trace("bootloader packet at offset 0x%04X not taken within %d ms", PacketOffset(packet.data()),
          timeoutMs);
    return kReportNotSent;
}

}  // namespace dornick
