// Streaming from the Live Tuner: the connect, one live record per tick with the bad ones
// counted, the retry of a lost link, and the way back to idle after a failed connect. Every
// sample is decoded, logged and charted; the screen shows them at a display's pace.
#include "device/DeviceInventory.h"
#include "device/LogRecord.h"
#include "platform/Clock.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

namespace {
// A live record is asked for as a full one; a short one fills the first 34 bytes.
constexpr int32_t kLiveRecordLength = static_cast<int32_t>(LogRecord::kFullSize);
// However the clock goes, the chart columns waiting for the screen stay few.
constexpr size_t kMaxPendingColumns = 64;
}  // namespace

void CLivePlaybackDataDlg::StartStreaming() {
    SetControlMode(ModeStreamWaiting);
    ResetLiveDisplay();
    ClearChart();
    // Pressed again while streaming, this connects from the start.
    if (OpenLiveTuner(link_) == kOpened) {
        firstReplyPending_ = true;
        SetTimer(TimerStream, 1);
        return;
    }
    MessageBox("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONEXCLAMATION,
               NotConnectedDetail(DeviceKind::LiveTuner));
    SetTimer(TimerConnectFailed, 1);
}

void CLivePlaybackDataDlg::ConnectFailedTick() {
    KillTimer(TimerConnectFailed);
    SetControlMode(ModeIdle);
    RefreshControls();
    SetTimer(TimerRepaint, 1);
}

void CLivePlaybackDataDlg::StreamTick() {
    KillTimer(TimerStream);
    reply_.clear();
    if (ExchangeCommand(link_, cmd::kReadLiveRecord, 0x00, 0, kLiveRecordLength, reply_, check_) !=
        kLinkOk) {
        // The exchange opened the port afresh when the Live Tuner is there; a log to a file
        // goes on with the records that come once it answers again.
        ApplyControlMode(ModeStreamWaiting);
        sample_.sampleTimeText = "";
        ShowStream();
        SetTimer(TimerStream, kStreamRetryMs);
        return;
    }
    const ControlMode before = mode_;
    if (reply_.size() != size_t(kLiveRecordLength) || firstReplyPending_) {
        // The first reply after a connect is not shown: the fields start from nothing.
        firstReplyPending_ = false;
        ClearSampleTexts(sample_, kClearBasicTexts | kClearFullTexts);
        for (int id = pb::kFirstStatusBox; id <= pb::kLastStatusBox; ++id) SetCheck(id, Unchecked);
    } else {
        uint8_t recordType = 0;
        if (ShowRecord(reply_.data(), reply_.size(), 0, recordType, false)) {
            if (AnyPlotHasSource()) pendingColumns_.push_back(PlotValues());
            // Every good sample enables the live controls again (Start Log to File took the
            // full-diagnostics box away until now).
            ApplyControlMode(ModeStreamLive);
            g_decodeFailures = 0;
            if (loggingToFile_) AppendLogRecord(reply_.data(), LogRecord::SizeOf(recordType));
        } else {
            // Bad records are counted; after more than the limit in a row the window waits
            // again, and from then on switches to waiting on every second bad one.
            const int32_t failures = g_decodeFailures;
            g_decodeFailures = failures + 1;
            if (failures > kMaxDecodeFailures) {
                g_decodeFailures = kMaxDecodeFailures;
                sample_.sampleTimeText = "";
                ApplyControlMode(ModeStreamWaiting);
            }
        }
    }
    // A new mode shows at once; samples show at the screen's pace.
    if (mode_ != before || clock().nowMs() - lastScreenMs_ >= kScreenPeriodMs ||
        pendingColumns_.size() >= kMaxPendingColumns)
        ShowStream();
    SetTimer(TimerStream, 1);
    // Told after the next tick is armed, so that the stream goes on while the box is open.
    ReportLogFailure();
}

void CLivePlaybackDataDlg::ShowStream() {
    for (const std::array<float, kPlotCount>& values : pendingColumns_) PushChartSample(values);
    pendingColumns_.clear();
    if (loggingToFile_) UpdateLogStatus();
    RefreshControls();
    lastScreenMs_ = clock().nowMs();
}

}  // namespace dornick
