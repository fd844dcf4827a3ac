#pragma once
// The remote console of a connected Live Tuner: its state, its firmware version, the names of
// the map and ECU firmware stored in it, how full its log memory is and, while it is idle, the
// type, firmware version and error codes of the ECU behind it. Its buttons send the remote
// commands; only those that suit the state are enabled. The status is polled every 500 ms.
//
// The waits between its steps run on timers, so the window repaints and can be closed while
// the console looks for the Live Tuner, asks the ECU, or waits for the Live Tuner to restart
// after an upgrade.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/LiveTunerBlocks.h"
#include "platform/ui/Dialog.h"

namespace dornick {

// The console's words for a Live Tuner state code ("Idle", "ECU Upgrade FAILED", ...); empty for
// a code it has none for.
const char* StateText(int state);

// Status polls in a row that the Live Tuner left unanswered. It lives as long as the library
// (a new console does not clear it); every answered poll clears it.
extern int g_unansweredStatusPolls;

class CLiveRemoteAccessDlg : public ui::Dialog {
public:
    // `startEcuUpgrade`: send the ECU upgrade command after the first answered status request.
    explicit CLiveRemoteAccessDlg(ui::Dialog* parent = nullptr, bool startEcuUpgrade = false);

    static constexpr int kTimerConnect = 9994;     // the first connection
    static constexpr int kTimerRefresh = 9995;     // full refresh
    static constexpr int kTimerPoll = 9996;        // status poll
    static constexpr int kTimerEcuRequest = 9997;  // ECU status request
    static constexpr int kTimerEcuReply = 9998;    // ECU status reply
    static constexpr int kTimerReconnect = 9999;   // the Live Tuner restarting after an upgrade

    static constexpr unsigned kPollMs = 500;
    static constexpr unsigned kOpenRetryMs = 100;
    static constexpr unsigned kEcuReplyWaitMs = 50;
    static constexpr unsigned kEcuRetryMs = 100;
    static constexpr unsigned kRestartWaitMs = 2000;
    // How long the console looks for a Live Tuner before it says none is connected.
    static constexpr int64_t kConnectLimitMs = 10000;
    // How long it waits for the Live Tuner to come back after the ECU was upgraded.
    static constexpr int64_t kReconnectLimitMs = 20000;
    // ECU status requests of one refresh at most, however long the ECU answers "busy".
    static constexpr int kMaxEcuRequests = 16;
    // A busy Live Tuner silent this long may be left: closing asks first.
    static constexpr int64_t kSilentCloseMs = 60000;
    // The console's own states: no answer yet, and the Live Tuner stopped answering.
    static constexpr uint8_t kStateNoAnswerYet = 99;
    static constexpr uint8_t kStateUnableToConnect = 9;
    // Name lines hold this many characters at most, prefix included.
    static constexpr size_t kMaxNameLine = 74;

    // Called with the console's lines as shown (state, firmware version, ECU type, ECU
    // firmware, ECU errors, map name, ECU firmware name, log usage, then the notice line when
    // it says something) once a full refresh has filled them all, and after every status poll
    // from then on: for callers that show them elsewhere, such as the command line.
    std::function<void(const std::vector<std::string>&)> onRefreshed;
    // Ends the console now, whatever the Live Tuner is doing (it goes on by itself).
    void EndConsole();

protected:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnCommand(int controlId) override;
    // Enter does nothing: the console has no default button.
    void OnOK() override {}
    // Escape and the close box: refused while the Live Tuner is busy and answering; once it
    // has been silent for a minute, asks first.
    void OnCancel() override;
    // Ctrl-C: as the close box, except that a Live Tuner silent for a minute is left without
    // the question.
    void OnInterrupt() override;

private:
    void StartConnected();
    void ConnectStep();
    void RefreshStep();
    void EcuRequestStep();
    void EcuReplyStep();
    void EcuAttemptDone();
    void FinishRefresh();
    // Hands the lines to `onRefreshed`, once a full refresh has filled them.
    void ReportRefresh();
    // The status request of a refresh or a poll; true when the Live Tuner answered, or is
    // busy and silent with its port still there.
    bool AskStatus();
    void PollStep();
    void ReconnectStep();
    void AfterPoll();
    // State line, busy flag, the buttons that suit the state and the notice line.
    void DisplayUpdate();
    void EnableButtons();
    // Whether the state offers this button (the enabling table), the ECU status loop aside.
    bool Offered(int controlId) const;
    void SendRemoteCommand(uint8_t command, uint8_t sub);
    // A remote command's question; true on Yes while the state that offered it still holds
    // and the ECU is not being asked (a Yes during that waits for its end).
    bool Confirm(int controlId, const char* text, const char* title, unsigned flags);
    // Sends the command of a button and shows what follows from it.
    void RunCommand(int controlId);
    // A command confirmed while the ECU status loop ran, sent once it has ended.
    void RunPendingCommand();
    // Milliseconds since the Live Tuner last answered a status request.
    int64_t SilentMs() const;
    bool MayClose() const { return !m_busy || SilentMs() >= kSilentCloseMs; }
    void Close();
    // A message on the notice line, kept until the state changes, another one comes or 10 s
    // have passed.
    void Notice(std::string text);
    void ShowNotice();
    // A read failed: say which, and end the console.
    void Fail(const std::string& text);
    void StopTimers();
    void DownloadLogs();
    // The block's text up to its first zero (within the block's data), after `prefix`.
    std::string NameLine(const char* prefix, const ByteArray& block) const;

    LiveTunerLink link_;
    uint16_t check_ = 0;
    LiveTunerStatus status_;
    int previousState_ = kStateNoAnswerYet;
    bool m_ecuFirmwareMissing = true;
    bool m_refreshRequested = false;
    uint8_t ecuType_ = 0x63;
    bool m_startEcuUpgrade;
    bool m_busy = false;
    // Every line has been filled by a full refresh since the console connected.
    bool linesFilled_ = false;
    // The last full refresh read the names (it ran while the Live Tuner was idle).
    bool namesRead_ = false;
    int64_t lastAnswerMs_ = 0;
    // The last status request went unanswered while the Live Tuner was busy.
    bool silentPoll_ = false;
    bool closeQuestionOpen_ = false;
    std::string notice_;
    int noticeState_ = -1;
    int64_t noticeUntilMs_ = 0;
    int pendingCommand_ = 0;
    int pendingState_ = -1;

    // The first connection, and the reconnection after an upgrade.
    int64_t connectSince_ = 0;
    enum class Reconnect { WaitForRestart, Reopen, Settle } reconnect_ = Reconnect::WaitForRestart;
    int64_t reconnectSince_ = 0;

    // The ECU status loop of a refresh; no command is sent while it runs, so that none lands
    // between a status request and its reply.
    bool ecuStatusLoop_ = false;
    int ecuAttempts_ = 0;
    int ecuRequests_ = 0;
    std::string ecuVersionLine_;
    std::string ecuErrors_;
};

}  // namespace dornick
