#pragma once
// Input that waited while the thread was held up acts as it would have when it was made.
//
// A dialog step blocks the thread (a page write 0.4 s, an ECU erase seconds): a click or a key
// made meanwhile waits in the queue and reaches its widget only after the step, when the
// control may have changed. So each control's enabled and disabled spells are kept with their
// times, and a press (mouse button, key) is judged by the control's state when the user made it
// (InputClock): made on an enabled control it acts now, at the step's end, however long the
// step blocked; made on a disabled one it is dropped, even though the control is enabled again
// by the time it arrives. A key that reaches the window itself (Escape, Enter) acts through
// whichever control it would reach: it is dropped when any control was enabled after it was
// typed. Input without a time (made by a program) acts as it arrives.
#include <QObject>
#include <cstdint>
#include <deque>
#include <map>

class QWidget;

namespace dornick::ui {

class LateInputGuard final : public QObject {
public:
    // Input on `window` itself: its keys.
    explicit LateInputGuard(QWidget* window);
    // Judges input on `control` and its child widgets from now on, the control in its present
    // state since now.
    void watch(QWidget* control);
    // `control` was just enabled or disabled, and shows it.
    void changed(QWidget* control, bool enabled);
    // Whether `control` was enabled at `ms` (InputClock's time). False for a time before it
    // was watched or older than the spells kept.
    bool enabledAt(const QWidget* control, int64_t ms) const;

    // Spells kept per control: far more than a user can click through while a step blocks.
    static constexpr size_t kSpellsKept = 64;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Change {
        int64_t ms;
        bool enabled;
    };
    bool enabledSince(int64_t ms) const;

    QWidget* window_;
    // Each control's changes, oldest first; its child widgets lead to it.
    std::map<const QWidget*, std::deque<Change>> changes_;
    std::map<const QObject*, const QWidget*> controlOf_;
};

}  // namespace dornick::ui
