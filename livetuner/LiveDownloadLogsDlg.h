#pragma once
// Copies the Live Tuner's log memory into a .ltl file: the block size, then one block per
// tick from the first log block up to the write pointer.
#include <string>

#include "device/LiveTunerBlocks.h"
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
    // What the log file holds now, for the box of a download that ended part way.
    std::string FileHoldsText() const;

    LiveTunerLink link_;
    // Where the download stands in the log area; its offset counts the bytes read.
    BlockCursor cursor_;
    int32_t blocksSaved_ = 0;
    int32_t blockCount_ = 0;
    // Bytes appended to the log file: the block size, then whole blocks.
    int64_t fileBytes_ = 0;
    std::string path_;
    LiveTunerStatus status_;
    ByteArray block_;
};

}  // namespace dornick
