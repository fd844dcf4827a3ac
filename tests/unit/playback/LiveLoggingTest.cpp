// Logging the live stream to a file, as the user does it and as it lands on the disk: the pages
// byte for byte, the record kind switched while logging, every way a log ends (Stop, playback,
// a failed connect, the window closed), a file that cannot be written, and every log written
// played back and exported record for record; and the line that tells the user how it goes.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "StreamFixture.h"
#include "logdata/LogFile.h"
#include "playback/LiveExportLogDlg.h"
#include "unit/logdata/LogTestRecords.h"

using namespace dornick;
using namespace dornick::test;
using dornick::testing::MakeFile;
using dornick::testing::MakePage;
using ui::Checked;
using ui::Unchecked;

namespace {

// One page as the window writes it, from its records and trailer words.
Bytes Page(const std::vector<Bytes>& records, uint16_t log, uint16_t recordSize, uint16_t endMarker,
           uint16_t sequence) {
    uint16_t used = 0;
    for (const Bytes& r : records) used = uint16_t(used + r.size());
    return MakePage(528, records,
                    {log, used, recordSize, uint16_t(records.size()), endMarker, sequence});
}

std::vector<Bytes> Records(bool full, int first, int count) {
    std::vector<Bytes> out;
    for (int i = first; i < first + count; ++i) out.push_back(Numbered(full, i));
    return out;
}

// Every record of every log of the file, in order, as the playback window reads them.
std::vector<Bytes> PlayedBack(const CLivePlaybackDataDlg& dlg) {
    std::vector<Bytes> out;
    const LogDirectory& logs = dlg.logDirectory();
    for (uint32_t log = 0; log < logs.logCount; ++log) {
        const LogDirectoryEntry& e = logs.entries[log];
        for (int r = 0; r < e.recordCount; ++r) {
            const int32_t at = RecordOffset(logs, int(log), r);
            EXPECT_GE(at, 0);
            if (at < 0) break;
            out.emplace_back(dlg.logData().begin() + at, dlg.logData().begin() + at + e.recordSize);
        }
    }
    return out;
}

std::vector<Bytes> Concat(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

using Logging = StreamFixture;

// The page writer's cases: what is streamed after Start Log to File and before Stop, and the
// file that results, byte for byte. One record of the kind given is shown before logging
// begins (it sets "Log Contains Full Diagnostics", which decides the size of an empty log).
TEST_F(Logging, PagesAreWrittenAsTheLayoutSays) {
    struct Case {
        const char* name;
        bool fullBefore;
        std::vector<Bytes> logged;
        std::vector<Bytes> pages;
    };
    const std::vector<Bytes> short20 = Records(false, 1, 20), full9 = Records(true, 1, 9);
    const std::vector<Case> cases = {
        {"20 short records",
         false,
         short20,
         {Page({short20.begin(), short20.begin() + 15}, 0, 34, 0, 0),
          Page({short20.begin() + 15, short20.end()}, 0, 34, 0xFFFF, 1)}},
        {"9 full records fill a page; Stop adds an empty end page",
         true,
         full9,
         {Page(full9, 0, 55, 0, 0), Page({}, 0, 55, 0xFFFF, 1)}},
        {"Stop right after Start, short", false, {}, {Page({}, 0, 34, 0xFFFF, 0)}},
        {"Stop right after Start, full", true, {}, {Page({}, 0, 55, 0xFFFF, 0)}},
        {"the kind switched: a log of each",
         false,
         Concat({Records(false, 1, 3), Records(true, 4, 2)}),
         {Page(Records(false, 1, 3), 0, 34, 0xFFFF, 0),
          Page(Records(true, 4, 2), 1, 55, 0xFFFF, 1)}},
        {"the kind switched after a full page",
         false,
         Concat({Records(false, 1, 15), Records(true, 16, 1)}),
         {Page(Records(false, 1, 15), 0, 34, 0, 0), Page({}, 0, 34, 0xFFFF, 1),
          Page(Records(true, 16, 1), 1, 55, 0xFFFF, 2)}},
        {"the kind switched: the second log on two pages, the end marker on its last only",
         false,
         Concat({Records(false, 1, 3), Records(true, 4, 11)}),
         {Page(Records(false, 1, 3), 0, 34, 0xFFFF, 0), Page(Records(true, 4, 9), 1, 55, 0, 1),
          Page(Records(true, 13, 2), 1, 55, 0xFFFF, 2)}},
        {"a log of full records while the box said short",
         false,
         Records(true, 1, 2),
         {Page(Records(true, 1, 2), 0, 55, 0xFFFF, 0)}},
    };
    answerFromQueue();
    int64_t t = 100;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string path = dir.file("case" + std::to_string(i) + ".ltl");
        at(t, [&] {
            ASSERT_TRUE(click(pb::kStream));
            queue.push_back(Numbered(c.fullBefore, 999));  // the first reply: dropped
            queue.push_back(Numbered(c.fullBefore, 998));  // shown, not logged
        });
        at(t + 100, [&, path] {
            ASSERT_EQ(c.fullBefore ? Checked : Unchecked, check(pb::kFullDiagnostics));
            startLog(path);
            ASSERT_TRUE(dlg.loggingToFile());
            EXPECT_FALSE(enabled(pb::kFullDiagnostics));
            queue.insert(queue.end(), c.logged.begin(), c.logged.end());
        });
        at(t + 200, [&] {
            ASSERT_TRUE(queue.empty());
            ASSERT_TRUE(click(pb::kStopLogToFile));
            EXPECT_FALSE(dlg.loggingToFile());
            EXPECT_EQ(Checked, check(pb::kStopLogToFile));
            EXPECT_EQ(Unchecked, check(pb::kStartLogToFile));
        });
        at(t + 300, [&, path] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(MakeFile(528, c.pages), TempDir::read(path));
            // It plays back in the window, record for record.
            ui.answerFile(path);
            ASSERT_TRUE(click(pb::kPlaybackFromFile));
            EXPECT_EQ(CLivePlaybackDataDlg::ModePlayback, dlg.controlMode());
            EXPECT_EQ(c.logged, PlayedBack(dlg));
        });
        t += 400;
    }
    run(t);
    EXPECT_TRUE(boxes().empty());
}

// While it logs, the window says where to, how many records, how large the file is and for how
// long, at the screen's pace; once it stops, what the file holds. A long file name loses its
// middle rather than the line its end.
TEST_F(Logging, TheLoggingLineCountsUpAndSaysWhenItStopped) {
    answerFromQueue();
    const std::string path = dir.file(std::string(60, 'n') + "-ride.ltl");
    const std::string shown = std::string(22, 'n') + "..." + std::string(14, 'n') + "-ride.ltl";
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        queue.push_back(Numbered(false, 999));
    });
    at(200, [&] {
        EXPECT_EQ("", text(pb::kLogStatusLine));
        startLog(path);
        EXPECT_EQ("Logging to " + shown + ": 0 records, 2 bytes, 0 s.", text(pb::kLogStatusLine));
        const std::vector<Bytes> logged = Records(false, 1, 20);
        queue.insert(queue.end(), logged.begin(), logged.end());
    });
    at(1250, [&] {
        EXPECT_EQ("Logging to " + shown + ": 20 records, 530 bytes, 1 s.",
                  text(pb::kLogStatusLine));
    });
    at(62300, [&] {
        EXPECT_EQ("Logging to " + shown + ": 20 records, 530 bytes, 1 min 02 s.",
                  text(pb::kLogStatusLine));
        ASSERT_TRUE(click(pb::kStopLogToFile));
    });
    at(62400, [&] {
        EXPECT_EQ("Logging stopped: " + shown + " holds 20 records, 1.0 KB, 1 min 02 s.",
                  text(pb::kLogStatusLine));
    });
    run(62500);
    EXPECT_EQ(2u + 2 * 528, TempDir::read(path).size());
}

// The window's ways out of a log all write its last page with the end marker: the switch to
// playback, the way back to idle after a failed connect, closing the window, and a window that
// ends some other way.
TEST_F(Logging, EveryWayOutWritesTheLastPage) {
    enum class Way { Playback, FailedConnect, Close, Destroyed };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"switch to playback", Way::Playback},
                          {"failed connect", Way::FailedConnect},
                          {"window closed", Way::Close},
                          {"window ended otherwise", Way::Destroyed}};
    const Bytes expected = MakeFile(528, {Page(Records(false, 1, 15), 0, 34, 0, 0),
                                          Page(Records(false, 16, 2), 0, 34, 0xFFFF, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWorld f;
        f.answerFromQueue();
        const std::vector<Bytes> logged = Records(false, 1, 17);
        f.at(100, [&] {
            ASSERT_TRUE(f.click(pb::kStream));
            f.queue.push_back(Numbered(false, 999));
        });
        f.at(200, [&] {
            f.startLog(f.logPath);
            f.queue.insert(f.queue.end(), logged.begin(), logged.end());
        });
        f.at(300, [&] {
            switch (c.way) {
                case Way::Playback:
                    f.ui.answerFile(std::nullopt);
                    ASSERT_TRUE(f.click(pb::kPlaybackFromFile));
                    break;
                case Way::FailedConnect:
                    f.tuner->unplug();
                    ASSERT_TRUE(f.click(pb::kStream));
                    break;
                case Way::Close:
                    f.ui.pressEscape(ids::kTemplatePlayback);
                    break;
                case Way::Destroyed:
                    f.w()->endDialog(0);
                    break;
            }
        });
        if (c.way == Way::Playback || c.way == Way::FailedConnect) {
            f.at(400, [&] {
                EXPECT_EQ(CLivePlaybackDataDlg::ModeIdle, f.dlg.controlMode());
                EXPECT_EQ(Checked, f.check(pb::kStopLogToFile));
                EXPECT_EQ(Unchecked, f.check(pb::kStartLogToFile));
            });
        }
        f.run(500);
        if (c.way == Way::Destroyed) {
            // The last page is written when the window object goes.
            EXPECT_EQ(2u + 528, TempDir::read(f.logPath).size());
            f.window.reset();
        } else {
            EXPECT_FALSE(f.dlg.loggingToFile());
        }
        EXPECT_EQ(expected, TempDir::read(f.logPath));
        const std::vector<std::string> connectBox = {
            "Unable to Connect ...|Live Tuner Not Connected.|48"};
        EXPECT_EQ(c.way == Way::FailedConnect ? connectBox : std::vector<std::string>{}, f.boxes());
    }
}

// A file chosen for a log that already holds something keeps it until the log has a record to
// put in its place: the page that first holds one replaces it whole; a log stopped before any
// record leaves it as it was, and the line says so.
TEST_F(Logging, AnExistingFileIsReplacedOnlyOnceARecordIsLogged) {
    struct Case {
        const char* name;
        int records;
    };
    const Case cases[] = {{"stopped before a record", 0},
                          {"stopped with a part page", 3},
                          {"a whole page and more", 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWorld f;
        f.answerFromQueue();
        f.dir.file("live.ltl", "Saturday's ride");
        const std::vector<Bytes> logged = Records(false, 1, c.records);
        auto kept = [&f] {
            const Bytes bytes = TempDir::read(f.logPath);
            return std::string(bytes.begin(), bytes.end()) == "Saturday's ride";
        };
        f.at(100, [&] {
            ASSERT_TRUE(f.click(pb::kStream));
            f.queue.push_back(Numbered(false, 999));
        });
        f.at(200, [&] {
            f.startLog(f.logPath);
            EXPECT_TRUE(kept());
            // Up to the first whole page, the log is not yet in the file's place.
            f.queue.insert(f.queue.end(), logged.begin(),
                           logged.begin() + std::min(c.records, 14));
        });
        f.at(300, [&] {
            EXPECT_TRUE(kept());
            f.queue.insert(f.queue.end(), logged.begin() + std::min(c.records, 14), logged.end());
        });
        f.at(400, [&] {
            EXPECT_EQ(c.records < 15, kept());
            ASSERT_TRUE(f.click(pb::kStopLogToFile));
        });
        f.at(450, [&] {
            if (c.records == 0) {
                EXPECT_EQ("Logging stopped: nothing was logged; live.ltl was left as it was.",
                          f.text(pb::kLogStatusLine));
            }
        });
        f.run(500);
        EXPECT_TRUE(f.boxes().empty());
        if (c.records == 0) {
            EXPECT_TRUE(kept());
        } else if (c.records == 3) {
            EXPECT_EQ(MakeFile(528, {Page(logged, 0, 34, 0xFFFF, 0)}), TempDir::read(f.logPath));
        } else {
            EXPECT_EQ(MakeFile(528, {Page({logged.begin(), logged.begin() + 15}, 0, 34, 0, 0),
                                     Page({logged.begin() + 15, logged.end()}, 0, 34, 0xFFFF, 1)}),
                      TempDir::read(f.logPath));
        }
        // Nothing is left beside it.
        for (const auto& e : std::filesystem::directory_iterator(f.dir.path())) {
            const std::string name = e.path().filename();
            EXPECT_TRUE(name == "live.ltl" || name.find("live.ltl") == std::string::npos) << name;
        }
    }
}

// A log goes on for as long as the user streams, while a reader counts a log's records in 16
// bits: a live log longer than that is written as several logs, each ended with its marker, so
// that every record still plays back and exports.
TEST_F(Logging, ALongLogPlaysBackWhole) {
    constexpr int kRecords = 65535 + 20;
    std::vector<Bytes> logged;
    logged.reserve(kRecords);
    for (int i = 1; i <= kRecords; ++i) logged.push_back(Numbered(false, i));
    answerFromQueue();
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        queue.push_back(Numbered(false, 999));
    });
    at(200, [&] {
        startLog(logPath);
        queue.insert(queue.end(), logged.begin(), logged.end());
    });
    // The stream takes a few virtual milliseconds per record.
    const int64_t stopAt = 200 + 20 * int64_t{kRecords};
    at(stopAt, [&] {
        ASSERT_TRUE(queue.empty());
        const std::string line = text(pb::kLogStatusLine);
        EXPECT_EQ(0u, line.find("Logging to live.ltl: 65555 records, ")) << line;
        EXPECT_TRUE(line.ends_with(" Log 1 full at 65535 records: continued in log 2.")) << line;
        ASSERT_TRUE(click(pb::kStopLogToFile));
    });
    run(stopAt + 100);
    ASSERT_TRUE(boxes().empty());

    ui.answerFile(logPath);
    CLivePlaybackDataDlg reader;
    ASSERT_EQ(1, reader.OpenLogFile());
    const LogDirectory& logs = reader.logDirectory();
    ASSERT_EQ(2u, logs.logCount);
    EXPECT_EQ(65535, logs.entries[0].recordCount);
    EXPECT_EQ(20, logs.entries[1].recordCount);
    const std::vector<Bytes> played = PlayedBack(reader);
    EXPECT_EQ(logged.size(), played.size());
    EXPECT_TRUE(logged == played);
}

// A page that cannot be appended stops the log, and the user hears it once; the file keeps the
// whole pages written before, which read back as a log. The stream goes on.
TEST_F(Logging, AFailedWriteStopsTheLogAndIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> fault;
        std::function<void()> undo;
        size_t pagesKept;
        std::string reason;
        std::string line;
    };
    struct rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<Case> cases = {
        {"file removed", [](const std::string& p) { std::remove(p.c_str()); }, [] {}, 0,
         "The file was removed or moved away.",
         "Logging stopped: live.ltl was removed or moved away."},
        {"disk full in the middle of a page",
         [&](const std::string&) {
             struct rlimit small = old;
             small.rlim_cur = 2 + 528 + 100;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &old); }, 1,
         "The file has grown as large as this system allows.",
         "Logging stopped: live.ltl could not be written; it keeps 15 records in whole pages, "
         "530 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWorld f;
        f.answerFromQueue();
        const std::vector<Bytes> logged = Records(false, 1, 40);
        f.at(100, [&] {
            ASSERT_TRUE(f.click(pb::kStream));
            f.queue.push_back(Numbered(false, 999));
        });
        f.at(200, [&] {
            f.startLog(f.logPath);
            // The first page is written before the fault, the second is not.
            f.queue.insert(f.queue.end(), logged.begin(), logged.begin() + 16);
        });
        f.at(300, [&] {
            c.fault(f.logPath);
            f.queue.insert(f.queue.end(), logged.begin() + 16, logged.end());
        });
        f.at(400, [&] {
            c.undo();
            EXPECT_FALSE(f.dlg.loggingToFile());
            EXPECT_EQ(Unchecked, f.check(pb::kStartLogToFile));
            EXPECT_EQ(Checked, f.check(pb::kStopLogToFile));
            // The stream went on.
            EXPECT_EQ(CLivePlaybackDataDlg::ModeStreamLive, f.dlg.controlMode());
            EXPECT_EQ(SampleTimeText(40, 40), f.text(pb::kSampleTime));
            EXPECT_EQ(c.line, f.text(pb::kLogStatusLine));
            ASSERT_TRUE(f.click(pb::kStopLogToFile));
            EXPECT_EQ(c.line, f.text(pb::kLogStatusLine));
        });
        f.run(500);
        c.undo();
        ASSERT_EQ(1u, f.boxes().size());
        EXPECT_EQ("Write error|Failed to save log file.|16", f.boxes()[0]);
        EXPECT_EQ(f.logPath + "\n" + c.reason +
                      "\nLogging has stopped; the file keeps the whole pages saved before.",
                  f.ui.prompts().back().detail);
        if (c.pagesKept == 0) {
            EXPECT_FALSE(TempDir::exists(f.logPath));  // not made again without its header
            continue;
        }
        const Bytes kept = TempDir::read(f.logPath);
        EXPECT_EQ(MakeFile(528, {Page(Records(false, 1, 15), 0, 34, 0, 0)}), kept);
        Bytes data;
        LogDirectory logs;
        ASSERT_EQ(1, ParseLogBytes(kept.data(), kept.size(), data, logs));
        EXPECT_EQ(15, logs.entries[0].recordCount);
        EXPECT_EQ(15u * 1000 + 15, logs.entries[0].endTime);
    }
    std::signal(SIGXFSZ, oldHandler);
}

// A file whose page size cannot even be written is no log: the user hears it and nothing is
// logged.
TEST_F(Logging, AFileThatTakesNoHeaderLogsNothing) {
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(200, [&] {
        startLog("/dev/full");
        EXPECT_FALSE(dlg.loggingToFile());
        EXPECT_EQ(Unchecked, check(pb::kStartLogToFile));
        EXPECT_EQ(Checked, check(pb::kStopLogToFile));
    });
    run(300);
    EXPECT_EQ(std::vector<std::string>{"Write error|Failed to save log file.|16"}, boxes());
    EXPECT_EQ("/dev/full\nThe disk is full.\nNothing is being logged.", ui.prompts().back().detail);
}

// A cancelled file choice, and Start Log to File pressed again while a log is written: neither
// touches the log.
TEST_F(Logging, CancelledChoiceAndASecondStartChangeNothing) {
    answerFromQueue();
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        queue.push_back(Numbered(false, 999));
    });
    at(200, [&] {
        ui.answerFile(std::nullopt);
        ASSERT_TRUE(click(pb::kStartLogToFile));
        EXPECT_FALSE(dlg.loggingToFile());
        EXPECT_EQ(Unchecked, check(pb::kStartLogToFile));
        EXPECT_EQ(Checked, check(pb::kStopLogToFile));
        startLog(logPath);
        queue.push_back(Numbered(false, 1));
    });
    at(300, [&] {
        ASSERT_TRUE(click(pb::kStartLogToFile));
        EXPECT_TRUE(dlg.loggingToFile());
        EXPECT_EQ(Checked, check(pb::kStartLogToFile));
        queue.push_back(Numbered(false, 2));
    });
    at(400, [&] { ASSERT_TRUE(click(pb::kStopLogToFile)); });
    run(500);
    EXPECT_EQ(MakeFile(528, {Page(Records(false, 1, 2), 0, 34, 0xFFFF, 0)}),
              TempDir::read(logPath));
    size_t fileDialogs = 0;
    for (const ui::PromptRecord& p : ui.prompts())
        fileDialogs += p.kind != ui::PromptRecord::Message;
    EXPECT_EQ(2u, fileDialogs);
}

// The engine model through the real Live Tuner: a log that runs on while the link is lost for a
// few seconds, a burst of bad records arrives and the user switches full diagnostics on. It
// becomes two logs, one of each kind, that hold every good record the Live Tuner sent while
// logging, in order, and nothing else.
TEST_F(Logging, AStreamWithItsTroublesPlaysBackWhole) {
    tuner->setLatencyMs(2);
    struct Sent {
        int64_t atMs;
        Bytes record;
    };
    std::vector<Sent> sent;
    tuner->liveRecord = [&] {
        Bytes r = tuner->states().ecuRecord();
        sent.push_back({clock.nowMs(), r});
        return r;
    };
    int64_t logFrom = 0, logTo = 0;
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(500, [&] {
        startLog(logPath);
        logFrom = clock.nowMs();
    });
    at(2000, [&] { tuner->dropLink(3000); });
    at(3000, [&] { EXPECT_EQ(CLivePlaybackDataDlg::ModeStreamWaiting, dlg.controlMode()); });
    at(6000, [&] { tuner->badRecords(40); });
    at(7000, [&] {
        ASSERT_EQ(CLivePlaybackDataDlg::ModeStreamLive, dlg.controlMode());
        EXPECT_TRUE(dlg.loggingToFile());
        ASSERT_TRUE(click(pb::kFullDiagnostics));
    });
    at(9000, [&] {
        EXPECT_EQ(Checked, check(pb::kFullDiagnostics));
        EXPECT_TRUE(
            text(pb::kLogStatusLine).ends_with(" 8 s. Record kind changed: continued in log 2."))
            << text(pb::kLogStatusLine);
        logTo = clock.nowMs();
        ASSERT_TRUE(click(pb::kStopLogToFile));
    });
    size_t recordsLogged = 0;
    at(9050, [&] {
        const std::string line = text(pb::kLogStatusLine);
        EXPECT_EQ(0u, line.find("Logging stopped: live.ltl holds ")) << line;
        recordsLogged = std::stoul(line.substr(line.find(" holds ") + 7));
    });
    run(9100);
    ASSERT_TRUE(boxes().empty());

    // What the log must hold: every record sent between Start and Stop but the 40 spoilt on
    // the way (the first sent once the burst began), each cut to its kind's size.
    std::vector<Bytes> expected;
    int spoilt = 0;
    for (const Sent& s : sent) {
        if (s.atMs < logFrom || s.atMs >= logTo) continue;
        if (s.atMs >= 6000 && spoilt < 40) {
            ++spoilt;
            continue;
        }
        expected.emplace_back(s.record.begin(),
                              s.record.begin() + long(LogRecord::SizeOf(s.record[0])));
    }
    ASSERT_EQ(40, spoilt);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(expected.size(), recordsLogged);

    ui.answerFile(logPath);
    CLivePlaybackDataDlg reader;
    ASSERT_EQ(1, reader.OpenLogFile());
    const LogDirectory& logs = reader.logDirectory();
    ASSERT_EQ(2u, logs.logCount);
    EXPECT_EQ(34, logs.entries[0].recordSize);
    EXPECT_EQ(55, logs.entries[1].recordSize);
    const std::vector<Bytes> played = PlayedBack(reader);
    EXPECT_EQ(expected.size(), played.size());
    EXPECT_TRUE(expected == played);
    // Each log ends at its last record.
    DecodedSample last;
    uint8_t type = 0;
    ASSERT_TRUE(DecodeLogRecord(played.back(), 0, {}, last, type));
    const uint32_t end = logs.entries[1].endTime;
    EXPECT_EQ(last.sampleTimeText.str(),
              SampleTimeText(uint16_t(end / 1000), uint16_t(end % 1000)));

    // And it exports record for record: a heading per log, then one row per record.
    const std::string csv = dir.file("live.csv");
    ui.answerFile(logPath);
    ui.answerFile(csv);
    CLiveExportLogDlg exporter;
    exporter.DoModal();
    const std::vector<unsigned char> bytes = TempDir::read(csv);
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    size_t rows = 0, headings = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("Log Number,", 0) == 0)
            ++headings;
        else if (line.rfind("0,", 0) == 0 || line.rfind("1,", 0) == 0)
            ++rows;
    }
    EXPECT_EQ(2u, headings);
    EXPECT_EQ(expected.size(), rows);
}
