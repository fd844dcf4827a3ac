#include "platform/ui/qt/QtLateInputGuard.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace dornick::ui {

LateInputGuard::LateInputGuard() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { check(); });
}

void LateInputGuard::hold(QWidget* control) {
    if (!control) return;
    std::vector<QObject*> objects = {control};
    for (QWidget* child : control->findChildren<QWidget*>()) objects.push_back(child);
    for (QObject* o : objects) {
        if (std::find(held_.begin(), held_.end(), o) != held_.end()) continue;
        o->installEventFilter(this);
        held_.emplace_back(o);
    }
    // Every hold gets its full settling time.
    armed_.start();
    timer_.start(kSettleMs);
}

bool LateInputGuard::holding(const QWidget* control) const {
    return std::find(held_.begin(), held_.end(), control) != held_.end();
}

bool LateInputGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

void LateInputGuard::check() {
    // A check that comes late means a step held the loop up: input may still be queued.
    if (armed_.elapsed() > kSettleMs + kLatenessMs) {
        armed_.start();
        timer_.start(kSettleMs);
        return;
    }
    releaseAll();
}

void LateInputGuard::releaseAll() {
    for (const QPointer<QObject>& o : held_)
        if (o) o->removeEventFilter(this);
    held_.clear();
}

}  // namespace dornick::ui
