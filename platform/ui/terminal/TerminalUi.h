#pragma once
// The terminal user interface, for the command line: dialogs run in real time with real timers
// and no windows. Progress goes to the terminal as a bar (or as plain lines in a log), message
// boxes are printed with their title, questions are answered from the command's flags or typed
// on the terminal, and file dialogs take their answers from the command's arguments. Ctrl-C, a
// closed terminal or SIGTERM stops the running dialog the way its Cancel would, asking nothing.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UiBackend.h"
#include "platform/ui/terminal/StopSignals.h"

namespace dornick::ui {

class TerminalWindow;

// How questions are answered.
enum class Answers {
    Ask,  // typed on the terminal; refused when there is none
    Yes,  // Yes (Retry) to every question
    No,   // No (Cancel) to every question
};

struct TerminalSettings {
    // Where progress, boxes and questions are written.
    int outFd = 2;
    // Where typed answers are read from; -1 when there is no terminal to ask on.
    int inFd = -1;
    Answers answers = Answers::Ask;
    // A bar drawn again in place (a terminal), or plain lines (a log or a pipe).
    bool redraw = false;
    int columns = 80;
    // What the progress bars count: "bytes", a word such as "blocks", or "" for no rate.
    std::string progressUnit = "bytes";
    // The dialogs' texts and bars are shown; without, only their titles, boxes and questions
    // (for a command that shows what the dialog reads in its own way).
    bool showWindows = true;
    // Called before anything is written, so that a caller that draws in place on the same
    // terminal can end what it drew.
    std::function<void()> beforeOutput;
};

// A message box as it was shown, and its answer.
struct ShownMessage {
    std::string title;
    std::string text;
    std::string detail;
    unsigned flags = 0;
    int answer = 0;
};

class TerminalUi final : public UiBackend {
public:
    // Installs itself as the user interface; puts back what was there when destroyed.
    explicit TerminalUi(TerminalSettings settings);
    ~TerminalUi() override;

    // The answers of the next file dialogs, in order (made absolute); nothing: for a save
    // dialog, the name it proposes, in the current folder. Once they are used up, a file
    // dialog asks on the terminal, or is cancelled when there is none.
    void answerFiles(const std::vector<std::optional<std::string>>& paths);
    // The files the dialogs were given, in order.
    const std::vector<std::string>& chosenFiles() const { return chosen_; }
    void setProgressUnit(std::string unit) { settings_.progressUnit = std::move(unit); }

    const std::vector<ShownMessage>& messages() const { return messages_; }
    // A question found no flag and no terminal to answer it (it was answered No).
    bool questionRefused() const { return refused_; }
    // A stop request reached a dialog.
    bool interrupted() const { return interrupted_; }
    // Writes `text` where the progress and the boxes go, ending a progress line first.
    void print(const std::string& text);

    // UiBackend
    std::unique_ptr<DialogWindow> createWindow(Dialog& owner, const DialogTemplate& tpl,
                                               DialogWindow* parent) override;
    std::optional<std::string> fileDialog(DialogWindow* parent,
                                          const FileDialogRequest& request) override;
    void dismissPrompts(DialogWindow* parent) override;

    // Used by the windows.
    void windowOpened(TerminalWindow* w);
    void windowClosed(TerminalWindow* w);
    // Runs timers and stop requests until the window ended.
    void runModal(TerminalWindow& w);

protected:
    int showMessageBox(DialogWindow* parent, const std::string& text, const std::string& title,
                       unsigned flags, const std::string& detail) override;

private:
    struct OpenPrompt {
        DialogWindow* parent;
        bool dismissed = false;
    };
    enum class Wait { Done, Input, Nothing };
    // Fires due timers and hands stop requests to the innermost dialog until `done()` holds;
    // with `inputFd`, also until it has something to read. Nothing: no timer runs and nothing
    // is awaited, so that only a key could move the innermost dialog on.
    Wait runUntil(const std::function<bool()>& done, int inputFd);
    void deliverStop(int signalNumber);
    // Reads one typed line while the timers run; nothing when the terminal ended or the
    // prompt was closed first.
    std::optional<std::string> readLine(const OpenPrompt* prompt);
    // Yes or No (Retry or Cancel) from the flags, the terminal or the refusal.
    bool affirm(bool retryCancel, const OpenPrompt* prompt);
    void write(const std::string& text);
    // Draws the open windows' texts and bars, after each handler or timer that may have changed
    // them (so that a text and its bar are drawn together); throttled unless `force`.
    void drawProgress(bool force);

    TerminalSettings settings_;
    UiBackend* previousBackend_;
    StopSignals stops_;
    std::deque<std::optional<std::string>> files_;
    std::vector<std::string> chosen_;
    // Typed input read past the end of the line asked for.
    std::string typedAhead_;
    std::vector<TerminalWindow*> open_;
    std::vector<OpenPrompt*> prompts_;
    std::vector<ShownMessage> messages_;
    bool refused_ = false;
    bool interrupted_ = false;
    // The dialog that could not stop when asked: asked again after each of its steps.
    TerminalWindow* stopPending_ = nullptr;
};

// Writes all of `text`; gives up quietly when nobody is left to read it (a closed terminal, a
// reader that went away), and then returns false.
bool WriteToTerminal(int fd, const std::string& text);

}  // namespace dornick::ui
