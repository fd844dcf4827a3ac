#include "api/Operations.h"

#include "api/ExportFrame.h"
#include "firmware/FlashEFIDlg.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "map/ProgramMapDlg.h"
#include "map/ProgramMapLiveTunerDlg.h"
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

int LivePlaybackData() {
    return RunInFrame(1, [] {
        CLivePlaybackDataDlg dlg;
        dlg.DoModal();
    });
}

}  // namespace dornick::api
