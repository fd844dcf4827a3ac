#pragma once
// For benchmarks of whole operations: real Qt windows and timers, with the file dialog and the
// message boxes answered at once, as a user in a hurry would.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UiBackend.h"

namespace dornick::bench {

class QtWindowsQuickAnswers final : public ui::UiBackend {
public:
    explicit QtWindowsQuickAnswers(std::string file) : file_(std::move(file)) {}
    std::unique_ptr<ui::DialogWindow> createWindow(ui::Dialog& owner, const DialogTemplate& tpl,
                                                   ui::DialogWindow* parent) override {
        return qt_.createWindow(owner, tpl, parent);
    }
    std::optional<std::string> fileDialog(ui::DialogWindow*,
                                          const ui::FileDialogRequest&) override {
        return file_;
    }
    void beginCall() override { qt_.beginCall(); }
    void endCall() override { qt_.endCall(); }
    // The text of the last box shown.
    std::string lastBox;

protected:
    int showMessageBox(ui::DialogWindow*, const std::string& text, const std::string&, unsigned,
                       const std::string&) override {
        lastBox = text;
        return ui::IDOK;
    }

private:
    ui::UiBackend& qt_ = *ui::qtUiBackend();
    std::string file_;
};

}  // namespace dornick::bench
