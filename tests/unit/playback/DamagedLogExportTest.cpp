// Damaged and unusual log files exported as CSV: a page whose trailer cannot be true belongs to
// no log, a log whose number comes back goes on, a log without records gives nothing; no record
// is written twice or as another log's, and the progress never passes 100 %. Each file's CSV
// is compared with the one worked out apart from the library (CsvReference.h).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "api/Operations.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "resources/ControlIds.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"
#include "support/TempDir.h"
#include "unit/logdata/LogTestRecords.h"
#include "unit/playback/CsvReference.h"

using namespace dornick;
using dornick::testing::MakeFile;
using dornick::testing::MakeLogPage;
using dornick::testing::MakePage;
using dornick::testing::PutWord;
using Bytes = std::vector<unsigned char>;

namespace {

struct Exported {
    std::string csv;
    std::vector<std::string> progress;
    std::vector<std::string> boxes;
};

Exported Export(const test::TempDir& dir, const Bytes& file) {
    const std::string log = dir.file("ride.ltl", std::string(file.begin(), file.end()));
    const std::string csv = dir.file("ride.csv");
    std::remove(csv.c_str());
    VirtualClock clock;
    ui::HeadlessUi ui(clock);
    ui.answerFile(log);
    ui.answerFile(csv);
    api::ExportLiveTunerLog();
    Exported out;
    for (const ui::PromptRecord& p : ui.prompts())
        if (p.kind == ui::PromptRecord::Message) out.boxes.push_back(p.text);
    out.progress = ui.textHistory(ids::kTemplateExportLog, ids::kStatusLine2);
    if (test::TempDir::exists(csv)) {
        const Bytes bytes = test::TempDir::read(csv);
        out.csv.assign(bytes.begin(), bytes.end());
    }
    return out;
}

// Every progress text of an export reads at most 100 %, and the last reads 100.0%.
void ExpectProgressWithin100(const std::vector<std::string>& progress) {
    ASSERT_FALSE(progress.empty());
    for (const std::string& p : progress) {
        ASSERT_EQ(0u, p.rfind("Progress: ", 0)) << p;
        EXPECT_LE(std::stod(p.substr(10)), 100.0) << p;
    }
    EXPECT_EQ("Progress: 100.0%", progress.back());
}

// The rows of a CSV in short: "log:first-last" for each run of rows of one log whose records
// carry consecutive whole seconds (MakeLogPage's record i carries i seconds).
std::string Rows(const std::string& csv) {
    std::string out;
    std::istringstream in(csv);
    int log = -1, first = 0, last = 0;
    auto flush = [&] {
        if (log < 0) return;
        out += (out.empty() ? "" : " ") + std::to_string(log) + ":" + std::to_string(first) +
               (first == last ? "" : "-" + std::to_string(last));
    };
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;  // headings
        const size_t comma = line.find(',');
        const int l = std::stoi(line.substr(0, comma));
        const int s = std::stoi(line.substr(comma + 1));
        if (l == log && s == last + 1) {
            last = s;
            continue;
        }
        flush();
        log = l;
        first = last = s;
    }
    flush();
    return out;
}

// A page of log `log` holding records from second `first`, its trailer words then changed.
Bytes Damaged(uint16_t pageSize, uint16_t log, bool full, int first, int count, std::size_t fromEnd,
              uint16_t value) {
    Bytes page = MakeLogPage(pageSize, log, full, first, count, false);
    PutWord(page, pageSize - fromEnd, value);
    return page;
}

constexpr std::size_t kW0 = 16, kW1 = 14, kW2 = 12, kW3 = 10;

}  // namespace

// Damaged files and the CSV each must give.
TEST(DamagedLogExport, EachFileGivesItsRows) {
    const Bytes log1 = MakeLogPage(528, 1, false, 100, 15, true);
    struct Case {
        const char* name;
        uint16_t pageSize;
        std::vector<Bytes> pages;
        const char* rows;
    };
    const std::vector<Case> cases = {
        {"sound: two logs",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), MakeLogPage(528, 0, false, 15, 15, true), log1},
         "0:0-29 1:100-114"},
        {"a trailer claiming 30 records on a page of 15",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), Damaged(528, 0, false, 15, 15, kW3, 30), log1},
         "0:0-14 1:100-114"},
        {"a record size of 0",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), Damaged(528, 0, false, 15, 15, kW2, 0), log1},
         "0:0-14 1:100-114"},
        {"bytes used smaller than a record",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), Damaged(528, 0, false, 15, 15, kW1, 1), log1},
         "0:0-14 1:100-114"},
        {"bytes used into the trailer",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), Damaged(528, 0, false, 15, 15, kW1, 520), log1},
         "0:0-14 1:100-114"},
        {"the first page damaged, the log read from the next",
         264,
         {Damaged(264, 0, true, 0, 4, kW3, 9), MakeLogPage(264, 0, true, 4, 4, false),
          MakeLogPage(264, 0, true, 8, 2, true)},
         "0:4-9"},
        {"a page of no log between pages of one",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), MakeLogPage(528, 0xFFFF, false, 500, 15, false),
          MakeLogPage(528, 0, false, 15, 2, true)},
         "0:0-16"},
        {"a log whose number comes back after another log",
         528,
         {MakeLogPage(528, 0, false, 0, 15, false), MakeLogPage(528, 1, false, 100, 2, true),
          MakeLogPage(528, 0, false, 15, 2, true)},
         "0:0-16 1:100-101"},
        {"a log without records between two",
         528,
         {MakeLogPage(528, 0, false, 0, 3, true), MakePage(528, {}, {1, 0, 55, 0, 0xFFFF, 1}),
          MakeLogPage(528, 2, false, 200, 2, true)},
         "0:0-2 2:200-201"},
        {"a log whose first page holds no record",
         528,
         {MakePage(528, {}, {0, 0, 34, 0, 0, 0}), MakeLogPage(528, 0, false, 0, 15, false),
          MakeLogPage(528, 0, false, 15, 2, true)},
         "0:0-16"},
        {"bytes used beyond its records",
         528,
         {Damaged(528, 0, false, 0, 5, kW1, 510), log1},
         "0:0-4 1:100-114"},
        {"log numbers out of order",
         264,
         {MakeLogPage(264, 3, false, 300, 7, true), MakeLogPage(264, 1, false, 100, 2, true)},
         "1:100-101 3:300-306"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = MakeFile(c.pageSize, c.pages);
        const Exported out = Export(dir, file);
        EXPECT_EQ(std::vector<std::string>{"Log file successfully exported."}, out.boxes);
        EXPECT_EQ(c.rows, Rows(out.csv));
        EXPECT_EQ(reference::ExpectedCsv(file), out.csv);
        ExpectProgressWithin100(out.progress);
    }
    // A file whose every page is damaged holds no log.
    const Exported none = Export(dir, MakeFile(528, {Damaged(528, 0, false, 0, 15, kW2, 0)}));
    EXPECT_EQ(std::vector<std::string>{"Log File Corrupt or Invalid Type."}, none.boxes);
}

// Files of engine records, both kinds and both page sizes, damaged at random pages in the ways
// a trailer can be wrong: the export writes what the reference reads, byte for byte.
TEST(DamagedLogExport, GeneratedFilesReadAsTheReferenceReadsThem) {
    test::TempDir dir;
    std::mt19937 random(2024);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int damagedPages = 0;
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const uint16_t pageSize = k % 2 ? 264 : 528;
        sim::EngineModel engine(static_cast<uint32_t>(k));
        sim::LogImageBuilder builder(pageSize);
        const int logs = 1 + pick(4);
        for (int log = 0; log < logs; ++log) {
            const bool full = pick(2) == 1;
            engine.setEcuType(static_cast<uint8_t>(pick(19)));
            builder.beginLog(full ? 55 : 34);
            for (int i = 0, n = pick(60); i < n; ++i) {
                engine.step(97);
                Bytes record = engine.record(full);
                if (pick(40) == 0) record[7] ^= 0x10;  // a record that fails its CRC
                builder.addRecord(record);
            }
            builder.endLog();
        }
        const Bytes sound = builder.fileBytes();
        std::vector<Bytes> pages;
        for (size_t at = 2; at + pageSize <= sound.size(); at += pageSize)
            pages.emplace_back(sound.begin() + at, sound.begin() + at + pageSize);
        for (int d = 0, n = 1 + pick(3); d < n && !pages.empty(); ++d) {
            Bytes& page = pages[size_t(pick(int(pages.size())))];
            auto word = [&](std::size_t fromEnd, uint16_t v) {
                PutWord(page, pageSize - fromEnd, v);
            };
            switch (pick(9)) {
                case 0:
                    word(kW3, uint16_t(2 * (pageSize - 16) / 34));
                    break;  // too many records
                case 1:
                    word(kW2, uint16_t(pick(3) == 0 ? 0 : 1 + pick(60)));
                    break;
                case 2:
                    word(kW1, uint16_t(pick(34)));
                    break;  // too few bytes
                case 3:
                    word(kW1, uint16_t(pageSize - 15 + pick(100)));
                    break;  // past the data
                case 4:
                    word(kW0, uint16_t(8192 + pick(0xE000)));
                    break;  // no log
                case 5:
                    word(kW0, uint16_t(pick(logs + 1)));
                    break;  // another log's, or a new one
                case 6: {   // a page of one log among another's
                    const Bytes moved = page;
                    pages.erase(pages.begin() + (&page - pages.data()));
                    pages.insert(pages.begin() + pick(int(pages.size()) + 1), moved);
                    break;
                }
                case 7:
                    word(kW3, 0);
                    break;  // no records
                default:
                    word(kW1, uint16_t(pageSize - 16));
                    break;  // more bytes than records
            }
            ++damagedPages;
        }
        Bytes file = MakeFile(pageSize, pages);
        if (pick(4) == 0) file.resize(file.size() - size_t(pick(pageSize)));  // cut in a page
        const Exported out = Export(dir, file);
        const std::string expected = reference::ExpectedCsv(file);
        if (expected.empty() && out.boxes.size() == 1 &&
            out.boxes[0] == "Log File Corrupt or Invalid Type.")
            continue;  // nothing of it is a log
        ASSERT_EQ(std::vector<std::string>{"Log file successfully exported."}, out.boxes);
        EXPECT_EQ(expected, out.csv);
        ExpectProgressWithin100(out.progress);
    }
    EXPECT_GT(damagedPages, 100);
}
