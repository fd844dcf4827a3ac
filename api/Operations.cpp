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
    return RunInFrame(1, [&] {
        CProgramMapLiveTunerDlg dlg;
        dlg.SetMap(map, name);
        dlg.DoModal();
    });
}

int LiveDownloadLogs() {
    return RunInFrame(1, [] {
        CLiveDownloadLogsDlg dlg;
        dlg.DoModal();
    });
}

int WriteMapToPod(CByteArray& map, CString name) {
    return RunInFrame(1, [&] {
        CProgramMapDlg dlg;
        dlg.SetMap(map, name);
        dlg.DoModal();
    });
}

int WriteFlash() {
    return RunInFrame(1, [] {
        CFlashEFIDlg dlg;
        dlg.DoModal();
    });
}

int WriteFlashLiveTuner() {
    return RunInFrame(1, [] {
        CFlashEFILiveTunerDlg dlg;
        dlg.DoModal();
    });
}

int LiveUpdateFirmware() {
    return RunInFrame(1, [] {
        CLiveUpdateFirmwareDlg dlg(nullptr, true);
        dlg.DoModal();
    });
}

int LiveRemoteAccess() {
    return RunInFrame(1, [] {
        CLiveRemoteAccessDlg dlg(nullptr, false);
        dlg.DoModal();
    });
}

int CheckUSBConnected(int* podConnected, int* liveTunerConnected, int* bootloaderConnected) {
    return RunInFrame(0,
                      [&] { ProbeDevices(podConnected, liveTunerConnected, bootloaderConnected); });
}

int LivePlaybackData() {
    return RunInFrame(1, [] {
        CLivePlaybackDataDlg dlg;
        dlg.DoModal();
    });
}

int ExportLiveTunerLog() {
    return RunInFrame(1, [] {
        CLiveExportLogDlg dlg;
        dlg.DoModal();
    });
}

}  // namespace dornick::api
