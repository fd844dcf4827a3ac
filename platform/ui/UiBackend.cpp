/*
 * Chooses the process-wide user-interface backend and builds window and message box titles. A
 * backend installed with setUiBackend wins over the default, and NoUi answers when neither is set.
 * The title notice is one shared string appended to every title built here.
 */
#include "platform/ui/UiBackend.h"

#include <utility>

namespace dornick::ui {

namespace {
UiBackend* g_backend = nullptr;
UiBackend* g_default = nullptr;
// Empty means that titles are left unchanged.
std::string g_titleNotice;

// Without a backend no window can be made: dialogs fail to run and prompts answer No.
class NoUi final : public UiBackend {
public:
    std::unique_ptr<DialogWindow> createWindow(Dialog&, const DialogTemplate&,
                                               DialogWindow*) override {
        return nullptr;
    }
    std::optional<std::string> fileDialog(DialogWindow*, const FileDialogRequest&) override {
        return std::nullopt;
    }

protected:
    int showMessageBox(DialogWindow*, const std::string&, const std::string&, unsigned flags,
                       const std::string&) override {
        // The low four bits hold the button set, so Retry/Cancel is declined with IDCANCEL and
        // every other box, including a plain OK box, with IDNO.
        return (flags & 0x0F) == MB_RETRYCANCEL ? IDCANCEL : IDNO;
    }
};
}  // namespace

UiBackend& uiBackend() {
    if (g_backend) return *g_backend;
    if (g_default) return *g_default;
    // A function-local static is created on first use and lives until process exit, so the
    // returned reference never dangles.
    static NoUi none;
    return none;
}

UiBackend* setUiBackend(UiBackend* backend) {
    // The replaced backend is returned so that a caller can put it back later, as HeadlessUi's
    // destructor does.
    UiBackend* previous = g_backend;
    g_backend = backend;
    return previous;
}

void setTitleNotice(std::string notice) {
    g_titleNotice = std::move(notice);
}
const std::string& titleNotice() {
    return g_titleNotice;
}
std::string windowTitle(const DialogTemplate& tpl) {
    return tpl.title + g_titleNotice;
}
std::string messageBoxTitle(const std::string& title) {
    if (g_titleNotice.empty()) return title;
    // "Unable to open ... file:" keeps its colon last.
    if (!title.empty() && title.back() == ':')
        return title.substr(0, title.size() - 1) + g_titleNotice + ":";
    return title + g_titleNotice;
}

void setDefaultUiBackend(UiBackend* backend) {
    g_default = backend;
}

}  // namespace dornick::ui
