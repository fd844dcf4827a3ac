#pragma once
// Clicks that waited while a control was disabled are not acted on once it is enabled again.
//
// A dialog step that blocks the thread (an ECU erase takes seconds) leaves the user's clicks
// queued; a control disabled for that step and enabled at its end would take them as soon as
// the step returns, as if they had been made on an enabled control. A control enabled again
// drops mouse presses until the event loop has run on time for a moment after the enable: by
// then whatever was queued has been delivered.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QWidget;

namespace dornick::ui {

class LateInputGuard final : public QObject {
public:
    LateInputGuard();
    // `control` was just enabled again.
    void hold(QWidget* control);
    bool holding(const QWidget* control) const;

    // How long the loop must run on time after an enable, and how late a check may come and
    // still count as on time.
    static constexpr int kSettleMs = 50;
    static constexpr int kLatenessMs = 25;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();
    void releaseAll();

    std::vector<QPointer<QObject>> held_;  // the controls and their child widgets
    QTimer timer_;
    QElapsedTimer armed_;
};

}  // namespace dornick::ui
