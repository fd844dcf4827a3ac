#pragma once
// When the user pressed a button or a key, on this program's own clock.
//
// Input events carry the window system's time of the press (the X server's, the compositor's),
// which runs at the pace of our monotonic clock from an origin of its own. That origin is learnt
// from the input the application is given: no event is delivered before it was made, so an
// event's time less our time at its delivery is never more than the origin's offset, and the
// largest such difference seen is the offset, short of it by the shortest delivery delay seen
// (a millisecond or so once input reached any window of the program while its loop waited for
// it). A press is therefore never taken as made earlier than it was; at worst a little later.
#include <QObject>
#include <cstdint>
#include <optional>

class QEvent;

namespace dornick::ui {

class InputClock final : public QObject {
public:
    // Learns from every input event the application (the current one) delivers from now on.
    static void watchApplication();
    // Now, in milliseconds of the monotonic clock the guard's records use.
    static int64_t nowMs();
    // When the user made `event` (a press, a key or a move), in nowMs()'s terms; nothing for
    // other events and for events that carry no time (made by a program, not by a user).
    static std::optional<int64_t> madeAtMs(const QEvent* event);
    // Forgets what was learnt, as when the window system's clock changed.
    static void forget();

    // A clock whose events differ from what was learnt by more than this has changed (an X
    // server's 32-bit milliseconds wrap every 49.7 days): what was learnt is dropped.
    static constexpr int64_t kClockChangeMs = 3'600'000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void learn(const QEvent* event, int64_t deliveredMs);
};

}  // namespace dornick::ui
