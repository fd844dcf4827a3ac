#include "map/ProgramMapLiveTunerDlg.h"

#include "device/DeviceInventory.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kWriteError = "Write error";
}

CProgramMapLiveTunerDlg::CProgramMapLiveTunerDlg(ui::Dialog* parent)
    : CTransferDlg(ids::kTemplateProgramMap, parent) {}

bool CProgramMapLiveTunerDlg::OnInitDialog() {
    const size_t n = map_.size();
    // A map of the wrong size writes nothing; the empty dialog waits for Esc or Enter.
    if (n > kMaxMapSize) {
        MessageBox("Map file is too large for live tuner, aborting...", "Error", MB_ICONERROR);
        return true;
    }
    if (n == 0) {
        MessageBox("No data to write to live tuner, aborting...", "Error", MB_ICONERROR);
        return true;
    }
    SetProgressRange(static_cast<int>(n));
    SetProgress(0);
    cursor_ = BlockCursor{};
    ShowStatusLines();
    if (OpenLiveTuner(link_) != kOpened) {
        Fail("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR,
             NotConnectedDetail(DeviceKind::LiveTuner));
        return true;
    }
    BeginTransfer();
    StartStep(kTimerStatus, 1);
    return true;
}

void CProgramMapLiveTunerDlg::OnStep(int timerId) {
    switch (timerId) {
        case kTimerStatus:
            StatusStep();
            break;
        case kTimerData:
            DataStep();
            break;
        case kTimerName:
            NameStep();
            break;
        default:
            break;
    }
}

void CProgramMapLiveTunerDlg::StatusStep() {
    SetLine1("Retrieving Live Tuner status ...");
    // This dialog has no earlier status: a silent Live Tuner is a failure here.
    status_ = LiveTunerStatus{};
    if (GetStatus(link_, status_) != kLinkOk) {
        Fail("Failed to retrieve Live Tuner status.", kWriteError, MB_ICONERROR);
        return;
    }
    StartStep(kTimerData, 1);
}

void CProgramMapLiveTunerDlg::DataStep() {
    SetLine1("Copying ECU map ...");
    ProgressFn progress = [this](int pos) { SetProgress(pos); };
    cursor_.area = area::kMap;
    cursor_.firstBlock = status_.mapBlock;
    cursor_.blockSize = status_.blockSize;
    if (WriteBlocks(link_, map_, progress, cursor_) != kLinkOk) {
        Fail("ECU map file write failed.", kWriteError, MB_ICONERROR);
        return;
    }
    if (cursor_.offset >= static_cast<int32_t>(map_.size()))
        StartStep(kTimerName, 1);
    else
        StartStep(kTimerData, kBlockPeriodMs);
}

void CProgramMapLiveTunerDlg::NameStep() {
    SetLine2("Writing ECU map filename ...");
    // A transfer of its own: the check word starts afresh.
    cursor_ = BlockCursor{area::kMapName, status_.mapNameBlock, status_.blockSize, 0, 0xFFFF};
    // The name, zero-filled to one block's data; a longer name is cut to it.
    const size_t dataPerBlock = status_.blockSize - kBlockOverhead;
    ByteArray nameBlock(mapName_.begin(), mapName_.end());
    nameBlock.resize(dataPerBlock, 0);
    const LinkResult written = WriteBlocks(link_, nameBlock, {}, cursor_);
    // The port is let go before the outcome is shown.
    link_.close();
    if (written != kLinkOk) {
        Fail("Failed to write ECU map name.", kWriteError, MB_ICONERROR);
        return;
    }
    Succeed("ECU map file successfully copied.");
}

}  // namespace dornick
