#include "playback/LiveExportLogDlg.h"

#include <cerrno>
#include <cstdio>

#include "device/BackupStore.h"
#include "logdata/CsvText.h"
#include "platform/Trace.h"
#include "playback/DecimalText.h"
#include "resources/ControlIds.h"
#include "transfer/FileProblems.h"

namespace dornick {

using namespace ui;

namespace {
// A title longer than this is cut before ".csv" is added.
constexpr size_t kMaxTitle = 250;
}  // namespace

CLiveExportLogDlg::CLiveExportLogDlg(ui::Dialog* parent)
    : CTransferDlg(ids::kTemplateExportLog, parent) {}

void CLiveExportLogDlg::ProgressScale(uint32_t byteCount, uint16_t& divisor, uint32_t& maximum) {
    maximum = byteCount;
    divisor = 1;
    while (maximum > 65535) {
        divisor = static_cast<uint16_t>(divisor * 2);
        maximum >>= 1;
    }
}

bool CLiveExportLogDlg::OnInitDialog() {
    SetLine1("Converting log file to CSV ...");
    switch (playback_.OpenLogFile()) {
        case 0:
            Fail("Log File Corrupt or Invalid Type.", "Unable to Load File...", MB_ICONERROR,
                 playback_.logPath());
            return true;
        case 2:
            EndDialog(0);
            return true;
        default:
            break;
    }
    if (!ChooseOutput()) {
        EndDialog(0);
        return true;
    }
    ProgressScale(playback_.logDirectory().byteCount, progressDivisor_, progressMaximum_);
    SetProgressRange(static_cast<int>(progressMaximum_ & 0xFFFF));
    SetProgress(0);
    // The window has no button; Escape asks whether to stop.
    OfferAbort("Stop the export? The file you chose is left as it was.");
    BeginTransfer();
    StartStep(kTimerStart, 1);
    return true;
}

bool CLiveExportLogDlg::ChooseOutput() {
    FileDialogRequest request;
    request.save = true;
    request.filter = kCsvFileFilter;
    request.initialName = playback_.logTitle().substr(0, kMaxTitle) + ".csv";
    request.overwritePrompt = true;
    // The CSV goes beside its log unless the user chooses otherwise: a folder remembered from
    // another export would put it where nobody looks for it.
    request.initialFolder = FolderOf(playback_.logPath());
    for (;;) {
        std::optional<std::string> chosen = FileDialog(request);
        if (!chosen) return false;
        path_ = *chosen;
        StoreLastFolder(path_, entry::kCsv);
        // Written beside the chosen file and put in its place when complete: an export that
        // stops half-way never leaves half a file where the user looks for the whole.
        if (output_.open(path_)) return true;
        const int error = errno;
        TraceErrno(("CSV file " + path_ + " cannot be created").c_str(), error);
        if (!AskToChooseAnotherFile(*this, "The CSV file cannot be created.", path_, error))
            return false;
        OfferAgain(request, path_);
    }
}

void CLiveExportLogDlg::OnStep(int timerId) {
    switch (timerId) {
        case kTimerStart:
            currentLog_ = 0;
            recordIndex_ = 0;
            recordsDone_ = rowsWritten_ = bytesWritten_ = 0;
            StartStep(kTimerBatch, 1);
            break;
        case kTimerBatch:
            BatchStep();
            break;
        case kTimerFinish:
            FinishStep();
            break;
        default:
            break;
    }
}

void CLiveExportLogDlg::BatchStep() {
    const LogDirectory& dir = playback_.logDirectory();
    const std::vector<unsigned char>& data = playback_.logData();
    // Log numbers without records (no pages, or empty pages) give nothing.
    while (static_cast<uint32_t>(currentLog_) < dir.logCount &&
           dir.entries[static_cast<size_t>(currentLog_)].recordCount == 0)
        ++currentLog_;
    if (static_cast<uint32_t>(currentLog_) >= dir.logCount) {
        StartStep(kTimerFinish, 1);
        return;
    }
    const int32_t count = dir.entries[static_cast<size_t>(currentLog_)].recordCount;
    batch_.clear();
    for (int n = 0; n < kBatchRecords && recordIndex_ < count; ++n) {
        const int32_t r = recordIndex_++;
        const int32_t offset = RecordOffset(dir, currentLog_, r);
        uint8_t type = 0;
        // A record that fails its checks gives no row; when it is a log's first record, the
        // log's heading is not written either, as the log's rows follow the previous log's.
        ++recordsDone_;
        if (!DecodeLogRecord(data, offset, kCsvCalibration, sample_, type)) continue;
        if (r == 0) AppendCsvLogHeading(batch_, sample_);
        AppendCsvRow(batch_, currentLog_, sample_);
        ++rowsWritten_;
    }
    if (!output_.write(batch_.data(), batch_.size())) {
        FailToWrite(errno);
        return;
    }
    bytesWritten_ += static_cast<int64_t>(batch_.size());
    // The bar goes by the bytes of the log; a rate is told in records.
    SetProgressCount(ids::kProgress, recordsDone_);
    ShowProgress(RecordOffset(dir, currentLog_, recordIndex_));
    if (recordIndex_ >= count) {
        recordIndex_ = 0;
        ++currentLog_;
        StartStep(static_cast<uint32_t>(currentLog_) == dir.logCount ? kTimerFinish : kTimerBatch,
                  1);
        return;
    }
    StartStep(kTimerBatch, 1);
}

void CLiveExportLogDlg::ShowProgress(int32_t offset) {
    const uint32_t byteCount = playback_.logDirectory().byteCount;
    const float percent =
        byteCount ? static_cast<float>(offset) * 100.0f / static_cast<float>(byteCount) : 0.0f;
    // Read in the "C" locale, whatever the desktop's: "Progress: 44.3%".
    SetLine2(FormatDecimal("Progress: %1.1f%%", static_cast<double>(percent)));
    SetProgress(offset < 0 ? 0 : offset / progressDivisor_);
}

void CLiveExportLogDlg::FinishStep() {
    SetLine2("Progress: 100.0%");
    SetProgress(static_cast<int>(progressMaximum_ & 0xFFFF));
    if (!output_.commit()) {
        FailToWrite(errno);
        return;
    }
    char holds[128];
    std::snprintf(holds, sizeof holds, "It holds %lld row%s of records (%lld bytes).",
                  static_cast<long long>(rowsWritten_), rowsWritten_ == 1 ? "" : "s",
                  static_cast<long long>(bytesWritten_));
    Succeed("Log file successfully exported.", path_ + "\n" + holds);
}

void CLiveExportLogDlg::OnAbort() {
    output_.discard();
}

void CLiveExportLogDlg::FailToWrite(int error) {
    TraceErrno(("CSV file " + path_).c_str(), error);
    output_.discard();
    Fail("The CSV file could not be written.", "Write error", MB_ICONERROR,
         FileProblemDetail(path_, error) + "\nNothing was changed at that place.");
}

}  // namespace dornick
