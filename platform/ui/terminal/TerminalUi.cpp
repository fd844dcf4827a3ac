/*
 * Runs dialogs on a terminal in place of windows. TerminalUi makes itself the UI backend while it
 * lives, and every TerminalWindow adds itself to open_. Only the window opened last draws its
 * progress line, whose block is ended whenever a window opens or text is printed. runModal spins
 * runUntil, which takes stop signals, fires the earliest due timer across the open windows and
 * otherwise polls the stop descriptor and the input. Message boxes and file dialogs are printed,
 * and their answers come from the settings, from queued files or from typed lines. Each waiting
 * question is listed in prompts_ so that a stop or dismissPrompts can answer it No.
 */
#include "platform/ui/terminal/TerminalUi.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <map>

#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/terminal/ProgressLine.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

namespace dornick::ui {

namespace {

std::string Absolute(const std::string& path) {
    // A relative path is joined to the directory current now, e.g. "out.dud" in /tmp becomes
    // "/tmp/out.dud". When getcwd fails the path stays relative.
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// "Title: first line", the further lines and the detail indented under it. A title that ends
// in a colon of its own ("Unable to open ... file:") takes no second one.
std::string BoxText(const std::string& title, const std::string& text, const std::string& detail) {
    std::string out;
    if (!title.empty()) out = title + (title.back() == ':' ? " " : ": ");
    auto indented = [&out](const std::string& lines, bool first) {
        size_t start = 0;
        // The <= visits the piece after the last newline, so an empty text still gives one line.
        // E.g. title "Error", text "a\nb" and detail "c" give "Error: a\n  b\n  c\n".
        while (start <= lines.size()) {
            const size_t end = std::min(lines.find('\n', start), lines.size());
            if (!first) out += "  ";
            out += lines.substr(start, end - start) + "\n";
            first = false;
            start = end + 1;
        }
    };
    indented(text, true);
    if (!detail.empty()) indented(detail, false);
    return out;
}

std::string Lowered(std::string s) {
    s.erase(0, s.find_first_not_of(" \t\r"));
    // For an all-blank answer the first erase empties the string and npos + 1 wraps to 0, leaving
    // "".
    s.erase(s.find_last_not_of(" \t\r") + 1);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

const char* StopReason(int signalNumber) {
    switch (signalNumber) {
        case SIGHUP:
            return "The terminal closed";
        case SIGTERM:
            return "Told to stop (SIGTERM)";
        // SIGINT and any signal not named above read as an interruption.
        default:
            return "Interrupted";
    }
}

}  // namespace

bool WriteToTerminal(int fd, const std::string& text) {
    size_t done = 0;
    // write may take only part of the text, so the loop sends the rest and retries a call cut
    // short by a signal.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A closed terminal or a reader that went away: nobody is left to read it.
            return false;
        }
    }
    return true;
}

// One dialog on the terminal: its controls kept as a model, its timers on the real clock, and
// its status texts and progress bar drawn as a progress line.
class TerminalWindow final : public ModelWindow {
public:
    // With several progress bars, the last one in the template sets the bar's place.
    TerminalWindow(TerminalUi& ui, Dialog& owner, const DialogTemplate& tpl,
                   const TerminalSettings& settings)
        : ModelWindow(&tpl),
          tpl_(&tpl),
          ui_(ui),
          owner_(owner),
          title_(windowTitle(tpl)),
          line_(settings.redraw, settings.columns, settings.progressUnit),
          shown_(settings.showWindows) {
        // The console's bar shows a level (its log usage, on the id transfers use for theirs);
        // every other window's bar is its work.
        for (const ControlTemplate& c : tpl.controls)
            if (c.kind == ControlKind::ProgressBar)
                line_.setBar(Place(c), tpl.id == ids::kTemplateRemoteAccess);
        // Registered last, once title_ and line_ exist, since windowOpened writes this window's
        // title.
        ui_.windowOpened(this);
    }
    // Closing ends this window's block and takes it out of open_, wherever it stands there.
    ~TerminalWindow() override { ui_.windowClosed(this); }

    void setText(int id, const std::string& text) override {
        ModelWindow::setText(id, text);
        // A hidden window keeps its model up to date but draws nothing.
        if (!shown_) return;
        const ControlKind kind = model_.at(id).kind;
        if (kind == ControlKind::ProgressBar) {
            line_.setBarText(text);
        } else if (kind == ControlKind::Static) {
            const ControlTemplate* c = templ().control(id);
            // A static text missing from the template is placed by its id.
            line_.setStatus(c ? Place(*c) : id, text);
        }
    }
    void setRange(int id, int minimum, int maximum) override {
        ModelWindow::setRange(id, minimum, maximum);
        if (shown_ && model_.at(id).kind == ControlKind::ProgressBar)
            line_.setRange(minimum, maximum);
    }
    void setPos(int id, int pos) override {
        ModelWindow::setPos(id, pos);
        // The position passed on is the one the model kept after ModelWindow::setPos, not the raw
        // argument.
        if (shown_ && model_.at(id).kind == ControlKind::ProgressBar)
            line_.setPos(model_.at(id).pos, clock().nowMs());
    }
    void setProgressCount(int id, int64_t count) override {
        // The count goes to the progress line only; the model keeps none.
        if (shown_ && model_.at(id).kind == ControlKind::ProgressBar)
            line_.setCount(count, clock().nowMs());
    }

    void setTimer(int timerId, unsigned periodMs) override {
        // Setting an id again replaces its timer. seq_ orders timers due in the same millisecond
        // by when they were set.
        timers_[timerId] = {clock().nowMs() + periodMs, periodMs, ++seq_};
    }
    void killTimer(int timerId) override { timers_.erase(timerId); }
    int runModal() override {
        // Init runs before the loop, so timers it sets are there when runUntil first looks. Timers
        // left afterwards are dropped.
        owner_.handleInit();
        ui_.runModal(*this);
        timers_.clear();
        return result();
    }

    Dialog& owner() { return owner_; }
    const std::string& title() const { return title_; }
    ProgressLine& line() { return line_; }
    bool hasTimers() const { return !timers_.empty(); }
    // The earliest due timer; false when none runs.
    bool nextTimer(int64_t& dueMs, int& timerId, uint64_t& seq) const {
        bool found = false;
        for (const auto& [id, t] : timers_) {
            // The earliest due wins, and a tie goes to the lower seq, the one set or fired longer
            // ago.
            if (!found || t.dueMs < dueMs || (t.dueMs == dueMs && t.seq < seq)) {
                dueMs = t.dueMs;
                timerId = id;
                seq = t.seq;
                found = true;
            }
        }
        return found;
    }
    void fireTimer(int timerId) {
        auto it = timers_.find(timerId);
        if (it == timers_.end()) return;
        // Due again one period on, as long as nobody stops it.
        it->second.dueMs = clock().nowMs() + std::max(1u, it->second.periodMs);
        it->second.seq = ++seq_;
        owner_.handleTimer(timerId);
    }

private:
    struct Timer {
        int64_t dueMs;
        unsigned periodMs;
        uint64_t seq;
    };
    // Where a control stands in the window, top to bottom, then left to right.
    static int Place(const ControlTemplate& c) { return c.y * 4096 + c.x; }
    const DialogTemplate& templ() const { return *tpl_; }

    const DialogTemplate* tpl_;
    TerminalUi& ui_;
    Dialog& owner_;
    std::string title_;
    ProgressLine line_;
    bool shown_;
    std::map<int, Timer> timers_;
    // Shared by all windows, so runUntil can compare seq across them.
    inline static uint64_t seq_ = 0;
};

TerminalUi::TerminalUi(TerminalSettings settings)
    : settings_(std::move(settings)), previousBackend_(setUiBackend(this)) {}

TerminalUi::~TerminalUi() {
    setUiBackend(previousBackend_);
}

void TerminalUi::answerFiles(const std::vector<std::optional<std::string>>& paths) {
    for (const std::optional<std::string>& p : paths)
        files_.push_back(p ? std::optional<std::string>(Absolute(*p)) : std::nullopt);
}

void TerminalUi::write(const std::string& text) {
    // Empty text skips beforeOutput, so the hook runs only when something is written.
    if (text.empty()) return;
    if (settings_.beforeOutput) settings_.beforeOutput();
    WriteToTerminal(settings_.outFd, text);
}

void TerminalUi::print(const std::string& text) {
    // The top window's block is ended first, so the text starts on a line of its own. The finished
    // bar is not repainted under it until something of it changes.
    if (!open_.empty()) write(open_.back()->line().end(clock().nowMs()));
    write(text);
}

void TerminalUi::drawProgress(bool force) {
    // Only the window opened last draws; those under it stay as they were ended.
    if (open_.empty()) return;
    write(open_.back()->line().take(clock().nowMs(), force));
}

std::unique_ptr<DialogWindow> TerminalUi::createWindow(Dialog& owner, const DialogTemplate& tpl,
                                                       DialogWindow*) {
    return std::make_unique<TerminalWindow>(*this, owner, tpl, settings_);
}

void TerminalUi::windowOpened(TerminalWindow* w) {
    // The window underneath keeps its last state on screen, and the new title goes below it.
    if (!open_.empty()) write(open_.back()->line().end(clock().nowMs()));
    open_.push_back(w);
    write(w->title() + "\n");
}

void TerminalUi::windowClosed(TerminalWindow* w) {
    write(w->line().end(clock().nowMs()));
    // A stop held back for this window ends with it.
    if (stopPending_ == w) stopPending_ = nullptr;
    open_.erase(std::remove(open_.begin(), open_.end(), w), open_.end());
}

void TerminalUi::runModal(TerminalWindow& w) {
    bool escaped = false;
    // runUntil gets no input descriptor, so it returns Nothing once no open, unended window has a
    // timer.
    while (runUntil([&w] { return w.ended(); }, -1) == Wait::Nothing) {
        // Nothing runs and nothing is awaited: the dialog waits for a key that no one at a
        // terminal will press. Escape closes it, as it would close the window.
        if (!escaped) {
            escaped = true;
            Trace("\"%s\" waits for a key: closing it as Escape would", w.title().c_str());
            // The first time, the owner gets a Cancel. If the dialog then idles again without
            // ending, it is ended with -1.
            w.owner().handleCancel();
            continue;
        }
        Trace("\"%s\" stopped without ending: closing it", w.title().c_str());
        w.endDialog(-1);
    }
    // Forced, so the final state shows without waiting out the throttle.
    drawProgress(true);
}

TerminalUi::Wait TerminalUi::runUntil(const std::function<bool()>& done, int inputFd) {
    for (;;) {
        // Stops are taken before timers, so a signal is handled even while timers keep coming due.
        if (done()) return Wait::Done;
        if (const int signalNumber = stops_.take()) {
            deliverStop(signalNumber);
            continue;
        }
        TerminalWindow* best = nullptr;
        int64_t dueMs = 0;
        int timerId = 0;
        uint64_t bestSeq = 0;
        // Ended windows are passed over; the earliest timer among the rest is picked, ties going
        // to the lower seq.
        for (TerminalWindow* w : open_) {
            int64_t due;
            int id;
            uint64_t seq;
            if (w->ended() || !w->nextTimer(due, id, seq)) continue;
            if (!best || due < dueMs || (due == dueMs && seq < bestSeq)) {
                best = w;
                dueMs = due;
                timerId = id;
                bestSeq = seq;
            }
        }
        const int64_t now = clock().nowMs();
        // A due timer fires, and the loop starts over so that done() is checked before anything
        // else.
        if (best && dueMs <= now) {
            best->fireTimer(timerId);
            // A stop it refused while busy is taken once it can be; not while a dialog of its
            // own runs on top of it.
            if (best == stopPending_ && !best->ended() && best == open_.back())
                best->owner().handleInterrupt();
            drawProgress(false);
            continue;
        }
        // With no timer and no input to wait for, waiting would never end, so the caller decides.
        if (!best && inputFd < 0) return Wait::Nothing;
        // A -1 makes poll wait without limit. In redraw mode the wait is capped at kRedrawMs, e.g.
        // a timer 250 ms off gives 100.
        int64_t waitMs = best ? dueMs - now : -1;
        // A throttled progress line is drawn once its time has come.
        if (settings_.redraw && !open_.empty())
            waitMs =
                waitMs < 0 ? ProgressLine::kRedrawMs : std::min(waitMs, ProgressLine::kRedrawMs);
        // poll ignores a stop descriptor of -1. When the stop pipe becomes readable, the loop
        // comes round and stops_.take() picks it up.
        pollfd fds[2] = {{stops_.fd(), POLLIN, 0}, {inputFd, POLLIN, 0}};
        const int n =
            ::poll(fds, inputFd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(waitMs, INT_MAX)));
        drawProgress(false);
        // E.g. waitMs 250 sleeps 10 ms and -1 sleeps 1 ms, so the loop neither spins nor stalls.
        if (n < 0 && errno != EINTR) {
            // Nothing to wait on is left: carry on by the clock alone.
            clock().sleep(std::max<int64_t>(std::min<int64_t>(waitMs, 10), 1));
        }
        // Only input readiness ends the wait; the caller does the reading.
        if (n > 0 && inputFd >= 0 && fds[1].revents != 0) return Wait::Input;
    }
}

void TerminalUi::deliverStop(int signalNumber) {
    TerminalWindow* target = nullptr;
    // The target is the newest window not yet ended.
    for (auto it = open_.rbegin(); it != open_.rend() && !target; ++it)
        if (!(*it)->ended()) target = *it;
    if (target) {
        // Work that must not be cut off is not: the stop changes nothing, and the outcome is
        // the work's own.
        if (const std::string refusal = target->owner().StopRefusal(); !refusal.empty()) {
            // A refusal leaves prompts and interrupted_ as they were.
            print(std::string(StopReason(signalNumber)) + ": " + refusal + "\n");
            return;
        }
    }
    // Set even when no window is open to stop.
    interrupted_ = true;
    // Whatever is being asked is answered No: the stop is the answer.
    for (OpenPrompt* p : prompts_) p->dismissed = true;
    print(std::string(StopReason(signalNumber)) + ": stopping the way Cancel would.\n");
    if (!target) return;
    target->owner().handleInterrupt();
    // A window its handler did not end keeps the stop pending. runUntil offers it again after each
    // of its timers while it is on top and not ended.
    stopPending_ = target->ended() ? nullptr : target;
    if (!target->ended())
        print(
            "The work under way cannot be stopped safely at this point: it stops as soon as it "
            "can, or runs to its end.\n");
}

std::optional<std::string> TerminalUi::readLine(const OpenPrompt* prompt) {
    // Input read past a newline stays in typedAhead_ for the next question, so answers typed ahead
    // are used in order.
    std::string& line = typedAhead_;
    for (;;) {
        if (const size_t newline = line.find('\n'); newline != std::string::npos) {
            std::string typed = line.substr(0, newline);
            line.erase(0, newline + 1);
            return typed;
        }
        // Any result but Input, such as a dismissed prompt, means no answer.
        const Wait w = runUntil([prompt] { return prompt && prompt->dismissed; }, settings_.inFd);
        if (w != Wait::Input) return std::nullopt;
        char buffer[256];
        const ssize_t n = ::read(settings_.inFd, buffer, sizeof buffer);
        // A non-blocking descriptor with nothing yet, or a read cut short by a signal, goes back
        // to waiting.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The end of the input (Ctrl-D, a closed terminal): no answer.
        if (n <= 0) return std::nullopt;
        line.append(buffer, static_cast<size_t>(n));
    }
}

bool TerminalUi::affirm(bool retryCancel, const OpenPrompt* prompt) {
    const char* yes = retryCancel ? "retry" : "yes";
    const char* no = retryCancel ? "cancel" : "no";
    switch (settings_.answers) {
        case Answers::Yes:
            // --yes and --no answer every question at once, and the answer is echoed so the output
            // shows it.
            write(std::string("  -> ") + yes + " (--yes)\n");
            return true;
        case Answers::No:
            write(std::string("  -> ") + no + " (--no)\n");
            return false;
        case Answers::Ask:
            break;
    }
    if (settings_.inFd < 0) {
        // Retrying needs someone to choose differently; without a terminal it changes nothing.
        if (retryCancel) {
            write("  -> cancel (no terminal to ask on)\n");
            return false;
        }
        // refused_ records that a question went unanswered for want of a terminal.
        refused_ = true;
        write(
            "dornick: this question needs an answer, and there is no terminal to ask it on: "
            "run the command again with --yes or --no.\n");
        return false;
    }
    for (;;) {
        write(retryCancel ? "Retry or cancel? [r/c] " : "Yes or no? [y/n] ");
        const std::optional<std::string> typed = readLine(prompt);
        if (!typed) {
            // The newline ends the prompt line, which the person never finished.
            write(std::string("\n  -> ") + no + "\n");
            return false;
        }
        // Only the full word or its first letter counts, in any case and with blanks around it.
        // E.g. "Y " is yes, while "yep" is asked again.
        const std::string answer = Lowered(*typed);
        if (answer == yes || answer == std::string(1, yes[0])) return true;
        if (answer == no || answer == std::string(1, no[0])) return false;
    }
}

int TerminalUi::showMessageBox(DialogWindow* parent, const std::string& text,
                               const std::string& title, unsigned flags,
                               const std::string& detail) {
    print(BoxText(messageBoxTitle(title), text, detail));
    // An index rather than a reference, since a message box shown by a timer during the wait
    // appends to messages_ too.
    const size_t index = messages_.size();
    messages_.push_back({title, text, detail, flags, IDOK});
    // The low four bits select the buttons as the Windows MB_ constants do. Only Yes/No and
    // Retry/Cancel ask; every other set answers IDOK at once.
    const unsigned buttons = flags & 0x0F;
    if (buttons != MB_YESNO && buttons != MB_RETRYCANCEL) return IDOK;
    const bool retryCancel = buttons == MB_RETRYCANCEL;
    // The prompt lives on this stack frame and is listed in prompts_ only while affirm runs, so a
    // stop or dismissPrompts can answer it No.
    OpenPrompt prompt{parent};
    prompts_.push_back(&prompt);
    const bool affirmed = affirm(retryCancel, &prompt);
    prompts_.erase(std::find(prompts_.begin(), prompts_.end(), &prompt));
    const int answer = retryCancel ? (affirmed ? IDRETRY : IDCANCEL) : (affirmed ? IDYES : IDNO);
    messages_[index].answer = answer;
    return answer;
}

void TerminalUi::dismissPrompts(DialogWindow* parent) {
    // Only this parent's questions are answered, and they end with No.
    for (OpenPrompt* p : prompts_)
        if (p->parent == parent) p->dismissed = true;
}

std::optional<std::string> TerminalUi::fileDialog(DialogWindow* parent,
                                                  const FileDialogRequest& request) {
    std::string path;
    if (!files_.empty()) {
        // Queued answers come before asking, even when a terminal is there.
        std::optional<std::string> given = files_.front();
        files_.pop_front();
        if (!given) {
            // The proposed name, unless it is a pattern such as "*.dud".
            if (!request.save || request.initialName.empty() ||
                request.initialName.find_first_of("*?/") != std::string::npos)
                return std::nullopt;
            // E.g. a save proposing "report.dud" takes it against the current directory. An open
            // dialog, an empty name or a name with a path part is cancelled.
            given = Absolute(request.initialName);
        }
        path = *given;
    } else if (settings_.inFd >= 0 && settings_.answers == Answers::Ask) {
        print(request.save ? "Save as (empty to cancel): " : "File to open (empty to cancel): ");
        OpenPrompt prompt{parent};
        prompts_.push_back(&prompt);
        std::optional<std::string> typed = readLine(&prompt);
        prompts_.erase(std::find(prompts_.begin(), prompts_.end(), &prompt));
        if (typed) {
            // Blanks around the typed name are dropped, so a name of blanks alone cancels.
            typed->erase(0, typed->find_first_not_of(" \t"));
            typed->erase(typed->find_last_not_of(" \t\r") + 1);
        }
        if (!typed || typed->empty()) return std::nullopt;
        path = Absolute(*typed);
    } else {
        return std::nullopt;
    }
    struct stat st;
    // Any existing entry counts, a directory included. The question is recorded with No until
    // affirm answers it, and --yes or --no answer it like any other.
    if (request.save && request.overwritePrompt && ::stat(path.c_str(), &st) == 0) {
        const std::string text = path + " already exists.\nDo you want to replace it?";
        print(BoxText(messageBoxTitle("Confirm Save As"), text, {}));
        const size_t index = messages_.size();
        messages_.push_back({"Confirm Save As", text, {}, MB_YESNO | MB_ICONEXCLAMATION, IDNO});
        OpenPrompt prompt{parent};
        prompts_.push_back(&prompt);
        const bool replace = affirm(false, &prompt);
        prompts_.erase(std::find(prompts_.begin(), prompts_.end(), &prompt));
        messages_[index].answer = replace ? IDYES : IDNO;
        if (!replace) return std::nullopt;
    }
    // chosen_ lists every path this method returned, in order.
    chosen_.push_back(path);
    return path;
}

}  // namespace dornick::ui
