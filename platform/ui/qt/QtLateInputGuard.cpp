/*
 * Drops presses on a dialog window or its watched controls that the user made while the control in
 * question was disabled. watch() records each control's present state and maps its child widgets
 * to it, and changed() adds timed spells. The filter asks InputClock when a press was made and
 * judges it by the spell in force then; releases and other events pass untouched.
 */
#include "platform/ui/qt/QtLateInputGuard.h"

#include <QEvent>
#include <QWidget>

#include "platform/ui/qt/QtInputClock.h"

namespace dornick::ui {

namespace {

// What acts on a press; releases only end what a press began, and do nothing without it.
bool IsPress(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            return true;
        default:
            return false;
    }
}

}  // namespace

LateInputGuard::LateInputGuard(QWidget* window) : window_(window) {
    InputClock::watchApplication();
    window_->installEventFilter(this);
}

void LateInputGuard::watch(QWidget* control) {
    // Watching a control twice keeps its first history.
    if (!control || changes_.count(control)) return;
    changes_[control].push_back({InputClock::nowMs(), control->isEnabled()});
    controlOf_[control] = control;
    control->installEventFilter(this);
    for (QWidget* child : control->findChildren<QWidget*>()) {
        controlOf_[child] = control;
        child->installEventFilter(this);
    }
}

void LateInputGuard::changed(QWidget* control, bool enabled) {
    auto it = changes_.find(control);
    if (it == changes_.end()) return;
    it->second.push_back({InputClock::nowMs(), enabled});
    // Past kSpellsKept the oldest spell goes, so a press older than every kept spell reads as
    // disabled.
    if (it->second.size() > kSpellsKept) it->second.pop_front();
}

bool LateInputGuard::enabledAt(const QWidget* control, int64_t ms) const {
    auto it = changes_.find(control);
    if (it == changes_.end()) return false;
    const std::deque<Change>& changes = it->second;
    // Newest first: the first change at or before `ms` is the state then.
    for (auto c = changes.rbegin(); c != changes.rend(); ++c)
        if (c->ms <= ms) return c->enabled;
    return false;
}

bool LateInputGuard::enabledSince(int64_t ms) const {
    for (const auto& [control, changes] : changes_)
        for (auto c = changes.rbegin(); c != changes.rend() && c->ms > ms; ++c)
            if (c->enabled) return true;
    return false;
}

bool LateInputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!IsPress(event)) return QObject::eventFilter(watched, event);
    const std::optional<int64_t> made = InputClock::madeAtMs(event);
    // An event with no time acts as it arrives.
    if (!made) return false;
    if (watched == window_) {
        // Only keys reach the window's own handlers (Escape, Enter).
        return event->type() == QEvent::KeyPress && enabledSince(*made);
    }
    auto it = controlOf_.find(watched);
    if (it == controlOf_.end()) return false;
    // A control disabled now takes no input anyway.
    return it->second->isEnabled() && !enabledAt(it->second, *made);
}

}  // namespace dornick::ui
