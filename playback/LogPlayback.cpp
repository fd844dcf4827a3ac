// Log file playback: choosing and reading a .ltl file, choosing one of its logs, replaying it
// at a chosen rate or by hand with the position scroll bar.
#include <string>

#include "device/BackupStore.h"
#include "livetuner/LogSaveFile.h"
#include "playback/DecimalText.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

namespace {

struct Rate {
    const char* text;
    int32_t periodMs;
};
constexpr Rate kRates[] = {{"1 ms", 1},     {"10 ms", 10},   {"100 ms", 100}, {"250 ms", 250},
                           {"500 ms", 500}, {"1 sec", 1000}, {"2 sec", 2000}, {"5 sec", 5000}};
constexpr int kRateCount = int(sizeof kRates / sizeof kRates[0]);
constexpr int kRateOnLoad = 2;  // "100 ms"
constexpr const char* kNoRecordsText = "no records";

// The name of a path without its folder and extension.
std::string FileTitle(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string SecondsText(uint32_t ms) {
    return FormatDecimal("%1.3f sec", static_cast<float>(ms) / 1000.0f);
}

}  // namespace

int CLivePlaybackDataDlg::OpenLogFile() {
    FileDialogRequest request;
    request.save = false;
    request.defaultExtension = ".ltl";
    request.initialName = ".ltl";
    request.filter = kLogFileFilter;
    std::string folder;
    if (LoadLastFolder(folder, kLogFolderEntry)) request.initialFolder = folder;
    std::optional<std::string> chosen = FileDialog(request);
    if (!chosen) return 2;
    path_ = *chosen;
    StoreLastFolder(path_, kLogFolderEntry);
    title_ = FileTitle(path_);
    // The log held so far goes first, so that two logs never take memory at once.
    std::vector<unsigned char>().swap(data_);
    return ParseLogFile(path_, data_, directory_);
}

void CLivePlaybackDataDlg::StartPlayback() {
    SetControlMode(ModePlayback);
    ResetLiveDisplay();
    RefreshControls();
    switch (OpenLogFile()) {
        case 1:
            window().resetContent(pb::kRate);
            for (const Rate& r : kRates) window().addString(pb::kRate, r.text);
            window().setCurSel(pb::kRate, kRateOnLoad);
            ApplyPlaybackRate();
            window().resetContent(pb::kSelectLog);
            for (uint16_t log = 0; log < directory_.logCount; ++log)
                window().addString(pb::kSelectLog, std::to_string(log + 1));
            window().setCurSel(pb::kSelectLog, 0);
            SelectLog();
            RefreshControls();
            break;
        case 0:
            MessageBox("Log File Corrupt or Invalid Type.", "Unable to Load File ...",
                       MB_ICONERROR);
            SetControlMode(ModeIdle);
            RefreshControls();
            break;
        default:
            SetCheck(pb::kPlaybackFromFile, Unchecked);
            SetControlMode(ModeIdle);
            RefreshControls();
            break;
    }
    // A freshly loaded log starts with an empty chart.
    ClearChart();
}

void CLivePlaybackDataDlg::ApplyPlaybackRate() {
    const int index = window().curSel(pb::kRate);
    playbackPeriod_ = index >= 0 && index < kRateCount ? kRates[index].periodMs : 1;
}

void CLivePlaybackDataDlg::SelectLog() {
    selectedLog_ = window().curSel(pb::kSelectLog);
    static const LogDirectoryEntry kNoLog{};
    const bool known = selectedLog_ >= 0 && uint32_t(selectedLog_) < directory_.logCount &&
                       size_t(selectedLog_) < directory_.entries.size();
    const LogDirectoryEntry& entry = known ? directory_.entries[size_t(selectedLog_)] : kNoLog;
    // A log without records (Stop right after Start) has no times to show.
    if (entry.HasRecords()) {
        startTimeText_ = SecondsText(entry.startTime);
        endTimeText_ = SecondsText(entry.endTime);
    } else {
        startTimeText_ = kNoRecordsText;
        endTimeText_.clear();
    }

    // A long log plays every second record, so that its steps fit the scroll bar.
    const int32_t count = entry.recordCount;
    selectedRecordCount_ = count;
    int32_t steps = count;
    sampleShift_ = 0;
    if (count > kMaxScrollSteps) {
        steps = count / 2;
        sampleShift_ = 1;
    }
    SetRange(pb::kPosition, 0, steps - 1 + steps / 10);
    window().setPage(pb::kPosition, steps / 10);
    SetPos(pb::kPosition, 0);

    uint8_t recordType = 0;
    ShowRecord(data_.data(), data_.size(), SampleOffset(0), recordType, true);
    RefreshControls();
}

int32_t CLivePlaybackDataDlg::SampleOffset(int position) const {
    // A position past the log's last record (the thumb reaches one step further) names no
    // record: the bytes there belong to the next log, or to none.
    const int64_t record = int64_t{position} << sampleShift_;
    if (position < 0 || record >= selectedRecordCount_) return -1;
    return RecordOffset(directory_, selectedLog_, int32_t(record));
}

// The number of scroll steps of the selected log, as the scroll bar holds it.
int CLivePlaybackDataDlg::ScrollSteps() {
    int minimum = 0, maximum = 0, page = 0;
    window().range(pb::kPosition, minimum, maximum, page);
    return maximum - page + 1;
}

void CLivePlaybackDataDlg::Play() {
    EnableItem(pb::kPlay, false);
    EnableItem(pb::kStop, true);
    KillTimer(TimerRepaint);
    KillTimer(TimerStream);
    SetTimer(TimerPlayback, 1);
}

void CLivePlaybackDataDlg::Stop() {
    EnableItem(pb::kPlay, true);
    EnableItem(pb::kStop, false);
    KillTimer(TimerPlayback);
    KillTimer(TimerStream);
    SetTimer(TimerRepaint, 1);
}

void CLivePlaybackDataDlg::PlaybackTick() {
    KillTimer(TimerPlayback);
    const int p = GetPos(pb::kPosition);
    uint8_t recordType = 0;
    ShowRecord(data_.data(), data_.size(), SampleOffset(p), recordType, true);
    RefreshControls();
    if (p + 1 < ScrollSteps()) {
        SetPos(pb::kPosition, p + 1);
        SetTimer(TimerPlayback, unsigned(playbackPeriod_));
    } else {
        // The end of the log: stop and rewind to its first record.
        Stop();
        SelectLog();
        SetTimer(TimerRepaint, 1);
    }
    RefreshControls();
}

void CLivePlaybackDataDlg::PositionScrolled(int code, int thumbPos) {
    int minimum = 0, maximum = 0, page = 0;
    window().range(pb::kPosition, minimum, maximum, page);
    int pos = GetPos(pb::kPosition);
    switch (code) {
        case SB_LINELEFT:
            pos -= 1;
            break;
        case SB_LINERIGHT:
            pos += 1;
            break;
        case SB_PAGELEFT:
            pos -= page;
            break;
        case SB_PAGERIGHT:
            pos += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            pos = thumbPos;
            break;
        case SB_LEFT:
            pos = minimum;
            break;
        case SB_RIGHT:
            pos = maximum;
            break;
        default:
            break;
    }
    SetPos(pb::kPosition, pos);
    const int p = GetPos(pb::kPosition);
    if (code == SB_THUMBTRACK) {
        // Only the values follow a dragged thumb; the chart waits for its release.
        uint8_t recordType = 0;
        ShowRecord(data_.data(), data_.size(), SampleOffset(p), recordType, false);
    } else {
        ReplayChartWindow();
    }
    RefreshControls();
}

void CLivePlaybackDataDlg::ReplayChartWindow() {
    ReadScaleBoxes();
    const int width = chart_.clientRect().right;
    const int p = GetPos(pb::kPosition);
    std::array<float, kPlotCount> noData;
    noData.fill(kNoDataValue);
    for (int i = 0; i <= width; ++i) {
        const int k = p - width + i;
        if (k < 0) {
            PushChartSample(noData);
        } else {
            uint8_t recordType = 0;
            ShowDecoded(data_.data(), data_.size(), SampleOffset(k), recordType, true);
        }
    }
}

}  // namespace dornick
