#include "cli/OperationTable.h"

#include "firmware/FlashEFIDlg.h"
#include "firmware/LiveUpdateFirmwareDlg.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "map/ProgramMapDlg.h"
#include "map/ProgramMapLiveTunerDlg.h"

namespace dornick::cli {

const OperationTable& LibraryOperations() {
    static const OperationTable table{
        .writeMapToPod =
            [](const MapInput& map) {
                CProgramMapDlg dlg;
                dlg.SetMap(map.bytes, map.name);
                return dlg.DoModal();
            },
        .writeMapToLiveTuner =
            [](const MapInput& map) {
                CProgramMapLiveTunerDlg dlg;
                dlg.SetMap(map.bytes, map.name);
                return dlg.DoModal();
            },
        .flashThroughPod =
            [] {
                CFlashEFIDlg dlg;
                return dlg.DoModal();
            },
        // Not in this build yet (WriteFlashLiveTuner): the run of CFlashEFILiveTunerDlg.
        .copyFirmwareToLiveTuner = nullptr,
        .updateLiveTuner =
            [] {
                CLiveUpdateFirmwareDlg dlg(nullptr, true);
                return dlg.DoModal();
            },
        .downloadLogs =
            [] {
                CLiveDownloadLogsDlg dlg;
                return dlg.DoModal();
            },
        // Not in this build yet (ExportLiveTunerLog): the run of CLiveExportLogDlg.
        .exportCsv = nullptr,
        // Not in this build yet (LiveRemoteAccess): the run of CLiveRemoteAccessDlg, with its
        // lines printed once or, with `watch`, until stopped.
        .remoteConsole = nullptr,
    };
    return table;
}

}  // namespace dornick::cli
