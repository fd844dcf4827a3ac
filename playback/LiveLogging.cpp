// Logging the stream to a .ltl file: the file chosen and begun with its page size, the records
// packed into 528-byte pages, each page appended whole (the file opened and closed for it), and
// the last page written with the log's end marker.
#include <cerrno>
#include <utility>

#include "livetuner/LogSaveFile.h"
#include "platform/Trace.h"
#include "platform/posix/FileIo.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "transfer/FileProblems.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

void CLivePlaybackDataDlg::StartLogToFile() {
    // A log being written goes on; another file is begun after Stop Log to File.
    if (loggingToFile_) return;
    SetCheck(pb::kStartLogToFile, Checked);
    SetCheck(pb::kStopLogToFile, Unchecked);
    if (!ChooseLogSaveFile(*this, logFilePath_)) {
        SetCheck(pb::kStartLogToFile, Unchecked);
        SetCheck(pb::kStopLogToFile, Checked);
        return;
    }
    // The record kind is not switched while the log begins; the next good sample enables the
    // box again.
    EnableItem(pb::kFullDiagnostics, false);
    page_.Begin(static_cast<int32_t>(
        GetCheck(pb::kFullDiagnostics) == Checked ? LogRecord::kFullSize : LogRecord::kShortSize));
    if (!AppendToExistingFile(logFilePath_, LogPageWriter::kFileHeader,
                              sizeof LogPageWriter::kFileHeader)) {
        const int error = errno;
        TraceErrno(("log file " + logFilePath_).c_str(), error);
        SetCheck(pb::kStartLogToFile, Unchecked);
        SetCheck(pb::kStopLogToFile, Checked);
        EnableItem(pb::kFullDiagnostics, mode_ == ModeStreamLive);
        MessageBox("Failed to save log file.", "Write error", MB_ICONERROR,
                   FileProblemDetail(logFilePath_, error) + "\nNothing is being logged.");
        return;
    }
    loggingToFile_ = true;
}

void CLivePlaybackDataDlg::AppendLogRecord(const unsigned char* record, size_t count) {
    if (page_.EndsLog(count)) {
        // The user switched the record kind while logging, or the log is as long as a reader
        // can count: the log ends here with its end marker, and this record begins the next
        // log. Every log keeps one record size, and the record is not dropped.
        page_.MarkLastPage();
        if (!FlushLogPage()) return;
        page_.NextLog(static_cast<int32_t>(count));
    }
    if (page_.Add(record, count)) FlushLogPage();
}

bool CLivePlaybackDataDlg::FlushLogPage() {
    const std::vector<unsigned char> page = page_.Page();
    // All or nothing: a page that cannot be appended whole leaves the file as it was, whole
    // pages that read back as a log.
    if (!AppendToExistingFile(logFilePath_, page.data(), page.size())) {
        LogWriteFailed(errno);
        return false;
    }
    page_.NextPage();
    return true;
}

void CLivePlaybackDataDlg::StopLogToFile() {
    SetCheck(pb::kStartLogToFile, Unchecked);
    SetCheck(pb::kStopLogToFile, Checked);
    EnableItem(pb::kFullDiagnostics, mode_ == ModeStreamLive);
    // The last page is written even when it holds no record: it carries the end marker.
    if (loggingToFile_) {
        page_.MarkLastPage();
        FlushLogPage();
    }
    loggingToFile_ = false;
    ReportLogFailure();
}

void CLivePlaybackDataDlg::LogWriteFailed(int error) {
    logWriteError_ = error != 0 ? error : EIO;
    loggingToFile_ = false;
    SetCheck(pb::kStartLogToFile, Unchecked);
    SetCheck(pb::kStopLogToFile, Checked);
    EnableItem(pb::kFullDiagnostics, mode_ == ModeStreamLive);
}

void CLivePlaybackDataDlg::ReportLogFailure() {
    if (logWriteError_ == 0) return;
    const int error = std::exchange(logWriteError_, 0);
    TraceErrno(("log file " + logFilePath_).c_str(), error);
    // FileProblemDetail words ENOENT for a path being created; this file was there.
    const std::string why = error == ENOENT ? logFilePath_ + "\nThe file was removed or moved away."
                                            : FileProblemDetail(logFilePath_, error);
    MessageBox("Failed to save log file.", "Write error", MB_ICONERROR,
               why + "\nLogging has stopped; the file keeps the whole pages saved before.");
}

}  // namespace dornick
