#include "device/DeviceLinks.h"
#include "device/PodWindow.h"
#include "platform/Trace.h"

namespace dornick {

Opened OpenPod(PodLink& link, OpenFor purpose) {
    link.close();
    DeviceBus& bus = deviceBus();
    for (const HidDeviceInfo& info : bus.listHidDevices()) {
        // The identity is known before opening, so other HID devices are never opened. A pod
        // whose report lengths cannot be read is skipped.
        if (info.vendorId != kPodVendorId || info.productId != kPodProductId ||
            info.versionNumber != kPodVersion || !info.capabilitiesKnown)
            continue;
        std::unique_ptr<HidDevice> opened = bus.openHidDevice(info.path, purpose);
        if (!opened) {
            TraceErrno(("pod " + info.path + " does not open").c_str());
            continue;
        }
        link.hidHandle = std::move(opened);
        link.podOutSize = info.outputReportLength;
        link.podInSize = info.inputReportLength;
        link.window = pod::ConfiguredWindow();
        return kOpened;
    }
    Trace("no USB Interface opened");
    return kNotOpened;
}

}  // namespace dornick
