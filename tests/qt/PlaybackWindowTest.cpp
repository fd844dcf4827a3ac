// The playback window with real widgets, as a user goes through it: load the sample log,
// chart six plots chosen in the graph configuration, play at every rate, drag the position,
// stop, close, and open it again to find the settings kept, at its minimum size and as wide as
// it goes. (PlaybackScreenTest.cpp looks at the window on screens of several sizes.)
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdlib>

#include "PlaybackWindowSupport.h"
#include "api/Operations.h"
#include "platform/ui/qt/QtControls.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "support/TempDir.h"

using namespace dornick;
using namespace dornick::qttest;
namespace pb = ids::playback;
namespace gr = ids::graph;

namespace {

// The chart window's inside, as it is on screen, against the chart's own picture.
void ExpectChartShownAsDrawn(const CLivePlaybackDataDlg& dlg) {
    auto* shown = control<ui::PictureControl>(ids::kTemplatePlayback, 7050);
    ASSERT_NE(nullptr, shown);
    const QImage screen = shown->grab().toImage();
    const ui::Picture drawn = ui::CopyPicture(dlg.chart().Picture());
    ASSERT_GT(drawn.width, 100);
    ASSERT_LE(drawn.width + 2, screen.width());
    int differing = 0;
    for (int y = 0; y < drawn.height; y += 3)
        for (int x = 0; x < drawn.width; ++x)
            if (screen.pixel(x + 1, y + 1) != drawn.at(x, y)) ++differing;
    EXPECT_EQ(0, differing);
}

constexpr int kSources[kPlotCount] = {kChannelRpm,           kChannelThrottlePosition,
                                      kChannelCoolantTemp,   kChannelBatteryVoltage,
                                      kChannelTimingAdvance, kChannelManifoldPressure};

}  // namespace

TEST(QtPlayback, AUserGoesThroughTheWindow) {
    test::TempDir dir;
    CLivePlaybackDataDlg dlg;
    Script s;
    QDialog* d = nullptr;
    auto scrollWindow = [&](QAbstractSlider::SliderAction action) {
        auto* bar = d->findChild<QScrollBar*>(QStringLiteral("windowScrollBar"));
        ASSERT_NE(nullptr, bar);
        ASSERT_TRUE(bar->isVisible());
        bar->triggerAction(action);
    };

    // Idle, at the minimum size and on a large screen.
    s.then([&] {
        d = window(ids::kTemplatePlayback);
        if (!d) return false;
        d->resize(1000, 600);
        return true;
    });
    s.wait(300);
    s.then([&] {
        // The limits count the frame, as the platform does.
        const QSize frame = d->frameGeometry().size() - d->size();
        EXPECT_EQ(QSize(1280, 750), d->frameGeometry().size());
        EXPECT_EQ(1920, d->maximumWidth() + frame.width());
        d->resize(1920, 1080);
        return true;
    });
    s.wait(300);
    s.then([&] {
        queueClick(control<QRadioButton>(ids::kTemplatePlayback, pb::kPlaybackFromFile));
        return true;
    });
    // The sample log, chosen in the file dialog.
    s.then([] { return answerFileDialog(samplePath()); });
    s.then([&] {
        auto* logs = control<QComboBox>(ids::kTemplatePlayback, pb::kSelectLog);
        return logs && logs->isEnabled() && logs->count() > 0;
    });
    // Six plots, RPM labelling the scale.
    s.then([&] {
        queueClick(control<QPushButton>(ids::kTemplatePlayback, pb::kConfigureGraph));
        return true;
    });
    s.then([&] {
        if (!window(ids::kTemplateGraph)) return false;
        for (int k = 1; k <= kPlotCount; ++k)
            choose(control<QComboBox>(ids::kTemplateGraph, gr::Source(k)), kSources[k - 1]);
        control<QRadioButton>(ids::kTemplateGraph, gr::ScaleRadio(1))->click();
        return true;
    });
    s.wait(250);
    s.then([&] {
        save(window(ids::kTemplateGraph), QStringLiteral("4007-six-plots.png"));
        queueClick(control<QPushButton>(ids::kTemplateGraph, ids::kOk));
        return true;
    });
    s.then([&] { return window(ids::kTemplateGraph) == nullptr; });
    // Play at every rate (a log of 150 records ends within the fast ones: play it again).
    for (int rate = 0; rate < 8; ++rate) {
        s.then([&, rate] {
            choose(control<QComboBox>(ids::kTemplatePlayback, pb::kRate), rate);
            static constexpr int kPeriods[] = {1, 10, 100, 250, 500, 1000, 2000, 5000};
            EXPECT_EQ(kPeriods[rate], dlg.playbackPeriod());
            auto* play = control<QPushButton>(ids::kTemplatePlayback, pb::kPlay);
            if (play->isEnabled()) play->click();
            return true;
        });
        s.wait(250);
    }
    // From the middle of the log, slowly while the pictures are taken.
    s.then([&] {
        control<QPushButton>(ids::kTemplatePlayback, pb::kStop)->click();
        choose(control<QComboBox>(ids::kTemplatePlayback, pb::kRate), 3);
        auto* bar = control<QScrollBar>(ids::kTemplatePlayback, pb::kPosition);
        bar->setSliderDown(true);
        bar->setSliderPosition(100);
        bar->setSliderDown(false);
        EXPECT_EQ(100, dlg.window().pos(pb::kPosition));
        control<QPushButton>(ids::kTemplatePlayback, pb::kPlay)->click();
        return true;
    });
    s.wait(300);
    s.then([&] {
        // As wide as it goes, the window has nothing to scroll.
        EXPECT_TRUE(d->findChild<QScrollBar*>(QStringLiteral("windowScrollBar"))->isHidden());
        EXPECT_EQ(kPlotCount, PlotColoursShown(dlg));
        d->resize(1000, 600);
        return true;
    });
    s.wait(300);
    s.then([&] {
        for (int i = 0; i < 4; ++i) scrollWindow(QAbstractSlider::SliderPageStepAdd);
        return true;
    });
    s.wait(300);
    s.then([&] {
        EXPECT_EQ(kPlotCount, PlotColoursShown(dlg));
        control<QPushButton>(ids::kTemplatePlayback, pb::kStop)->click();
        return true;
    });
    // Dragging the thumb moves the values, not the chart; releasing it redraws the chart.
    s.then([&] {
        ExpectChartShownAsDrawn(dlg);
        auto* bar = control<QScrollBar>(ids::kTemplatePlayback, pb::kPosition);
        const std::vector<uint32_t> before = ui::CopyPicture(dlg.chart().Picture()).pixels;
        const QString timeBefore =
            control<QComboBox>(ids::kTemplatePlayback, pb::kSampleTime)->currentText();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->value() > 60 ? 20 : 120);
        EXPECT_NE(timeBefore,
                  control<QComboBox>(ids::kTemplatePlayback, pb::kSampleTime)->currentText());
        EXPECT_EQ(before, ui::CopyPicture(dlg.chart().Picture()).pixels);
        bar->setSliderDown(false);
        EXPECT_NE(before, ui::CopyPicture(dlg.chart().Picture()).pixels);
        return true;
    });
    s.wait(100);
    s.then([&] {
        ExpectChartShownAsDrawn(dlg);
        QueueClose(d);
        return true;
    });
    RunToTheEnd(dlg, s);

    // Opened again: the six plots and the scale come back from the settings file.
    Script again;
    again.wait(200);
    again.then([&] {
        QDialog* w = window(ids::kTemplatePlayback);
        if (!w) return false;
        for (int k = 1; k <= kPlotCount; ++k) {
            EXPECT_EQ(kSources[k - 1], g_plotTable.plot(k).source) << k;
            auto* square = control<ui::ColourSwatch>(ids::kTemplatePlayback, pb::PlotMaxSquare(k));
            EXPECT_TRUE(square && square->colour() == PlotColour(k)) << k;
        }
        EXPECT_EQ(1, g_plotTable.scalePlot);
        EXPECT_EQ(QStringLiteral("12000.0"),
                  control<QLabel>(ids::kTemplatePlayback, pb::kFirstScaleLabel)->text());
        QMetaObject::invokeMethod(
            w, [w] { w->reject(); }, Qt::QueuedConnection);
        return true;
    });
    Driver driver([&] { return again(); }, 20000);
    EXPECT_EQ(1, api::LivePlaybackData());
    EXPECT_TRUE(driver.done());
}
