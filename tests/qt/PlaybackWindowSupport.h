#pragma once
// What the tests of the playback window with real widgets share: steps run in order while the
// window runs modally, its controls by id, the user's clicks and choices, and what the chart
// shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "QtTestSupport.h"
#include "device/LiveTunerProtocol.h"
#include "platform/ui/qt/QtControls.h"
#include "playback/LivePlaybackDataDlg.h"
#include "playback/PlaybackSettings.h"
#include "resources/ControlIds.h"
#include "sim/LiveTunerSim.h"
#include "sim/SimulatorBus.h"
#include "support/TempDir.h"

namespace dornick::qttest {

// A simulated Live Tuner on the device bus for as long as this lives, streaming full records.
struct StreamingLiveTuner {
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();
    DeviceBus* previous = nullptr;

    StreamingLiveTuner() {
        tuner->setLatencyMs(3);
        tuner->status().state |= state::kFullDiagnosticsBit;
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        previous = setDeviceBus(&bus);
    }
    ~StreamingLiveTuner() { setDeviceBus(previous); }
    StreamingLiveTuner(const StreamingLiveTuner&) = delete;
    StreamingLiveTuner& operator=(const StreamingLiveTuner&) = delete;
};

// A settings file with six plots of these sources and limits, plot 1 labelling the scale, and
// the analog inputs in plain volts.
inline void WriteSixPlots(const test::TempDir& dir, const int (&sources)[kPlotCount],
                          const int32_t (&limits)[kPlotCount][2]) {
    PlaybackSettings settings;
    settings.scale = {0, 500, 0, 500};
    for (int k = 1; k <= kPlotCount; ++k)
        settings.plots.plot(k) = PlotSlot{0, sources[k - 1], limits[k - 1][0], limits[k - 1][1]};
    settings.plots.scalePlot = 1;
    const std::vector<unsigned char> bytes = EncodeSettings(settings);
    dir.file("data/Quorvane/settings.bak", std::string(bytes.begin(), bytes.end()));
}

// Steps run in order from the driver's ticks; a step returns true when it is done.
class Script {
public:
    void then(std::function<bool()> step) { steps_.push_back(std::move(step)); }
    void wait(int ms) {
        auto timer = std::make_shared<QElapsedTimer>();
        then([timer, ms] {
            if (!timer->isValid()) timer->start();
            return timer->elapsed() >= ms;
        });
    }
    bool operator()() {
        while (next_ < steps_.size() && steps_[next_]()) ++next_;
        return next_ == steps_.size();
    }
    size_t reached() const { return next_; }

private:
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
};

// Runs the window through the script, which must get to its end and close the window.
inline void RunToTheEnd(CLivePlaybackDataDlg& dlg, Script& script) {
    Driver driver([&] { return script(); }, 60000);
    EXPECT_EQ(ui::IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(driver.done()) << "stopped at step " << script.reached();
}
// Closes `d` with its close box, from the event loop.
inline void QueueClose(QDialog* d) {
    QMetaObject::invokeMethod(
        d, [d] { d->reject(); }, Qt::QueuedConnection);
}

inline QDialog* window(int templateId) {
    return qobject_cast<QDialog*>(findTopLevel(QString::number(templateId)));
}
template <class W>
W* control(int templateId, int id) {
    QDialog* d = window(templateId);
    return d ? d->findChild<W*>(QString::number(id)) : nullptr;
}
// A click as the user makes it, from the event loop (a modal window may open in it).
inline void queueClick(QAbstractButton* b) {
    ASSERT_NE(nullptr, b);
    QMetaObject::invokeMethod(
        b, [b] { b->click(); }, Qt::QueuedConnection);
}
// A choice in a list as the user makes it.
inline void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}
// Answers the open file dialog with `path`, typed into its name field; false while none is open.
inline bool answerFileDialog(const QString& path) {
    auto* files = qobject_cast<QFileDialog*>(findTopLevel(QStringLiteral("filedialog")));
    if (!files) return false;
    QMetaObject::invokeMethod(
        files,
        [files, path] {
            // The name as typed: the file list fills in only later.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            static_cast<QDialog*>(files)->accept();
        },
        Qt::QueuedConnection);
    return true;
}
inline void save(QWidget* w, const QString& name) {
    const QString path = pictureDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    std::printf("picture: %s\n", qPrintable(path));
}
inline QString samplePath() {
    return QStringLiteral(DORNICK_TEST_DATA_DIR "/sample.ltl");
}

// How many of the six plot colours the chart shows.
inline int PlotColoursShown(const CLivePlaybackDataDlg& dlg) {
    const ui::Picture p = ui::CopyPicture(dlg.chart().Picture());
    int found = 0;
    for (int k = 1; k <= kPlotCount; ++k) {
        const uint32_t c = ChartArgb(PlotColour(k));
        found += std::find(p.pixels.begin(), p.pixels.end(), c) != p.pixels.end();
    }
    return found;
}

}  // namespace dornick::qttest
