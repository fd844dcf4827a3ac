/*
 * Recognizes the Live Tuner's serial port by its hardware id and opens the first usable one into a
 * LiveTunerLink, with both report sizes set to kLiveTunerReportSize. CloseLinks closes the pod and
 * Live Tuner links.
 */
#include "device/DeviceLinks.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/Trace.h"

namespace dornick {

bool IsLiveTunerHardwareId(const std::string& hardwareId) {
    // Only the first 255 characters of the id take part, as ids are read into a short buffer.
    std::string id = hardwareId.substr(0, 255);
    // Compared after uppercasing; each of the three parts must appear somewhere in the id, in any
    // order.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id.find(kLiveTunerVendor) != std::string::npos &&
           id.find(kLiveTunerProduct) != std::string::npos &&
           id.find(kLiveTunerRevision) != std::string::npos;
}

Opened OpenLiveTuner(LiveTunerLink& link, const std::optional<std::string>& usbPort) {
    // Cleared first, so a failed open leaves the node, USB port and errno of the last port that
    // would not open, or all of them empty when no port matched.
    link.close();
    link.node.clear();
    link.usbPort.clear();
    link.openError = 0;
    DeviceBus& bus = deviceBus();
    const std::vector<SerialPortInfo> ports = bus.listSerialPorts();
    for (const SerialPortInfo& port : ports) {
        if (!IsLiveTunerHardwareId(port.hardwareId)) continue;
        if (usbPort && !usbPort->empty() && port.usbPort != *usbPort) continue;
        // A port held by another program does not open and is skipped.
        std::unique_ptr<SerialPort> opened = bus.openSerialPort(port.path);
        if (!opened) {
            link.openError = errno;
            link.node = port.path;
            link.usbPort = port.usbPort;
            TraceErrno(("Live Tuner port " + port.path + " does not open").c_str(), link.openError);
            continue;
        }
        link.serialHandle = std::move(opened);
        link.liveTunerOutSize = kLiveTunerReportSize;
        link.liveTunerInSize = kLiveTunerReportSize;
        link.node = port.path;
        link.usbPort = port.usbPort;
        link.openError = 0;
        return kOpened;
    }
    // Reached when no port matched, or when every matching port failed to open.
    Trace("no Live Tuner opened (%zu USB serial ports seen)", ports.size());
    return kNotOpened;
}

void CloseLinks(DeviceLinks& links) {
    links.pod.close();
    links.liveTuner.close();
}

}  // namespace dornick
