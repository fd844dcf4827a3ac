#pragma once
// The Qt widgets user interface: dialogs from their templates, message boxes, file dialogs.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiBackend.h"

class QApplication;
class QWidget;

namespace dornick::ui {

class QtUiBackend final : public UiBackend {
public:
    QtUiBackend();
    ~QtUiBackend() override;

    std::unique_ptr<DialogWindow> createWindow(Dialog& owner, const DialogTemplate& tpl,
                                               DialogWindow* parent) override;
    std::optional<std::string> fileDialog(DialogWindow* parent,
                                          const FileDialogRequest& request) override;
    void dismissPrompts(DialogWindow* parent) override;

    // A host without a QApplication gets one for the duration of the call; a host with one
    // keeps it untouched. Without any display nothing is created: windows cannot be made and
    // prompts go to the standard error stream.
    void beginCall() override;
    void endCall() override;

    // True when widgets can be made now.
    static bool widgetsAvailable();
    // The Qt platforms an application object of ours tries, in order ("" when no display is
    // named); the last is one that needs no display.
    static std::string platformsToTry();

protected:
    int showMessageBox(DialogWindow* parent, const std::string& text, const std::string& title,
                       unsigned flags, const std::string& detail) override;

private:
    QWidget* parentWidget(DialogWindow* parent) const;

    int depth_ = 0;
    // The arguments of our application object, which keeps pointing at them.
    struct Arguments {
        std::vector<std::string> strings;
        std::vector<char*> argv;
        int argc = 0;
    };
    std::unique_ptr<Arguments> args_;
    std::unique_ptr<QApplication> ownApp_;
};

// "DUD (*.dud)|*.dud|All Files (*.*)|*.*||" -> "DUD (*.dud);;All Files (*)".
QString QtFileFilter(const std::string& filter);

}  // namespace dornick::ui
