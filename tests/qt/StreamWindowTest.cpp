// The playback window with real widgets streaming from a simulated Live Tuner on the real clock:
// the engine on the fields and the chart, Timing + and PW1 + seen in the stream, and the stream
// logged to a file that reads back, the logging line counting up as it goes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <fstream>

#include "PlaybackWindowSupport.h"
#include "logdata/LogFile.h"
#include "playback/LivePlaybackDataDlg.h"
#include "playback/PlaybackSettings.h"
#include "resources/ControlIds.h"
#include "sim/LiveTunerSim.h"
#include "sim/SimulatorBus.h"
#include "support/TempDir.h"

using namespace dornick;
using namespace dornick::qttest;
namespace pb = ids::playback;

namespace {

// The playback window is the visible top-level widget named after its template id.
QWidget* PlaybackWindow() {
    return findTopLevel(QString::number(ids::kTemplatePlayback));
}
template <class W>
W* Control(int id) {
    QWidget* d = PlaybackWindow();
    return d ? d->findChild<W*>(QString::number(id)) : nullptr;
}
QString FieldText(int id) {
    // The fields are combo boxes, and the shown value is their current text; a field that is not
    // found gives an empty string.
    auto* field = Control<QComboBox>(id);
    return field ? field->currentText() : QString();
}
QString LogLine() {
    auto* line = Control<QLabel>(pb::kLogStatusLine);
    return line ? line->text() : QString();
}
// The records a logging line counts: "... live.ltl: 123 records, ...".
int RecordsOn(const QString& line) {
    // For "Logging to live.ltl: 123 records, ..." the text after ": " is "123 records, ...", and
    // its first space-separated word gives 123. A line without ": " gives -1, and a word that is
    // not a number gives 0 through QString::toInt.
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    return colon < 0 ? -1 : line.mid(colon + 2).section(QLatin1Char(' '), 0, 0).toInt();
}
void QueueClick(int id) {
    QAbstractButton* b = Control<QAbstractButton>(id);
    // ASSERT_NE returns from this helper only, so a missing button records a fatal failure, but
    // the step goes on.
    ASSERT_NE(nullptr, b) << id;
    QMetaObject::invokeMethod(
        b, [b] { b->click(); }, Qt::QueuedConnection);
}

}  // namespace

TEST(QtStream, StreamsLogsAndTunes) {
    test::TempDir dir;
    // Each plot's channel and its pair of limits share an index; for example, RPM runs from 0 to
    // 9000.
    const int sources[kPlotCount] = {kChannelRpm,           kChannelThrottlePosition,
                                     kChannelCoolantTemp,   kChannelInjector1Pulsewidth,
                                     kChannelTimingAdvance, kChannelAnalog1};
    const int32_t limits[kPlotCount][2] = {{0, 9000}, {0, 100}, {-20, 120},
                                           {0, 20},   {0, 50},  {0, 5}};
    WriteSixPlots(dir, sources, limits);
    const std::string logPath = dir.file("live.ltl");
    // The tuner is held through a unique_ptr so it can be destroyed before the protocol errors are
    // read; the shared_ptr copy of its simulator keeps that alive afterwards.
    auto liveTuner = std::make_unique<StreamingLiveTuner>();
    const std::shared_ptr<sim::LiveTunerSim> tuner = liveTuner->tuner;

    // The dialog exists before the Driver, so the steps can query controlMode and loggingToFile on
    // it.
    CLivePlaybackDataDlg dlg;
    int stage = 0;
    QElapsedTimer since;
    QString rpmSeen, logLine;
    Driver driver(
        [&] {
            QWidget* d = PlaybackWindow();
            if (!d) return false;
            switch (stage) {
                case 0:
                    // The window is given the size of the default test screen before the stream
                    // starts.
                    d->resize(1920, 1080);
                    QueueClick(pb::kStream);
                    // since restarts at each wait, so every delay counts from the last action and
                    // not from the start of the stream.
                    since.start();
                    ++stage;
                    return false;
                case 1:
                    // Three seconds of the engine: cranked, started, idling fast while cold.
                    if (since.elapsed() < 3000) return false;
                    EXPECT_EQ(CLivePlaybackDataDlg::ModeStreamLive, dlg.controlMode());
                    rpmSeen = FieldText(5025);
                    EXPECT_GT(rpmSeen.toInt(), 900);
                    EXPECT_EQ(QStringLiteral("0.0"), FieldText(5023));
                    EXPECT_EQ(QStringLiteral("0"), FieldText(5021));
                    // Both clicks are queued together and run in order on the next pass of the
                    // event loop; the 300 ms wait that follows gives the stream time to show the
                    // change.
                    QueueClick(pb::kTimingUp);
                    QueueClick(pb::kPw1Up);
                    since.start();
                    ++stage;
                    return false;
                case 2:
                    if (since.elapsed() < 300) return false;
                    EXPECT_EQ(QStringLiteral("0.2"), FieldText(5023));
                    EXPECT_EQ(QStringLiteral("1"), FieldText(5021));
                    QueueClick(pb::kStartLogToFile);
                    ++stage;
                    return false;
                case 3:
                    // Polls until answerFileDialog has answered the file dialog with logPath.
                    if (!answerFileDialog(QString::fromStdString(logPath))) return false;
                    since.start();
                    ++stage;
                    return false;
                case 4:
                    if (since.elapsed() < 500) return false;
                    logLine = LogLine();
                    // indexOf returning 0 means that the line starts with that text.
                    EXPECT_EQ(0, logLine.indexOf(QStringLiteral("Logging to live.ltl: ")))
                        << logLine.toStdString();
                    ++stage;
                    return false;
                case 5:
                    // The count goes up as records come (as fast as a busy machine lets them).
                    if (RecordsOn(LogLine()) <= RecordsOn(logLine) + 100) return false;
                    EXPECT_TRUE(dlg.loggingToFile());
                    // The RPM field must differ from the stage 1 reading, so the fields are still
                    // updating while logging runs.
                    EXPECT_NE(rpmSeen, FieldText(5025));
                    QueueClick(pb::kStopLogToFile);
                    ++stage;
                    return false;
                default:
                    EXPECT_FALSE(dlg.loggingToFile());
                    EXPECT_EQ(0,
                              LogLine().indexOf(QStringLiteral("Logging stopped: live.ltl holds ")))
                        << LogLine().toStdString();
                    // reject makes DoModal return IDCANCEL, which the check after it expects.
                    QMetaObject::invokeMethod(
                        d, [d] { static_cast<QDialog*>(d)->reject(); }, Qt::QueuedConnection);
                    return true;
            }
        },
        30000);
    EXPECT_EQ(ui::IDCANCEL, dlg.DoModal());
    // If the Driver stopped before finishing, the failure message shows the stage it reached.
    EXPECT_TRUE(driver.done()) << "stopped at stage " << stage;
    liveTuner.reset();
    EXPECT_TRUE(tuner->protocolErrors().empty());

    // The log reads back: full records, every one of them valid.
    std::vector<unsigned char> data;
    LogDirectory logs;
    ASSERT_EQ(1, ParseLogFile(logPath, data, logs));
    ASSERT_EQ(1u, logs.logCount);
    // 55 is the size of full records, the size LogFileBytes also uses for full logs.
    EXPECT_EQ(55, logs.entries[0].recordSize);
    EXPECT_GT(logs.entries[0].recordCount, 100);
    DecodedSample s;
    // Every record must decode at its offset; the first one that fails stops the test and reports
    // its index.
    for (int r = 0; r < logs.entries[0].recordCount; ++r) {
        uint8_t type = 0;
        ASSERT_TRUE(DecodeLogRecord(data, RecordOffset(logs, 0, r), {}, s, type)) << r;
    }
    EXPECT_NE(0u, logs.entries[0].endTime);
}
