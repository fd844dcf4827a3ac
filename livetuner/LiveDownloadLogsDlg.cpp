/*
 * Runs a log download as a chain of one-shot timer steps. OnInitDialog picks the file and opens
 * the link, StatusStep writes the block-size header, and BlockStep appends one block per tick
 * until blocksSaved_ reaches blockCount_, when the finish step commits the file. Every ending
 * (finish, abort, read or write failure) goes through KeepWhatWasRead or discard. So the chosen
 * path either takes the whole blocks saved so far or stays untouched. blocksSaved_, fileBytes_ and
 * file_ are the state these endings share.
 */
#include "livetuner/LiveDownloadLogsDlg.h"

#include <cerrno>
#include <cstdio>
#include <string>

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
    // Cancel stays disabled until OfferAbort has its question and the transfer has begun.
    EnableItem(ids::kCancel, false);
    // Declining the file choice ends with 0 before any link is opened.
    if (!ChooseLogSaveFile(*this, path_, file_)) {
        EndDialog(0);
        return true;
    }
    if (OpenLiveTuner(link_) != kOpened) {
        file_.discard();
        std::string detail = NotConnectedDetail(DeviceKind::LiveTuner);
        Fail("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR,
             (detail.empty() ? "" : detail + "\n") + LeftAloneText());
        return true;
    }
    SetLine1("Enabling programming mode...");
    cursor_ = BlockCursor{};
    blocksSaved_ = 0;
    blockCount_ = 0;
    // A placeholder range until StatusStep sets it to the block count.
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
            if (!KeepWhatWasRead()) {
                FailToSave(errno);
                break;
            }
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
        FailPartWay("Failed to retrieve Live Tuner status.", MB_ICONERROR);
        return;
    }
    // The blocks between the first log block and the write pointer: first 10 and write 74 give 64
    // blocks.
    blockCount_ =
        static_cast<int32_t>(status_.logWriteBlock) - static_cast<int32_t>(status_.logFirstBlock);
    // Only the low 16 bits reach the bar: 70000 blocks give a range of 4464.
    SetProgressRange(blockCount_ & 0xFFFF);
    cursor_.area = area::kLogs;
    cursor_.firstBlock = status_.logFirstBlock;
    cursor_.blockSize = status_.blockSize;
    // The file starts with the block size, the page size of the log pages that follow.
    const unsigned char header[2] = {static_cast<unsigned char>(status_.blockSize >> 8),
                                     static_cast<unsigned char>(status_.blockSize & 0xFF)};
    // Big-endian: a block size of 512 gives the bytes 0x02 then 0x00.
    if (!file_.write(header, sizeof header)) {
        FailToSave(errno);
        return;
    }
    fileBytes_ = sizeof header;
    StartStep(kTimerBlock, 1);
}

void CLiveDownloadLogsDlg::BlockStep() {
    SetLine1("Retrieving Live Tuner log files ...");
    block_.clear();
    // The check is set back to 0xFFFF before every read.
    cursor_.check = 0xFFFF;
    ProgressFn progress = [this](int pos) { SetProgress(pos); };
    if (ReadBlocks(link_, block_, progress, cursor_) != kLinkOk) {
        // The blocks read before are kept: the user hears where they are.
        FailPartWay("Live Tuner log file read failed.", MB_ICONERROR);
        return;
    }
    // A first byte of 0xFF marks an erased block, so the log ends here.
    if (block_[0] == 0xFF) {
        // No log at all leaves no file: the one chosen stays as it was.
        FailPartWay(blocksSaved_ == 0 ? "No log files to download."
                                      : "Log file corrupt.  Truncated at last good record.",
                    MB_ICONEXCLAMATION);
        return;
    }
    // A block that cannot be written whole is not written at all: the file keeps whole pages.
    if (!file_.write(block_.data(), block_.size())) {
        FailToSave(errno);
        return;
    }
    ++blocksSaved_;
    fileBytes_ += static_cast<int64_t>(block_.size());
    // The bar counts the blocks saved, as the percentage under it does.
    SetProgress(blocksSaved_);
    // With blockCount_ 3, the third saved block makes 3 < 3 false, so the next tick commits. A
    // count of zero or less finishes after one block.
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
    std::string detail = FileProblemDetail(path_, error) + "\n";
    // Partial data is kept only if a block was saved and the commit succeeds. Otherwise the
    // replacement is dropped.
    if (blocksSaved_ > 0 && file_.isOpen() && KeepWhatWasRead()) {
        detail += "The whole blocks saved before are kept. " + FileHoldsText();
    } else {
        file_.discard();
        detail += LeftAloneText();
    }
    Fail("Failed to save log file.", "Write error", MB_ICONERROR, detail);
}

bool CLiveDownloadLogsDlg::KeepWhatWasRead() {
    // On success the written log takes path_'s place, so later calls see the chosen file replaced.
    if (file_.commit()) return true;
    TraceErrno(("log file " + path_ + " cannot take the blocks read").c_str());
    return false;
}

void CLiveDownloadLogsDlg::FailPartWay(const std::string& text, unsigned flags) {
    // With nothing saved there is nothing worth keeping, so the file chosen is left alone.
    if (blocksSaved_ == 0) {
        file_.discard();
        Fail(text, kReadError, flags, LeftAloneText());
    } else if (KeepWhatWasRead()) {
        Fail(text, kReadError, flags, path_ + "\n" + FileHoldsText());
    } else {
        // errno is copied at once, before building the message strings can change it.
        const int error = errno;
        Fail(text, kReadError, flags,
             FileProblemDetail(path_, error) + "\nThe blocks read could not be saved there. " +
                 LeftAloneText());
    }
}

void CLiveDownloadLogsDlg::OnAbort() {
    // Whether the Live Tuner heard it or not, the download ends here.
    uint16_t check = 0;
    (void)SendCommand(link_, cmd::kAbortTransfer, 0x00, 0, 0, {}, check);
    // An abort before the first block drops the replacement, header included.
    if (blocksSaved_ == 0) {
        file_.discard();
        MessageBox("The log download was stopped before a log block was read.",
                   "Download Stopped", MB_ICONINFORMATION, LeftAloneText());
        return;
    }
    // The abort keeps what was saved, like a failure part way; errno is read only when the commit
    // failed.
    if (!KeepWhatWasRead()) {
        const int error = errno;
        MessageBox("The log download was stopped, and what was read could not be saved.",
                   "Download Stopped", MB_ICONERROR,
                   FileProblemDetail(path_, error) + "\n" + LeftAloneText());
        return;
    }
    MessageBox("The log download was stopped. What was read so far is saved in\n" + path_,
               "Download Stopped", MB_ICONINFORMATION, FileHoldsText());
}

std::string CLiveDownloadLogsDlg::LeftAloneText() const {
    // Decides between "left as it was" and "no file was made", depending on whether the
    // replacement would overwrite an existing file.
    return file_.replacesFile() ? path_ + " was left as it was."
                                : "No file was made at " + path_ + ".";
}

std::string CLiveDownloadLogsDlg::FileHoldsText() const {
    // Counted as appended: the block size header is there once the status was read.
    char text[96];
    // fileBytes_ includes the two header bytes: 3 blocks of 512 give 1538 bytes.
    std::snprintf(text, sizeof text, "It holds %d whole log block%s (%lld bytes).", blocksSaved_,
                  blocksSaved_ == 1 ? "" : "s", static_cast<long long>(fileBytes_));
    return text;
}

}  // namespace dornick
