// Logging the stream to a .ltl file: the file chosen and begun with its page size, the records
// packed into 528-byte pages, each page appended whole (the file opened and closed for it), the
// last page written with the log's end marker, and the line that tells how the log goes. The
// log is begun beside the file chosen and takes its place with its first record, so that a
// file chosen by mistake is not lost to a log that never got a record.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "livetuner/LogSaveFile.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/posix/FileIo.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "transfer/FileProblems.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

namespace {

// The file's name without its folder, its middle left out when it is long.
std::string ShownName(const std::string& path) {
    constexpr size_t kLongest = 48;
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > kLongest)
        name =
            name.substr(0, kLongest / 2 - 2) + "..." + name.substr(name.size() - kLongest / 2 + 1);
    return name;
}

std::string ByteCount(int64_t bytes) {
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%" PRId64 " bytes", bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024 * 1024));
    return text;
}

std::string Duration(int64_t ms) {
    const int64_t s = std::max<int64_t>(ms, 0) / 1000;
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%" PRId64 " s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%" PRId64 " min %02" PRId64 " s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%" PRId64 " h %02" PRId64 " min %02" PRId64 " s",
                      s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string RecordCount(int64_t n) {
    return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace

void CLivePlaybackDataDlg::StartLogToFile() {
    // A log being written goes on; another file is begun after Stop Log to File.
    if (loggingToFile_) return;
    SetCheck(pb::kStartLogToFile, Checked);
    SetCheck(pb::kStopLogToFile, Unchecked);
    if (!ChooseLogSaveFile(*this, logFilePath_, logFile_)) {
        SetCheck(pb::kStartLogToFile, Unchecked);
        SetCheck(pb::kStopLogToFile, Checked);
        return;
    }
    // The record kind is not switched while the log begins; the next good sample enables the
    // box again.
    EnableItem(pb::kFullDiagnostics, false);
    page_.Begin(static_cast<int32_t>(
        GetCheck(pb::kFullDiagnostics) == Checked ? LogRecord::kFullSize : LogRecord::kShortSize));
    if (!logFile_.write(LogPageWriter::kFileHeader, sizeof LogPageWriter::kFileHeader)) {
        const int error = errno;
        logFile_.discard();
        TraceErrno(("log file " + logFilePath_).c_str(), error);
        SetCheck(pb::kStartLogToFile, Unchecked);
        SetCheck(pb::kStopLogToFile, Checked);
        EnableItem(pb::kFullDiagnostics, mode_ == ModeStreamLive);
        MessageBox("Failed to save log file.", "Write error", MB_ICONERROR,
                   FileProblemDetail(logFilePath_, error) + "\nNothing is being logged.");
        return;
    }
    loggingToFile_ = true;
    logEnd_ = LogEnd::Logging;
    logStartMs_ = dornick::clock().nowMs();
    logRecords_ = logRecordsSaved_ = 0;
    logFileBytes_ = sizeof LogPageWriter::kFileHeader;
    logContinued_.clear();
    UpdateLogStatus();
    RefreshControls();
}

void CLivePlaybackDataDlg::AppendLogRecord(const unsigned char* record, size_t count) {
    if (page_.EndsLog(count)) {
        // The user switched the record kind while logging, or the log is as long as a reader
        // can count: the log ends here with its end marker, and this record begins the next
        // log. Every log keeps one record size, and the record is not dropped.
        const bool full = page_.logRecords >= LogPageWriter::kMaxLogRecords;
        page_.MarkLastPage();
        if (!FlushLogPage()) return;
        page_.NextLog(static_cast<int32_t>(count));
        // Logs are numbered from 1, as the log list of the playback shows them.
        const int32_t ended = page_.pageLogNumber, next = ended + 1;
        logContinued_ = (full ? "Log " + std::to_string(ended) + " full at " +
                                    RecordCount(LogPageWriter::kMaxLogRecords)
                              : std::string("Record kind changed")) +
                        ": continued in log " + std::to_string(next) + ".";
    }
    ++logRecords_;
    if (page_.Add(record, count)) FlushLogPage();
}

bool CLivePlaybackDataDlg::FlushLogPage() {
    const std::vector<unsigned char> page = page_.Page();
    // All or nothing: a page that cannot be appended whole leaves the file as it was, whole
    // pages that read back as a log.
    if (!WriteLogPage(page, page_.pageRecordCount)) {
        LogWriteFailed(errno);
        return false;
    }
    logFileBytes_ += static_cast<int64_t>(page.size());
    logRecordsSaved_ += page_.pageRecordCount;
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
        if (FlushLogPage()) {
            logEnd_ = logFile_.isOpen() && EndLogWithoutRecords() ? LogEnd::LeftAlone
                                                                  : LogEnd::Stopped;
            logEndMs_ = dornick::clock().nowMs();
        }
        UpdateLogStatus();
        RefreshControls();
    }
    loggingToFile_ = false;
    ReportLogFailure();
}

bool CLivePlaybackDataDlg::WriteLogPage(const std::vector<unsigned char>& page,
                                        int32_t records) {
    if (!logFile_.isOpen()) return AppendToExistingFile(logFilePath_, page.data(), page.size());
    if (!logFile_.write(page.data(), page.size())) {
        const int error = errno;
        logFile_.discard();
        errno = error;
        return false;
    }
    if (logRecordsSaved_ + records == 0) return true;
    return logFile_.commit();
}

bool CLivePlaybackDataDlg::EndLogWithoutRecords() {
    if (logFile_.replacesFile()) {
        logFile_.discard();
        return true;
    }
    if (!logFile_.commit()) TraceErrno(("log file " + logFilePath_).c_str());
    return false;
}

std::string CLivePlaybackDataDlg::LogLeftAloneText() const {
    return logFile_.replacesFile() ? "the file was left as it was" : "no file was made";
}

void CLivePlaybackDataDlg::LogWriteFailed(int error) {
    logWriteError_ = error != 0 ? error : EIO;
    logEnd_ = LogEnd::WriteFailed;
    // A log that had not taken the chosen file's place leaves that file as it was.
    logFileGone_ = error == ENOENT && logRecordsSaved_ > 0;
    logEndMs_ = dornick::clock().nowMs();
    UpdateLogStatus();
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
               why + "\nLogging has stopped; " +
                   (logRecordsSaved_ > 0 ? "the file keeps the whole pages saved before."
                                         : LogLeftAloneText() + "."));
}

void CLivePlaybackDataDlg::UpdateLogStatus() {
    const std::string name = ShownName(logFilePath_);
    switch (logEnd_) {
        case LogEnd::Logging:
            logStatusText_ = "Logging to " + name + ": " + RecordCount(logRecords_) + ", " +
                             ByteCount(logFileBytes_) + ", " +
                             Duration(dornick::clock().nowMs() - logStartMs_) + ".";
            break;
        case LogEnd::Stopped:
            logStatusText_ = "Logging stopped: " + name + " holds " +
                             RecordCount(logRecordsSaved_) + ", " + ByteCount(logFileBytes_) +
                             ", " + Duration(logEndMs_ - logStartMs_) + ".";
            break;
        case LogEnd::WriteFailed:
            logStatusText_ =
                "Logging stopped: " + name +
                (logFileGone_ ? " was removed or moved away."
                 : logRecordsSaved_ == 0
                     ? " could not be written; " + LogLeftAloneText() + "."
                     : " could not be written; it keeps " + RecordCount(logRecordsSaved_) +
                           " in whole pages, " + ByteCount(logFileBytes_) + ".");
            break;
        case LogEnd::LeftAlone:
            logStatusText_ = "Logging stopped: nothing was logged; " + name + " was left as it was.";
            break;
    }
    if (!logContinued_.empty()) logStatusText_ += " " + logContinued_;
}

}  // namespace dornick
