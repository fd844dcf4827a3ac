#pragma once
// A user-interface backend: Qt widgets for people, headless for tests.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/DialogWindow.h"
#include "platform/ui/UiTypes.h"

namespace dornick::ui {

class Dialog;

class UiBackend {
public:
    virtual ~UiBackend() = default;
    // Builds the window of `owner` from its template; `parent` may be null.
    virtual std::unique_ptr<DialogWindow> createWindow(Dialog& owner, const DialogTemplate& tpl,
                                                       DialogWindow* parent) = 0;
    // A modal message box; returns IDOK, IDYES or IDNO (IDRETRY or IDCANCEL for
    // MB_RETRYCANCEL). `detail`, when given, is a second, smaller text under the first: which
    // file, which line, why. Timers keep firing while it is open.
    int messageBox(DialogWindow* parent, const std::string& text, const std::string& title,
                   unsigned flags, const std::string& detail = {}) {
        return showMessageBox(parent, text, title, flags, detail);
    }
    // A modal file dialog; the chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> fileDialog(DialogWindow* parent,
                                                  const FileDialogRequest& request) = 0;
    // Closes the message boxes `parent` has open, as if answered No (OK for a plain box); the
    // calls that opened them return that answer once control goes back to them.
    virtual void dismissPrompts(DialogWindow* /*parent*/) {}

protected:
    virtual int showMessageBox(DialogWindow* parent, const std::string& text,
                               const std::string& title, unsigned flags,
                               const std::string& detail) = 0;

public:
    // Around every entry point: make the toolkit ready, and leave it as the host had it.
    virtual void beginCall() {}
    virtual void endCall() {}
};

class UiCallScope {
public:
    explicit UiCallScope(UiBackend& backend) : backend_(backend) { backend_.beginCall(); }
    ~UiCallScope() { backend_.endCall(); }
    UiCallScope(const UiCallScope&) = delete;
    UiCallScope& operator=(const UiCallScope&) = delete;

private:
    UiBackend& backend_;
};

// The process-wide backend: the one a test or tool installed, else the default (Qt widgets
// once the entry points' frame chose them), else none (no window can be made).
UiBackend& uiBackend();
// Installs `backend` (not owned; nullptr: the default); returns the one it replaced.
UiBackend* setUiBackend(UiBackend* backend);
void setDefaultUiBackend(UiBackend* backend);

// The Qt backend (defined where Qt is linked).
UiBackend* qtUiBackend();

// Added to the title of every dialog window (empty: nothing), so that a user always sees when
// the devices behind a dialog are simulated.
void setTitleNotice(std::string notice);
const std::string& titleNotice();
// A dialog's window title: its template's title and the notice.
std::string windowTitle(const DialogTemplate& tpl);
// A message box's title as shown: the title and the notice (before a colon that ends it).
std::string messageBoxTitle(const std::string& title);

}  // namespace dornick::ui
