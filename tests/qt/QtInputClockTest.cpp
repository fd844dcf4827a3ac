// When input was made, on the program's clock, learnt from the window system's times of the
// input delivered: a prompt delivery teaches the origin, a late one never moves a press later
// than it was made, and a window system's clock that wrapped round (an X server's 32-bit
// milliseconds, after 49.7 days) is learnt afresh instead of dating every press weeks back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "QtTestSupport.h"
#include "platform/ui/qt/QtInputClock.h"

using namespace dornick;
using ui::InputClock;

namespace {

std::unique_ptr<QMouseEvent> Press(quint64 timestamp) {
    auto e = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                           QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                                           Qt::NoModifier);
    e->setTimestamp(timestamp);
    return e;
}

// Delivers a move made `ago` ms before now on the window system's clock `origin` ms ahead.
void DeliverMove(QWidget& to, int64_t origin, int64_t ago) {
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    move.setTimestamp(quint64(InputClock::nowMs() + origin - ago));
    QCoreApplication::sendEvent(&to, &move);
}

}  // namespace

TEST(QtInputClock, DatesPressesByTheWindowSystemsClock) {
    constexpr int64_t kOrigin = 5'000'000'000;  // beyond 32 bits, so that it can wrap below
    constexpr int64_t kWrap = int64_t(1) << 32;
    InputClock::forget();
    InputClock::watchApplication();
    QWidget w;

    // Learnt from a move delivered 400 ms late only: a press is dated no earlier than made.
    DeliverMove(w, kOrigin, 400);
    int64_t now = InputClock::nowMs();
    std::optional<int64_t> made = InputClock::madeAtMs(Press(now + kOrigin - 1000).get());
    ASSERT_TRUE(made.has_value());
    EXPECT_GE(*made, now - 1000);
    EXPECT_LE(*made, now - 1000 + 400 + 50);

    // A move delivered at once teaches the origin to within the delivery's delay.
    DeliverMove(w, kOrigin, 0);
    now = InputClock::nowMs();
    made = InputClock::madeAtMs(Press(now + kOrigin - 1000).get());
    EXPECT_NEAR(double(now - 1000), double(*made), 50);

    // The window system's clock wrapped round: its presses are dated by their own delivery,
    // then by what is learnt afresh.
    now = InputClock::nowMs();
    made = InputClock::madeAtMs(Press(now + kOrigin - kWrap).get());
    EXPECT_NEAR(double(now), double(*made), 50);
    DeliverMove(w, kOrigin - kWrap, 0);
    now = InputClock::nowMs();
    made = InputClock::madeAtMs(Press(now + kOrigin - kWrap - 300).get());
    EXPECT_NEAR(double(now - 300), double(*made), 50);

    // Input a program made carries no time.
    EXPECT_FALSE(InputClock::madeAtMs(Press(0).get()).has_value());
}
