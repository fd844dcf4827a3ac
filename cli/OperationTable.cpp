#include "cli/OperationTable.h"

#include "firmware/FlashEFIDlg.h"
#include "firmware/FlashEFILiveTunerDlg.h"
#include "firmware/LiveUpdateFirmwareDlg.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "map/ProgramMapDlg.h"
#include "map/ProgramMapLiveTunerDlg.h"
#include "playback/LiveExportLogDlg.h"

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
        .copyFirmwareToLiveTuner =
            [] {
                CFlashEFILiveTunerDlg dlg;
                return dlg.DoModal();
            },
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
        .exportCsv =
            [] {
                CLiveExportLogDlg dlg;
                return dlg.DoModal();
            },
        .remoteConsole =
            [](bool watch, const OperationTable::ShowLines& show) {
                CLiveRemoteAccessDlg dlg;
                dlg.onRefreshed = [&dlg, &show, watch](const std::vector<std::string>& lines) {
                    show(lines);
                    if (!watch) dlg.EndConsole();
                };
                return dlg.DoModal();
            },
    };
    return table;
}

}  // namespace dornick::cli
