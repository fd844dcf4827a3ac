#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "api/Operations.h"
#include "livetuner/LiveDownloadLogsDlg.h"
#include "platform/Trace.h"
#include "resources/ControlIds.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"
#include "support/SimFixture.h"
#include "support/TempDir.h"

using namespace dornick;

namespace {

// Log pages as a Live Tuner fills them: two logs, one of each record kind.
std::vector<unsigned char> logPages(size_t minimumPages) {
    sim::EngineModel engine(7);
    sim::LogImageBuilder builder(528);
    bool full = false;
    while (builder.pageCount() < minimumPages) {
        builder.beginLog(full ? 55 : 34);
        for (int i = 0; i < 40; ++i) {
            engine.step(100);
            builder.addRecord(engine.record(full));
        }
        builder.endLog();
        full = !full;
    }
    return builder.pages();
}

struct Download : test::LiveTunerFixture {
    test::TempDir dir;
    std::string out = dir.file("logs.ltl");
    const uint16_t first = tuner->geometry().logFirstBlock;

    // Loads `blocks` blocks of log pages into the Live Tuner.
    std::vector<unsigned char> loadLogs(size_t blocks) {
        std::vector<unsigned char> pages = logPages(blocks);
        pages.resize(blocks * 528);
        EXPECT_TRUE(tuner->loadLogPages(pages));
        return pages;
    }
    int run() {
        CLiveDownloadLogsDlg dlg;
        return dlg.DoModal();
    }
    std::vector<std::string> readCommands() const {
        std::vector<std::string> out;
        for (const auto& f : tuner->frames())
            if ((f.command & 0xF0) == 0x20) {
                char s[16];
                std::snprintf(s, sizeof s, "%02X@%d", f.command, f.address);
                out.push_back(s);
            }
        return out;
    }
};

const std::vector<unsigned char> kHeader528 = {0x02, 0x10};

// Entries in `folder`, hidden ones included, but for the library's own data folder.
int FilesIn(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.path().filename() != "data";
    return n;
}

}  // namespace

TEST_F(Download, CopiesEveryBlockBehindTheBlockSize) {
    std::vector<unsigned char> pages = loadLogs(3);
    ui.answerFile(out);
    EXPECT_EQ(ui::IDOK, run());

    std::vector<unsigned char> expected = kHeader528;
    expected.insert(expected.end(), pages.begin(), pages.end());
    EXPECT_EQ(expected, test::TempDir::read(out));
    EXPECT_EQ(std::vector<std::string>{"Success|Live Tuner log files successfully read.|64"},
              boxes());
    // The success says where the log went and what it holds.
    EXPECT_EQ(out + "\nIt holds 3 whole log blocks (1586 bytes).", ui.prompts().back().detail);
    EXPECT_EQ((std::vector<std::string>{"Progress: 33.3%", "Progress: 66.7%", "Progress: 100.0%"}),
              ui.textHistory(ids::kTemplateDownloadLogs, ids::kStatusLine2));
    // The bar counts the blocks saved, as the line under it does: never a block behind it.
    EXPECT_EQ((std::vector<std::string>{"0%", "33%", "66%", "100%"}),
              ui.textHistory(ids::kTemplateDownloadLogs, ids::kProgress));
    const std::string a = std::to_string(first), b = std::to_string(first + 1),
                      c = std::to_string(first + 2);
    EXPECT_EQ((std::vector<std::string>{"26@" + a, "22@" + b, "22@" + c}), readCommands());
    EXPECT_EQ((std::vector<std::string>{"Enabling programming mode...",
                                        "Retrieving Live Tuner status ...",
                                        "Retrieving Live Tuner log files ..."}),
              ui.textHistory(ids::kTemplateDownloadLogs, ids::kStatusLine1));
    // Status, three blocks, the finish: each step at once after the one before.
    std::vector<std::string> steps;
    for (const ui::TimerStart& t : ui.timerStarts())
        steps.push_back(std::to_string(t.timerId) + "/" + std::to_string(t.periodMs));
    EXPECT_EQ((std::vector<std::string>{"9996/1", "9997/1", "9997/1", "9997/1", "9998/1"}), steps);

    const ui::PromptRecord& chooser = ui.prompts().front();
    EXPECT_EQ(ui::PromptRecord::SaveFile, chooser.kind);
    EXPECT_EQ("Live_Tuner_Log_2024.03.09_14.05.07.ltl", chooser.file.initialName);
    EXPECT_EQ("Live Tuner Log files (*.ltl)|*.ltl|All Files (*.*)|*.*||", chooser.file.filter);
    EXPECT_TRUE(chooser.file.overwritePrompt);
}

// The file chosen keeps what it holds while the blocks are read, and takes the download whole at
// the end; nothing is left beside it.
TEST_F(Download, AnExistingLogIsReplacedAtTheEnd) {
    std::vector<unsigned char> pages = loadLogs(20);
    tuner->setLatencyMs(5);
    dir.file("logs.ltl", "last week's log");
    ui.answerFile(out);
    int looked = 0;
    for (int64_t t = 20; t < 200; t += 40) {
        ui.at(t, [&] {
            if (!ui.openWindow(ids::kTemplateDownloadLogs)) return;
            const std::vector<unsigned char> bytes = test::TempDir::read(out);
            EXPECT_EQ("last week's log", std::string(bytes.begin(), bytes.end()));
            ++looked;
        });
    }
    EXPECT_EQ(ui::IDOK, run());
    EXPECT_GT(looked, 2);
    std::vector<unsigned char> expected = kHeader528;
    expected.insert(expected.end(), pages.begin(), pages.end());
    EXPECT_EQ(expected, test::TempDir::read(out));
    EXPECT_EQ(1, FilesIn(dir.path()));
}

TEST_F(Download, RemembersTheFolderOfTheLastLog) {
    loadLogs(1);
    ui.answerFile(out);
    ui.answerFile(std::nullopt);
    run();
    run();
    EXPECT_EQ(dir.path() + "/", ui.prompts().back().file.initialFolder);
}

TEST_F(Download, CancelledChooserOpensNothing) {
    loadLogs(2);
    ui.answerFile(std::nullopt);
    EXPECT_EQ(0, run());
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(tuner->frames().empty());
    EXPECT_NE(nullptr, tuner->open());  // the port was never taken
}

// A download that fails before the Live Tuner sent its first block leaves the file chosen as
// it was (a log the user keeps there is not lost to a Live Tuner that is not there), and makes
// none where there was none; one that fails later puts what it read in the file's place.
TEST_F(Download, FailuresLeaveWhatTheTableSays) {
    struct Case {
        const char* name;
        std::function<void(sim::LiveTunerSim&)> fault;
        std::string box;
        int fileSize;  // -1: the file chosen left as it was
    };
    const uint16_t f = first;
    const std::vector<Case> cases = {
        {"absent", [](sim::LiveTunerSim& t) { t.unplug(); },
         "Unable to Connect ...|Live Tuner Not Connected.|16", -1},
        {"status unanswered", [](sim::LiveTunerSim& t) { t.silence(-1); },
         "Read error|Failed to retrieve Live Tuner status.|16", -1},
        {"first block read fails", [f](sim::LiveTunerSim& t) { t.failReadOfBlock(f); },
         "Read error|Live Tuner log file read failed.|16", -1},
        {"block read fails", [f](sim::LiveTunerSim& t) { t.failReadOfBlock(f + 1); },
         "Read error|Live Tuner log file read failed.|16", 2 + 528},
        {"goes silent after the status", [](sim::LiveTunerSim& t) { t.unplugAfterFrames(3); },
         "Read error|Live Tuner log file read failed.|16", 2 + 528},
        {"first block erased", [f](sim::LiveTunerSim& t) { t.block(f)[0] = 0xFF; },
         "Read error|No log files to download.|48", -1},
        {"later block erased", [f](sim::LiveTunerSim& t) { t.block(f + 2)[0] = 0xFF; },
         "Read error|Log file corrupt.  Truncated at last good record.|48", 2 + 2 * 528},
    };
    const std::string kept = "a log the rider keeps: 12,146 bytes of Saturday's ride";
    for (const Case& c : cases) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", over a kept log" : ", a new name"));
            test::LiveTunerWorld w;
            std::vector<unsigned char> pages = logPages(4);
            pages.resize(4 * 528);
            w.tuner->loadLogPages(pages);
            c.fault(*w.tuner);
            std::filesystem::remove(out);
            if (existing) dir.file("logs.ltl", kept);
            w.ui.answerFile(out);
            EXPECT_EQ(1, api::LiveDownloadLogs());
            EXPECT_EQ(std::vector<std::string>{c.box}, w.boxes());
            const std::string& detail = w.ui.prompts().back().detail;
            if (c.fileSize < 0) {
                // The box says that nothing changed at the place chosen.
                const std::string alone =
                    existing ? out + " was left as it was." : "No file was made at " + out + ".";
                EXPECT_TRUE(detail.ends_with(alone)) << detail;
                if (existing) {
                    const std::vector<unsigned char> bytes = test::TempDir::read(out);
                    EXPECT_EQ(kept, std::string(bytes.begin(), bytes.end()));
                } else {
                    EXPECT_FALSE(test::TempDir::exists(out));
                }
            } else {
                // Part of the log was read: the box says where it is and what it holds.
                const int blocks = (c.fileSize - 2) / 528;
                EXPECT_EQ(out + "\nIt holds " + std::to_string(blocks) + " whole log block" +
                              (blocks == 1 ? "" : "s") + " (" + std::to_string(c.fileSize) +
                              " bytes).",
                          detail);
                std::vector<unsigned char> expected = kHeader528;
                expected.insert(expected.end(), pages.begin(), pages.begin() + c.fileSize - 2);
                EXPECT_EQ(expected, test::TempDir::read(out));
            }
            // Nothing is left beside it.
            EXPECT_EQ(existing || c.fileSize >= 0 ? 1 : 0, FilesIn(dir.path()));
            EXPECT_FALSE(w.ui.stalled());
        }
    }
}

TEST_F(Download, FailedAppendIsReported) {
    loadLogs(2);
    ui.answerFile(std::string("/dev/full"));
    EXPECT_EQ(0, run());
    EXPECT_EQ(std::vector<std::string>{"Write error|Failed to save log file.|16"}, boxes());
    EXPECT_EQ(0u, ui.prompts().back().detail.rfind("/dev/full\nThe disk is full.", 0));
    // The header could not be written: no block is read into a file without one.
    EXPECT_TRUE(readCommands().empty());
}

// A file that cannot be created is not taken for a cancel: the user hears which file and why,
// and may choose another (Retry) or stop (Cancel, nothing opened, no file).
TEST_F(Download, FileThatCannotBeCreatedIsReportedAndAnotherMayBeChosen) {
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
        bool retry;
    };
    const std::vector<Case> cases = {
        {"no such folder", dir.file("gone/logs.ltl"), "That folder does not exist.", true},
        {"no permission", "/sys/logs.ltl", "You have no permission to write there.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LiveTunerWorld w;
        std::vector<unsigned char> pages = logPages(2);
        pages.resize(2 * 528);
        w.tuner->loadLogPages(pages);
        w.ui.answerFile(c.path);
        w.ui.answerNext(c.retry ? ui::IDRETRY : ui::IDCANCEL);
        if (c.retry) w.ui.answerFile(out);
        CLiveDownloadLogsDlg dlg;
        EXPECT_EQ(c.retry ? ui::IDOK : 0, dlg.DoModal());
        const ui::PromptRecord& box = w.ui.prompts()[1];
        EXPECT_EQ("Unable to Save ...|The log file cannot be created.|21",
                  box.title + "|" + box.text + "|" + std::to_string(box.flags));
        EXPECT_EQ(c.path + "\n" + c.reason + "\nChoose another file?", box.detail);
        EXPECT_FALSE(test::TempDir::exists(c.path));
        if (c.retry) {
            // The second chooser opens in the folder of the path tried, with the name typed.
            EXPECT_EQ(dir.file("gone/"), w.ui.prompts()[2].file.initialFolder);
            EXPECT_EQ("logs.ltl", w.ui.prompts()[2].file.initialName);
            EXPECT_EQ(2u + 2 * 528, test::TempDir::read(out).size());
        } else {
            EXPECT_TRUE(w.tuner->frames().empty());
        }
    }
}

// A disk that fills up in the middle of a block: the block is not kept in part, so the file
// holds whole pages that read back as a log.
TEST_F(Download, BlockThatDoesNotFitWholeLeavesNoPartOfIt) {
    std::vector<unsigned char> pages = loadLogs(3);
    ui.answerFile(out);
    struct rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 2 + 528 + 100;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int result = run();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(0, result);
    EXPECT_EQ(std::vector<std::string>{"Write error|Failed to save log file.|16"}, boxes());
    std::vector<unsigned char> expected = kHeader528;
    expected.insert(expected.end(), pages.begin(), pages.begin() + 528);
    EXPECT_EQ(expected, test::TempDir::read(out));
}

// A Yes that comes after the last block never sends the abort: the question closes (as No)
// when the download ends, before the success box.
TEST_F(Download, AbortAnsweredAfterTheEndDoesNothing) {
    std::vector<unsigned char> pages = loadLogs(5);
    tuner->setLatencyMs(5);
    ui.answerFile(out);
    ui.at(20, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
    ui.answerNext(ui::IDYES, 5000);
    EXPECT_EQ(ui::IDOK, run());
    EXPECT_EQ((std::vector<std::string>{"Abort|Abort log download?|52",
                                        "Success|Live Tuner log files successfully read.|64"}),
              boxes());
    EXPECT_TRUE(ui.prompts()[1].dismissed);
    for (const auto& f : tuner->frames()) EXPECT_NE(0x18, f.command);
    std::vector<unsigned char> expected = kHeader528;
    expected.insert(expected.end(), pages.begin(), pages.end());
    EXPECT_EQ(expected, test::TempDir::read(out));
}

TEST_F(Download, AbortAnsweredWhileBlocksAreRead) {
    std::vector<unsigned char> pages = loadLogs(60);
    tuner->setLatencyMs(5);
    ui.answerFile(out);
    // Cancel after a few blocks; the user takes 200 ms to answer Yes.
    ui.at(40, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
    ui.answerNext(ui::IDYES, 200);
    EXPECT_EQ(ui::IDOK, run());

    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ("Abort|Abort log download?|52", boxes()[0]);
    // Then the user is told what the file now holds and where it is.
    const ui::PromptRecord& stopped = ui.prompts().back();
    EXPECT_EQ("Download Stopped", stopped.title);
    EXPECT_NE(std::string::npos, stopped.text.find(out));
    const auto& frames = tuner->frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(0x18, frames.back().command);
    std::vector<unsigned char> bytes = test::TempDir::read(out);
    const size_t saved = (bytes.size() - 2) / 528;
    EXPECT_EQ(2 + saved * 528, bytes.size());
    EXPECT_GT(saved, 2u);  // blocks went on being read while the question was open
    EXPECT_LT(saved, 60u);
    EXPECT_TRUE(std::equal(bytes.begin() + 2, bytes.end(), pages.begin()));
    EXPECT_EQ("It holds " + std::to_string(saved) + " whole log blocks (" +
                  std::to_string(bytes.size()) + " bytes).",
              stopped.detail);
}

// Stopped before a block was read: the file chosen is as it was, and the box says so.
TEST_F(Download, AbortBeforeTheFirstBlockLeavesTheFileAlone) {
    loadLogs(3);
    tuner->setLatencyMs(30);
    dir.file("logs.ltl", "yesterday's log");
    ui.answerFile(out);
    // Clicked while the status is asked for; answered Yes at once, before a block is read.
    ui.at(10, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
    ui.answerNext(ui::IDYES);
    EXPECT_EQ(ui::IDOK, run());
    const std::vector<unsigned char> bytes = test::TempDir::read(out);
    EXPECT_EQ("yesterday's log", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ("Download Stopped|The log download was stopped before a log block was read.|64",
              boxes().back());
    EXPECT_EQ(out + " was left as it was.", ui.prompts().back().detail);
    EXPECT_EQ(1, FilesIn(dir.path()));
}

// A read-only file is the user's to keep: it is refused as one that cannot be written, and
// stays as it was.
TEST_F(Download, AReadOnlyFileIsNotReplaced) {
    loadLogs(2);
    dir.file("logs.ltl", "kept");
    ASSERT_EQ(0, ::chmod(out.c_str(), 0444));
    // Root may write any file: run by root, the download runs as a user who may not, in a
    // folder that user may write.
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0777));
    const bool root = ::geteuid() == 0;
    ASSERT_TRUE(!root || ::seteuid(65534) == 0);
    ui.answerFile(out);
    ui.answerNext(ui::IDCANCEL);
    const int result = run();
    ASSERT_TRUE(!root || ::seteuid(0) == 0);
    EXPECT_EQ(0, result);
    EXPECT_EQ("Unable to Save ...|The log file cannot be created.|21", boxes().front());
    EXPECT_EQ(out + "\nYou have no permission to write there.\nChoose another file?",
              ui.prompts()[1].detail);
    const std::vector<unsigned char> bytes = test::TempDir::read(out);
    EXPECT_EQ("kept", std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(tuner->frames().empty());
}

TEST_F(Download, CancelIsDisabledWhileTheFileIsChosen) {
    loadLogs(1);
    bool checked = false;
    ui.at(1, [&] {
        ui::HeadlessWindow* w = ui.openWindow(ids::kTemplateDownloadLogs);
        ASSERT_NE(nullptr, w);
        EXPECT_FALSE(w->isEnabled(ids::kCancel));
        checked = true;
    });
    ui.answerFile(out, 5);  // the user takes 5 ms to choose
    run();
    EXPECT_TRUE(checked);
}

// With the trace switched on, a failed download leaves the lines a bug report needs: which
// exchange failed and how.
TEST_F(Download, TraceSaysWhichExchangeFailed) {
    loadLogs(4);
    tuner->failReadOfBlock(first + 2);
    const std::string trace = dir.file("trace.txt");
    setenv("DORNICK_TRACE", trace.c_str(), 1);
    ResetTrace();
    ui.answerFile(out);
    EXPECT_EQ(0, run());
    unsetenv("DORNICK_TRACE");
    ResetTrace();
    const std::vector<unsigned char> bytes = test::TempDir::read(trace);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("exchange 0x22/0x00 @" + std::to_string(first + 2) +
                                           ": no reply echoed the request"))
        << text;
}
