#include "device/DeviceLinks.h"
#include "platform/Trace.h"

namespace dornick {

int OpenPod(DeviceLinks& links) {
    links.hidHandle.reset();
    DeviceBus& bus = deviceBus();
    for (const HidDeviceInfo& info : bus.listHidDevices()) {
        // The identity is known before opening, so other HID devices are never opened. A pod
        // whose report lengths cannot be read is skipped.
        if (info.vendorId != kPodVendorId || info.productId != kPodProductId ||
            info.versionNumber != kPodVersion || !info.capabilitiesKnown)
            continue;
        std::unique_ptr<HidDevice> opened = bus.openHidDevice(info.path);
        if (!opened) {
            TraceErrno(("pod " + info.path + " does not open").c_str());
            continue;
        }
        links.hidHandle = std::move(opened);
        links.podOutSize = info.outputReportLength;
        links.podInSize = info.inputReportLength;
        return 1;
    }
    Trace("no USB Interface opened");
    return 0;
}

}  // namespace dornick
