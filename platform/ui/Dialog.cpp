#include "platform/ui/Dialog.h"

#include <utility>

#include "platform/ui/UiBackend.h"
#include "resources/DialogTemplate.h"

namespace dornick::ui {

Dialog::Dialog(int templateId, Dialog* parent)
    : templateId_(templateId),
      parent_(parent),
      window_(std::make_unique<ModelWindow>(FindDialogTemplate(templateId))) {}

Dialog::~Dialog() = default;

int Dialog::DoModal() {
    const DialogTemplate* tpl = FindDialogTemplate(templateId_);
    if (!tpl || running_) return -1;
    DialogWindow* parentWindow = parent_ ? &parent_->window() : nullptr;
    std::unique_ptr<DialogWindow> detached = std::move(window_);
    window_ = uiBackend().createWindow(*this, *tpl, parentWindow);
    if (!window_) {
        window_ = std::move(detached);
        return -1;
    }
    running_ = true;
    failure_ = nullptr;
    int result = window_->runModal();
    running_ = false;
    // Back to the plain control model; the closed window's state went with it (the headless
    // backend keeps a copy for tests).
    window_ = std::move(detached);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return result;
}

void Dialog::Failed(std::exception_ptr failure) {
    failure_ = failure;
    // Outside a modal run there is no loop to leave: the caller sees the exception at once.
    if (!running_) std::rethrow_exception(std::exchange(failure_, nullptr));
    // A box of this dialog still open would outlive it, and its answer would act on work that
    // stopped.
    DismissPrompts();
    window_->endDialog(-1);
}

int Dialog::MessageBox(const std::string& text, const std::string& title, unsigned flags,
                       const std::string& detail) {
    return uiBackend().messageBox(running_ ? window_.get() : nullptr, text, title, flags, detail);
}

void Dialog::DismissPrompts() {
    if (running_) uiBackend().dismissPrompts(window_.get());
}

std::optional<std::string> Dialog::FileDialog(const FileDialogRequest& request) {
    return uiBackend().fileDialog(running_ ? window_.get() : nullptr, request);
}

}  // namespace dornick::ui
