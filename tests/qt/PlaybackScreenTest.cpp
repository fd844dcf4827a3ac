// The playback window on the screen it runs on (1920 x 1080 unless DORNICK_TEST_SCREEN says
// otherwise; the suite runs this test again on 1280 x 750, 1366 x 768 and 3840 x 2160 at 200 %):
// it opens within the screen, at its minimum size its scroll bar is on screen and the wheel
// scrolls it, as large as the screen allows every control is in reach (in view, whole and apart
// on a full-HD screen), and the chart takes the room. Pictures of it idle, playing six plots and
// streaming while it logs are left for a person to look at.
#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "PlaybackWindowSupport.h"
#include "platform/ui/qt/QtDialogLayout.h"
#include "platform/ui/qt/QtDialogWindow.h"
#include "resources/DialogTemplate.h"

using namespace dornick;
using namespace dornick::qttest;
namespace pb = ids::playback;

namespace {

// "1366x768", or "3840x2160@200%" for a screen shown at 200 %.
std::string ScreenName() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen->devicePixelRatio();
    const QSize pixels = screen->geometry().size() * scale;
    return std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) +
           (scale != 1 ? "@" + std::to_string(int(scale * 100)) + "%" : std::string());
}

QRect Framed(const QWidget* d) {
    return d->frameGeometry();
}
QRect Available(const QWidget* d) {
    return d->screen()->availableGeometry();
}
// Resizes `d` so that its frame is `size`.
void ResizeFrame(QWidget* d, QSize size) {
    d->resize(size - (d->frameGeometry().size() - d->size()));
}
QScrollBar* WindowBar(QWidget* d) {
    return d->findChild<QScrollBar*>(QStringLiteral("windowScrollBar"));
}
// The client area above the window's own scroll bar.
QRect Content(QWidget* d) {
    QScrollBar* bar = WindowBar(d);
    return QRect(0, 0, d->width(), d->height() - (bar && bar->isVisible() ? bar->height() : 0));
}
// A wheel turned over `w`, as the application delivers the window system's (to the widget,
// then on up to the window while nobody takes it).
void Wheel(QWidget* w, QPoint angle) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(w, &e);
}

// Channels that the sample log's short records and the simulated engine both move.
constexpr int kSources[kPlotCount] = {kChannelRpm,           kChannelThrottlePosition,
                                      kChannelCoolantTemp,   kChannelBatteryVoltage,
                                      kChannelTimingAdvance, kChannelManifoldPressure};
constexpr int32_t kLimits[kPlotCount][2] = {{0, 9000}, {0, 100}, {-20, 120},
                                            {8, 16},   {0, 50},  {0, 110}};

// Every control of the template where the user can reach it: within the content that the
// window shows or scrolls to (`reach` pixels beyond its client width), and on a window that
// shows it all, inside the client area, whole (as wide as its text needs) and apart from the
// others.
void ExpectEveryControlInReach(ui::QtDialogWindow& qt, int reach) {
    const DialogTemplate& tpl = *FindDialogTemplate(ids::kTemplatePlayback);
    QDialog* d = qt.dialog();
    const QRect content = Content(d);
    const bool allInView = reach == 0;
    std::vector<std::pair<int, QRect>> placed;
    for (const ControlTemplate& c : tpl.controls) {
        SCOPED_TRACE(c.id);
        const QWidget* w = qt.control(c.id);
        ASSERT_NE(nullptr, w);
        const QRect r = w->geometry();
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), content.right() + reach);
        EXPECT_TRUE(r.top() >= 0 && r.bottom() <= content.bottom())
            << r.top() << ".." << r.bottom();
        if (!allInView) continue;
        EXPECT_TRUE(content.contains(r));
        EXPECT_GE(r.width(), ui::TextWidthNeeded(c, w)) << c.text;
        for (const auto& [other, otherRect] : placed)
            EXPECT_FALSE(r.intersects(otherRect)) << "covers " << other;
        placed.push_back({c.id, r});
    }
}

}  // namespace

TEST(PlaybackScreen, FitsTheScreenAndGivesTheChartItsRoom) {
    const std::string screen = ScreenName();
    SCOPED_TRACE(screen);
    auto picture = [&](QWidget* d, const char* what) {
        const QString name = QString::fromStdString("4004-" + screen + "-" + what);
        save(d, name + QStringLiteral(".png"));
        // On a display with a window manager, the screen as the user sees it too.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            const QString path =
                pictureDir() + QLatin1Char('/') + name + QStringLiteral("-screen.png");
            EXPECT_TRUE(d->screen()->grabWindow(0).save(path));
            std::printf("picture: %s\n", qPrintable(path));
        }
    };
    test::TempDir dir;
    WriteSixPlots(dir, kSources, kLimits);
    const std::string logPath = dir.file("live.ltl");
    StreamingLiveTuner liveTuner;

    CLivePlaybackDataDlg dlg;
    Script s;
    QDialog* d = nullptr;
    ui::QtDialogWindow* qt = nullptr;
    QRect chartAtMinimum;
    int clientHeightAtMinimum = 0;
    auto chart = [&] { return qt->control(pb::kChartPlaceholder)->geometry(); };
    auto click = [&](int id) { queueClick(control<QAbstractButton>(ids::kTemplatePlayback, id)); };

    s.then([&] {
        d = window(ids::kTemplatePlayback);
        if (!d) return false;
        qt = ui::QtDialogWindow::from(&dlg.window());
        return true;
    });
    s.wait(200);
    // It opens within the screen.
    s.then([&] {
        EXPECT_TRUE(Available(d).contains(Framed(d)))
            << "window " << Framed(d).width() << "x" << Framed(d).height();
        ResizeFrame(d, QSize(1280, 750));
        return true;
    });
    s.wait(300);
    // At the smallest size it takes (the screen's, where that is smaller), its scroll bar is on
    // screen and the wheel and a sideways swipe scroll it, a fifth of the range a notch.
    s.then([&] {
        EXPECT_TRUE(Available(d).contains(Framed(d)));
        QScrollBar* bar = WindowBar(d);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(d->rect().contains(bar->geometry()));
        int minimum, range, page;
        dlg.window().range(ui::kWindowScrollBar, minimum, range, page);
        EXPECT_EQ(1920 - d->width(), range);
        ExpectEveryControlInReach(*qt, range);
        const int step = range / 5;
        QWidget* field = qt->control(pb::kSampleTime);  // disabled: the wheel passes it on
        QWidget* box = qt->control(pb::kAnalog2Five);   // without the focus: likewise
        const struct {
            QWidget* over;
            QPoint angle;
            int offset;
        } turns[] = {{d, {0, -120}, step},   {d, {-120, 0}, 2 * step}, {d, {0, 240}, 0},
                     {bar, {0, -120}, step}, {field, {0, 120}, 0},     {box, {0, -120}, step},
                     {box, {0, 120}, 0},     {d, {0, 60}, 0}};
        for (const auto& turn : turns) {
            Wheel(turn.over, turn.angle);
            EXPECT_EQ(turn.offset, dlg.scrollOffset()) << turn.over->objectName().toStdString();
        }
        chartAtMinimum = chart();
        clientHeightAtMinimum = Content(d).height();
        picture(d, "idle-minimum");
        d->showMaximized();
        return true;
    });
    s.wait(400);
    // As large as the screen allows: the chart takes the height, and on a full-HD screen every
    // control is in view.
    s.then([&] {
        EXPECT_TRUE(Available(d).contains(Framed(d)))
            << Framed(d).x() << "," << Framed(d).y() << " " << Framed(d).width() << "x"
            << Framed(d).height() << " client " << d->geometry().x() << "," << d->geometry().y()
            << " " << d->width() << "x" << d->height() << " on " << Available(d).width() << "x"
            << Available(d).height();
        int minimum, range, page;
        dlg.window().range(ui::kWindowScrollBar, minimum, range, page);
        ExpectEveryControlInReach(*qt, range);
        if (Available(d).width() >= 1920) {
            EXPECT_EQ(0, range);
        }
        EXPECT_EQ(chartAtMinimum.height() + Content(d).height() - clientHeightAtMinimum,
                  chart().height());
        // The scale runs down the chart's height, the limits' row just under it.
        const QRect bottomLabel = qt->control(pb::kLastScaleLabel)->geometry();
        EXPECT_NEAR(chart().bottom(), bottomLabel.center().y(), 2);
        EXPECT_GT(qt->control(pb::kMinLabel)->geometry().top(), chart().bottom());
        // The chart is made at its place, drawing as far as the window shows it.
        EXPECT_EQ(chart(), qt->control(pb::kChart)->geometry());
        EXPECT_EQ(std::min(chart().width() - 2, d->width() - chart().left() - 1),
                  dlg.chart().clientRect().right);
        EXPECT_EQ(chart().height() - 2, dlg.chart().clientRect().bottom);
        std::printf("%s: window %dx%d, chart drawing area %dx%d\n", screen.c_str(),
                    Framed(d).width(), Framed(d).height(), dlg.chart().clientRect().right,
                    dlg.chart().clientRect().bottom);
        picture(d, "idle");
        click(pb::kPlaybackFromFile);
        return true;
    });
    s.then([] { return answerFileDialog(samplePath()); });
    s.then([&] {
        auto* logs = control<QComboBox>(ids::kTemplatePlayback, pb::kSelectLog);
        if (!logs || !logs->isEnabled() || logs->count() == 0) return false;
        choose(control<QComboBox>(ids::kTemplatePlayback, pb::kRate), 1);
        click(pb::kPlay);
        return true;
    });
    s.wait(1500);
    s.then([&] {
        EXPECT_EQ(kPlotCount, PlotColoursShown(dlg));
        picture(d, "playing");
        click(pb::kStream);
        return true;
    });
    s.wait(2000);
    s.then([&] {
        EXPECT_EQ(CLivePlaybackDataDlg::ModeStreamLive, dlg.controlMode());
        click(pb::kStartLogToFile);
        return true;
    });
    s.then([&] { return answerFileDialog(QString::fromStdString(logPath)); });
    s.wait(1500);
    s.then([&] {
        EXPECT_TRUE(dlg.loggingToFile());
        const QString line = control<QLabel>(ids::kTemplatePlayback, pb::kLogStatusLine)->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("Logging to live.ltl: "))) << line.toStdString();
        picture(d, "streaming-logging");
        click(pb::kStopLogToFile);
        return true;
    });
    s.wait(100);
    s.then([&] {
        QueueClose(d);
        return true;
    });
    RunToTheEnd(dlg, s);
}
