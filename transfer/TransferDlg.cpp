#include "transfer/TransferDlg.h"

#include "platform/Clock.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

namespace dornick {

using namespace ui;

namespace {
// Step timers of every dialog lie in this range.
constexpr int kFirstStepTimer = 9994;
constexpr int kLastStepTimer = 9999;
}  // namespace

void CTransferDlg::ShowStatusLines() {
    SetItemText(ids::kStatusLine1, line1_);
    SetItemText(ids::kStatusLine2, line2_);
    ShowNow();
}

// A line says what the step is about to do, and the step may hold the thread up at once: shown
// now, it reads with the step, not with the one before.
void CTransferDlg::SetLine1(std::string text) {
    line1_ = std::move(text);
    SetItemText(ids::kStatusLine1, line1_);
    ShowNow();
}

void CTransferDlg::SetLine2(std::string text) {
    line2_ = std::move(text);
    SetItemText(ids::kStatusLine2, line2_);
    ShowNow();
}

void CTransferDlg::SetProgressRange(int maximum, int64_t work) {
    SetRange(ids::kProgress, 0, maximum);
    progressText_.start(clock().nowMs(), 0, maximum, work);
}

void CTransferDlg::SetProgress(int position, int64_t workDone) {
    SetPos(ids::kProgress, position);
    // The bar says how far, and once the pace is known, how long is left.
    SetItemText(ids::kProgress, progressText_.at(clock().nowMs(), position, workDone));
}

void CTransferDlg::StopSteps() {
    for (int id = kFirstStepTimer; id <= kLastStepTimer; ++id) KillTimer(id);
}

void CTransferDlg::OnTimer(int timerId) {
    KillTimer(timerId);
    if (phase_ == Phase::Finished) return;
    OnStep(timerId);
    StopIfAsked();
}

bool CTransferDlg::HasCancelButton() const {
    const DialogTemplate* tpl = FindDialogTemplate(templateId());
    return tpl && tpl->control(ids::kCancel);
}

void CTransferDlg::Finish() {
    if (phase_ == Phase::Finished) return;
    phase_ = Phase::Finished;
    StopSteps();
    if (!abortQuestion_.empty() && HasCancelButton()) EnableItem(ids::kCancel, false);
}

void CTransferDlg::Fail(const std::string& text, const std::string& title, unsigned flags,
                        const std::string& detail) {
    Finish();
    DismissPrompts();
    MessageBox(text, title, flags, detail);
    EndDialog(0);
}

void CTransferDlg::Succeed(const std::string& text, const std::string& detail) {
    Finish();
    DismissPrompts();
    MessageBox(text, "Success", MB_ICONINFORMATION, detail);
    EndDialog(IDOK);
}

void CTransferDlg::OnCommand(int controlId) {
    if (controlId == ids::kCancel) AskAbort();
}

void CTransferDlg::OnOK() {
    // Enter never ends a transfer; before one starts it dismisses the window.
    if (phase_ == Phase::Idle) Dialog::OnOK();
}

void CTransferDlg::OnCancel() {
    if (phase_ == Phase::Idle) {
        Dialog::OnCancel();
        return;
    }
    // Escape asks like Cancel, and only while Cancel may be pressed (always, in a window that
    // has no Cancel button).
    if (phase_ == Phase::Running && !abortQuestion_.empty() &&
        (!HasCancelButton() || IsItemEnabled(ids::kCancel)))
        AskAbort();
}

void CTransferDlg::AskAbort() {
    if (phase_ != Phase::Running || abortQuestion_.empty()) return;
    const int answer = MessageBox(abortQuestion_, "Abort", MB_YESNO | MB_ICONEXCLAMATION);
    // The steps go on while the question is open: the work may have ended meanwhile.
    if (answer != IDYES || phase_ != Phase::Running) return;
    Abort();
}

void CTransferDlg::Abort() {
    Finish();
    OnAbort();
    EndDialog(IDOK);
}

void CTransferDlg::OnInterrupt() {
    switch (phase_) {
        case Phase::Idle:
            Dialog::OnCancel();
            return;
        case Phase::Finished:
            return;
        case Phase::Running:
            stopAsked_ = true;
            StopIfAsked();
            return;
    }
}

void CTransferDlg::StopIfAsked() {
    if (!stopAsked_ || phase_ != Phase::Running || abortQuestion_.empty() ||
        !IsItemEnabled(ids::kCancel))
        return;
    // An abort question still open is closed unanswered: the stop is the answer.
    DismissPrompts();
    Abort();
}

}  // namespace dornick
