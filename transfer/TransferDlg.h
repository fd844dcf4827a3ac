#pragma once
// The shape every step-by-step dialog shares: two status lines and a progress bar, work cut
// into steps that run on one-shot timers, a transfer that Enter and Escape cannot cut short,
// an outcome shown in a box, and an optional abort question that never acts once the work has
// ended. A dialog built on it writes only its steps.
#include <string>

#include "platform/ui/Dialog.h"
#include "transfer/ProgressText.h"

namespace dornick {

class CTransferDlg : public ui::Dialog {
public:
    using ui::Dialog::Dialog;

    enum class Phase {
        Idle,      // not started (or refused before starting): the keys close the window
        Running,   // steps run; the keys do nothing, Cancel asks the abort question
        Finished,  // succeeded, failed or aborted: nothing more runs
    };
    Phase phase() const { return phase_; }

protected:
    // --- status lines (7007, 7008) and progress bar (7006) ----------------------------------
    void ShowStatusLines();
    void SetLine1(std::string text);
    void SetLine2(std::string text);
    // The bar carries its percentage and, once a few seconds of pace are known, the time left.
    // For work whose steps differ in cost: `work` is the whole of it in a measure of its own,
    // and the time left goes by the `workDone` given with each position (0: by position).
    void SetProgressRange(int maximum, int64_t work = 0);
    void SetProgress(int position, int64_t workDone = 0);

    // --- steps ----------------------------------------------------------------------------
    // The work runs from now on.
    void BeginTransfer() { phase_ = Phase::Running; }
    // Starts (or starts again) the one-shot timer of a step.
    void StartStep(int timerId, unsigned periodMs) { SetTimer(timerId, periodMs); }
    // One step; its timer has been stopped already. Never called once the dialog finished.
    virtual void OnStep(int timerId) = 0;

    // --- outcomes -------------------------------------------------------------------------
    // Marks the work as ended: no step runs any more, Cancel is disabled and a Yes to an abort
    // question that is still open will not act. Idempotent.
    void Finish();
    // Finish, close an open abort question, show the box, end the dialog with 0.
    void Fail(const std::string& text, const std::string& title, unsigned flags,
              const std::string& detail = {});
    // Finish, close an open abort question, show `text` titled "Success" (with `detail`
    // under it: what was written where), end with IDOK.
    void Succeed(const std::string& text, const std::string& detail = {});

    // --- the abort question ---------------------------------------------------------------
    // Offers Cancel (7012) and Escape, asking `question` titled "Abort". While Cancel is
    // disabled the question is not asked (Escape included); a window without a Cancel button
    // asks on Escape.
    void OfferAbort(std::string question) { abortQuestion_ = std::move(question); }
    // Runs on a confirmed abort, after Finish and before the dialog ends with IDOK.
    virtual void OnAbort() {}

    std::string line1_;
    std::string line2_;

    void OnTimer(int timerId) final;
    void OnCommand(int controlId) override;
    void OnOK() override;
    void OnCancel() override;
    // Stops as a confirmed abort would, without the question. While the work cannot be stopped
    // (Cancel disabled, or no abort offered) the stop waits for the end of a step at which it
    // can; work that can never be stopped runs to its end.
    void OnInterrupt() override;

private:
    void AskAbort();
    void Abort();
    // Carries out a stop asked for earlier, once Cancel may be pressed.
    void StopIfAsked();
    void StopSteps();
    bool HasCancelButton() const;

    Phase phase_ = Phase::Idle;
    ProgressText progressText_;
    std::string abortQuestion_;
    bool stopAsked_ = false;
};

}  // namespace dornick
