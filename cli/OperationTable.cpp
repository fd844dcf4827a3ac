#include "cli/OperationTable.h"

#include <string>

#include "firmware/FlashEFIDlg.h"
#include "firmware/FlashEFILiveTunerDlg.h"
#include "firmware/LiveUpdateFirmwareDlg.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "map/ProgramMapDlg.h"
#include "map/ProgramMapLiveTunerDlg.h"
#include "playback/LiveExportLogDlg.h"

namespace dornick::cli {

namespace {

// The console asked for its lines once. The window goes on looking for a Live Tuner that does
// not answer until it is closed; a command asked once ends with an error instead.
class OnceConsole final : public CLiveRemoteAccessDlg {
public:
    static constexpr int kTimerGiveUp = 9993;
    // Time for the console's own search for the Live Tuner, and for a refresh after it.
    static constexpr unsigned kAnswerLimitMs = 20000;

protected:
    bool OnInitDialog() override {
        SetTimer(kTimerGiveUp, kAnswerLimitMs);
        return CLiveRemoteAccessDlg::OnInitDialog();
    }
    void OnTimer(int timerId) override {
        if (timerId != kTimerGiveUp) {
            CLiveRemoteAccessDlg::OnTimer(timerId);
            return;
        }
        KillTimer(timerId);
        EndConsole();
        MessageBox("The Live Tuner does not answer: no status within " +
                       std::to_string(kAnswerLimitMs / 1000) + " seconds.",
                   "Read error", ui::MB_ICONERROR);
        EndDialog(0);
    }
};

// Hands the console's lines to `show`; the console ends when `show` returns false, or after the
// first lines unless `watch`.
void FollowConsole(CLiveRemoteAccessDlg& dlg, const OperationTable::ShowLines& show, bool watch) {
    dlg.onRefreshed = [&dlg, &show, watch](const std::vector<std::string>& lines) {
        if (!show(lines) || !watch) dlg.EndConsole();
    };
}

}  // namespace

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
            [](const OperationTable::ShowLines& console) {
                CFlashEFILiveTunerDlg dlg;
                dlg.prepareConsole = [&console](CLiveRemoteAccessDlg& opened) {
                    FollowConsole(opened, console, true);
                };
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
                auto run = [&](CLiveRemoteAccessDlg& dlg) {
                    FollowConsole(dlg, show, watch);
                    return dlg.DoModal();
                };
                if (watch) {
                    CLiveRemoteAccessDlg dlg;
                    return run(dlg);
                }
                OnceConsole dlg;
                return run(dlg);
            },
    };
    return table;
}

}  // namespace dornick::cli
