#include "map/ProgramMapLiveTunerDlg.h"

#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

CProgramMapLiveTunerDlg::CProgramMapLiveTunerDlg(ui::Dialog* parent)
    : Dialog(ids::kTemplateProgramMap, parent) {}

void CProgramMapLiveTunerDlg::ShowStatusLines() {
    SetItemText(ids::kStatusLine1, line1_);
    SetItemText(ids::kStatusLine2, line2_);
}

void CProgramMapLiveTunerDlg::Fail(const char* text) {
    MessageBox(text, "Write error", MB_ICONERROR);
    EndDialog(0);
}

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
    SetRange(ids::kProgress, 0, static_cast<int>(n));
    SetPos(ids::kProgress, 0);
    offset_ = 0;
    check_ = 0xFFFF;
    ShowStatusLines();
    if (!OpenLiveTuner(links_)) {
        MessageBox("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR);
        EndDialog(0);
        return true;
    }
    transferring_ = true;
    SetTimer(kTimerStatus, 1);
    return true;
}

void CProgramMapLiveTunerDlg::OnTimer(int timerId) {
    switch (timerId) {
        case kTimerStatus: StatusStep(); break;
        case kTimerData: DataStep(); break;
        case kTimerName: NameStep(); break;
        default: break;
    }
}

void CProgramMapLiveTunerDlg::StatusStep() {
    KillTimer(kTimerStatus);
    line1_ = "Retrieving Live Tuner status ...";
    ShowStatusLines();
    // This dialog has no earlier status: a silent Live Tuner is a failure here.
    status_ = LiveTunerStatus{};
    if (GetStatus(links_, status_) != 0) {
        Fail("Failed to retrieve Live Tuner status.");
        return;
    }
    SetTimer(kTimerData, 1);
}

void CProgramMapLiveTunerDlg::DataStep() {
    KillTimer(kTimerData);
    line1_ = "Copying ECU map ...";
    ShowStatusLines();
    ProgressFn progress = [this](int pos) { SetPos(ids::kProgress, pos); };
    if (WriteBlocks(links_, map_, progress, area::kMap, status_.mapBlock, status_.blockSize,
                    offset_, check_) != 0) {
        Fail("ECU map file write failed.");
        return;
    }
    if (offset_ >= static_cast<int32_t>(map_.size()))
        SetTimer(kTimerName, 1);
    else
        SetTimer(kTimerData, kBlockPeriodMs);
}

void CProgramMapLiveTunerDlg::NameStep() {
    KillTimer(kTimerName);
    line2_ = "Writing ECU map filename ...";
    ShowStatusLines();
    check_ = 0xFFFF;
    offset_ = 0;
    // The name, zero-filled to one block's data; a longer name is cut to it.
    const size_t dataPerBlock = status_.blockSize - kBlockOverhead;
    ByteArray nameBlock(mapName_.begin(), mapName_.end());
    nameBlock.resize(dataPerBlock, 0);
    int failed = WriteBlocks(links_, nameBlock, {}, area::kMapName, status_.mapNameBlock,
                             status_.blockSize, offset_, check_);
    links_.serialHandle.reset();
    if (failed != 0) {
        Fail("Failed to write ECU map name.");
        return;
    }
    MessageBox("ECU map file successfully copied.", "Success", MB_ICONINFORMATION);
    EndDialog(IDOK);
}

}  // namespace dornick
