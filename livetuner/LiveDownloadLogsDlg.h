#pragma once
// Copies the Live Tuner's log memory into a .ltl file: the block size, then one block per
// tick from the first log block up to the write pointer. The log is written beside the file
// chosen and takes its place once it holds a block: at the end, or when the download stops or
// fails part way. Until then the file chosen is as it was (or not there).
#include <string>

#include "device/LiveTunerBlocks.h"
#include "platform/posix/FileIo.h"
#include "transfer/TransferDlg.h"

namespace dornick {

class CLiveDownloadLogsDlg : public CTransferDlg {
public:
    explicit CLiveDownloadLogsDlg(ui::Dialog* parent = nullptr);

    static constexpr int kTimerStatus = 9996;
    static constexpr int kTimerBlock = 9997;
    static constexpr int kTimerFinish = 9998;

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;
    void OnAbort() override;

private:
    void StatusStep();
    void BlockStep();
    // The file could not take what was read: say which file and why, end with 0.
    void FailToSave(int error);
    // The blocks read (one at least) take the chosen file's place. False (errno set) when they
    // could not.
    bool KeepWhatWasRead();
    // Fails with `text`, adding where the log is and what it holds, or that the file chosen
    // was left alone.
    void FailPartWay(const std::string& text, unsigned flags);
    // What the log file holds now, for the box of a download that ended part way.
    std::string FileHoldsText() const;
    // "<path> was left as it was." or, for a name new to the folder, that no file was made.
    std::string LeftAloneText() const;

    LiveTunerLink link_;
    // Where the download stands in the log area; its offset counts the bytes read.
    BlockCursor cursor_;
    int32_t blocksSaved_ = 0;
    int32_t blockCount_ = 0;
    // Bytes appended to the log file: the block size, then whole blocks.
    int64_t fileBytes_ = 0;
    std::string path_;
    // The log being written, until it takes path_'s place.
    ReplacementFile file_;
    LiveTunerStatus status_;
    ByteArray block_;
};

}  // namespace dornick
