// Exporting a log file as CSV: the text byte for byte, the batches, the progress, the file
// dialogs, and what happens when the file cannot be read, made or written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <sstream>

#include "api/Operations.h"
#include "device/BackupStore.h"
#include "logdata/CsvText.h"
#include "logdata/EcuCatalogue.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "playback/LiveExportLogDlg.h"
#include "resources/ControlIds.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"
#include "support/GermanLocale.h"
#include "support/Prompts.h"
#include "support/TempDir.h"
#include "unit/logdata/LogTestRecords.h"
#include "unit/playback/CsvReference.h"

using namespace dornick;
using dornick::testing::MakeFile;
using dornick::testing::MakePage;
using dornick::testing::MakeRecord;
using Bytes = std::vector<unsigned char>;
using reference::ExpectedHeading;
using reference::ExpectedRow;
using reference::kHeader;

namespace {

// A short record: ECU type, firmware, status flags, engine speed, the two analog counts, time.
Bytes Record(uint8_t ecuType, uint8_t flags, uint16_t rpm, uint16_t a1, uint16_t a2, uint16_t s,
             uint16_t ms, bool full = false) {
    const size_t span = full ? 47 : 26;
    return MakeRecord(full, {{3, {ecuType, 0x02, 0x30, flags}},
                             {7, {uint8_t(rpm >> 8), uint8_t(rpm)}},
                             {span,
                              {uint8_t(a1 >> 8), uint8_t(a1), uint8_t(a2 >> 8), uint8_t(a2),
                               uint8_t(s >> 8), uint8_t(s), uint8_t(ms >> 8), uint8_t(ms)}}});
}

// One page of a log holding `records` (all of one kind), its last page.
Bytes Page(uint16_t log, const std::vector<Bytes>& records, uint16_t sequence = 0,
           bool last = true) {
    const uint16_t size = static_cast<uint16_t>(records.empty() ? 34 : records[0].size());
    return MakePage(528, records,
                    {log, static_cast<uint16_t>(size * records.size()), size,
                     static_cast<uint16_t>(records.size()), uint16_t(last ? 0xFFFF : 0), sequence});
}

// `count` short records of ECU type 7 in pages of 15, for log `log`.
std::vector<Bytes> LogPages(uint16_t log, int count) {
    std::vector<Bytes> pages;
    for (int first = 0; first < count; first += 15) {
        std::vector<Bytes> records;
        for (int i = first; i < std::min(count, first + 15); ++i)
            records.push_back(
                Record(7, 0, uint16_t(i), 0, 0, uint16_t(i / 1000), uint16_t(i % 1000)));
        pages.push_back(Page(log, records, uint16_t(pages.size()), first + 15 >= count));
    }
    return pages;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

struct CsvExport : ::testing::Test {
    test::TempDir dir;
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    std::string log = dir.file("rides/ride one.ltl");
    std::string csv = dir.file("out/ride one.csv");

    void writeLog(const std::vector<Bytes>& pages) {
        const Bytes file = MakeFile(528, pages);
        dir.file("rides/ride one.ltl", std::string(file.begin(), file.end()));
        dir.file("out/.keep", "");
    }
    // Runs the export with the two files chosen; the CSV text written.
    std::string run() {
        ui.answerFile(log);
        ui.answerFile(csv);
        EXPECT_EQ(1, api::ExportLiveTunerLog());
        EXPECT_FALSE(ui.stalled());
        const Bytes bytes = test::TempDir::read(csv);
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> boxes() const { return test::MessageBoxes(ui); }
};

}  // namespace

TEST_F(CsvExport, TwoLogsGiveTheirHeadingsAndOneRowPerRecord) {
    writeLog({Page(0, {Record(7, 0x01, 1500, 0, 1023, 65, 7), Record(7, 0, 1600, 0, 0, 65, 107),
                       Record(7, 0x80, 1700, 0, 0, 65, 207)}),
              Page(1,
                   {Record(12, 0x70, 900, 0, 0, 1, 0), Record(12, 0, 900, 0, 0, 1, 100),
                    Record(12, 0, 900, 0, 0, 1, 200)},
                   1)});
    // A folder remembered from an earlier export elsewhere does not take the CSV away from
    // its log.
    StoreLastFolder(dir.file("elsewhere/old.csv"), entry::kCsv);
    const std::string text = run();
    EXPECT_EQ(std::vector<std::string>{"Success|Log file successfully exported.|64"}, boxes());
    EXPECT_EQ(csv + "\nIt holds 6 rows of records (" + std::to_string(text.size()) + " bytes).",
              ui.prompts().back().detail);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(12u, lines.size());
    EXPECT_EQ(std::string::npos, text.find('\r'));
    EXPECT_EQ('\n', text.back());
    EXPECT_EQ("ECU Type: 2009-2011 Yamaha Grizzly 700", lines[0]);
    EXPECT_EQ("ECU Firmware Version: 2.3", lines[1]);
    EXPECT_EQ(kHeader, lines[2]);
    EXPECT_EQ(34u, Fields(lines[2]).size());
    EXPECT_EQ(
        "0,65.007,0.00,4.31,1500,0.0,0.0,0.0,0.0,0.0,0,0.0,0.0,0,0,0.0,0,0,0,0,0,0,0,0,0,0,"
        "ON,OFF,OFF,OFF,OFF,OFF,OFF,OFF",
        lines[3]);
    EXPECT_EQ("0,65.207,0.00,0.00,1700", lines[5].substr(0, 23));
    EXPECT_EQ(",ON", lines[5].substr(lines[5].size() - 3));
    // A CDI type reports none of the three: N/A whatever the status bits say.
    EXPECT_EQ("CDI Type: 2003+ Kawasaki Prairie 650/700, Brute Force 650SRA", lines[6]);
    EXPECT_EQ("1,1.000,", lines[9].substr(0, 8));
    EXPECT_EQ(
        "OFF,OFF,OFF,OFF,N/A,N/A,N/A,OFF",
        lines[9].substr(lines[9].size() - std::string("OFF,OFF,OFF,OFF,N/A,N/A,N/A,OFF").size()));
    for (size_t i : {3, 4, 5, 9, 10, 11}) {
        EXPECT_EQ(34u, Fields(lines[i]).size()) << lines[i];
        const std::string& l = lines[i];
        EXPECT_TRUE(l.ends_with(",ON") || l.ends_with(",OFF")) << l;
    }
    // The file dialogs as the user saw them.
    const ui::PromptRecord& save = ui.prompts()[1];
    EXPECT_EQ(ui::PromptRecord::SaveFile, save.kind);
    EXPECT_EQ("ride one.csv", save.file.initialName);
    EXPECT_EQ(dir.file("rides/"), save.file.initialFolder);
    EXPECT_EQ("Comma Separated Value (CSV) files (*.csv)|*.csv|All Files (*.*)|*.*||",
              save.file.filter);
    EXPECT_TRUE(save.file.overwritePrompt);
    EXPECT_EQ((std::vector<std::string>{"Converting log file to CSV ..."}),
              ui.textHistory(ids::kTemplateExportLog, ids::kStatusLine1));
    EXPECT_EQ("Progress: 100.0%",
              ui.textHistory(ids::kTemplateExportLog, ids::kStatusLine2).back());
}

TEST_F(CsvExport, ReportedCapabilitiesDecideTheThreeStatusColumns) {
    // Type 3 reports the speed limiter only; type 7 all three.
    writeLog(
        {Page(0, {Record(3, 0x70, 0, 0, 0, 0, 0)}), Page(1, {Record(7, 0x50, 0, 0, 0, 0, 0)}, 1)});
    const std::vector<std::string> lines = Lines(run());
    ASSERT_EQ(8u, lines.size());
    EXPECT_TRUE(lines[3].ends_with("OFF,OFF,OFF,OFF,N/A,ON,N/A,OFF")) << lines[3];
    EXPECT_TRUE(lines[7].ends_with("OFF,OFF,OFF,OFF,ON,OFF,ON,OFF")) << lines[7];
}

TEST_F(CsvExport, LargeLogsGoInBatchesOfAThousand) {
    writeLog(LogPages(0, 2500));
    const std::vector<std::string> lines = Lines(run());
    EXPECT_EQ(3u + 2500u, lines.size());
    std::vector<std::string> steps;
    for (const ui::TimerStart& t : ui.timerStarts())
        steps.push_back(std::to_string(t.timerId) + "/" + std::to_string(t.periodMs));
    EXPECT_EQ((std::vector<std::string>{"9996/1", "9997/1", "9997/1", "9997/1", "9998/1"}), steps);
    // The progress line follows the next record's place in the data, then reads 100.0%.
    const std::vector<std::string>& progress =
        ui.textHistory(ids::kTemplateExportLog, ids::kStatusLine2);
    ASSERT_EQ(4u, progress.size());
    EXPECT_EQ("Progress: 100.0%", progress.back());
}

TEST(CsvExportScale, ProgressFitsSixteenBits) {
    struct Case {
        uint32_t bytes;
        uint16_t divisor;
        uint32_t maximum;
    };
    for (const Case& c : {Case{528, 1, 528}, Case{65535, 1, 65535}, Case{65536, 2, 32768},
                          Case{200000, 4, 50000}, Case{45u << 20, 1024, 46080}}) {
        uint16_t divisor = 0;
        uint32_t maximum = 0;
        CLiveExportLogDlg::ProgressScale(c.bytes, divisor, maximum);
        EXPECT_EQ(c.divisor, divisor) << c.bytes;
        EXPECT_EQ(c.maximum, maximum) << c.bytes;
    }
}

TEST_F(CsvExport, MissingLogsAndBadFirstRecordsAsTheFileHasThem) {
    // Log 1 has no pages; log 3's first record fails its check, so its heading is missing and
    // its rows follow log 2's.
    std::vector<Bytes> pages = {Page(0, {Record(7, 0, 1, 0, 0, 0, 0)}),
                                Page(2, {Record(7, 0, 2, 0, 0, 0, 0)}, 1)};
    Bytes bad = Record(7, 0, 3, 0, 0, 0, 0);
    bad[1] ^= 0xFF;
    pages.push_back(Page(3, {bad, Record(7, 0, 4, 0, 0, 0, 1)}, 2));
    writeLog(pages);
    const std::vector<std::string> lines = Lines(run());
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("0,0.000,", lines[3].substr(0, 8));
    EXPECT_EQ("2,0.000,", lines[7].substr(0, 8));
    EXPECT_EQ("3,0.001,0.00,0.00,4,", lines[8].substr(0, 20));
}

TEST_F(CsvExport, UnreadableLogOrCancelledChoiceWritesNothing) {
    dir.file("rides/not a log.ltl", "hello");
    struct Case {
        const char* name;
        std::optional<std::string> logChoice;
        std::optional<std::string> csvChoice;
        std::vector<std::string> boxes;
    };
    writeLog({Page(0, {Record(7, 0, 1, 0, 0, 0, 0)})});
    const std::vector<Case> cases = {
        {"not a log",
         dir.file("rides/not a log.ltl"),
         csv,
         {"Unable to Load File...|Log File Corrupt or Invalid Type.|16"}},
        {"log choice cancelled", std::nullopt, csv, {}},
        {"CSV choice cancelled", log, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ui.answerFile(c.logChoice);
        ui.answerFile(c.csvChoice);
        EXPECT_EQ(1, api::ExportLiveTunerLog());
        EXPECT_EQ(c.boxes, test::MessageBoxes(ui));
        EXPECT_FALSE(test::TempDir::exists(csv));
    }
}

// A CSV file that cannot be made is reported and another may be chosen; one that cannot be
// written whole leaves the file the user pointed at as it was.
TEST_F(CsvExport, FilesThatCannotBeMadeOrWrittenAreReported) {
    writeLog(LogPages(0, 40));
    ui.answerFile(log);
    ui.answerFile(dir.file("gone/x.csv"));
    ui.answerNext(ui::IDRETRY);
    ui.answerFile(csv);
    EXPECT_EQ(1, api::ExportLiveTunerLog());
    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ("Unable to Save ...|The CSV file cannot be created.|21", boxes()[0]);
    // The chooser after Retry keeps the folder and the name the user typed.
    const ui::PromptRecord& again = ui.prompts()[3];
    EXPECT_EQ(ui::PromptRecord::SaveFile, again.kind);
    EXPECT_EQ(dir.file("gone/"), again.file.initialFolder);
    EXPECT_EQ("x.csv", again.file.initialName);
    const Bytes written = test::TempDir::read(csv);
    EXPECT_EQ(3u + 40u, Lines(std::string(written.begin(), written.end())).size());

    // A device that takes nothing: written as it is, and its refusal reported.
    {
        VirtualClock clockFull;
        ui::HeadlessUi uiFull(clockFull);
        uiFull.answerFile(log);
        uiFull.answerFile(std::string("/dev/full"));
        api::ExportLiveTunerLog();
        ASSERT_EQ(1u, uiFull.prompts().size() - 2);
        EXPECT_EQ("Write error|The CSV file could not be written.|16",
                  test::MessageBoxes(uiFull)[0]);
        EXPECT_EQ(0u, uiFull.prompts().back().detail.rfind("/dev/full\nThe disk is full.", 0));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }

    // A disk that fills up: the old file stays whole, and the user is told.
    dir.file("out/ride one.csv", "the export of last week\n");
    writeLog(LogPages(0, 2500));
    VirtualClock clock2;
    ui::HeadlessUi ui2(clock2);
    ui2.answerFile(log);
    ui2.answerFile(csv);
    struct rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    api::ExportLiveTunerLog();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(1u, test::MessageBoxes(ui2).size());
    EXPECT_EQ("Write error|The CSV file could not be written.|16", test::MessageBoxes(ui2)[0]);
    const Bytes kept = test::TempDir::read(csv);
    EXPECT_EQ("the export of last week\n", std::string(kept.begin(), kept.end()));
    // Nothing is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("out")))
        ++files;
    EXPECT_EQ(2u, files);  // the CSV and the folder's marker
}

// Under a German desktop (where printf writes a decimal comma) the export reads as anywhere:
// "Progress: 44.3%" and the CSV's numbers with a point.
TEST_F(CsvExport, NumbersReadAlikeUnderAGermanDesktop) {
    sim::EngineModel engine(3);
    sim::LogImageBuilder builder(528);
    std::string expected;
    builder.beginLog(55);
    for (int i = 0; i < 2500; ++i) {
        engine.step(97);
        if (i == 0) expected += ExpectedHeading(engine.fields());
        expected += ExpectedRow(0, engine.fields(), true);
        builder.addRecord(engine.record(true));
    }
    builder.endLog();
    const Bytes file = builder.fileBytes();
    dir.file("rides/ride one.ltl", std::string(file.begin(), file.end()));
    dir.file("out/.keep", "");

    test::GermanLocale german;
    if (!german.active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%1.1f", 44.3);
    ASSERT_STREQ("44,3", probe);
    EXPECT_EQ(expected, run());
    const std::vector<std::string>& progress =
        ui.textHistory(ids::kTemplateExportLog, ids::kStatusLine2);
    ASSERT_EQ(4u, progress.size());
    const std::regex point(R"(Progress: \d{1,3}\.\d%)");
    for (const std::string& p : progress) EXPECT_TRUE(std::regex_match(p, point)) << p;
}

// Escape asks whether to stop; a stop leaves the file the user chose as it was.
TEST_F(CsvExport, EscapeAsksAndAStopLeavesTheOldFile) {
    for (int answer : {ui::IDNO, ui::IDYES}) {
        SCOPED_TRACE(answer == ui::IDYES ? "yes" : "no");
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        writeLog(LogPages(0, 5000));
        dir.file("out/ride one.csv", "the export of last week\n");
        ui.answerFile(log);
        ui.answerFile(csv);
        ui.at(2, [&] { EXPECT_TRUE(ui.pressEscape(ids::kTemplateExportLog)); });
        ui.answerNext(answer);
        api::ExportLiveTunerLog();
        const std::vector<std::string> shown = test::MessageBoxes(ui);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ("Abort|Stop the export? The file you chose is left as it was.|52", shown[0]);
        const Bytes bytes = test::TempDir::read(csv);
        const std::string text(bytes.begin(), bytes.end());
        if (answer == ui::IDYES) {
            EXPECT_EQ(1u, shown.size());
            EXPECT_EQ("the export of last week\n", text);
        } else {
            EXPECT_EQ("Success|Log file successfully exported.|64", shown.back());
            EXPECT_EQ(3u + 5000u, Lines(text).size());
        }
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("out")))
            ++files;
        EXPECT_EQ(2u, files);  // the CSV and the folder's marker: no half-written file beside
    }
}

// Whole files from the engine model, several logs of both kinds and ECU types, compared byte
// for byte with the text worked out from the records' fields.
TEST_F(CsvExport, WholeFilesReadAsTheirRecordsSay) {
    struct Log {
        bool full;
        int records;
        uint8_t ecuType;
    };
    const std::vector<std::vector<Log>> files = {
        {{false, 40, 7}},
        {{true, 25, 4}, {false, 16, 12}, {true, 9, 3}},
        {{false, 15, 0}, {true, 200, 17}},
    };
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        sim::EngineModel engine(static_cast<uint32_t>(11 + k));
        sim::LogImageBuilder builder(528);
        std::string expected;
        int logNumber = 0;
        for (const Log& l : files[k]) {
            engine.setEcuType(l.ecuType);
            builder.beginLog(l.full ? 55 : 34);
            for (int i = 0; i < l.records; ++i) {
                engine.step(97);
                const LogRecordFields f = engine.fields();
                if (i == 0) expected += ExpectedHeading(f);
                expected += ExpectedRow(logNumber, f, l.full);
                builder.addRecord(engine.record(l.full));
            }
            builder.endLog();
            ++logNumber;
        }
        const Bytes file = builder.fileBytes();
        dir.file("rides/ride one.ltl", std::string(file.begin(), file.end()));
        dir.file("out/.keep", "");
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ui.answerFile(log);
        ui.answerFile(csv);
        api::ExportLiveTunerLog();
        const Bytes bytes = test::TempDir::read(csv);
        EXPECT_EQ(expected, std::string(bytes.begin(), bytes.end()));
    }
}

// The sample log as a spreadsheet would read it: its headings, then 34 fields on every row.
TEST_F(CsvExport, SampleLogGivesEveryColumnInPlace) {
    log = std::string(std::getenv("DORNICK_TEST_DATA")) + "/sample.ltl";
    dir.file("out/.keep", "");
    const std::vector<std::string> lines = Lines(run());
    ASSERT_GT(lines.size(), 3u);
    size_t rows = 0;
    for (const std::string& line : lines) {
        if (line.rfind("ECU Type", 0) == 0 || line.rfind("CDI Type", 0) == 0 ||
            line.rfind("ECU Firmware Version", 0) == 0)
            continue;
        EXPECT_EQ(34u, Fields(line).size()) << line;
        if (line != kHeader) ++rows;
    }
    EXPECT_EQ(450u, rows);  // every record of the sample
}

TEST(CsvText, AnalogColumnsArePlainVolts) {
    DecodedSample s;
    uint8_t type = 0;
    for (auto [count, text] :
         {std::pair{0, "0.00"}, std::pair{1023, "4.31"}, std::pair{512, "2.16"}}) {
        const Bytes r = Record(7, 0, 0, uint16_t(count), uint16_t(count), 0, 0);
        Bytes padded = r;
        padded.resize(55, 0xFF);
        ASSERT_TRUE(DecodeLogRecord(padded, 0, kCsvCalibration, s, type));
        std::string row;
        AppendCsvRow(row, 0, s);
        EXPECT_EQ(std::string("0,0.000,") + text + "," + text + ",", row.substr(0, 10 + 2 * 5 - 2));
    }
}
