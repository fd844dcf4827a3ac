#include "api/DevicePresence.h"

#include <cstdio>
#include <set>
#include <optional>
#include <string>

#include "device/BootloaderLink.h"
#include "device/DeviceInventory.h"
#include "device/DeviceLinks.h"
#include "device/LiveTunerProtocol.h"
#include "device/LiveTunerUnit.h"
#include "firmware/LiveUpdateFirmwareDlg.h"

namespace dornick::api {

int g_updateAllowed = 1;

namespace {

// Units, by USB port, whose automatic update ran in this process without bringing them to
// the current firmware (an installed file of another version, an image that does not start,
// an update cut short). Running it again would write the same firmware again and again, on
// every probe: they are left as they are, and reported as they are.
std::set<std::string>& UnitsLeftAlone() {
    static std::set<std::string> units;
    return units;
}

// {pod, Live Tuner, bootloader} as the probe last found them.
int g_lastFound[3] = {0, 0, 0};

void Remember(int pod, int liveTuner, int bootloader) {
    g_lastFound[0] = pod;
    g_lastFound[1] = liveTuner;
    g_lastFound[2] = bootloader;
}

void Tell(const std::string& text) {
    std::fprintf(stderr, "dornick: %s\n", text.c_str());
}

// The firmware version of the Live Tuner on `unit`, when it is there and answers.
std::optional<uint16_t> FirmwareOn(const UnitPort& unit) {
    LiveTunerLink link;
    if (OpenLiveTuner(link, unit) != kOpened) return std::nullopt;
    LiveTunerStatus status;
    if (GetStatus(link, status) != kLinkOk) return std::nullopt;
    return status.firmwareVersion;
}

// After an automatic update of `unit` that began (and `succeeded` or not): a unit not on the
// current firmware now is left alone from here on, and the user is told once why.
void JudgeUpdate(const UnitPort& unit, bool succeeded, const std::string& firmwarePath) {
    const std::string port = unit.value_or("");
    const std::optional<uint16_t> version = FirmwareOn(unit);
    if (version == kCurrentLiveTunerFirmware) return;
    const std::string current = LiveTunerFirmwareText(kCurrentLiveTunerFirmware);
    std::string why = "the automatic firmware update of the Live Tuner on " + UnitText(port);
    if (!succeeded)
        why += " did not end well (its window said why)";
    else if (version)
        why += " left it on firmware " + LiveTunerFirmwareText(*version) + ", not " + current +
               " (is " + firmwarePath + " firmware " + current + "?)";
    else
        why += " did not bring it back on firmware " + current;
    why +=
        ". It is not updated automatically again while this program runs: update it by "
        "hand (Update Live Tuner Firmware, or dornick update-livetuner FILE).";
    UnitsLeftAlone().insert(port);
    Tell(why);
}

}  // namespace

void ResetProbeMemory() {
    g_updateAllowed = 1;
    UnitsLeftAlone().clear();
    Remember(0, 0, 0);
}

void LastFoundDevices(int* podConnected, int* liveTunerConnected, int* bootloaderConnected) {
    if (podConnected) *podConnected = g_lastFound[0];
    if (liveTunerConnected) *liveTunerConnected = g_lastFound[1];
    if (bootloaderConnected) *bootloaderConnected = g_lastFound[2];
}

void ProbeDevices(int* podConnected, int* liveTunerConnected, int* bootloaderConnected) {
    int unused[3];
    int& pod = podConnected ? *podConnected : unused[0];
    int& liveTuner = liveTunerConnected ? *liveTunerConnected : unused[1];
    int& bootloader = bootloaderConnected ? *bootloaderConnected : unused[2];
    pod = liveTuner = bootloader = 0;

    // Presence only: looking takes no device away from a program that is writing it.
    DeviceLinks links;
    pod = OpenPod(links.pod, OpenFor::Look) == kOpened;
    links.pod.close();

    liveTuner = OpenLiveTuner(links.liveTuner) == kOpened;
    bool needsUpdate = false;
    UnitPort unit;
    if (liveTuner) {
        // A Live Tuner that does not answer counts as needing nothing.
        LiveTunerStatus status;
        needsUpdate = GetStatus(links.liveTuner, status) == kLinkOk &&
                      status.firmwareVersion != kCurrentLiveTunerFirmware;
        if (needsUpdate) unit = links.liveTuner.usbPort;
        links.liveTuner.close();
    }

    ProcessBootloaderLink().close();
    HidDeviceInfo found;
    bootloader = FindBootloader(OpenFor::Look, &found) != nullptr;
    if (bootloader && !unit) unit = found.usbPort;
    // A bootloader that another program is writing is that program's update.
    const std::optional<std::string> holder =
        bootloader && !needsUpdate ? deviceBus().holderOf(found.path) : std::nullopt;
    const bool bootloaderBusy = holder.has_value();
    const bool leftAlone = unit && UnitsLeftAlone().count(*unit);

    if ((bootloader || needsUpdate) && g_updateAllowed && !leftAlone && !bootloaderBusy) {
        // What a call made while the update runs is told.
        Remember(pod, liveTuner, bootloader);
        CLiveUpdateFirmwareDlg dlg(nullptr, false, unit);
        const int result = dlg.DoModal();
        if (result < 0 && !dlg.updateStarted()) {
            // No window could be shown (no display): nothing was tried, so nothing is held
            // against the device or the installed file.
            Tell("the Live Tuner on " + UnitText(unit.value_or("")) +
                 " needs its firmware updated, but no window can be shown for the update: it "
                 "was not updated.");
        } else {
            g_updateAllowed = dlg.updateStarted();
            if (dlg.updateStarted())
                JudgeUpdate(dlg.unit(), result == ui::IDOK, dlg.firmwarePath());
            // Reported as they are after the update, not as they were before it.
            liveTuner = OpenLiveTuner(links.liveTuner) == kOpened;
            links.liveTuner.close();
            bootloader = FindBootloader(OpenFor::Look) != nullptr;
        }
    } else if (bootloaderBusy) {
        Tell("the Live Tuner bootloader " + found.path + " is in use by another program" +
             (holder->empty() ? std::string() : " (" + *holder + ")") +
             ": the update is that program's; nothing is sent to it from here.");
    }
    if (!g_updateAllowed) {
        bootloader = 0;
        liveTuner = 0;
    }
    Remember(pod, liveTuner, bootloader);
    CloseLinks(links);
}

}  // namespace dornick::api
