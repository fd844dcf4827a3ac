#pragma once
// Exports a whole log file as CSV text: per log its ECU type, its firmware and the column
// header, then one row per valid record, converted in batches on timer ticks. The log file is
// read by a playback window that is never shown, so that both decode exactly alike.
#include <cstdint>
#include <string>

#include "logdata/DecodedSample.h"
#include "platform/posix/FileIo.h"
#include "playback/LivePlaybackDataDlg.h"
#include "transfer/TransferDlg.h"

namespace dornick {

inline constexpr const char* kCsvFileFilter =
    "Comma Separated Value (CSV) files (*.csv)|*.csv|All Files (*.*)|*.*||";

class CLiveExportLogDlg : public CTransferDlg {
public:
    explicit CLiveExportLogDlg(ui::Dialog* parent = nullptr);

    static constexpr int kTimerStart = 9996;
    static constexpr int kTimerBatch = 9997;
    static constexpr int kTimerFinish = 9998;
    // Records converted per tick at most.
    static constexpr int kBatchRecords = 1000;

    // The progress bar's scaling, for a log data of `byteCount` bytes: the bar's range fits
    // 16 bits.
    static void ProgressScale(uint32_t byteCount, uint16_t& divisor, uint32_t& maximum);

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;
    void OnAbort() override;

private:
    // Asks where to write; the file is started at once, so that one that cannot be made is
    // reported while the user can still choose another. False: nothing to export to.
    bool ChooseOutput();
    void BatchStep();
    void FinishStep();
    void FailToWrite(int error);
    void ShowProgress(int32_t offset);

    int32_t recordIndex_ = 0;
    ReplacementFile output_;
    uint16_t progressDivisor_ = 1;
    uint32_t progressMaximum_ = 0;
    CLivePlaybackDataDlg playback_;
    DecodedSample sample_;
    std::string path_;
    int32_t currentLog_ = 0;
    std::string batch_;
    // Records converted (valid or not), rows written and the file's bytes: what the success
    // and the progress tell.
    int64_t recordsDone_ = 0;
    int64_t rowsWritten_ = 0;
    int64_t bytesWritten_ = 0;
};

}  // namespace dornick
