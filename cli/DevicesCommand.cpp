// `dornick devices`: what the library's presence probe would see, device by device, with the
// reason when a device is there but cannot be used.
#include <cstdio>

#include "cli/Command.h"
#include "device/DeviceInventory.h"
#include "device/LiveTunerProtocol.h"
#include "firmware/InstalledFirmware.h"

namespace dornick::cli {

namespace {

// What brings a Live Tuner to the current firmware: a host's device check, only when there is
// an installed firmware file for it to use, and an update by hand in every case.
std::string UpdateAdvice() {
    const std::string byHand = "by hand: dornick update-livetuner FIRMWARE.dud";
    if (const std::optional<std::string> installed = FindInstalledLiveTunerFirmware())
        return "a host's device check updates it with " + *installed + "; or " + byHand;
    return "no firmware file is installed for the automatic update (" +
           std::string(kInstalledLiveTunerFirmwareName) + " in the folders of XDG_DATA_DIRS); " +
           byHand;
}

}  // namespace

Outcome RunDevices(Context& c) {
    const std::vector<AttachedDevice> devices = ListAttachedDevices(Probe::kAskLiveTuner);
    Json list = Json::Array();
    bool present[3] = {false, false, false};
    for (const AttachedDevice& d : devices) {
        const bool usable = d.problem.empty();
        present[static_cast<int>(d.kind)] = present[static_cast<int>(d.kind)] || usable;
        Json item = Json::Object();
        item.set("kind", DeviceKindKey(d.kind))
            .set("name", DeviceKindName(d.kind))
            .set("simulated", c.simulated)
            .set("node", d.node)
            .set("usb_port", d.usbPort.empty() ? Json() : Json(d.usbPort))
            .set("usable", usable)
            .set("problem", usable ? Json() : Json(d.problem));
        // A simulated device is never taken for one on the bench.
        std::string line =
            (c.simulated ? "Simulated " : "") + std::string(DeviceKindName(d.kind)) + " at " + d.node;
        if (!d.usbPort.empty()) line += " (USB port " + d.usbPort + ")";
        line += ": ";
        if (!usable) {
            line += "cannot be used: " + d.problem;
        } else {
            line += "ready";
        }
        if (d.firmwareVersion) {
            const bool current = *d.firmwareVersion == kCurrentLiveTunerFirmware;
            item.set("firmware", LiveTunerFirmwareText(*d.firmwareVersion))
                .set("firmware_current", current);
            line += ", firmware " + LiveTunerFirmwareText(*d.firmwareVersion);
            if (!current)
                line += " (not " + LiveTunerFirmwareText(kCurrentLiveTunerFirmware) + ": " +
                        UpdateAdvice() + ")";
        } else if (d.kind == DeviceKind::LiveTuner && usable) {
            line += ", firmware version unknown (no answer to the status request)";
        } else if (d.kind == DeviceKind::Bootloader && usable) {
            line += " (a Live Tuner waiting for its firmware: " + UpdateAdvice() + ")";
        }
        c.say(line + "\n");
        list.push(std::move(item));
    }
    if (devices.empty())
        c.say("No USB Interface (pod), Live Tuner or Live Tuner bootloader found.\n");
    // The three answers of the presence probe: a usable device of each kind.
    Json flags = Json::Object();
    for (DeviceKind k : {DeviceKind::Pod, DeviceKind::LiveTuner, DeviceKind::Bootloader})
        flags.set(DeviceKindKey(k), present[static_cast<int>(k)]);
    c.result.set("devices", std::move(list)).set("connected", std::move(flags));
    return Outcome::Done();
}

}  // namespace dornick::cli
