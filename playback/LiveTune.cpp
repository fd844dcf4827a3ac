// The live tune: each button sends one command to the ECU through the Live Tuner; what the ECU
// makes of it reaches the user only through the stream. The window keeps no tune of its own.
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

namespace {
constexpr const char* kTpsInstructions =
    "1) Loosen screws on TPS.\n\n"
    "2) Turn TPS until 'TPS - Throttle Position Sensor (%)' reading is almost zero.\n\n"
    "3) Retighten screws on TPS.\n\n"
    "4) Click 'OK' to reboot ECU and apply changes.";
}  // namespace

void CLivePlaybackDataDlg::SendTuneCommand(uint8_t sub) {
    // A failed send is not shown: the link is opened afresh, and the next tick of the stream
    // shows whether the Live Tuner answers.
    (void)SendCommand(link_, cmd::kEcu, sub, 0, 0, tunePayload_, check_);
}

void CLivePlaybackDataDlg::ToggleFullDiagnostics() {
    const int state = GetCheck(pb::kFullDiagnostics) == Checked ? Unchecked : Checked;
    SetCheck(pb::kFullDiagnostics, state);
    // The samples that follow set the mark to the kind they are; a click that asks for what
    // was asked for last sends nothing.
    if (state == fullDiagnosticsSent_) return;
    fullDiagnosticsSent_ = state;
    SendTuneCommand(state == Checked ? cmd::kFullDiagnosticsOn : cmd::kFullDiagnosticsOff);
}

void CLivePlaybackDataDlg::AdjustTps() {
    SendTuneCommand(cmd::kTpsAdjustBegin);
    // The stream goes on while the box is open: the throttle position field follows the
    // sensor as the user turns it.
    MessageBox(kTpsInstructions, "Manual TPS Adjustment", MB_OK | MB_ICONINFORMATION);
    SendTuneCommand(cmd::kTpsAdjustEnd);
}

void CLivePlaybackDataDlg::ShutdownEcu() {
    // One click must not stop a running engine: the question comes first, No its default.
    const int answer = MessageBox("Shut down the engine now?", "Shutdown ECU",
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // The stream went on meanwhile: only a Live Tuner still streaming is told.
    if (answer != IDYES || window().ended() || mode_ != ModeStreamLive) return;
    SendTuneCommand(cmd::kShutdownEcu);
}

}  // namespace dornick
