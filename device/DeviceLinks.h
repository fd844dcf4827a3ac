#pragma once
// The open devices of one dialog: the Live Tuner's serial port and the pod's HID device, with
// the report sizes the protocols size every write and read by. An empty handle is closed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/DeviceBus.h"

namespace dornick {

// The Live Tuner's identity: substrings of its upper-cased hardware id.
inline constexpr const char* kLiveTunerVendor = "VID_03EB";
inline constexpr const char* kLiveTunerProduct = "PID_2044";
inline constexpr const char* kLiveTunerRevision = "REV_0001";

// The pod's identity.
inline constexpr uint16_t kPodVendorId = 0x0925;
inline constexpr uint16_t kPodProductId = 0x1234;
inline constexpr uint16_t kPodVersion = 0x0001;

// Report sizes of the Live Tuner link, set when its port is opened.
inline constexpr uint16_t kLiveTunerReportSize = 64;

// What the device operations return. Each function says which kind it returns, because the
// Live Tuner's frames count 0 as success and the pod's programming steps 1; the names keep
// the two apart and the compiler insists that a result is looked at.
enum [[nodiscard]] Opened : int{kNotOpened = 0, kOpened = 1};
enum [[nodiscard]] LinkResult : int{kLinkOk = 0, kLinkFailed = 1};
enum [[nodiscard]] PodResult : int{kPodFailed = 0, kPodDone = 1};

// The Live Tuner's serial port and the report sizes its frames are sized by. Empty: closed.
struct LiveTunerLink {
    std::unique_ptr<SerialPort> serialHandle;
    uint16_t liveTunerOutSize = 0;
    uint16_t liveTunerInSize = 0;
    // The node and USB port of the Live Tuner opened last; after a failed open, of the last
    // one that would not open (none: empty), with the errno of that open.
    std::string node;
    std::string usbPort;
    int openError = 0;

    bool isOpen() const { return serialHandle != nullptr; }
    void close() { serialHandle.reset(); }
};

// The pod's HID device and its report lengths (the report id byte counted). Empty: closed.
struct PodLink {
    std::unique_ptr<HidDevice> hidHandle;
    uint16_t podOutSize = 0;
    uint16_t podInSize = 0;
    // Requests that may be in flight at once (set by OpenPod); 1 once a reply went astray, for
    // as long as the link stays open.
    int window = 1;

    bool isOpen() const { return hidHandle != nullptr; }
    void close() { hidHandle.reset(); }
};

// Both devices, for a caller that looks at both (the presence probe). Dialogs own the one link
// they use; every link closes its device when it goes.
struct DeviceLinks {
    LiveTunerLink liveTuner;
    PodLink pod;
};

// kOpened when a Live Tuner port was found, opened and configured (sizes 64/64). Closes the
// link first. `usbPort`: only a Live Tuner on that USB port (an empty one: any).
Opened OpenLiveTuner(LiveTunerLink& link, const std::optional<std::string>& usbPort = {});
// kOpened when a pod was found and opened (its report lengths set). Closes the link first.
// Opened only to look, it may be held by another program meanwhile.
Opened OpenPod(PodLink& link, OpenFor purpose = OpenFor::Use);
// Closes the pod, then the Live Tuner.
void CloseLinks(DeviceLinks& links);

// True when an upper-cased copy of `hardwareId` names the Live Tuner.
bool IsLiveTunerHardwareId(const std::string& hardwareId);

}  // namespace dornick
