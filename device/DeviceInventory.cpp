/*
 * Lists the attached devices and puts into words why one cannot be used. ListAttachedDevices walks
 * one snapshot of the HID devices twice, pods first and then bootloaders, and then the serial
 * ports that carry a Live Tuner id. Unless the probe is list-only, TryOpen opens each candidate
 * and records the errno and a problem text from OpenProblemAt or OpenProblemText.
 * NotConnectedDetail runs a listing that opens each device and gathers the problems of one kind.
 */
#include "device/DeviceInventory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/BootloaderLink.h"
#include "device/DeviceLinks.h"
#include "device/LiveTunerProtocol.h"

namespace dornick {

namespace {

constexpr const char* kRulesHint =
    "install the udev rules that come with Dornick (70-dornick.rules), then unplug the device "
    "and plug it in again";

std::string Hex4(uint16_t value) {
    char text[8];
    // 0x0101 gives "0101"; four hex digits and the terminator fit the buffer.
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Opens `device` the way the operations would, and closes it again; with `ask`, a Live Tuner
// is asked for its status on the way.
void TryOpen(DeviceBus& bus, AttachedDevice& device, bool ask) {
    if (device.kind == DeviceKind::LiveTuner) {
        std::unique_ptr<SerialPort> port = bus.openSerialPort(device.node);
        if (!port) {
            device.openError = errno;
            device.problem = OpenProblemAt(device.node, device.openError);
            return;
        }
        // Without `ask`, the port handle is dropped on return, and the open alone is the test.
        if (!ask) return;
        LiveTunerLink link;
        link.serialHandle = std::move(port);
        link.liveTunerOutSize = kLiveTunerReportSize;
        link.liveTunerInSize = kLiveTunerReportSize;
        LiveTunerStatus status;
        // The version is set only when the status request succeeds; otherwise it stays empty.
        if (GetStatus(link, status) == kLinkOk) device.firmwareVersion = status.firmwareVersion;
        return;
    }
    // Opened only to look: a list must never be what keeps a program from writing the device.
    if (!bus.openHidDevice(device.node, OpenFor::Look)) {
        device.openError = errno;
        device.problem = OpenProblemAt(device.node, device.openError);
    } else if (std::optional<std::string> holder = bus.holderOf(device.node)) {
        device.openError = EWOULDBLOCK;
        device.problem = OpenProblemText(device.openError, *holder);
    }
}

}  // namespace

const char* DeviceKindName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Pod:
            return "USB Interface (pod)";
        case DeviceKind::LiveTuner:
            return "Live Tuner";
        case DeviceKind::Bootloader:
            return "Live Tuner bootloader";
    }
    // Reached only for a value outside the three kinds.
    return "device";
}

const char* DeviceKindKey(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Pod:
            return "pod";
        case DeviceKind::LiveTuner:
            return "livetuner";
        case DeviceKind::Bootloader:
            return "bootloader";
    }
    return "device";
}

bool IsInUseError(int error) {
    return error == EBUSY || error == EWOULDBLOCK;
}

std::string OpenProblemAt(const std::string& node, int error) {
    std::string holder;
    // The holder is looked up only for in-use errors; if none is found it stays empty, which picks
    // the generic in-use text.
    if (IsInUseError(error)) holder = deviceBus().holderOf(node).value_or("");
    return OpenProblemText(error, holder);
}

std::string OpenProblemText(int error, const std::string& holder) {
    switch (error) {
        case EACCES:
        case EPERM:
            return std::string("this user may not open it: ") + kRulesHint;
        case EBUSY:
        case EWOULDBLOCK:
            if (!holder.empty())
                return "it is in use by another program: " + holder +
                       "; wait until that program has finished with it, or close it";
            return "it is in use by another program (another tuning program, or a modem "
                   "manager probing the port): close that program; the udev rules that come "
                   "with Dornick tell ModemManager to leave the Live Tuner alone";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "it went away while it was being opened";
        default:
            return std::string("it does not open: ") + std::strerror(error);
    }
}

std::string NotConnectedDetail(DeviceKind kind) {
    std::string detail;
    // Each device is opened to learn its problem. Only devices of `kind` that have one count, one
    // line each, so the result is empty when none is attached or every one opens.
    for (const AttachedDevice& d : ListAttachedDevices(Probe::kOpen)) {
        if (d.kind != kind || d.problem.empty()) continue;
        if (!detail.empty()) detail += "\n";
        detail += d.node + " is attached but cannot be used: " + d.problem + ".";
    }
    return detail;
}

std::string LiveTunerFirmwareText(uint16_t version) {
    char text[16];
    // Each byte is shown in hex: 0x0101 gives "1.1", and 0x0A10 gives "a.10".
    std::snprintf(text, sizeof text, "%x.%x", version >> 8, version & 0xFF);
    return text;
}

std::vector<AttachedDevice> ListAttachedDevices(Probe probe) {
    const bool ask = probe == Probe::kAskLiveTuner;
    DeviceBus& bus = deviceBus();
    std::vector<AttachedDevice> found;
    // The pods and the bootloaders, in bus order, as OpenPod and FindBootloader go through
    // them; then the Live Tuner ports, as OpenLiveTuner does.
    const std::vector<HidDeviceInfo> hids = bus.listHidDevices();
    // Two passes over the same snapshot put every pod before every bootloader, whatever their bus
    // order.
    for (const DeviceKind kind : {DeviceKind::Pod, DeviceKind::Bootloader}) {
        for (const HidDeviceInfo& info : hids) {
            const bool pod = info.vendorId == kPodVendorId && info.productId == kPodProductId;
            if (kind == DeviceKind::Pod ? !pod : !IsBootloaderIdentity(info)) continue;
            // Fields in declaration order: no hardware id, no problem, no open error and no
            // version yet.
            AttachedDevice d{kind, info.path, {}, info, {}, 0, std::nullopt, info.usbPort};
            if (kind == DeviceKind::Pod) {
                // Passed over by the operations without being opened.
                if (info.versionNumber != kPodVersion) {
                    d.problem = "its version is " + Hex4(info.versionNumber) +
                                "; the operations work with version " + Hex4(kPodVersion);
                } else if (!info.capabilitiesKnown) {
                    d.problem = "its report descriptor cannot be read or understood";
                }
            }
            if (d.problem.empty() && probe != Probe::kListOnly) TryOpen(bus, d, ask);
            found.push_back(std::move(d));
        }
    }
    for (const SerialPortInfo& port : bus.listSerialPorts()) {
        // Live Tuner ports get no check before the open.
        if (!IsLiveTunerHardwareId(port.hardwareId)) continue;
        AttachedDevice d;
        d.kind = DeviceKind::LiveTuner;
        d.node = port.path;
        d.usbPort = port.usbPort;
        d.hardwareId = port.hardwareId;
        if (probe != Probe::kListOnly) TryOpen(bus, d, ask);
        found.push_back(std::move(d));
    }
    return found;
}

}  // namespace dornick
