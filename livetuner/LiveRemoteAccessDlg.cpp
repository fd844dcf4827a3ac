#include "livetuner/LiveRemoteAccessDlg.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "device/BigEndian.h"
#include "device/DeviceInventory.h"
#include "device/LogRecord.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "logdata/DecodedSample.h"
#include "logdata/EcuCatalogue.h"
#include "platform/Clock.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
using namespace ids::remote;

int g_unansweredStatusPolls = 0;

namespace {

constexpr const char* kReadError = "Read error";
constexpr const char* kUnavailable = "Unavailable";
constexpr const char* kMapPrefix = "Map filename: ";
constexpr const char* kEcuFirmwarePrefix = "ECU firmware filename: ";
// The ECU type code while the ECU has not told it.
constexpr uint8_t kEcuTypeUnknown = 0x63;
// Without a valid reply the ECU status loop ends after this many further attempts.
constexpr int kEcuAttempts = 3;
// The pause after a status request that a busy Live Tuner left unanswered: the request itself
// waited most of a poll period for the reply.
constexpr unsigned kSilentPollGapMs = 100;
// A message on the notice line goes after this long (or sooner, when the state changes).
constexpr int64_t kNoticeMs = 10000;

constexpr const char* kBusyNotice =
    "The Live Tuner is busy: this window can be closed once it has finished, or once it has not "
    "answered for 60 seconds.";
constexpr const char* kAnswersAgainNotice =
    "The Live Tuner answers again and is still busy: this window can be closed once it has "
    "finished.";
constexpr const char* kStateChangedNotice =
    "The Live Tuner's state changed while the question was open: nothing was sent.";
constexpr const char* kNoFirmwareNotice =
    "No ECU firmware is stored in the Live Tuner: copy an ECU firmware file into it, then update "
    "the ECU from here.";
constexpr const char* kUpgradeFailedNotice =
    "The ECU was not upgraded: check that it is connected and its key is on, press Remote Button "
    "Press, then try the update again.";

// The controls that send commands.
constexpr int kCommandButtons[] = {kStartLogging,      kStopLogging,       kDeleteLogs,
                                   kFormatMemory,      kEcuFirmwareUpdate, kIscCalibration,
                                   kRemoteButtonPress, kDownloadLogs,      kFullDiagnostics};


// Bit 15 - k stands for error code k; the codes in ascending order.
std::string ErrorCodesText(uint16_t bits) {
    std::string text;
    for (int code = 0; code < 16; ++code) {
        if (!(bits & (0x8000u >> code))) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(code);
    }
    return text.empty() ? "None" : text;
}

}  // namespace

const char* StateText(int state) {
    switch (state) {
        case state::kIdle:
            return "Idle";
        case state::kLogging:
            return "Logging";
        case state::kDeletingLogs:
            return "Deleting Logs - Please wait ...";
        case state::kEcuUpgrading:
            return "ECU Firmware Upgrade in Progress - Please wait ...";
        case state::kFormatting:
            return "Formating Memory - Please wait ...";
        case state::kMemoryFull:
            return "Memory Full";
        case state::kEcuUpgradeFailed:
            return "ECU Upgrade FAILED";
        case state::kEcuUpgraded:
            return "ECU Upgraded SUCCESSFULLY - ECU Rebooting, please wait ...";
        case state::kEcuNotConnected:
            return "ECU Not Connected";
        case state::kUnableToConnect:
            return "Unable to connect";
        default:
            return "";
    }
}

CLiveRemoteAccessDlg::CLiveRemoteAccessDlg(ui::Dialog* parent, bool startEcuUpgrade)
    : Dialog(ids::kTemplateRemoteAccess, parent), m_startEcuUpgrade(startEcuUpgrade) {}

bool CLiveRemoteAccessDlg::OnInitDialog() {
    // Nothing may be pressed before the Live Tuner has answered.
    status_.state = kStateNoAnswerYet;
    EnableButtons();
    SetItemText(kStateLine, "Enabling live tuner remote mode...");
    connectSince_ = clock().nowMs();
    if (OpenLiveTuner(link_) == kOpened)
        StartConnected();
    else
        SetTimer(kTimerConnect, kOpenRetryMs);
    return true;
}

void CLiveRemoteAccessDlg::ConnectStep() {
    if (OpenLiveTuner(link_) == kOpened) {
        StartConnected();
        return;
    }
    if (clock().nowMs() - connectSince_ >= kConnectLimitMs) {
        MessageBox("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR,
                   NotConnectedDetail(DeviceKind::LiveTuner));
        EndDialog(0);
        return;
    }
    SetTimer(kTimerConnect, kOpenRetryMs);
}

void CLiveRemoteAccessDlg::StartConnected() {
    SetItemText(kLogUsageLine, "Log usage: ");
    SetRange(kLogUsageBar, 0, 100);
    SetPos(kLogUsageBar, 0);
    m_ecuFirmwareMissing = true;
    namesRead_ = false;
    status_.state = kStateNoAnswerYet;
    previousState_ = kStateNoAnswerYet;
    status_.firmwareVersion = 0;
    m_refreshRequested = false;
    lastAnswerMs_ = clock().nowMs();
    DisplayUpdate();
    SetTimer(kTimerRefresh, 1);
}

void CLiveRemoteAccessDlg::OnTimer(int timerId) {
    KillTimer(timerId);
    switch (timerId) {
        case kTimerConnect:
            ConnectStep();
            break;
        case kTimerRefresh:
            RefreshStep();
            break;
        case kTimerPoll:
            PollStep();
            break;
        case kTimerEcuRequest:
            EcuAttemptDone();
            break;
        case kTimerEcuReply:
            EcuReplyStep();
            break;
        case kTimerReconnect:
            ReconnectStep();
            break;
        default:
            break;
    }
}

void CLiveRemoteAccessDlg::StopTimers() {
    for (int id = kTimerConnect; id <= kTimerReconnect; ++id) KillTimer(id);
}

void CLiveRemoteAccessDlg::Fail(const std::string& text) {
    StopTimers();
    // A question still open would act on a console that has ended.
    DismissPrompts();
    MessageBox(text, kReadError, MB_ICONERROR);
    EndDialog(0);
}

std::string CLiveRemoteAccessDlg::NameLine(const char* prefix, const ByteArray& block) const {
    std::string line = prefix;
    if (block.empty() || block[0] == 0xFF) return line;
    // The name ends at its first zero, and at the latest where the block's data ends.
    const size_t data = std::min<size_t>(block.size(), status_.blockSize - kBlockOverhead);
    const auto end = std::find(block.begin(), block.begin() + static_cast<long>(data), 0);
    line.append(block.begin(), end);
    if (line.size() > kMaxNameLine) line.resize(kMaxNameLine);
    return line;
}

void CLiveRemoteAccessDlg::RefreshStep() {
    SetItemText(kStateLine, "Retrieving Live Tuner status ...");
    // Nothing stored is known until this refresh has read it: a format, a failed copy or
    // another program may have erased it since the last one.
    namesRead_ = false;
    m_ecuFirmwareMissing = true;
    if (!AskStatus()) {
        // A Live Tuner gone while it was busy leaves nothing to wait for: the window may close.
        if (m_busy) {
            status_.state = kStateUnableToConnect;
            DisplayUpdate();
        }
        SetTimer(kTimerRefresh, kPollMs);
        return;
    }
    SetCheck(kFullDiagnostics, (status_.state & state::kFullDiagnosticsBit) ? Checked : Unchecked);
    status_.state &= static_cast<uint8_t>(~state::kFullDiagnosticsBit);
    SetItemText(kMapNameLine, kMapPrefix);
    SetItemText(kEcuFirmwareNameLine, kEcuFirmwarePrefix);
    SetItemText(kLogUsageLine, "Log usage:");
    SetRange(kLogUsageBar, status_.logFirstBlock, status_.logEndBlock);
    if (m_startEcuUpgrade) {
        m_startEcuUpgrade = false;
        SendRemoteCommand(cmd::kControl, cmd::kStartEcuUpgrade);
        status_.state = state::kEcuUpgrading;
        DisplayUpdate();
    }
    std::string mapLine = kMapPrefix;
    std::string firmwareLine = kEcuFirmwarePrefix;
    if (status_.state == state::kIdle) {
        ByteArray block;
        BlockCursor cursor{area::kMap, status_.mapNameBlock, status_.blockSize, 0, 0xFFFF};
        if (ReadBlocks(link_, block, {}, cursor) != kLinkOk) {
            Fail("Failed to retrieve map filename.");
            return;
        }
        mapLine = NameLine(kMapPrefix, block);
        // The read above refused a block size without room for data: the division is safe.
        block.clear();
        cursor = BlockCursor{area::kEcuFirmware,
                             EcuFirmwareNameBlock(status_.ecuFirmwareBlock, status_.blockSize),
                             status_.blockSize, 0, 0xFFFF};
        if (ReadBlocks(link_, block, {}, cursor) != kLinkOk) {
            Fail("Failed to retrieve ECU firmware filename.");
            return;
        }
        // An erased name (first byte 0xFF) is no ECU firmware: the copy writes the name last.
        if (block[0] != 0xFF) {
            firmwareLine = NameLine(kEcuFirmwarePrefix, block);
            m_ecuFirmwareMissing = false;
        }
        namesRead_ = true;
    }
    SetItemText(kMapNameLine, mapLine);
    SetItemText(kEcuFirmwareNameLine, firmwareLine);
    SetPos(kLogUsageBar, status_.logWriteBlock);
    SetItemText(kStateLine, std::string("Current State: ") + StateText(status_.state));
    char version[64];
    std::snprintf(version, sizeof version, "Live Tuner Firmware Version: %x.%x",
                  status_.firmwareVersion >> 8, status_.firmwareVersion & 0xFF);
    SetItemText(kFirmwareVersionLine, version);

    // The ECU's status, asked on timers so that the window stays live meanwhile.
    ecuType_ = kEcuTypeUnknown;
    ecuVersionLine_ = std::string("ECU Firmware Version: ") + kUnavailable;
    ecuErrors_ = kUnavailable;
    ecuAttempts_ = 0;
    ecuRequests_ = 0;
    if (status_.state == state::kIdle) {
        ecuStatusLoop_ = true;
        EnableButtons();
    }
    EcuRequestStep();
}

void CLiveRemoteAccessDlg::EcuRequestStep() {
    // Only an idle Live Tuner is asked; an ECU that keeps answering "busy" is asked a bounded
    // number of times.
    if (status_.state != state::kIdle || ecuRequests_ >= kMaxEcuRequests) {
        FinishRefresh();
        return;
    }
    SendRemoteCommand(cmd::kEcu, cmd::kEcuStatusRequest);
    ++ecuRequests_;
    SetTimer(kTimerEcuReply, kEcuReplyWaitMs);
}

void CLiveRemoteAccessDlg::EcuReplyStep() {
    ByteArray reply;
    if (ExchangeCommand(link_, cmd::kReadLiveRecord, 0x00, 0,
                        static_cast<int32_t>(LogRecord::kFullSize), reply, check_) != kLinkOk) {
        Fail("Failed to retrieve ECU status.");
        return;
    }
    if (reply[LogRecord::kRecordType] == LogRecord::kFullType) {
        ecuVersionLine_ =
            FirmwareVersionText(reply[LogRecord::kFirmwareMajor], reply[LogRecord::kFirmwareMinor]);
        ecuType_ = reply[LogRecord::kEcuType];
        ecuErrors_ = ErrorCodesText(ReadBe16(reply.data() + LogRecord::kErrorCodes));
        FinishRefresh();
        return;
    }
    // A short record: the ECU is busy, and the count starts again.
    if (reply[LogRecord::kRecordType] == LogRecord::kShortType) ecuAttempts_ = 0;
    SetTimer(kTimerEcuRequest, kEcuRetryMs);
}

void CLiveRemoteAccessDlg::EcuAttemptDone() {
    if (ecuAttempts_ >= kEcuAttempts) {
        FinishRefresh();
        return;
    }
    ++ecuAttempts_;
    EcuRequestStep();
}

void CLiveRemoteAccessDlg::FinishRefresh() {
    SetItemText(kEcuFirmwareLine, ecuVersionLine_);
    SetItemText(kEcuTypeLine, EcuTypeText(ecuType_));
    SetItemText(kEcuErrorLine, "ECU Error Code(s): " + ecuErrors_);
    ecuStatusLoop_ = false;
    DisplayUpdate();
    SetTimer(kTimerPoll, 1);
    // Once the poll after it has filled the log usage, every line is shown.
    linesFilled_ = true;
    RunPendingCommand();
}

void CLiveRemoteAccessDlg::ReportRefresh() {
    if (!linesFilled_ || !onRefreshed) return;
    std::vector<std::string> lines;
    for (int id : {kStateLine, kFirmwareVersionLine, kEcuTypeLine, kEcuFirmwareLine, kEcuErrorLine,
                   kMapNameLine, kEcuFirmwareNameLine, kLogUsageLine})
        lines.push_back(ItemText(id));
    if (std::string notice = ItemText(kNoticeLine); !notice.empty()) lines.push_back(notice);
    onRefreshed(lines);
}

void CLiveRemoteAccessDlg::EndConsole() {
    StopTimers();
    EndDialog(IDOK);
}

bool CLiveRemoteAccessDlg::AskStatus() {
    // A busy Live Tuner that stays silent counts as unchanged, but one whose port could not be
    // opened again has gone: it is not busy, it is away.
    bool answered = false;
    const bool ok = GetStatus(link_, status_, answered) == kLinkOk && link_.isOpen();
    if (answered) lastAnswerMs_ = clock().nowMs();
    silentPoll_ = ok && !answered;
    return ok;
}

int64_t CLiveRemoteAccessDlg::SilentMs() const {
    return clock().nowMs() - lastAnswerMs_;
}

void CLiveRemoteAccessDlg::PollStep() {
    if (!AskStatus()) {
        ++g_unansweredStatusPolls;
        m_refreshRequested = false;
        if (g_unansweredStatusPolls > 1) {
            status_.state = kStateUnableToConnect;
            previousState_ = kStateUnableToConnect;
            DisplayUpdate();
        }
        ReportRefresh();
        AfterPoll();
        return;
    }
    SetCheck(kFullDiagnostics, (status_.state & state::kFullDiagnosticsBit) ? Checked : Unchecked);
    status_.state &= static_cast<uint8_t>(~state::kFullDiagnosticsBit);
    g_unansweredStatusPolls = 0;
    SetRange(kLogUsageBar, status_.logFirstBlock, status_.logEndBlock);
    SetPos(kLogUsageBar, status_.logWriteBlock);
    const uint32_t used = static_cast<uint32_t>(status_.logWriteBlock - status_.logFirstBlock);
    const uint32_t room = static_cast<uint32_t>(status_.logEndBlock - status_.logFirstBlock);
    char usage[64];
    std::snprintf(usage, sizeof usage, "Log usage: %1.1f%%", used * 100.0 / room);
    SetItemText(kLogUsageLine, usage);
    DisplayUpdate();
    // Back to idle after a refresh that could not read the names (it came while the Live
    // Tuner was busy, formatting for one): read them now, so that the buttons follow them.
    if (status_.state == state::kIdle && !namesRead_) m_refreshRequested = true;
    ReportRefresh();
    if (status_.state == state::kEcuUpgraded) {
        // The ECU reboots and the Live Tuner restarts: wait, then look for it again.
        reconnect_ = Reconnect::WaitForRestart;
        SetTimer(kTimerReconnect, kRestartWaitMs);
        return;
    }
    AfterPoll();
}

void CLiveRemoteAccessDlg::AfterPoll() {
    if (previousState_ == kStateUnableToConnect && status_.state != kStateUnableToConnect)
        m_refreshRequested = true;
    previousState_ = status_.state;
    if (m_refreshRequested) {
        m_refreshRequested = false;
        SetTimer(kTimerRefresh, 1);
    } else {
        // A request left unanswered took most of a period already: ask again soon, so that a
        // busy Live Tuner's brief last state (the ECU upgraded, before it restarts) is seen.
        SetTimer(kTimerPoll, silentPoll_ ? kSilentPollGapMs : kPollMs);
    }
}

void CLiveRemoteAccessDlg::ReconnectStep() {
    const int64_t now = clock().nowMs();
    switch (reconnect_) {
        case Reconnect::WaitForRestart:
            reconnect_ = Reconnect::Reopen;
            reconnectSince_ = now;
            [[fallthrough]];
        case Reconnect::Reopen:
            if (OpenLiveTuner(link_) == kOpened) {
                reconnect_ = Reconnect::Settle;
                SetTimer(kTimerReconnect, kRestartWaitMs);
            } else if (now - reconnectSince_ < kReconnectLimitMs) {
                SetTimer(kTimerReconnect, kOpenRetryMs);
            } else {
                // Counted as a poll left unanswered: the polls that go on looking for it keep
                // showing "Unable to connect", and refresh everything once it answers.
                ++g_unansweredStatusPolls;
                status_.state = kStateUnableToConnect;
                previousState_ = kStateUnableToConnect;
                DisplayUpdate();
                SetTimer(kTimerPoll, kPollMs);
                MessageBox(
                    "The Live Tuner has not come back since the ECU was upgraded.\n"
                    "Check its USB connection: this window reconnects once it answers.",
                    "Unable to Connect ...", MB_ICONEXCLAMATION);
            }
            return;
        case Reconnect::Settle:
            m_refreshRequested = true;
            AfterPoll();
            return;
    }
}

void CLiveRemoteAccessDlg::DisplayUpdate() {
    status_.state &= static_cast<uint8_t>(~state::kFullDiagnosticsBit);
    SetItemText(kStateLine, std::string("Current State: ") + StateText(status_.state));
    m_busy = status_.state == state::kDeletingLogs || status_.state == state::kEcuUpgrading ||
             status_.state == state::kFormatting;
    EnableButtons();
    ShowNotice();
}

void CLiveRemoteAccessDlg::EnableButtons() {
    for (int id : kCommandButtons) EnableItem(id, !ecuStatusLoop_ && Offered(id));
}

bool CLiveRemoteAccessDlg::Offered(int controlId) const {
    switch (status_.state) {
        case state::kIdle:
            if (controlId == kStartLogging || controlId == kFullDiagnostics) return true;
            [[fallthrough]];
        case state::kMemoryFull:
            switch (controlId) {
                case kDeleteLogs:
                case kFormatMemory:
                case kDownloadLogs:
                    return true;
                case kEcuFirmwareUpdate:
                    return !m_ecuFirmwareMissing;
                case kIscCalibration:
                    return ecuType_ != kEcuTypeUnknown;
                default:
                    return false;
            }
        case state::kLogging:
            return controlId == kStopLogging;
        case state::kEcuUpgradeFailed:
        case state::kEcuNotConnected:
            return controlId == kRemoteButtonPress;
        default:
            return false;
    }
}

void CLiveRemoteAccessDlg::SendRemoteCommand(uint8_t command, uint8_t sub) {
    // The next poll shows what the Live Tuner made of it.
    (void)SendCommand(link_, command, sub, 0, 0, {}, check_);
}

bool CLiveRemoteAccessDlg::Confirm(int controlId, const char* text, const char* title,
                                   unsigned flags) {
    const int offered = status_.state;
    const int answer = MessageBox(text, title, MB_YESNO | MB_ICONQUESTION | flags);
    // The console may have ended while the question was open.
    if (answer != IDYES || window().ended()) return false;
    // The polls went on meanwhile: a Yes to a question that no longer fits is not acted on.
    if (status_.state != offered || !Offered(controlId)) {
        Notice(kStateChangedNotice);
        return false;
    }
    if (ecuStatusLoop_) {
        pendingCommand_ = controlId;
        pendingState_ = offered;
        return false;
    }
    return true;
}

void CLiveRemoteAccessDlg::RunPendingCommand() {
    const int controlId = std::exchange(pendingCommand_, 0);
    if (controlId == 0) return;
    if (status_.state != pendingState_ || !Offered(controlId)) {
        Notice(kStateChangedNotice);
        return;
    }
    RunCommand(controlId);
}

void CLiveRemoteAccessDlg::OnCommand(int controlId) {
    // A click queued before its button was disabled does nothing; none is taken while the ECU
    // is being asked.
    if (ecuStatusLoop_ || !Offered(controlId)) return;
    switch (controlId) {
        case kDeleteLogs:
            // Deleting and formatting cannot be taken back: No is the default.
            if (!Confirm(controlId, "Delete all log files?", "Delete Logs from Live Tuner",
                         MB_DEFBUTTON2))
                return;
            break;
        case kFormatMemory:
            if (!Confirm(controlId, "Delete all logs, map and firmware files?",
                         "Format Live Tuner Memory", MB_DEFBUTTON2))
                return;
            break;
        case kEcuFirmwareUpdate:
            if (!Confirm(controlId, "Upgrade ECU firmware?  Connect ECU and turn on key ...",
                         "ECU Firmware Upgrade", 0))
                return;
            break;
        default:
            break;
    }
    RunCommand(controlId);
}

void CLiveRemoteAccessDlg::RunCommand(int controlId) {
    switch (controlId) {
        case kStartLogging:
            SendRemoteCommand(cmd::kControl, cmd::kStartLogging);
            break;
        case kStopLogging:
            SendRemoteCommand(cmd::kControl, cmd::kStopLogging);
            break;
        case kDeleteLogs:
            SendRemoteCommand(cmd::kControl, cmd::kDeleteLogs);
            status_.state = state::kDeletingLogs;
            DisplayUpdate();
            break;
        case kFormatMemory:
            SendRemoteCommand(cmd::kControl, cmd::kFormatMemory);
            status_.state = state::kFormatting;
            DisplayUpdate();
            m_refreshRequested = true;
            break;
        case kEcuFirmwareUpdate:
            SendRemoteCommand(cmd::kControl, cmd::kStartEcuUpgrade);
            status_.state = state::kEcuUpgrading;
            DisplayUpdate();
            break;
        case kIscCalibration:
            // The Live Tuner reports nothing of it: say that it went out.
            SendRemoteCommand(cmd::kEcu, cmd::kIscCalibration);
            Notice("ECU ISC Calibration started.");
            break;
        case kRemoteButtonPress:
            SendRemoteCommand(cmd::kControl, cmd::kRemoteButtonPress);
            m_refreshRequested = true;
            break;
        case kFullDiagnostics:
            // The box shows what was asked for; the platform does not tick it by itself.
            if (GetCheck(kFullDiagnostics) == Unchecked) {
                SendRemoteCommand(cmd::kEcu, cmd::kFullDiagnosticsOn);
                SetCheck(kFullDiagnostics, Checked);
            } else {
                SendRemoteCommand(cmd::kEcu, cmd::kFullDiagnosticsOff);
                SetCheck(kFullDiagnostics, Unchecked);
            }
            break;
        case kDownloadLogs:
            DownloadLogs();
            break;
        default:
            break;
    }
}

void CLiveRemoteAccessDlg::Notice(std::string text) {
    notice_ = std::move(text);
    noticeState_ = status_.state;
    noticeUntilMs_ = clock().nowMs() + kNoticeMs;
    ShowNotice();
}

void CLiveRemoteAccessDlg::ShowNotice() {
    if (!notice_.empty() &&
        (status_.state != noticeState_ || clock().nowMs() >= noticeUntilMs_))
        notice_.clear();
    std::string text = notice_;
    if (text.empty() && status_.state == state::kEcuUpgradeFailed) text = kUpgradeFailedNotice;
    // Only a name read as erased says so; one not read yet is unknown.
    if (text.empty() && namesRead_ && m_ecuFirmwareMissing &&
        (status_.state == state::kIdle || status_.state == state::kMemoryFull))
        text = kNoFirmwareNotice;
    SetItemText(kNoticeLine, text);
}

void CLiveRemoteAccessDlg::DownloadLogs() {
    // The download has the port to itself; polling resumes once it has ended.
    StopTimers();
    link_.close();
    {
        CLiveDownloadLogsDlg download(this);
        download.DoModal();
    }
    (void)OpenLiveTuner(link_);
    SetTimer(kTimerPoll, 1);
}

void CLiveRemoteAccessDlg::OnCancel() {
    if (!m_busy) {
        EndDialog(0);
        return;
    }
    // Busy: the window stays while the Live Tuner answers, so that its outcome is seen; one
    // silent for a minute may be left, once the user has said so.
    if (!MayClose()) {
        Notice(kBusyNotice);
        return;
    }
    if (closeQuestionOpen_) return;
    closeQuestionOpen_ = true;
    const int answer = MessageBox(
        "The Live Tuner has not answered for 60 seconds. Close the console anyway?",
        "Live Tuner Not Answering", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    closeQuestionOpen_ = false;
    if (answer != IDYES || window().ended()) return;
    if (!MayClose()) {
        Notice(kAnswersAgainNotice);
        return;
    }
    Close();
}

void CLiveRemoteAccessDlg::OnInterrupt() {
    // The stop is the answer: nothing is asked.
    if (MayClose()) {
        Close();
        return;
    }
    Notice(kBusyNotice);
}

void CLiveRemoteAccessDlg::Close() {
    // Nothing more is sent.
    StopTimers();
    link_.close();
    EndDialog(0);
}

}  // namespace dornick
