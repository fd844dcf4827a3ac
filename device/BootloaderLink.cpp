#include "device/BootloaderLink.h"

#include <algorithm>
#include <array>

#include "platform/Trace.h"

namespace dornick {

BootloaderLink& ProcessBootloaderLink() {
    static BootloaderLink link;
    return link;
}

std::unique_ptr<HidDevice> FindBootloader() {
    DeviceBus& bus = deviceBus();
    for (const HidDeviceInfo& info : bus.listHidDevices()) {
        // Known before opening, so other HID devices are never opened. The report lengths
        // play no part: every report is 131 bytes.
        if (info.vendorId != kBootloaderVendorId || info.productId != kBootloaderProductId)
            continue;
        if (std::unique_ptr<HidDevice> opened = bus.openHidDevice(info.path)) return opened;
        TraceErrno(("bootloader " + info.path + " does not open").c_str());
    }
    return nullptr;
}

Opened OpenBootloader(BootloaderLink& link) {
    link.close();
    link.bootloaderHandle = FindBootloader();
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
