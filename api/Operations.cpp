/*
 * Each operation runs one modal dialog inside RunInFrame, under its own entry-point name, so entry
 * points run one at a time and no exception leaves the library. The int returned is the fixed
 * result handed to RunInFrame (1, or 0 for CheckUSBConnected), never the dialog's outcome.
 * CheckUSBConnected alone gives a fallback for a call that arrives while another entry point runs.
 */
#include "api/Operations.h"

#include "api/DevicePresence.h"
#include "api/ExportFrame.h"
#include "firmware/FlashEFIDlg.h"
#include "firmware/LiveUpdateFirmwareDlg.h"
#include "firmware/FlashEFILiveTunerDlg.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "map/ProgramMapDlg.h"
#include "map/ProgramMapLiveTunerDlg.h"
#include "playback/LiveExportLogDlg.h"
#include "playback/LivePlaybackDataDlg.h"

namespace dornick::api {

int WriteMapToLiveTuner(CByteArray& map, CString name) {
    // RunInFrame calls the lambda before it returns, so the lambda captures the caller's map and
    // name by reference.
    return RunInFrame("WriteMapToLiveTuner", 1, [&] {
        CProgramMapLiveTunerDlg dlg;
        dlg.SetMap(map, name);
        dlg.DoModal();
    });
}

int LiveDownloadLogs() {
    return RunInFrame("LiveDownloadLogs", 1, [] {
        CLiveDownloadLogsDlg dlg;
        dlg.DoModal();
    });
}

int WriteMapToPod(CByteArray& map, CString name) {
    return RunInFrame("WriteMapToPod", 1, [&] {
        CProgramMapDlg dlg;
        dlg.SetMap(map, name);
        dlg.DoModal();
    });
}

int WriteFlash() {
    return RunInFrame("WriteFlash", 1, [] {
        CFlashEFIDlg dlg;
        dlg.DoModal();
    });
}

int WriteFlashLiveTuner() {
    return RunInFrame("WriteFlashLiveTuner", 1, [] {
        CFlashEFILiveTunerDlg dlg;
        dlg.DoModal();
    });
}

int LiveUpdateFirmware() {
    return RunInFrame("LiveUpdateFirmware", 1, [] {
        // Passes true, where the presence probe's automatic update passes false.
        CLiveUpdateFirmwareDlg dlg(nullptr, true);
        dlg.DoModal();
    });
}

int LiveRemoteAccess() {
    return RunInFrame("LiveRemoteAccess", 1, [] {
        CLiveRemoteAccessDlg dlg(nullptr, false);
        dlg.DoModal();
    });
}

int CheckUSBConnected(int* podConnected, int* liveTunerConnected, int* bootloaderConnected) {
    // A call made while another operation runs, such as a host timer during an update, gets the
    // flags the probe last stored and touches no device.
    return RunInFrame(
        "CheckUSBConnected", 0,
        [&] { ProbeDevices(podConnected, liveTunerConnected, bootloaderConnected); },
        [&] { LastFoundDevices(podConnected, liveTunerConnected, bootloaderConnected); });
}

int LivePlaybackData() {
    return RunInFrame("LivePlaybackData", 1, [] {
        CLivePlaybackDataDlg dlg;
        dlg.DoModal();
    });
}

int ExportLiveTunerLog() {
    return RunInFrame("ExportLiveTunerLog", 1, [] {
        CLiveExportLogDlg dlg;
        dlg.DoModal();
    });
}

}  // namespace dornick::api
