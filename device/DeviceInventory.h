#pragma once
// Every device of ours on the bus, whether the operations could use it, and if not, why: for
// the command line's device list and the host's "not connected" lights. The operations
// themselves take the first usable device of a kind; this list shows all of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/DeviceBus.h"

namespace dornick {

enum class DeviceKind { Pod, LiveTuner, Bootloader };

struct AttachedDevice {
    DeviceKind kind = DeviceKind::Pod;
    std::string node;
    // The serial port's hardware id, or the HID device's identity and report lengths.
    std::string hardwareId;
    HidDeviceInfo hid;
    // Why the operations pass it over, or empty when they would use it.
    std::string problem;
    // The errno of the open that failed (0 when it opened or was not tried).
    int openError = 0;
    // The Live Tuner's firmware version, when it answered its status request.
    std::optional<uint16_t> firmwareVersion;
    // The USB port it hangs on; empty when the system cannot tell.
    std::string usbPort;
};

// How far the list looks at each device.
enum class Probe {
    kListOnly,      // what the bus lists, nothing opened
    kOpen,          // each device the operations would take is opened and closed again
    kAskLiveTuner,  // and an open Live Tuner is asked for its status (its firmware version)
};

// The devices of all three kinds in the order the operations look at them.
std::vector<AttachedDevice> ListAttachedDevices(Probe probe);

// "USB Interface (pod)", "Live Tuner", "Live Tuner bootloader".
const char* DeviceKindName(DeviceKind kind);
// "pod", "livetuner", "bootloader": the names the command line uses.
const char* DeviceKindKey(DeviceKind kind);

// Why a device node did not open, in words with what to do about it. For a device held by
// another program, `holder` names it when the system can tell.
std::string OpenProblemText(int error, const std::string& holder = {});
// Why the device at `node` did not open with `error`, asking the bus who holds it.
std::string OpenProblemAt(const std::string& node, int error);
// True for the errors of a device that another program holds.
bool IsInUseError(int error);

// For a "Not Connected." box: why the devices of `kind` that are attached could not be used
// (another program holding one, no permission), one line each; empty when none is attached.
std::string NotConnectedDetail(DeviceKind kind);

// "1.1" from 0x0101.
std::string LiveTunerFirmwareText(uint16_t version);

}  // namespace dornick
