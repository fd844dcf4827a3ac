#pragma once
// Base of every dialog: a template id, handlers for initialisation, timers and buttons, and the
// control, timer and prompt operations the handlers use. The window behind it comes from the
// current user-interface backend while the dialog runs modally; before and after that (and for
// dialogs that are never shown) the controls live in a plain model.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/DialogWindow.h"
#include "platform/ui/UiTypes.h"

namespace dornick::ui {

class Dialog {
public:
    explicit Dialog(int templateId, Dialog* parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the dialog modally; returns the value given to EndDialog.
    int DoModal();
    int templateId() const { return templateId_; }

    // Entry points for the backends. Each runs its handler inside the guard: an exception ends
    // the dialog (closing its open message boxes, answered No) and is thrown again from DoModal,
    // once the backend's loop has unwound, so that it never crosses the toolkit's own frames.
    // After that no handler of the dialog runs.
    void handleInit() {
        Guarded([&] { OnInitDialog(); });
    }
    void handleTimer(int timerId) {
        Guarded([&] { OnTimer(timerId); });
    }
    void handleCommand(int controlId) {
        Guarded([&] { OnCommand(controlId); });
    }
    void handleOk() {
        Guarded([&] { OnOK(); });
    }
    void handleCancel() {
        Guarded([&] { OnCancel(); });
    }
    void handleSelChange(int controlId) {
        Guarded([&] { OnSelChange(controlId); });
    }
    void handleEditChange(int controlId) {
        Guarded([&] { OnEditChange(controlId); });
    }
    void handleKillFocus(int controlId) {
        Guarded([&] { OnKillFocus(controlId); });
    }
    void handleScroll(int controlId, int code, int thumbPos) {
        Guarded([&] { OnScroll(controlId, code, thumbPos); });
    }
    void handleActivate() {
        Guarded([&] { OnActivate(); });
    }
    // After the window took a new size (client width and height in pixels).
    void handleSize(int sizeType, int width, int height) {
        Guarded([&] { OnSize(sizeType, width, height); });
    }
    // The program was told to stop (Ctrl-C, its terminal closed).
    void handleInterrupt() {
        Guarded([&] { OnInterrupt(); });
    }

    DialogWindow& window() { return *window_; }
    // Why a stop request (Ctrl-C) cannot act on the work under way at all, so that it runs to
    // its end; empty when a stop can act, now or once a step allows it.
    virtual std::string StopRefusal() const { return {}; }

    // Prompts owned by this dialog (timers keep firing while they are open).
    // `detail`: a second, smaller text under the first (which file, which line, why).
    int MessageBox(const std::string& text, const std::string& title, unsigned flags,
                   const std::string& detail = {});
    std::optional<std::string> FileDialog(const FileDialogRequest& request);
    // Closes the message boxes this dialog has open (a question counts as answered No).
    void DismissPrompts();

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnTimer(int /*timerId*/) {}
    virtual void OnCommand(int /*controlId*/) {}
    // Enter, and the OK button.
    virtual void OnOK() { EndDialog(IDOK); }
    // Escape, and the close box.
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnSelChange(int /*controlId*/) {}
    virtual void OnEditChange(int /*controlId*/) {}
    virtual void OnKillFocus(int /*controlId*/) {}
    virtual void OnScroll(int /*controlId*/, int /*code*/, int /*thumbPos*/) {}
    virtual void OnActivate() {}
    virtual void OnSize(int /*sizeType*/, int /*width*/, int /*height*/) {}
    // Stop as Cancel would, without asking anything. By default: as the close box.
    virtual void OnInterrupt() { OnCancel(); }

    void SetTimer(int timerId, unsigned periodMs) { window_->setTimer(timerId, periodMs); }
    void KillTimer(int timerId) { window_->killTimer(timerId); }
    void EndDialog(int result) { window_->endDialog(result); }

    void SetItemText(int id, const std::string& text) { window_->setText(id, text); }
    std::string ItemText(int id) { return window_->text(id); }
    void EnableItem(int id, bool enabled) { window_->setEnabled(id, enabled); }
    bool IsItemEnabled(int id) { return window_->isEnabled(id); }
    void SetCheck(int id, int state) { window_->setCheck(id, state); }
    int GetCheck(int id) { return window_->check(id); }
    void SetRange(int id, int minimum, int maximum) { window_->setRange(id, minimum, maximum); }
    void SetPos(int id, int pos) { window_->setPos(id, pos); }
    int GetPos(int id) { return window_->pos(id); }
    void SetProgressCount(int id, int64_t count) { window_->setProgressCount(id, count); }
    void ShowNow() { window_->showNow(); }

    Dialog* parent() const { return parent_; }

private:
    template <class Handler>
    void Guarded(Handler&& handler) {
        if (failure_) return;
        try {
            handler();
        } catch (...) {
            Failed(std::current_exception());
        }
    }
    void Failed(std::exception_ptr failure);

    int templateId_;
    Dialog* parent_;
    std::unique_ptr<DialogWindow> window_;
    bool running_ = false;
    std::exception_ptr failure_;
};

}  // namespace dornick::ui
