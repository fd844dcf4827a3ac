// The host's window on entry points of the test's own: what its device lights say, and that
// no probe of the devices starts while another call into the library runs (a probe may run
// the Live Tuner's firmware update, whose device events come in meanwhile).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <memory>
#include <utility>

#include "AnalysisWindow.h"
#include "HostWindow.h"
#include "support/AnalysisLogs.h"
#include "support/TempDir.h"

using namespace dornick::host;

namespace {

struct Calls {
    HostWindow* window = nullptr;
    std::array<int, 3> answer = {0, 0, 0};
    int probes = 0;
    int depth = 0;
    int deepest = 0;
    // The next probe runs an update, whose device events arrive while it runs.
    bool updates = false;
};
Calls g_calls;

int Probe(int* pod, int* tuner, int* boot) {
    ++g_calls.probes;
    g_calls.deepest = std::max(g_calls.deepest, ++g_calls.depth);
    if (g_calls.window && std::exchange(g_calls.updates, false)) g_calls.window->refreshDevices();
    *pod = g_calls.answer[0];
    *tuner = g_calls.answer[1];
    *boot = g_calls.answer[2];
    --g_calls.depth;
    return 0;
}

int Update() {
    if (g_calls.window) g_calls.window->refreshDevices();
    return 1;
}

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct HostWindowTest : ::testing::Test {
    DornickLibrary library;
    std::unique_ptr<HostWindow> window;

    void open(std::array<int, 3> answer) {
        g_calls = Calls{};
        g_calls.answer = answer;
        library.checkUSBConnected = &Probe;
        library.liveUpdateFirmware = &Update;
        window = std::make_unique<HostWindow>(library, QString(), false);
        g_calls.window = window.get();
    }
    ~HostWindowTest() override { g_calls.window = nullptr; }
    QString light(int row) {
        return window->findChild<QLabel*>(QStringLiteral("light%1").arg(row))->text();
    }
};

}  // namespace

TEST_F(HostWindowTest, ABootloaderOnTheBusIsALiveTunerThatNeedsFirmware) {
    open({0, 0, 1});
    EXPECT_EQ(QStringLiteral("in its bootloader: needs firmware"), light(2));
    g_calls.answer = {0, 1, 0};
    window->refreshDevices();
    Wait(400);
    EXPECT_EQ(QStringLiteral("connected"), light(1));
    EXPECT_EQ(QStringLiteral("not connected"), light(2));
}

TEST_F(HostWindowTest, NoProbeStartsWhileAnotherCallRuns) {
    open({0, 1, 0});
    // A probe whose update made the devices come and go: they are probed again after it, once.
    g_calls.probes = 0;
    g_calls.updates = true;
    window->refreshDevices();
    Wait(400);
    EXPECT_EQ(1, g_calls.deepest);
    EXPECT_EQ(2, g_calls.probes);

    // An update by hand: the device events it causes are probed after it ended.
    g_calls.probes = 0;
    window->findChild<QPushButton*>(QStringLiteral("LiveUpdateFirmware"))->click();
    Wait(400);
    EXPECT_EQ(1, g_calls.deepest);
    EXPECT_GE(g_calls.probes, 1);
    EXPECT_LE(g_calls.probes, 2);
}

// The window as a user meets it: its width kept whatever the status line says, "Check devices"
// telling when it ran, and the whole window within a 1080-line screen (the suite runs it at
// 100 % and, with QT_SCALE_FACTOR=2, at 200 %). The pictures are left in the test's folder.
TEST_F(HostWindowTest, KeepsItsWidthAndFitsTheScreen) {
    open({1, 1, 0});
    window->resize(560, window->sizeHint().height());
    window->show();
    Wait(100);
    const int width = window->width();
    const QLabel* checked = window->findChild<QLabel*>(QStringLiteral("checkedAt"));
    ASSERT_NE(nullptr, checked);
    EXPECT_TRUE(checked->text().startsWith(QStringLiteral("Last checked at "))) << checked->text().toStdString();

    window->findChild<QPushButton*>(QStringLiteral("LiveUpdateFirmware"))->click();
    Wait(200);
    const QLabel* status = window->findChild<QLabel*>(QStringLiteral("status"));
    EXPECT_TRUE(status->text().contains(QStringLiteral("ended at"))) << status->text().toStdString();
    EXPECT_EQ(width, window->width());
    EXPECT_LE(window->sizeHint().width(), width);

    // In device pixels, with room for a title bar and a panel.
    const QImage picture = window->grab().toImage();
    const double scale = window->devicePixelRatioF();
    picture.save(QStringLiteral("host-window-%1.png").arg(static_cast<int>(scale * 100)));
    constexpr int kScreenLines = 1080, kFrameAndPanel = 40;  // logical pixels
    EXPECT_LE(window->height() * scale + kFrameAndPanel * scale, kScreenLines)
        << window->height() << " px at " << scale;
}

// Without the library found, the window says so first, and neither that it is ready nor that
// its devices are simulated.
TEST_F(HostWindowTest, WithoutTheLibraryItSaysSoFirst) {
    g_calls = Calls{};
    DornickLibrary none;
    HostWindow bare(none, QStringLiteral("libdornick.so: cannot open shared object file"), true);
    EXPECT_EQ(nullptr, bare.findChild<QLabel*>(QStringLiteral("demoBanner")));
    const auto* layout = qobject_cast<QVBoxLayout*>(bare.layout());
    ASSERT_NE(nullptr, layout);
    const auto* first = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("The library could not be loaded")))
        << first->text().toStdString();
    const QString status = bare.findChild<QLabel*>(QStringLiteral("status"))->text();
    EXPECT_FALSE(status.contains(QStringLiteral("Ready"))) << status.toStdString();
}

// A log file given to the host (as the file manager does) opens in the analysis window; a
// firmware file is named with the operations that take it.
TEST_F(HostWindowTest, AFileGivenToTheHostOpensWhereItIsRead) {
    open({1, 1, 0});
    dornick::test::TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
    const std::vector<unsigned char> bytes = dornick::test::LogFileBytes({{true, dornick::test::Ride(30)}});
    const std::string log = dir.file("ride.ltl", std::string(bytes.begin(), bytes.end()));
    window->openGivenFile(QString::fromStdString(log));
    AnalysisWindow* analysis = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<AnalysisWindow*>(w); a && a->isVisible()) analysis = a;
    ASSERT_NE(nullptr, analysis);
    EXPECT_EQ(QStringLiteral("ride.ltl"), analysis->findChild<QLabel*>(QStringLiteral("fileLine"))->text());
    const QLabel* status = window->findChild<QLabel*>(QStringLiteral("status"));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("ride.ltl is open in Analyse Log")));

    window->openGivenFile(QString::fromStdString(dir.file("ecu.dud", "firmware")));
    EXPECT_TRUE(status->text().contains(QStringLiteral("Flash ECU Firmware"))) << status->text().toStdString();
    analysis->close();
    unsetenv("XDG_CONFIG_HOME");
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
