// One QApplication for the whole run, as a Qt host has; offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <memory>

#include "QtTestSupport.h"
#include "platform/ui/UiBackend.h"

namespace dornick::qttest {

QString pictureDir() {
    QString dir = QDir::current().absoluteFilePath(QStringLiteral("qt-pictures"));
    QDir().mkpath(dir);
    return dir;
}

namespace {

int g_argc = 1;
char g_arg0[] = "dornick_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        ui::setDefaultUiBackend(ui::qtUiBackend());
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
}  // namespace dornick::qttest
