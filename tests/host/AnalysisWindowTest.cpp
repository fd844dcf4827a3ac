// The log analysis window offscreen: a file with two logs opened, a log chosen, a scatter drawn
// and exported as PNG, SVG and CSV; a rejected file and a refused definition said plainly; the
// views chosen are there again in the next window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>
#include <fstream>

#include "AnalysisWindow.h"
#include "support/AnalysisLogs.h"
#include "support/TempDir.h"

using namespace dornick;
using namespace dornick::host;

namespace {

struct AnalysisWindowTest : ::testing::Test {
    test::TempDir dir;
    std::string path;
    AnalysisWindowTest() {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        const std::vector<unsigned char> bytes =
            test::LogFileBytes({{true, test::Ride(300)}, {false, test::Ride(40, 9000)}});
        path = dir.file("day.ltl", std::string(bytes.begin(), bytes.end()));
    }
    ~AnalysisWindowTest() override { unsetenv("XDG_CONFIG_HOME"); }
    static QString status(AnalysisWindow& w) {
        return w.findChild<QLabel*>(QStringLiteral("analysisStatus"))->text();
    }
};

}  // namespace

TEST_F(AnalysisWindowTest, ChooseALogDrawAScatterAndExportIt) {
    AnalysisWindow w;
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(w.openFile(QString::fromStdString(path))) << status(w).toStdString();
    auto* logs = w.findChild<QComboBox*>(QStringLiteral("logChooser"));
    ASSERT_EQ(3, logs->count());  // every log, log 1, log 2: numbered as log-info shows them
    EXPECT_TRUE(logs->itemText(1).startsWith(QStringLiteral("Log 1: "))) << logs->itemText(1).toStdString();
    EXPECT_TRUE(logs->itemText(2).startsWith(QStringLiteral("Log 2: "))) << logs->itemText(2).toStdString();
    logs->setCurrentIndex(1);

    auto* stats = w.findChild<QTableWidget*>(QStringLiteral("statistics"));
    // Log 1 is full: 24 channels and error code 2.
    EXPECT_EQ(25, stats->rowCount());

    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(2);
    w.findChild<QComboBox*>(QStringLiteral("scatterColour"))->setCurrentText(QStringLiteral("lean-ve"));
    QApplication::processEvents();
    for (const char* name : {"scatter.png", "scatter.svg", "scatter.csv"}) {
        QString error;
        const std::string out = dir.file(name);
        ASSERT_TRUE(w.exportTo(QString::fromStdString(out), error)) << error.toStdString();
        EXPECT_TRUE(test::TempDir::exists(out));
    }
    EXPECT_EQ(QSize(1000, 700), QImage(QString::fromStdString(dir.file("scatter.png"))).size());
    // One row per sample of log 1, and the header.
    std::ifstream csv(dir.file("scatter.csv"));
    int lines = 0;
    for (std::string line; std::getline(csv, line);) ++lines;
    EXPECT_EQ(301, lines);

    // With DORNICK_GRAB_DIR set, every view is saved as a picture there, to be looked at.
    if (const char* grab = std::getenv("DORNICK_GRAB_DIR")) {
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("views"));
        w.findChild<QComboBox*>(QStringLiteral("compareValue"))->setCurrentText(QStringLiteral("lean-ve"));
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            w.grab().save(QStringLiteral("%1/view%2.png").arg(QString::fromLocal8Bit(grab)).arg(i));
        }
    }
    // The cells of log 1 are shown.
    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(3);
    auto* cells = w.findChild<QTableWidget*>(QStringLiteral("cells"));
    EXPECT_GT(cells->rowCount(), 0);
    EXPECT_GT(cells->columnCount(), 0);
}

TEST_F(AnalysisWindowTest, ARejectedFileAndARefusedDefinitionAreSaidPlainly) {
    AnalysisWindow w;
    EXPECT_FALSE(w.openFile(QString::fromStdString(dir.file("bad.ltl", "nonsense"))));
    EXPECT_TRUE(status(w).contains(QStringLiteral("Log File Corrupt or Invalid Type.")));
    EXPECT_FALSE(w.setDefinitions(QStringLiteral("load = map * throttle")));
    EXPECT_TRUE(status(w).contains(QStringLiteral("at character 14")));
    EXPECT_TRUE(w.setDefinitions(QStringLiteral("load = map * tps / 100")));
    EXPECT_GE(w.findChild<QComboBox*>(QStringLiteral("scatterY"))->findText(QStringLiteral("load")), 0);
}

TEST_F(AnalysisWindowTest, TheViewsChosenLastAreThereAgain) {
    {
        AnalysisWindow w;
        ASSERT_TRUE(w.openFile(QString::fromStdString(path)));
        ASSERT_TRUE(w.setDefinitions(QStringLiteral("lambda = analog1 / 14.7")));
        w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(2);
        w.findChild<QComboBox*>(QStringLiteral("scatterY"))->setCurrentText(QStringLiteral("lambda"));
    }
    AnalysisWindow again;
    EXPECT_EQ(2, again.findChild<QTabWidget*>(QStringLiteral("views"))->currentIndex());
    EXPECT_EQ(QStringLiteral("lambda"), again.findChild<QComboBox*>(QStringLiteral("scatterY"))->currentText());
}

// Derived channels defined again are computed again on the columns there, in order, one that
// reads another included; a refused set leaves the last one standing.
TEST_F(AnalysisWindowTest, DerivedChannelsDefinedAgainFollowTheNewExpressions) {
    AnalysisWindow w;
    ASSERT_TRUE(w.openFile(QString::fromStdString(path)));
    w.findChild<QComboBox*>(QStringLiteral("logChooser"))->setCurrentIndex(1);  // log 1
    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(0);
    auto* table = w.findChild<QTableWidget*>(QStringLiteral("statistics"));
    const auto mean = [&](const QString& channel) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 1)->text() == channel || table->item(r, 1)->text().startsWith(channel + " "))
                return table->item(r, 6)->text().toDouble();
        ADD_FAILURE() << "no row " << channel.toStdString();
        return 0.0;
    };
    ASSERT_TRUE(w.setDefinitions(QStringLiteral("twice = rpm * 2")));
    const double rpm = mean(QStringLiteral("RPM"));
    ASSERT_GT(rpm, 0);
    EXPECT_NEAR(2 * rpm, mean(QStringLiteral("twice")), 0.01 * rpm);
    ASSERT_TRUE(w.setDefinitions(QStringLiteral("twice = rpm * 3; more = twice * 2")));
    EXPECT_NEAR(3 * rpm, mean(QStringLiteral("twice")), 0.01 * rpm);
    EXPECT_NEAR(6 * rpm, mean(QStringLiteral("more")), 0.01 * rpm);
    EXPECT_FALSE(w.setDefinitions(QStringLiteral("twice = rpm * ; more = 1")));
    EXPECT_NEAR(6 * rpm, mean(QStringLiteral("more")), 0.01 * rpm);
}

// A window shown before its file is opened (a file given to the host) widens its log choosers
// to the logs they list, rather than keeping the width they had empty.
TEST_F(AnalysisWindowTest, ChoosersOpenedEmptyFitTheLogsTheyListLater) {
    AnalysisWindow w;
    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(4);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.openFile(QString::fromStdString(path)));
    QApplication::processEvents();
    for (const char* name : {"logChooser", "secondLog"}) {
        auto* box = w.findChild<QComboBox*>(QString::fromLatin1(name));
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->currentText())) << name;
    }
}

// Two runs whose difference table stays empty: the window says which run lacks the channel.
TEST_F(AnalysisWindowTest, AnEmptyDifferenceTableSaysWhy) {
    AnalysisWindow w;
    ASSERT_TRUE(w.openFile(QString::fromStdString(path)));
    w.findChild<QComboBox*>(QStringLiteral("logChooser"))->setCurrentIndex(1);   // log 1, full
    w.findChild<QComboBox*>(QStringLiteral("secondLog"))->setCurrentIndex(1);    // log 2, short
    w.findChild<QComboBox*>(QStringLiteral("compareValue"))->setCurrentText(QStringLiteral("lean-ve"));
    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(4);
    QApplication::processEvents();
    EXPECT_TRUE(status(w).contains(QStringLiteral("run B (day.ltl log 2) has no lean-ve, a log of short records")))
        << status(w).toStdString();
    // Another view does not keep the comparison's words.
    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(0);
    EXPECT_TRUE(status(w).contains(QStringLiteral("valid records"))) << status(w).toStdString();
    w.findChild<QTabWidget*>(QStringLiteral("views"))->setCurrentIndex(4);
    QApplication::processEvents();
    // Without a channel to take the difference of there is no table: the chart has its room.
    auto* table = w.findChild<QTableWidget*>(QStringLiteral("difference"));
    EXPECT_FALSE(table->isHidden());
    w.findChild<QComboBox*>(QStringLiteral("compareValue"))->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(table->isHidden());
}
