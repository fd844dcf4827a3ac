#include "device/DeviceLinks.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/Trace.h"

namespace dornick {

DeviceLinks::~DeviceLinks() {
    CloseLinks(*this);
}

bool IsLiveTunerHardwareId(const std::string& hardwareId) {
    // Only the first 255 characters of the id take part, as ids are read into a short buffer.
    std::string id = hardwareId.substr(0, 255);
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id.find(kLiveTunerVendor) != std::string::npos &&
           id.find(kLiveTunerProduct) != std::string::npos &&
           id.find(kLiveTunerRevision) != std::string::npos;
}

int OpenLiveTuner(DeviceLinks& links) {
    links.serialHandle.reset();
    DeviceBus& bus = deviceBus();
    const std::vector<SerialPortInfo> ports = bus.listSerialPorts();
    for (const SerialPortInfo& port : ports) {
        if (!IsLiveTunerHardwareId(port.hardwareId)) continue;
        // A port held by another program does not open and is skipped.
        std::unique_ptr<SerialPort> opened = bus.openSerialPort(port.path);
        if (!opened) {
            TraceErrno(("Live Tuner port " + port.path + " does not open").c_str());
            continue;
        }
        links.serialHandle = std::move(opened);
        links.liveTunerOutSize = kLiveTunerReportSize;
        links.liveTunerInSize = kLiveTunerReportSize;
        return 1;
    }
    Trace("no Live Tuner opened (%zu USB serial ports seen)", ports.size());
    return 0;
}

void CloseLinks(DeviceLinks& links) {
    links.hidHandle.reset();
    links.serialHandle.reset();
}

}  // namespace dornick
