#pragma once
// The headless user interface: dialogs run on virtual time, timers fire in due order, and
// prompts are answered from the test's script, optionally after a virtual delay during which
// the timers keep firing. Everything a user would have seen is recorded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/UiBackend.h"

namespace dornick::ui {

class HeadlessWindow;

struct PromptRecord {
    enum Kind { Message, OpenFile, SaveFile } kind = Message;
    std::string title;
    std::string text;
    // The second, smaller text under the first, when there is one.
    std::string detail;
    unsigned flags = 0;
    FileDialogRequest file;
    int64_t atMs = 0;
    int answer = 0;
    // The dialog closed the box before the scripted answer came (it then answered No or OK).
    bool dismissed = false;
    // When the box was answered or dismissed.
    int64_t closedMs = 0;
};

struct TimerStart {
    int templateId;
    int timerId;
    unsigned periodMs;
    int64_t atMs;
};

class HeadlessUi final : public UiBackend {
public:
    // Installs itself as the user interface and `clock` as the process clock; puts back what
    // was there when destroyed.
    explicit HeadlessUi(VirtualClock& clock);
    ~HeadlessUi() override;

    // Script: answers for the next message boxes, in order. Unscripted boxes are answered
    // IDOK (IDNO for a question, IDCANCEL for Retry/Cancel) at once.
    void answerNext(int answer, int64_t delayMs = 0);
    // Script: answers for the next file dialogs; nothing = cancel.
    void answerFile(std::optional<std::string> path, int64_t delayMs = 0);
    // Script: a user action at a virtual time (clicks, keys).
    void at(int64_t timeMs, std::function<void()> action);
    // A user's click on a control of the open dialog with this template: refused (false) when
    // no such dialog is open or the control is disabled.
    bool click(int templateId, int controlId);
    bool pressEscape(int templateId);
    bool pressEnter(int templateId);
    // What Ctrl-C on the command line does to the open dialog with this template.
    bool interrupt(int templateId);

    const std::vector<PromptRecord>& prompts() const { return prompts_; }
    // Called as each message box or file dialog opens, before it is answered: for tests that
    // look at the world at that moment (a port already closed, a file already written).
    std::function<void(const PromptRecord&)> onPrompt;
    const std::vector<TimerStart>& timerStarts() const { return timerStarts_; }
    // The open dialog with this template (the innermost one), or nullptr.
    HeadlessWindow* openWindow(int templateId);
    // The controls of the last closed dialog with this template.
    const ControlModel* closedModel(int templateId) const;
    // True when a modal loop had nothing left to do (no timer, no scripted action) without
    // having ended: a dialog that would wait for ever for a user.
    bool stalled() const { return stalled_; }
    // Texts every control of a template has shown, in order (only changes are recorded).
    const std::vector<std::string>& textHistory(int templateId, int controlId);
    // Every dialog template run, in order.
    const std::vector<int>& dialogsRun() const { return dialogsRun_; }

    // UiBackend
    std::unique_ptr<DialogWindow> createWindow(Dialog& owner, const DialogTemplate& tpl,
                                               DialogWindow* parent) override;
    std::optional<std::string> fileDialog(DialogWindow* parent,
                                          const FileDialogRequest& request) override;
    void dismissPrompts(DialogWindow* parent) override;

protected:
    int showMessageBox(DialogWindow* parent, const std::string& text, const std::string& title,
                       unsigned flags, const std::string& detail) override;

public:
    // Used by the windows.
    void windowOpened(HeadlessWindow* w);
    void windowClosed(HeadlessWindow* w);
    void timerStarted(HeadlessWindow* w, int timerId, unsigned periodMs);
    void textChanged(int templateId, int controlId, const std::string& text);
    // Runs events until `done` holds; false when nothing is left to run (stalled).
    bool runUntil(const std::function<bool()>& done);
    VirtualClock& clock() { return clock_; }

    // Longest virtual time a modal loop may run before it counts as stalled.
    static constexpr int64_t kMaxVirtualMs = 48LL * 3600 * 1000;

private:
    struct Answer {
        int answer;
        int64_t delayMs;
    };
    struct FileAnswer {
        std::optional<std::string> path;
        int64_t delayMs;
    };
    struct Action {
        int64_t atMs;
        uint64_t seq;
        std::function<void()> run;
    };
    // Lets virtual time pass while a prompt is open; stops early when `dismissed` turns true.
    void waitVirtual(int64_t delayMs, const bool* dismissed = nullptr);
    bool runOne(int64_t limitMs);

    VirtualClock& clock_;
    UiBackend* previousBackend_;
    Clock* previousClock_;
    std::deque<Answer> answers_;
    std::deque<FileAnswer> fileAnswers_;
    std::vector<Action> actions_;
    std::vector<HeadlessWindow*> open_;
    std::map<int, ControlModel> closed_;
    std::vector<PromptRecord> prompts_;
    struct OpenPrompt {
        DialogWindow* parent;
        size_t index;
        bool dismissed;
    };
    std::vector<OpenPrompt*> openPrompts_;
    std::vector<TimerStart> timerStarts_;
    std::map<std::pair<int, int>, std::vector<std::string>> texts_;
    std::vector<int> dialogsRun_;
    bool stalled_ = false;
};

class HeadlessWindow final : public ModelWindow {
public:
    HeadlessWindow(HeadlessUi& ui, Dialog& owner, const DialogTemplate& tpl);
    ~HeadlessWindow() override;

    void setText(int id, const std::string& text) override;
    void setTimer(int timerId, unsigned periodMs) override;
    void killTimer(int timerId) override;
    int runModal() override;

    Dialog& owner() { return owner_; }
    int templateId() const { return templateId_; }
    // The user resizes the window (kept within its limits), minimises or maximises it; the
    // dialog hears of it as the platform tells it.
    void resize(int sizeType, int width, int height);
    // The title the window shows.
    const std::string& title() const { return title_; }
    // The earliest due timer: (due time, timer id); false when none runs.
    bool nextTimer(int64_t& dueMs, int& timerId, uint64_t& seq) const;
    void fireTimer(int timerId);
    bool hasTimer(int timerId) const { return timers_.count(timerId) != 0; }
    unsigned timerPeriod(int timerId) const;

private:
    struct Timer {
        int64_t dueMs;
        unsigned periodMs;
        uint64_t seq;
    };
    HeadlessUi& ui_;
    Dialog& owner_;
    int templateId_;
    std::string title_;
    std::map<int, Timer> timers_;
};

}  // namespace dornick::ui
