/*
 * Runs dialogs with no toolkit, on a virtual clock. HeadlessUi installs itself as the backend, and
 * each HeadlessWindow registers with it when created and unregisters when destroyed. runModal
 * calls the dialog's init handler and then has runUntil fire, one at a time through runOne, the
 * earliest timer of any open window or scripted action until the dialog ends. Message boxes and
 * file dialogs take the next scripted answer, record a PromptRecord and let virtual time pass for
 * the scripted delay, during which timers and actions keep firing. The file-level `g_seq` counter
 * orders timers and actions that fall due at the same instant.
 */
#include "platform/ui/headless/HeadlessUi.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Dialog.h"

namespace dornick::ui {

namespace {
uint64_t g_seq = 0;  // orders timers and actions that fall due at the same time
}

HeadlessUi::HeadlessUi(VirtualClock& clock)
    : clock_(clock), previousBackend_(setUiBackend(this)), previousClock_(setClock(&clock_)) {}

HeadlessUi::~HeadlessUi() {
    setUiBackend(previousBackend_);
    setClock(previousClock_);
}

void HeadlessUi::answerNext(int answer, int64_t delayMs) {
    answers_.push_back({answer, delayMs});
}

void HeadlessUi::answerFile(std::optional<std::string> path, int64_t delayMs) {
    fileAnswers_.push_back({std::move(path), delayMs});
}

void HeadlessUi::at(int64_t timeMs, std::function<void()> action) {
    // Each action gets a fresh sequence number, so actions and timers due at the same time run in
    // the order they were scheduled.
    actions_.push_back({timeMs, ++g_seq, std::move(action)});
}

HeadlessWindow* HeadlessUi::openWindow(int templateId) {
    // The search runs newest first, so the innermost dialog of a template nested in itself is
    // found. Windows that have already ended are skipped.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if ((*it)->templateId() == templateId && !(*it)->ended()) return *it;
    return nullptr;
}

bool HeadlessUi::click(int templateId, int controlId) {
    HeadlessWindow* w = openWindow(templateId);
    // A control missing from the model or disabled refuses the click. Otherwise the dialog's
    // command handler runs synchronously, before click returns.
    if (!w || !w->model().has(controlId) || !w->isEnabled(controlId)) return false;
    w->owner().handleCommand(controlId);
    return true;
}

bool HeadlessUi::pressEscape(int templateId) {
    HeadlessWindow* w = openWindow(templateId);
    if (!w) return false;
    w->owner().handleCancel();
    return true;
}

bool HeadlessUi::interrupt(int templateId) {
    HeadlessWindow* w = openWindow(templateId);
    if (!w) return false;
    w->owner().handleInterrupt();
    return true;
}

bool HeadlessUi::pressEnter(int templateId) {
    HeadlessWindow* w = openWindow(templateId);
    if (!w) return false;
    w->owner().handleOk();
    return true;
}

const ControlModel* HeadlessUi::closedModel(int templateId) const {
    auto it = closed_.find(templateId);
    return it == closed_.end() ? nullptr : &it->second;
}

const std::vector<std::string>& HeadlessUi::textHistory(int templateId, int controlId) {
    // `operator[]` creates an empty history for an unknown pair, so a reference is always
    // returned; map entries do not move when others are added.
    return texts_[{templateId, controlId}];
}

std::unique_ptr<DialogWindow> HeadlessUi::createWindow(Dialog& owner, const DialogTemplate& tpl,
                                                       DialogWindow*) {
    dialogsRun_.push_back(tpl.id);
    return std::make_unique<HeadlessWindow>(*this, owner, tpl);
}

void HeadlessUi::windowOpened(HeadlessWindow* w) {
    open_.push_back(w);
}

void HeadlessUi::windowClosed(HeadlessWindow* w) {
    // The pixels of a picture belong to the dialog, which may go before the test looks.
    w->model().keepPictures();
    // The model is copied out before the window goes away. A later close with the same template
    // overwrites the earlier copy.
    closed_[w->templateId()] = w->model();
    open_.erase(std::remove(open_.begin(), open_.end(), w), open_.end());
}

void HeadlessUi::timerStarted(HeadlessWindow* w, int timerId, unsigned periodMs) {
    timerStarts_.push_back({w->templateId(), timerId, periodMs, clock_.nowMs()});
}

void HeadlessUi::textChanged(int templateId, int controlId, const std::string& text) {
    auto& history = texts_[{templateId, controlId}];
    // Only changes are kept: setting "A", "A", "B" records ["A", "B"].
    if (history.empty() || history.back() != text) history.push_back(text);
}

int HeadlessUi::showMessageBox(DialogWindow* parent, const std::string& text,
                               const std::string& title, unsigned flags,
                               const std::string& detail) {
    PromptRecord r;
    r.kind = PromptRecord::Message;
    r.title = title;
    r.text = text;
    r.detail = detail;
    r.flags = flags;
    r.atMs = clock_.nowMs();
    const unsigned buttons = flags & 0x0F;
    const bool question = buttons == MB_YESNO || buttons == MB_RETRYCANCEL;
    const int declined = buttons == MB_RETRYCANCEL ? IDCANCEL : IDNO;
    // The default when nothing is scripted: a declined question or OK, answered at once.
    Answer a{question ? declined : IDOK, 0};
    if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
    }
    r.answer = a.answer;
    // The record's index is kept rather than a reference, because `prompts_` may reallocate while
    // other prompts open during the wait.
    OpenPrompt open{parent, prompts_.size(), false};
    prompts_.push_back(r);
    if (onPrompt) onPrompt(prompts_.back());
    // The address of this local is registered so that dismissPrompts, called from a timer during
    // the wait, can flag it. It is removed again before `open` goes out of scope.
    openPrompts_.push_back(&open);
    waitVirtual(a.delayMs, &open.dismissed);
    openPrompts_.erase(std::find(openPrompts_.begin(), openPrompts_.end(), &open));
    PromptRecord& shown = prompts_[open.index];
    // A dismissal overrides the scripted answer; `closedMs` was already set by dismissPrompts at
    // that moment.
    if (open.dismissed)
        shown.answer = question ? declined : IDOK;
    else
        shown.closedMs = clock_.nowMs();
    return shown.answer;
}

void HeadlessUi::dismissPrompts(DialogWindow* parent) {
    for (OpenPrompt* p : openPrompts_) {
        // Only prompts of this parent are touched, each at most once.
        if (p->parent != parent || p->dismissed) continue;
        p->dismissed = true;
        prompts_[p->index].dismissed = true;
        prompts_[p->index].closedMs = clock_.nowMs();
    }
}

std::optional<std::string> HeadlessUi::fileDialog(DialogWindow*, const FileDialogRequest& req) {
    PromptRecord r;
    r.kind = req.save ? PromptRecord::SaveFile : PromptRecord::OpenFile;
    r.file = req;
    r.atMs = clock_.nowMs();
    FileAnswer a{std::nullopt, 0};
    if (!fileAnswers_.empty()) {
        a = fileAnswers_.front();
        fileAnswers_.pop_front();
    }
    // The answer is recorded as OK or Cancel, with the chosen path as the record's text.
    r.answer = a.path ? IDOK : IDCANCEL;
    r.text = a.path.value_or("");
    prompts_.push_back(r);
    if (onPrompt) onPrompt(prompts_.back());
    // No dismissal flag is passed, so a file dialog always waits out its full delay.
    waitVirtual(a.delayMs);
    return a.path;
}

// While a prompt is open the user takes their time; timers go on firing meanwhile.
void HeadlessUi::waitVirtual(int64_t delayMs, const bool* dismissed) {
    // A zero delay lets no time pass, so no timer fires while the prompt is open.
    if (delayMs <= 0) return;
    int64_t until = clock_.nowMs() + delayMs;
    auto closed = [dismissed] { return dismissed && *dismissed; };
    while (!closed() && runOne(until)) {
    }
    // A dismissed prompt leaves the clock at the moment of dismissal. Otherwise the clock jumps to
    // the end of the delay even when no event fell inside it.
    if (!closed()) clock_.advanceTo(until);
}

// Fires the earliest event due at or before `limitMs`; false when there is none.
bool HeadlessUi::runOne(int64_t limitMs) {
    int64_t bestDue = std::numeric_limits<int64_t>::max();
    uint64_t bestSeq = std::numeric_limits<uint64_t>::max();
    HeadlessWindow* bestWindow = nullptr;
    int bestTimer = 0;
    for (HeadlessWindow* w : open_) {
        int64_t due;
        int id;
        uint64_t seq;
        // Timers of windows that have already ended are never candidates.
        if (w->ended() || !w->nextTimer(due, id, seq)) continue;
        if (due < bestDue || (due == bestDue && seq < bestSeq)) {
            bestDue = due;
            bestSeq = seq;
            bestWindow = w;
            bestTimer = id;
        }
    }
    size_t bestAction = actions_.size();
    for (size_t i = 0; i < actions_.size(); ++i) {
        const Action& a = actions_[i];
        // Actions compete with the best timer found above. On equal due times the lower sequence
        // number wins, so whichever was scheduled first runs first.
        if (a.atMs < bestDue || (a.atMs == bestDue && a.seq < bestSeq)) {
            bestDue = a.atMs;
            bestSeq = a.seq;
            bestAction = i;
        }
    }
    // When nothing is due by the limit, false is returned and the clock is left untouched.
    if (bestDue > limitMs || (bestAction == actions_.size() && !bestWindow)) return false;
    clock_.advanceTo(bestDue);
    if (bestAction < actions_.size()) {
        // The action is moved out and erased before it runs, so it can schedule further actions or
        // click without disturbing this slot.
        std::function<void()> run = std::move(actions_[bestAction].run);
        actions_.erase(actions_.begin() + static_cast<long>(bestAction));
        run();
    } else {
        bestWindow->fireTimer(bestTimer);
    }
    return true;
}

bool HeadlessUi::runUntil(const std::function<bool()>& done) {
    // The limit is fixed when the loop starts: 48 hours of virtual time from now.
    int64_t limit = clock_.nowMs() + kMaxVirtualMs;
    while (!done()) {
        if (!runOne(limit)) {
            // The stalled flag is never cleared, so one stalled loop stays visible to the test.
            stalled_ = true;
            return false;
        }
    }
    return true;
}

HeadlessWindow::HeadlessWindow(HeadlessUi& ui, Dialog& owner, const DialogTemplate& tpl)
    : ModelWindow(&tpl), ui_(ui), owner_(owner), templateId_(tpl.id), title_(windowTitle(tpl)) {
    ui_.windowOpened(this);
}

HeadlessWindow::~HeadlessWindow() {
    ui_.windowClosed(this);
}

void HeadlessWindow::setText(int id, const std::string& text) {
    ModelWindow::setText(id, text);
    ui_.textChanged(templateId_, id, text);
}

void HeadlessWindow::setTimer(int timerId, unsigned periodMs) {
    // Setting an id that already runs restarts it: it is due one period from now and queued behind
    // timers already set.
    timers_[timerId] = {ui_.clock().nowMs() + periodMs, periodMs, ++g_seq};
    ui_.timerStarted(this, timerId, periodMs);
}

void HeadlessWindow::killTimer(int timerId) {
    timers_.erase(timerId);
}

void HeadlessWindow::resize(int sizeType, int width, int height) {
    // Minimising reports 0 x 0 to the dialog without changing the stored client size. Other sizes
    // are first limited by resizeClient.
    const Size client = sizeType == SIZE_MINIMIZED ? Size{0, 0} : resizeClient(width, height);
    owner_.handleSize(sizeType, client.width, client.height);
}

unsigned HeadlessWindow::timerPeriod(int timerId) const {
    auto it = timers_.find(timerId);
    return it == timers_.end() ? 0 : it->second.periodMs;
}

bool HeadlessWindow::nextTimer(int64_t& dueMs, int& timerId, uint64_t& seq) const {
    bool found = false;
    for (const auto& [id, t] : timers_) {
        // On equal due times the timer with the lower sequence number is chosen.
        if (!found || t.dueMs < dueMs || (t.dueMs == dueMs && t.seq < seq)) {
            dueMs = t.dueMs;
            timerId = id;
            seq = t.seq;
            found = true;
        }
    }
    return found;
}

void HeadlessWindow::fireTimer(int timerId) {
    auto it = timers_.find(timerId);
    // A timer killed since it was chosen is ignored.
    if (it == timers_.end()) return;
    // A periodic timer is due again one period after it fired, as long as nobody stops it.
    it->second.dueMs = ui_.clock().nowMs() + std::max(1u, it->second.periodMs);
    it->second.seq = ++g_seq;
    // The handler may kill or restart this timer; the iterator is not used afterwards.
    owner_.handleTimer(timerId);
}

int HeadlessWindow::runModal() {
    owner_.handleInit();
    ui_.runUntil([this] { return ended(); });
    // A stalled loop ends the dialog with -1.
    if (!ended()) endDialog(-1);
    // Timers are dropped once the loop ends, so a window that outlives its loop never fires again.
    timers_.clear();
    return result();
}

}  // namespace dornick::ui
