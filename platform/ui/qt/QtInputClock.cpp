#include "platform/ui/qt/QtInputClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QPointer>
#include <chrono>

namespace dornick::ui {

namespace {

// The window system's time less ours, as learnt; none yet.
std::optional<int64_t> g_offset;
QPointer<QCoreApplication> g_watched;

// Events that come straight from the window system, stamped when the user made them. Events Qt
// makes up from them (hover, enter) may carry an older time or none.
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

std::optional<int64_t> EventTime(const QEvent* event) {
    if (!IsUserInput(event)) return std::nullopt;
    const quint64 t = static_cast<const QInputEvent*>(event)->timestamp();
    // Zero: made by a program. Beyond half the range: no window system's milliseconds.
    if (t == 0 || t > quint64(INT64_MAX / 2)) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace

void InputClock::watchApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_watched == app) return;
    static InputClock filter;
    app->installEventFilter(&filter);
    g_watched = app;
}

int64_t InputClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void InputClock::learn(const QEvent* event, int64_t deliveredMs) {
    const std::optional<int64_t> t = EventTime(event);
    if (!t) return;
    const int64_t sample = *t - deliveredMs;
    if (!g_offset || sample > *g_offset + kClockChangeMs || sample < *g_offset - kClockChangeMs)
        g_offset = sample;
    else if (sample > *g_offset)
        g_offset = sample;
}

std::optional<int64_t> InputClock::madeAtMs(const QEvent* event) {
    const std::optional<int64_t> t = EventTime(event);
    if (!t) return std::nullopt;
    // The event itself bounds the offset too, should it be the first one seen.
    learn(event, nowMs());
    return *t - *g_offset;
}

void InputClock::forget() {
    g_offset.reset();
}

bool InputClock::eventFilter(QObject* watched, QEvent* event) {
    if (IsUserInput(event)) learn(event, nowMs());
    return QObject::eventFilter(watched, event);
}

}  // namespace dornick::ui
