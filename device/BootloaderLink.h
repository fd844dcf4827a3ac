#pragma once
// The Live Tuner's HID bootloader: the device it restarts into to have its firmware replaced.
// One link per process, as there is one bootloader on the bus; the firmware update opens it
// while the Live Tuner restarts and the presence probe closes it before it looks.
//
// Reports are written with a bound on the caller's wait. What a failed write means, on the
// Linux backend: the caller waits no longer than its time-out (and the scheduler's reaction
// time); a report whose time-out ran out before it was handed to the kernel never reaches the
// device (a report behind one stuck in the kernel included); a report the kernel had already
// taken cannot be withdrawn and may still reach the device while that kernel call lasts (the
// USB stack ends it after a few seconds).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device/BootloaderPacket.h"
#include "device/DeviceLinks.h"

namespace dornick {

// The bootloader's identity; its version number plays no part.
inline constexpr uint16_t kBootloaderVendorId = 0x03EB;
inline constexpr uint16_t kBootloaderProductId = 0x2067;
// Every report: report id 0, then the 130-byte packet, whatever the device's report length.
inline constexpr size_t kBootloaderReportSize = 1 + kBootloaderPacketSize;

// What a report write returns.
enum [[nodiscard]] ReportResult : int{kReportNotSent = 0, kReportSent = 1};

// The open bootloader. Empty: closed.
struct BootloaderLink {
    std::unique_ptr<HidDevice> bootloaderHandle;
    // The node and USB port of the bootloader opened last; after a failed open, of the last
    // one that would not open (none: empty), with the errno of that open.
    std::string node;
    std::string usbPort;
    int openError = 0;

    bool isOpen() const { return bootloaderHandle != nullptr; }
    void close() { bootloaderHandle.reset(); }
};

// The process's bootloader link, closed until the firmware update opens it.
BootloaderLink& ProcessBootloaderLink();

// Whether a HID device is the bootloader.
inline bool IsBootloaderIdentity(const HidDeviceInfo& info) {
    return info.vendorId == kBootloaderVendorId && info.productId == kBootloaderProductId;
}

// The first bootloader on the bus that opens, or nothing; `found` (when given) receives what
// it is (after a failed open: the last one that would not open). The caller owns the handle. Opened only to look, it may be held by another program
// meanwhile.
std::unique_ptr<HidDevice> FindBootloader(OpenFor purpose = OpenFor::Use,
                                          HidDeviceInfo* found = nullptr);
// Closes the link, then opens for use the first bootloader found on `usbPort` (nothing or an
// empty one: any) into it.
Opened OpenBootloader(BootloaderLink& link, const std::optional<std::string>& usbPort = {});
// Writes [0, packet...] (131 bytes) to the open bootloader. kReportSent when the device took
// the report within `timeoutMs`; kReportNotSent on failure, on time-out, or when the link is
// closed. Waits no longer than `timeoutMs` (see above for what a failure leaves behind).
ReportResult WriteBootloaderReport(BootloaderLink& link, const BootloaderPacket& packet,
                                   int timeoutMs);

}  // namespace dornick
