#pragma once
// The open devices of one dialog: the Live Tuner's serial port and the pod's HID device, with
// the report sizes the protocols size every write and read by. An empty handle is closed.
#include <cstdint>
#include <memory>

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

struct DeviceLinks {
    // Live Tuner half (LiveTunerLink).
    std::unique_ptr<SerialPort> serialHandle;
    uint16_t liveTunerOutSize = 0;
    uint16_t liveTunerInSize = 0;
    // Pod half (PodLink).
    std::unique_ptr<HidDevice> hidHandle;
    uint16_t podOutSize = 0;
    uint16_t podInSize = 0;

    DeviceLinks() = default;
    DeviceLinks(const DeviceLinks&) = delete;
    DeviceLinks& operator=(const DeviceLinks&) = delete;
    ~DeviceLinks();
};

// 1 when a Live Tuner port was found, opened and configured (sizes 64/64); 0 otherwise.
// Closes the Live Tuner half first; never touches the pod half.
int OpenLiveTuner(DeviceLinks& links);
// 1 when a pod was found and opened (pod sizes set); 0 otherwise. Closes the pod half first.
int OpenPod(DeviceLinks& links);
// Closes the pod half, then the Live Tuner half.
void CloseLinks(DeviceLinks& links);

// True when an upper-cased copy of `hardwareId` names the Live Tuner.
bool IsLiveTunerHardwareId(const std::string& hardwareId);

}  // namespace dornick
