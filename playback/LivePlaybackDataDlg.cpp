// The playback window's core: initialisation, the modes, one decoded sample on screen, the
// timers and the routing of the user's actions.
#include "playback/LivePlaybackDataDlg.h"

#include <algorithm>

#include "platform/Trace.h"
#include "platform/posix/FileIo.h"
#include "playback/ChannelControls.h"
#include "playback/DecimalText.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

namespace {

// The four scale boxes, in the order ReadScaleBoxes passes their values to AnalogCalibration; each
// box gets the default text at the same index of kDefaultScaleTexts.
constexpr int kScaleBoxes[4] = {pb::kAnalog1Zero, pb::kAnalog1Five, pb::kAnalog2Zero,
                                pb::kAnalog2Five};
constexpr const char* kDefaultScaleTexts[4] = {"7.35", "22.39", "0.00", "5.00"};

// ApplyControlMode enables these only in ModeStreamLive and disables them in every other mode.
constexpr int kStreamLiveOnly[] = {pb::kFullDiagnostics, pb::kAdjustTps, pb::kTimingUp,
                                   pb::kTimingDown,      pb::kResetTune, pb::kShutdownEcu};
// Disabled by ApplyControlMode outside ModeStreamLive; while streaming, ShowDecoded enables each
// pair from the capabilities of the decoded sample.
constexpr int kPulseWidthButtons[] = {pb::kPw1Up, pb::kPw1Down, pb::kPw2Up, pb::kPw2Down};
// Enabled only in ModePlayback; kSelectLog being enabled is what RelayoutTick takes to mean a log
// is being replayed.
constexpr int kPlaybackControls[] = {pb::kPlay, pb::kStop, pb::kPosition, pb::kRate,
                                     pb::kSelectLog};

}  // namespace

CLivePlaybackDataDlg::CLivePlaybackDataDlg(Dialog* parent)
    : Dialog(ids::kTemplatePlayback, parent) {}

// Writes the page in progress, marked as the log's last. When the file is still open after that
// write, the log ends through EndLogWithoutRecords. A failed write can only be traced here, since
// the window is going.
CLivePlaybackDataDlg::~CLivePlaybackDataDlg() {
    // A window that ended some other way than its close box (a settings file that cannot be
    // written, a failure) still keeps the records of the page in progress.
    if (!loggingToFile_) return;
    page_.MarkLastPage();
    if (!WriteLogPage(page_.Page(), page_.pageRecordCount))
        TraceErrno(("log file " + logFilePath_).c_str());
    else if (logFile_.isOpen())
        EndLogWithoutRecords();
}

// StopLogToFile runs before EndDialog, so the last page and its end marker are written and
// reported while the window can still show a message; the destructor then finds loggingToFile_
// false.
void CLivePlaybackDataDlg::OnCancel() {
    StopLogToFile();
    EndDialog(IDCANCEL);
}

// initialised_ stays false until setup ends. The scale boxes and plot table get their defaults
// first, so LoadSettings can overwrite them, and ReadScaleBoxes runs after LoadSettings so the
// calibration matches the loaded texts.
bool CLivePlaybackDataDlg::OnInitDialog() {
    initialised_ = false;
    shown_.clear();
    ResetLiveDisplay();
    tuneCaption_ = "Live Remote Tune:";
    playbackCaption_ = "Log Playback:";
    for (int i = 0; i < 4; ++i) {
        window().resetContent(kScaleBoxes[i]);
        window().addString(kScaleBoxes[i], kDefaultScaleTexts[i]);
        window().setCurSel(kScaleBoxes[i], 0);
    }
    // Idle at start: StopLogToFile finds no log, so it only sets the log checks, and there is no
    // failure to report.
    SetControlMode(ModeIdle);
    RefreshControls();

    sample_.channelValue.fill(0.0f);
    g_plotTable = PlotTable{};
    for (int k = 1; k <= kPlotCount; ++k) g_plotTable.plot(k).colour = PlotColour(k);

    // A new window holds its controls where the layout put them.
    scrollOffset_ = 0;
    KeepChartLayout();
    // The wider of kMaxWidth and the layout's content width; for example, content 2000 pixels wide
    // gives 2000.
    fullWidth_ = std::max(kMaxWidth, layoutContentWidth_);
    window().setSizeLimits(kMinWidth, kMinHeight, fullWidth_);
    ApplyWindowSize(window().clientSize().width, false);
    PositionChart();

    LoadSettings();
    // A settings file that cannot be written has closed the window already.
    if (window().ended()) return true;
    ReadScaleBoxes();
    RebuildChartBands();
    UpdateScaleLabels();
    RefreshControls();
    // A one-shot repaint 100 ms after init; OnTimer kills it before repainting.
    SetTimer(TimerRepaint, 100);
    initialised_ = true;
    return true;
}

void CLivePlaybackDataDlg::SetControlMode(ControlMode mode) {
    ApplyControlMode(mode);
    RefreshControls();
}

// Each mode change ends with TimerRepaint, TimerPlayback and TimerStream killed, so the caller
// must start the new source's timer afterwards. TimerRelayout and TimerConnectFailed are left
// running.
void CLivePlaybackDataDlg::ApplyControlMode(ControlMode mode) {
    // The log being written is finished, with its end marker, before the window turns to
    // playback or (after a failed connect) to nothing; no tick of the stream comes between.
    if (mode == ModePlayback || mode == ModeIdle) {
        // TimerStream is killed before StopLogToFile, so no stream tick can append a record after
        // the end marker.
        KillTimer(TimerStream);
        StopLogToFile();
    }

    EnableItem(pb::kStream, true);
    EnableItem(pb::kPlaybackFromFile, true);
    // Both log buttons work in ModeStreamWaiting and ModeStreamLive, the modes numbered 2 and
    // above.
    EnableItem(pb::kStartLogToFile, mode >= ModeStreamWaiting);
    EnableItem(pb::kStopLogToFile, mode >= ModeStreamWaiting);
    for (int id : kStreamLiveOnly) EnableItem(id, mode == ModeStreamLive);
    // While samples arrive, each one decides whether its ECU can be tuned (ShowRecord).
    if (mode != ModeStreamLive)
        for (int id : kPulseWidthButtons) EnableItem(id, false);
    for (int id : kPlaybackControls) EnableItem(id, mode == ModePlayback);

    // ModeStreamLive leaves every check as it was. ModePlayback leaves the log checks as
    // StopLogToFile set them.
    switch (mode) {
        case ModeIdle:
            SetCheck(pb::kStream, Unchecked);
            SetCheck(pb::kPlaybackFromFile, Unchecked);
            SetCheck(pb::kStartLogToFile, Unchecked);
            SetCheck(pb::kStopLogToFile, Checked);
            break;
        case ModePlayback:
            SetCheck(pb::kStream, Unchecked);
            SetCheck(pb::kPlaybackFromFile, Checked);
            break;
        case ModeStreamWaiting:
            SetCheck(pb::kStream, Checked);
            SetCheck(pb::kPlaybackFromFile, Unchecked);
            // A log to a file goes on while the link is lost: the marks say so.
            SetCheck(pb::kStartLogToFile, loggingToFile_ ? Checked : Unchecked);
            SetCheck(pb::kStopLogToFile, loggingToFile_ ? Unchecked : Checked);
            break;
        case ModeStreamLive:
            break;
    }
    mode_ = mode;
    // Samples of a stream that ended are not charted after it.
    if (mode < ModeStreamWaiting) pendingColumns_.clear();
    EnableItem(pb::kConfigureGraph, true);
    KillTimer(TimerRepaint);
    KillTimer(TimerPlayback);
    KillTimer(TimerStream);
}

// Status boxes are unchecked and disabled until a sample sets them. Channel fields start at 1,
// since channel 0 is what a plot without a source has.
void CLivePlaybackDataDlg::ResetLiveDisplay() {
    sample_.ecuTypeText = "ECU Type: Unavailable";
    sample_.firmwareText = "ECU Firmware Version: Unavailable";
    ClearSampleTexts(sample_, kClearBasicTexts | kClearFullTexts);
    for (int id = pb::kFirstStatusBox; id <= pb::kLastStatusBox; ++id) {
        SetCheck(id, Unchecked);
        EnableItem(id, false);
    }
    for (int ch = 1; ch < kChannelCount; ++ch) EnableItem(kChannelField[ch], false);
    EnableItem(pb::kSampleTime, false);
    for (int id : kScaleBoxes) EnableItem(id, true);
    SetCheck(pb::kFullDiagnostics, Unchecked);
    EnableItem(pb::kFullDiagnostics, false);
    // Play belongs to playback: enabled while streaming, it would stop the stream.
    EnableItem(pb::kPlay, mode_ == ModePlayback);
    EnableItem(pb::kStop, false);
    RefreshControls();
}

void CLivePlaybackDataDlg::ReadScaleBoxes() {
    float value[4];
    for (int i = 0; i < 4; ++i) {
        std::string text = ItemText(kScaleBoxes[i]);
        // The text is cut before it is parsed and stored, so the calibration and the saved text
        // agree.
        if (text.size() > AnalogScaleTexts::kMaxLength) text.resize(AnalogScaleTexts::kMaxLength);
        value[i] = static_cast<float>(ParseDecimal(text));
        g_analogScaleTexts.text[size_t(i)] = std::move(text);
    }
    calibration_ = AnalogCalibration{value[0], value[1], value[2], value[3]};
}

// The scale boxes are read on every call, so an edit applies from the next record shown.
bool CLivePlaybackDataDlg::ShowRecord(const unsigned char* data, size_t length, int32_t offset,
                                      uint8_t& recordType, bool feedChart) {
    ReadScaleBoxes();
    return ShowDecoded(data, length, offset, recordType, feedChart);
}

// Channel 0 means a plot has no source.
bool CLivePlaybackDataDlg::AnyPlotHasSource() const {
    for (int k = 1; k <= kPlotCount; ++k)
        if (g_plotTable.channel(k) != 0) return true;
    return false;
}

// Plot k goes to index k-1; a plot without a source reads channelValue[0].
std::array<float, kPlotCount> CLivePlaybackDataDlg::PlotValues() const {
    std::array<float, kPlotCount> values;
    for (int k = 1; k <= kPlotCount; ++k)
        values[size_t(k - 1)] = sample_.channelValue[size_t(g_plotTable.channel(k))];
    return values;
}

// ShowRecord once the scale boxes are read: a replay reads them once for all its records.
bool CLivePlaybackDataDlg::ShowDecoded(const unsigned char* data, size_t length, int32_t offset,
                                       uint8_t& recordType, bool feedChart) {
    // On a decode failure nothing on screen, in the chart or in the checks has changed yet.
    if (!DecodeLogRecord(data, length, offset, calibration_, sample_, recordType)) return false;
    if (feedChart && AnyPlotHasSource()) PushChartSample(PlotValues());
    // Only the short and full record types set the Full Diagnostics check; any other type leaves
    // it as it was.
    if (recordType == LogRecord::kShortType) SetCheck(pb::kFullDiagnostics, Unchecked);
    if (recordType == LogRecord::kFullType) SetCheck(pb::kFullDiagnostics, Checked);
    const EcuCapabilities& can = sample_.capabilities;
    // The pulse-width buttons follow the ECU only while Stream is checked, so a replay never
    // enables them.
    if (GetCheck(pb::kStream)) {
        EnableItem(pb::kPw1Up, can.pw1TuneAvailable);
        EnableItem(pb::kPw1Down, can.pw1TuneAvailable);
        EnableItem(pb::kPw2Up, can.pw2TuneAvailable);
        EnableItem(pb::kPw2Down, can.pw2TuneAvailable);
    }
    // Bit i of the flags drives status box kFirstStatusBox + i. Bits 4 to 6 show only when the ECU
    // reports that item: flags 0x20 with speedLimiterReported false leave box 5 unchecked.
    const uint8_t flags = sample_.statusFlags;
    const bool shown[8] = {
        (flags & 0x01) != 0,
        (flags & 0x02) != 0,
        (flags & 0x04) != 0,
        (flags & 0x08) != 0,
        (flags & 0x10) != 0 && can.iscReported,
        (flags & 0x20) != 0 && can.speedLimiterReported,
        (flags & 0x40) != 0 && can.coolingFanReported,
        (flags & 0x80) != 0,
    };
    for (int i = 0; i < 8; ++i) SetCheck(pb::kFirstStatusBox + i, shown[i] ? Checked : Unchecked);
    return true;
}

// The last text written to each control is kept, so unchanged texts are not written again;
// OnInitDialog clears shown_ so the first refresh writes every text.
void CLivePlaybackDataDlg::ShowText(int id, const std::string& text) {
    auto it = shown_.find(id);
    if (it != shown_.end() && it->second == text) return;
    SetItemText(id, text);
    shown_[id] = text;
}

void CLivePlaybackDataDlg::RefreshControls() {
    ShowText(pb::kStartTime, startTimeText_);
    ShowText(pb::kEndTime, endTimeText_);
    ShowText(pb::kTuneCaption, tuneCaption_);
    ShowText(pb::kPlaybackCaption, playbackCaption_);
    ShowText(pb::kEcuTypeLine, sample_.ecuTypeText);
    ShowText(pb::kEcuFirmwareLine, sample_.firmwareText);
    for (int ch = 1; ch < kChannelCount; ++ch)
        ShowText(kChannelField[ch], sample_.channelText[size_t(ch)]);
    ShowText(pb::kSampleTime, sample_.sampleTimeText);
    for (int k = 1; k <= kPlotCount; ++k) {
        ShowText(pb::PlotMinText(k), minimumText_[size_t(k - 1)]);
        ShowText(pb::PlotMaxText(k), maximumText_[size_t(k - 1)]);
    }
    // Eleven scale labels, one for each entry of scaleText_.
    for (int i = 0; i < 11; ++i) ShowText(pb::kFirstScaleLabel + i, scaleText_[size_t(i)]);
    ShowText(pb::kLogStatusLine, logStatusText_);
}

// TimerRepaint is killed here before it does its work; TimerRelayout is killed in RelayoutTick.
void CLivePlaybackDataDlg::OnTimer(int timerId) {
    switch (timerId) {
        case TimerRelayout:
            RelayoutTick();
            break;
        case TimerConnectFailed:
            ConnectFailedTick();
            break;
        case TimerStream:
            StreamTick();
            break;
        case TimerPlayback:
            PlaybackTick();
            break;
        case TimerRepaint:
            KillTimer(TimerRepaint);
            RepaintIndicators();
            RefreshControls();
            break;
        default:
            break;
    }
}

void CLivePlaybackDataDlg::RelayoutTick() {
    KillTimer(TimerRelayout);
    if (chart_.HasSurface()) PositionChart();
    // The chart is refilled from the log only in playback, the only mode with kSelectLog enabled.
    if (IsItemEnabled(pb::kSelectLog)) ReplayChartWindow();
    RepaintIndicators();
}

// Each button goes to its handler; the six tune buttons send their command through
// SendTuneCommand, while shutdown and TPS adjustment have their own methods.
void CLivePlaybackDataDlg::OnCommand(int controlId) {
    switch (controlId) {
        case pb::kStream:
            StartStreaming();
            break;
        case pb::kPlaybackFromFile:
            StartPlayback();
            break;
        case pb::kStartLogToFile:
            StartLogToFile();
            break;
        case pb::kStopLogToFile:
            StopLogToFile();
            break;
        case pb::kFullDiagnostics:
            ToggleFullDiagnostics();
            break;
        case pb::kPw1Up:
            SendTuneCommand(cmd::kPw1Up);
            break;
        case pb::kPw1Down:
            SendTuneCommand(cmd::kPw1Down);
            break;
        case pb::kPw2Up:
            SendTuneCommand(cmd::kPw2Up);
            break;
        case pb::kPw2Down:
            SendTuneCommand(cmd::kPw2Down);
            break;
        case pb::kTimingUp:
            SendTuneCommand(cmd::kTimingUp);
            break;
        case pb::kTimingDown:
            SendTuneCommand(cmd::kTimingDown);
            break;
        case pb::kResetTune:
            SendTuneCommand(cmd::kResetTune);
            break;
        case pb::kShutdownEcu:
            ShutdownEcu();
            break;
        case pb::kAdjustTps:
            AdjustTps();
            break;
        case pb::kPlay:
            Play();
            break;
        case pb::kStop:
            Stop();
            break;
        case pb::kConfigureGraph:
            ConfigureGraph();
            break;
        default:
            break;
    }
}

void CLivePlaybackDataDlg::OnSelChange(int controlId) {
    if (controlId == pb::kSelectLog) SelectLog();
    if (controlId == pb::kRate) ApplyPlaybackRate();
}

// Any edit in a scale box saves the settings at once; a save that fails ends the window.
void CLivePlaybackDataDlg::OnEditChange(int controlId) {
    for (int id : kScaleBoxes)
        if (controlId == id) SaveSettings();
}

// One handler serves two scroll bars: the playback position bar and the window's own.
void CLivePlaybackDataDlg::OnScroll(int controlId, int code, int thumbPos) {
    if (controlId == pb::kPosition) PositionScrolled(code, thumbPos);
    if (controlId == kWindowScrollBar) WindowScrolled(code, thumbPos);
}

// Indicators are repainted whenever the window is activated.
void CLivePlaybackDataDlg::OnActivate() {
    RepaintIndicators();
}

}  // namespace dornick
