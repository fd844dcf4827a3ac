#include "api/DevicePresence.h"

#include "device/BootloaderLink.h"
#include "device/DeviceLinks.h"
#include "device/LiveTunerProtocol.h"
#include "firmware/LiveUpdateFirmwareDlg.h"

namespace dornick::api {

int g_updateAllowed = 1;

void ProbeDevices(int* podConnected, int* liveTunerConnected, int* bootloaderConnected) {
    int unused[3];
    int& pod = podConnected ? *podConnected : unused[0];
    int& liveTuner = liveTunerConnected ? *liveTunerConnected : unused[1];
    int& bootloader = bootloaderConnected ? *bootloaderConnected : unused[2];
    pod = liveTuner = bootloader = 0;

    DeviceLinks links;
    pod = OpenPod(links.pod) == kOpened;
    links.pod.close();

    liveTuner = OpenLiveTuner(links.liveTuner) == kOpened;
    bool needsUpdate = false;
    if (liveTuner) {
        // A Live Tuner that does not answer counts as needing nothing.
        LiveTunerStatus status;
        needsUpdate = GetStatus(links.liveTuner, status) == kLinkOk &&
                      status.firmwareVersion != kCurrentLiveTunerFirmware;
        links.liveTuner.close();
    }

    ProcessBootloaderLink().close();
    bootloader = FindBootloader() != nullptr;

    if ((bootloader || needsUpdate) && g_updateAllowed) {
        CLiveUpdateFirmwareDlg dlg(nullptr, false);
        dlg.DoModal();
        g_updateAllowed = dlg.updateStarted();
    }
    if (!g_updateAllowed) {
        bootloader = 0;
        liveTuner = 0;
    }
    CloseLinks(links);
}

}  // namespace dornick::api
