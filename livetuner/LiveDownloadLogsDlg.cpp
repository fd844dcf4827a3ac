#include "livetuner/LiveDownloadLogsDlg.h"

#include <cstdio>

#include "livetuner/LogSaveFile.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

CLiveDownloadLogsDlg::CLiveDownloadLogsDlg(ui::Dialog* parent)
    : Dialog(ids::kTemplateDownloadLogs, parent) {}

void CLiveDownloadLogsDlg::Fail(const char* text, const char* title, unsigned flags) {
    MessageBox(text, title, flags);
    EndDialog(0);
}

bool CLiveDownloadLogsDlg::OnInitDialog() {
    EnableItem(ids::kCancel, false);
    if (!ChooseLogSaveFile(*this, path_)) {
        EndDialog(0);
        return true;
    }
    if (!OpenLiveTuner(links_)) {
        Fail("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR);
        return true;
    }
    SetItemText(ids::kStatusLine1, "Enabling programming mode...");
    offset_ = 0;
    blocksSaved_ = 0;
    blockCount_ = 0;
    SetRange(ids::kProgress, 0, 100);
    SetPos(ids::kProgress, 0);
    EnableItem(ids::kCancel, true);
    running_ = true;
    SetTimer(kTimerStatus, 1);
    return true;
}

void CLiveDownloadLogsDlg::OnTimer(int timerId) {
    switch (timerId) {
        case kTimerStatus: StatusStep(); break;
        case kTimerBlock: BlockStep(); break;
        case kTimerFinish: FinishStep(); break;
        default: break;
    }
}

void CLiveDownloadLogsDlg::StatusStep() {
    KillTimer(kTimerStatus);
    SetItemText(ids::kStatusLine1, "Retrieving Live Tuner status ...");
    status_ = LiveTunerStatus{};
    if (GetStatus(links_, status_) != 0) {
        Fail("Failed to retrieve Live Tuner status.", "Read error", MB_ICONERROR);
        return;
    }
    blockCount_ = static_cast<int32_t>(status_.logWriteBlock) -
                  static_cast<int32_t>(status_.logFirstBlock);
    SetRange(ids::kProgress, 0, blockCount_ & 0xFFFF);
    // The file starts with the block size, the page size of the log pages that follow.
    const unsigned char header[2] = {static_cast<unsigned char>(status_.blockSize >> 8),
                                     static_cast<unsigned char>(status_.blockSize & 0xFF)};
    AppendToFile(path_, header, sizeof header);
    SetTimer(kTimerBlock, 1);
}

void CLiveDownloadLogsDlg::BlockStep() {
    KillTimer(kTimerBlock);
    SetItemText(ids::kStatusLine1, "Retrieving Live Tuner log files ...");
    block_.clear();
    check_ = 0xFFFF;
    ProgressFn progress = [this](int pos) { SetPos(ids::kProgress, pos); };
    if (ReadBlocks(links_, block_, progress, area::kLogs, status_.logFirstBlock,
                   status_.blockSize, offset_, check_) != 0) {
        Fail("Live Tuner log file read failed.", "Read error", MB_ICONERROR);
        return;
    }
    if (block_[0] == 0xFF) {
        if (blocksSaved_ == 0) {
            MessageBox("No log files to download.", "Read error", MB_ICONEXCLAMATION);
            std::remove(path_.c_str());
            EndDialog(0);
        } else {
            Fail("Log file corrupt.  Truncated at last good record.", "Read error",
                 MB_ICONEXCLAMATION);
        }
        return;
    }
    if (!AppendToFile(path_, block_.data(), block_.size())) {
        Fail("Failed to save log file.", "Write error", MB_ICONERROR);
        return;
    }
    ++blocksSaved_;
    SetTimer(blocksSaved_ < blockCount_ ? kTimerBlock : kTimerFinish, 1);
    // An empty or inverted log area still reads its first block: that is all of it.
    float percent = blockCount_ > 0 ? static_cast<float>(blocksSaved_ * 100) /
                                          static_cast<float>(blockCount_)
                                    : 100.0f;
    char line[64];
    std::snprintf(line, sizeof line, "Progress: %1.1f%%", static_cast<double>(percent));
    SetItemText(ids::kStatusLine2, line);
}

void CLiveDownloadLogsDlg::FinishStep() {
    KillTimer(kTimerFinish);
    running_ = false;
    MessageBox("Live Tuner log files successfully read.", "Success", MB_ICONINFORMATION);
    EndDialog(IDOK);
}

void CLiveDownloadLogsDlg::OnCommand(int controlId) {
    if (controlId == ids::kCancel) AskAbort();
}

void CLiveDownloadLogsDlg::OnCancel() {
    if (running_) AskAbort();
}

void CLiveDownloadLogsDlg::AskAbort() {
    // Blocks keep being read while the question is open.
    if (MessageBox("Abort log download?", "Abort", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    uint16_t check = 0;
    SendCommand(links_, cmd::kAbortTransfer, 0x00, 0, 0, {}, check);
    EndDialog(IDOK);
}

}  // namespace dornick
