#include "livetuner/LiveDownloadLogsDlg.h"

#include <cerrno>
#include <cstdio>

#include "device/DeviceInventory.h"
#include "livetuner/LogSaveFile.h"
#include "platform/Trace.h"
#include "platform/posix/FileIo.h"
#include "resources/ControlIds.h"
#include "transfer/FileProblems.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kReadError = "Read error";
}

CLiveDownloadLogsDlg::CLiveDownloadLogsDlg(ui::Dialog* parent)
    : CTransferDlg(ids::kTemplateDownloadLogs, parent) {}

bool CLiveDownloadLogsDlg::OnInitDialog() {
    EnableItem(ids::kCancel, false);
    if (!ChooseLogSaveFile(*this, path_)) {
        EndDialog(0);
        return true;
    }
    if (OpenLiveTuner(link_) != kOpened) {
        Fail("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR,
             NotConnectedDetail(DeviceKind::LiveTuner));
        return true;
    }
    SetLine1("Enabling programming mode...");
    cursor_ = BlockCursor{};
    blocksSaved_ = 0;
    blockCount_ = 0;
    SetProgressRange(100);
    SetProgress(0);
    OfferAbort("Abort log download?");
    EnableItem(ids::kCancel, true);
    BeginTransfer();
    StartStep(kTimerStatus, 1);
    return true;
}

void CLiveDownloadLogsDlg::OnStep(int timerId) {
    switch (timerId) {
        case kTimerStatus:
            StatusStep();
            break;
        case kTimerBlock:
            BlockStep();
            break;
        case kTimerFinish:
            Succeed("Live Tuner log files successfully read.", path_ + "\n" + FileHoldsText());
            break;
        default:
            break;
    }
}

void CLiveDownloadLogsDlg::StatusStep() {
    SetLine1("Retrieving Live Tuner status ...");
    status_ = LiveTunerStatus{};
    if (GetStatus(link_, status_) != kLinkOk) {
        Fail("Failed to retrieve Live Tuner status.", kReadError, MB_ICONERROR);
        return;
    }
    blockCount_ =
        static_cast<int32_t>(status_.logWriteBlock) - static_cast<int32_t>(status_.logFirstBlock);
    SetProgressRange(blockCount_ & 0xFFFF);
    cursor_.area = area::kLogs;
    cursor_.firstBlock = status_.logFirstBlock;
    cursor_.blockSize = status_.blockSize;
    // The file starts with the block size, the page size of the log pages that follow.
    const unsigned char header[2] = {static_cast<unsigned char>(status_.blockSize >> 8),
                                     static_cast<unsigned char>(status_.blockSize & 0xFF)};
    if (!AppendToFile(path_, header, sizeof header)) {
        FailToSave(errno);
        return;
    }
    fileBytes_ = sizeof header;
    StartStep(kTimerBlock, 1);
}

void CLiveDownloadLogsDlg::BlockStep() {
    SetLine1("Retrieving Live Tuner log files ...");
    block_.clear();
    cursor_.check = 0xFFFF;
    ProgressFn progress = [this](int pos) { SetProgress(pos); };
    if (ReadBlocks(link_, block_, progress, cursor_) != kLinkOk) {
        // The blocks read before stay in the file: the user hears where it is.
        Fail("Live Tuner log file read failed.", kReadError, MB_ICONERROR,
             path_ + "\n" + FileHoldsText());
        return;
    }
    if (block_[0] == 0xFF) {
        if (blocksSaved_ == 0) {
            std::remove(path_.c_str());
            Fail("No log files to download.", kReadError, MB_ICONEXCLAMATION);
        } else {
            Fail("Log file corrupt.  Truncated at last good record.", kReadError,
                 MB_ICONEXCLAMATION, path_ + "\n" + FileHoldsText());
        }
        return;
    }
    // A block that cannot be appended whole is not appended at all: the file keeps whole pages.
    if (!AppendToFile(path_, block_.data(), block_.size())) {
        FailToSave(errno);
        return;
    }
    ++blocksSaved_;
    fileBytes_ += static_cast<int64_t>(block_.size());
    // The bar counts the blocks saved, as the percentage under it does.
    SetProgress(blocksSaved_);
    StartStep(blocksSaved_ < blockCount_ ? kTimerBlock : kTimerFinish, 1);
    // An empty or inverted log area still reads its first block: that is all of it.
    float percent = blockCount_ > 0
                        ? static_cast<float>(blocksSaved_ * 100) / static_cast<float>(blockCount_)
                        : 100.0f;
    char line[64];
    std::snprintf(line, sizeof line, "Progress: %1.1f%%", static_cast<double>(percent));
    SetLine2(line);
}

void CLiveDownloadLogsDlg::FailToSave(int error) {
    TraceErrno(("log file " + path_).c_str(), error);
    Fail("Failed to save log file.", "Write error", MB_ICONERROR,
         FileProblemDetail(path_, error) + "\nThe file keeps the whole blocks saved before.");
}

void CLiveDownloadLogsDlg::OnAbort() {
    // Whether the Live Tuner heard it or not, the download ends here.
    uint16_t check = 0;
    (void)SendCommand(link_, cmd::kAbortTransfer, 0x00, 0, 0, {}, check);
    MessageBox("The log download was stopped. What was read so far is saved in\n" + path_,
               "Download Stopped", MB_ICONINFORMATION, FileHoldsText());
}

std::string CLiveDownloadLogsDlg::FileHoldsText() const {
    // Counted as appended: the block size header is there once the status was read.
    char text[96];
    std::snprintf(text, sizeof text, "It holds %d whole log block%s (%lld bytes).", blocksSaved_,
                  blocksSaved_ == 1 ? "" : "s", static_cast<long long>(fileBytes_));
    return text;
}

}  // namespace dornick
