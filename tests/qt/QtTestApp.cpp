// One QApplication for the whole run, as a Qt host has; offscreen unless told otherwise, on a
// screen of a known size: 1920 x 1080 pixels, or DORNICK_TEST_SCREEN ("1366x768", or
// "3840x2160@2" for a screen shown at 200 %).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "QtTestSupport.h"
#include "platform/ui/UiBackend.h"

namespace dornick::qttest {

QString pictureDir() {
    QString dir = QDir::current().absoluteFilePath(QStringLiteral("qt-pictures"));
    QDir().mkpath(dir);
    return dir;
}

namespace {

// The screen the offscreen platform shows, in device pixels.
struct TestScreen {
    int width = 1920, height = 1080;
    int scale = 1;  // 2: shown at 200 %
};

TestScreen testScreen() {
    TestScreen s;
    const char* wanted = std::getenv("DORNICK_TEST_SCREEN");
    if (wanted && *wanted && std::sscanf(wanted, "%dx%d@%d", &s.width, &s.height, &s.scale) < 2) {
        std::fprintf(stderr, "DORNICK_TEST_SCREEN=%s is not WIDTHxHEIGHT[@SCALE]\n", wanted);
        std::abort();
    }
    return s;
}

int g_argc = 1;
char g_arg0[] = "dornick_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

// The offscreen platform's screen, with window frames, from a file it reads at start.
std::string OffscreenScreenFile(const TestScreen& s) {
    char path[] = "/tmp/dornick-qt-screen-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    const std::string json =
        "{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
        "\"width\": " +
        std::to_string(s.width) + ", \"height\": " + std::to_string(s.height) +
        ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
    const bool written = write(fd, json.data(), json.size()) == ssize_t(json.size());
    close(fd);
    return written ? path : std::string();
}

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || !*platform || std::strcmp(platform, "offscreen") == 0) {
            const TestScreen screen = testScreen();
            screenFile_ = OffscreenScreenFile(screen);
            const std::string offscreen =
                screenFile_.empty() ? "offscreen" : "offscreen:configfile=" + screenFile_;
            setenv("QT_QPA_PLATFORM", offscreen.c_str(), 1);
            if (screen.scale != 1)
                setenv("QT_SCALE_FACTOR", std::to_string(screen.scale).c_str(), 1);
        }
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        ui::setDefaultUiBackend(ui::qtUiBackend());
    }
    void TearDown() override {
        app_.reset();
        if (!screenFile_.empty()) std::remove(screenFile_.c_str());
    }

private:
    std::unique_ptr<QApplication> app_;
    std::string screenFile_;
};

[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
}  // namespace dornick::qttest
