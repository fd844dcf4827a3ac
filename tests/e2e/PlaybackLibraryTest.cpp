// The playback window through the shared library, as the host calls it: a log file chosen in
// the file dialog plays in the window of a Qt host, and the window closes like any other.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <vector>

#include "dornick/Dornick.h"
#include "support/TempDir.h"

namespace {

QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

template <class W>
W* playbackControl(int id) {
    QWidget* d = topLevel(QStringLiteral("4004"));
    return d ? d->findChild<W*>(QString::number(id)) : nullptr;
}

void clickLater(QAbstractButton* b) {
    QMetaObject::invokeMethod(
        b, [b] { b->click(); }, Qt::QueuedConnection);
}

void closePlaybackWindowLater() {
    auto* window = qobject_cast<QDialog*>(topLevel(QStringLiteral("4004")));
    QMetaObject::invokeMethod(
        window, [window] { window->reject(); }, Qt::QueuedConnection);
}

// Runs the steps in order every 20 ms while the library's window is up (a step returns false
// until it is done); after 30 s every open dialog is ended, so a stuck run fails, not hangs.
struct StepDriver {
    explicit StepDriver(std::vector<std::function<bool()>>& steps) {
        limit.start();
        QObject::connect(&timer, &QTimer::timeout, [this, &steps] {
            while (next < steps.size() && steps[next]()) ++next;
            if (limit.elapsed() > 30000) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(0);
            }
        });
        timer.start(20);
    }
    size_t next = 0;
    QElapsedTimer limit;
    QTimer timer;
};

}  // namespace

TEST(LibraryPlayback, ASampleLogPlaysInTheHostsWindow) {
    setenv("DORNICK_SIMULATOR", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    dornick::test::TempDir store;  // the window's settings and remembered folders
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    void* library = dlopen(DORNICK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto play = reinterpret_cast<decltype(&::LivePlaybackData)>(dlsym(library, "LivePlaybackData"));
    ASSERT_NE(nullptr, play);

    // The user's steps, each taken once the window shows what it needs.
    std::vector<std::function<bool()>> steps;
    QString title, firstTime, laterTime;
    steps.push_back([&] {
        auto* file = playbackControl<QAbstractButton>(7033);
        if (!file) return false;
        title = topLevel(QStringLiteral("4004"))->windowTitle();
        clickLater(file);
        return true;
    });
    steps.push_back([&] {
        auto* files = qobject_cast<QFileDialog*>(topLevel(QStringLiteral("filedialog")));
        if (!files) return false;
        QMetaObject::invokeMethod(
            files,
            [files] {
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QStringLiteral(DORNICK_TEST_DATA_DIR "/sample.ltl"));
                QMetaObject::invokeMethod(files, "accept");
            },
            Qt::QueuedConnection);
        return true;
    });
    steps.push_back([&] {
        auto* logs = playbackControl<QComboBox>(5050);
        if (!logs || logs->count() != 3) return false;
        firstTime = playbackControl<QComboBox>(5048)->currentText();
        clickLater(playbackControl<QAbstractButton>(7031));
        return true;
    });
    QElapsedTimer playing;
    steps.push_back([&] {
        if (!playing.isValid()) playing.start();
        if (playing.elapsed() < 700) return false;
        laterTime = playbackControl<QComboBox>(5048)->currentText();
        playbackControl<QAbstractButton>(7032)->click();
        closePlaybackWindowLater();
        return true;
    });
    StepDriver driver(steps);

    EXPECT_EQ(1, play());
    EXPECT_EQ(steps.size(), driver.next);
    EXPECT_EQ(QStringLiteral("Live Tuner Playback Logs (simulated devices)"), title);
    EXPECT_FALSE(firstTime.isEmpty());
    EXPECT_NE(firstTime, laterTime);
}

// The demo's Live Tuner streams its engine into the host's window: every field moves, Timing +
// shows in the stream, and Start / Stop Log to File leave a log that plays back in the window.
TEST(LibraryPlayback, TheDemoEngineStreamsAndItsLogPlaysBack) {
    setenv("DORNICK_SIMULATOR", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    dornick::test::TempDir store;
    const QString logPath = QString::fromStdString(store.file("ride.ltl"));
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    void* library = dlopen(DORNICK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto play = reinterpret_cast<decltype(&::LivePlaybackData)>(dlsym(library, "LivePlaybackData"));
    ASSERT_NE(nullptr, play);

    auto text = [](int id) {
        auto* field = playbackControl<QComboBox>(id);
        return field ? field->currentText() : QString();
    };
    auto answerFile = [&] {
        auto* files = qobject_cast<QFileDialog*>(topLevel(QStringLiteral("filedialog")));
        if (!files) return false;
        QMetaObject::invokeMethod(
            files,
            [files, logPath] {
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(logPath);
                QMetaObject::invokeMethod(files, "accept");
            },
            Qt::QueuedConnection);
        return true;
    };
    QElapsedTimer since;
    auto waited = [&](int ms) {
        if (!since.isValid()) since.start();
        if (since.elapsed() < ms) return false;
        since.invalidate();
        return true;
    };
    std::vector<std::function<bool()>> steps;
    QString rpm, pulseWidth, timingAdjust;
    steps.push_back([&] {
        auto* stream = playbackControl<QAbstractButton>(7034);
        if (!stream) return false;
        clickLater(stream);
        return true;
    });
    steps.push_back([&] {
        // Three seconds of the engine: cranked, started, idling.
        if (!waited(3000)) return false;
        rpm = text(5025);
        pulseWidth = text(5032);
        clickLater(playbackControl<QAbstractButton>(7025));  // Timing +
        clickLater(playbackControl<QAbstractButton>(7015));  // Start Log to File
        return true;
    });
    steps.push_back(answerFile);
    steps.push_back([&] {
        if (!waited(1000)) return false;
        timingAdjust = text(5023);
        clickLater(playbackControl<QAbstractButton>(7016));  // Stop Log to File
        clickLater(playbackControl<QAbstractButton>(7033));  // Playback Log from File
        return true;
    });
    steps.push_back(answerFile);
    steps.push_back([&] {
        auto* logs = playbackControl<QComboBox>(5050);
        if (!logs || logs->count() != 1) return false;
        closePlaybackWindowLater();
        return true;
    });
    StepDriver driver(steps);

    EXPECT_EQ(1, play());
    EXPECT_EQ(steps.size(), driver.next);
    EXPECT_GT(rpm.toInt(), 900);
    EXPECT_GT(pulseWidth.toDouble(), 0.5);  // full diagnostics: every field moves
    EXPECT_EQ(QStringLiteral("0.2"), timingAdjust);
    const std::vector<unsigned char> log = dornick::test::TempDir::read(logPath.toStdString());
    ASSERT_GT(log.size(), 2u + 528);
    EXPECT_EQ(0u, (log.size() - 2) % 528);
}
