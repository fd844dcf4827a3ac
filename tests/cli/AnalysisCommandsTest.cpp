// The log analysis commands as a shell runs them, on a file made here: log-stats' numbers
// (text, CSV and JSON), plot's PNG and SVG read back, cells with blank cells, compare aligned at
// an event, and the plain words for a bad file, a bad definition and an unknown channel.
#include <gtest/gtest.h>

#include <QImage>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Subprocess.h"
#include "analysis/Views.h"
#include "cli/AnalysisText.h"
#include "support/AnalysisLogs.h"
#include "support/TempDir.h"

using namespace dornick;

namespace {

// Runs the built command-line program at DORNICK_CLI_PATH with these arguments and options.
test::ProgramRun Dornick(const std::vector<std::string>& args, test::ProgramOptions o = {}) {
    return test::RunProgram(DORNICK_CLI_PATH, args, o);
}

// Each test gets a fresh folder holding day.ltl with two logs, a 300-record ride and a 200-record
// ride.
struct AnalysisCommands : ::testing::Test {
    test::TempDir dir;
    std::string path;
    AnalysisCommands() {
        const std::vector<unsigned char> bytes =
            test::LogFileBytes({{true, test::Ride(300)}, {true, test::Ride(200, 4000)}});
        path = dir.file("day.ltl", std::string(bytes.begin(), bytes.end()));
    }
};

}  // namespace

TEST_F(AnalysisCommands, LogStatsGivesTheRidesNumbers) {
    // Only log 2, as JSON, with one channel defined on the command line.
    const test::ProgramRun json = Dornick({"log-stats", path, "--log", "2", "--json",
                                           "--define", "load = map * tps / 100"});
    ASSERT_EQ(0, json.exitCode) << json.err;
    const nlohmann::json out = nlohmann::json::parse(json.out);
    const auto& log = out["result"]["logs"][0];
    EXPECT_EQ(2, log["number"]);  // numbered from 1, as log-info and the playback window do
    EXPECT_EQ(200, log["valid_records"]);
    double rpmSum = 0;
    // The expected mean comes from the same 200 records the file was made from.
    for (const LogRecordFields& f : test::Ride(200, 4000)) rpmSum += f.rpm;
    bool sawRpm = false, sawLoad = false;
    for (const auto& c : log["channels"]) {
        if (c["name"] == "rpm") {
            sawRpm = true;
            EXPECT_NEAR(rpmSum / 200, c["mean"].get<double>(), 1e-6);
        }
        sawLoad = sawLoad || c["name"] == "load";
    }
    EXPECT_TRUE(sawRpm && sawLoad);
    EXPECT_EQ(2, log["error_codes"][0]["code"]);
    EXPECT_EQ(5000, log["error_codes"][0]["first_ms"]);

    const test::ProgramRun csv = Dornick({"log-stats", path, "--csv"});
    ASSERT_EQ(0, csv.exitCode) << csv.err;
    // rfind at position 0 checks that the header starts the output.
    EXPECT_EQ(0u, csv.out.rfind("log,channel,count,min,max,mean", 0));
    // The leading newline pins the match to the start of a row: log 2, rpm, 200 samples.
    EXPECT_NE(std::string::npos, csv.out.find("\n2,rpm,200,"));

    const test::ProgramRun text = Dornick({"log-stats", path, "--log", "1"});
    EXPECT_NE(std::string::npos, text.out.find("code 2: 10 samples, first at 1.000 s, last at 1.900 s"));
    // The table's rows line up as a terminal shows them, units such as "°C" included.
    std::istringstream rows(text.out);
    std::set<std::size_t> widths;
    bool inTable = false;
    for (std::string row; std::getline(rows, row);) {
        // The header row is counted too, since inTable is set before the check.
        if (row.rfind("  channel ", 0) == 0) inTable = true;
        else if (row.rfind("  Time in bands", 0) == 0) inTable = false;
        if (!inTable) continue;
        std::size_t shown = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so "°C" counts as one column
        // although it takes two bytes; all table rows must give one width.
        for (unsigned char ch : row) shown += (ch & 0xC0) != 0x80;
        widths.insert(shown);
    }
    EXPECT_EQ(1u, widths.size()) << text.out;
}

TEST_F(AnalysisCommands, PlotWritesPicturesOfTheAskedSize) {
    struct Case {
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {{"--x", "rpm", "--y", "tps", "--color", "ect"}, "scatter.png"},
        {{"--x", "rpm", "--y", "tps"}, "scatter.svg"},
        {{"--x", "lean-ve", "--bins", "8"}, "histogram.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"plot", path, "--size", "640x480", "--out", dir.file(c.file)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A session without a runtime folder: the drawing says nothing of it.
        test::ProgramOptions o;
        // XDG_RUNTIME_DIR is set but empty; stderr must carry no QStandardPaths message.
        o.env = {"XDG_RUNTIME_DIR="};
        const test::ProgramRun run = Dornick(args, o);
        ASSERT_EQ(0, run.exitCode) << c.file << ": " << run.err;
        EXPECT_EQ(std::string::npos, run.err.find("QStandardPaths")) << run.err;
        const std::vector<unsigned char> bytes = test::TempDir::read(dir.file(c.file));
        const std::string text(bytes.begin(), bytes.end());
        // An SVG is checked by its text, a PNG by loading it and reading its size.
        if (std::string(c.file).find(".svg") != std::string::npos) {
            EXPECT_NE(std::string::npos, text.find("width=\"")) << c.file;
            EXPECT_NE(std::string::npos, text.find("viewBox=\"0 0 640 480\"")) << c.file;
        } else {
            EXPECT_EQ(QSize(640, 480), QImage(QString::fromStdString(dir.file(c.file))).size());
        }
    }
}

TEST_F(AnalysisCommands, CellsShowTimeWhereTheEngineWasAndBlankElsewhere) {
    const test::ProgramRun run = Dornick({"cells", path, "--log", "1", "--x", "rpm", "--y", "tps",
                                          "--value", "lean-ve", "--json",
                                          // The ride never goes above 7000 RPM.
                                          "--x-edges", "0,2000,4000,6000,8000,10000"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const nlohmann::json cells = nlohmann::json::parse(run.out)["result"]["cells"];
    double seconds = 0;
    // Together with the 30 s expected, this means every record of log 1 lands in some listed cell.
    for (const auto& c : cells["cells"]) seconds += c["seconds"].get<double>();
    EXPECT_NEAR(30.0, seconds, 1e-3);  // 300 records, 100 ms each
    // Columns times rows; with six x edges that is five columns times the y rows.
    const std::size_t all = (cells["x_edges"].size() - 1) * (cells["y_edges"].size() - 1);
    EXPECT_LT(cells["cells"].size(), all) << run.out;  // never-visited cells are left out

    const test::ProgramRun csv = Dornick({"cells", path, "--csv", "--value", "lean-ve"});
    ASSERT_EQ(0, csv.exitCode) << csv.err;
    // No --x or --y is given, yet the header names rpm and tps.
    EXPECT_EQ(0u, csv.out.rfind("rpm_from,rpm_to,tps_from,tps_to,seconds,samples,lean-ve\n", 0));
}

TEST_F(AnalysisCommands, CompareAlignsBothRunsAtTheEvent) {
    // Each run is named FILE:LOG, and both are aligned at their first record with tps above 90.
    const test::ProgramRun run = Dornick({"compare", path + ":1", path + ":2", "--align", "tps>90",
                                          "--channels", "rpm,timing", "--value", "lean-ve",
                                          "--out", dir.file("cmp.png"), "--json"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const nlohmann::json out = nlohmann::json::parse(run.out)["result"];
    // Both rides cross 90 % throttle at their 7th record (131 * 7 = 917).
    EXPECT_NEAR(0.7, out["runs"][0]["aligned_at_s"].get<double>(), 1e-9);
    EXPECT_NEAR(4.7, out["runs"][1]["aligned_at_s"].get<double>(), 1e-9);
    EXPECT_EQ(1, out["runs"][0]["log"]);
    EXPECT_EQ(2, out["runs"][1]["log"]);
    EXPECT_TRUE(test::TempDir::exists(dir.file("cmp.png")));
    EXPECT_FALSE(out["cell_difference"]["cells"].empty());
}

TEST_F(AnalysisCommands, BadInputIsRefusedWithItsReason) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const std::string junk = dir.file("junk.ltl", "nonsense");
    // A log made with the false flag, which cells reports as a log of short records.
    const std::vector<unsigned char> shortLog = test::LogFileBytes({{false, test::Ride(50)}});
    const std::string shortRide = dir.file("short.ltl", std::string(shortLog.begin(), shortLog.end()));
    // The cases expect exit code 1 for input that is refused and 2 for bad usage, such as a log
    // number out of range, a definition that does not parse, or compare without FILE:LOG.
    const Case cases[] = {
        {{"log-stats", junk}, 1, "Log File Corrupt or Invalid Type."},
        {{"log-stats", path, "--log", "7"}, 1, "no log 7 (its logs: 1, 2)"},
        {{"log-stats", path, "--log", "0"}, 2, "--log takes a log number from 1 to 8192"},
        {{"compare", path + ":0", path + ":1"}, 2, "a log number is 1 to 8192"},
        {{"log-stats", path, "--define", "x = rpm +"}, 2, "at character"},
        // Cells left blank as if the engine had never been there would be a wrong answer.
        {{"cells", shortRide, "--value", "lean-ve"}, 1, "no lean-ve in log 1 (a log of short records"},
        {{"plot", path, "--x", "boost", "--out", dir.file("p.png")}, 1, "no channel \"boost\""},
        {{"plot", path, "--x", "rpm", "--out", dir.file("p.jpg")}, 1, ".png or .svg"},
        {{"compare", path, path}, 2, "name one as FILE:LOG"},
        {{"compare", path + ":1", path + ":2", "--align", "rpm>20000"}, 1, "never has rpm>20000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const test::ProgramRun run = Dornick(args);
        // The command's name leads the failure message, so the failing case can be told.
        EXPECT_EQ(c.exitCode, run.exitCode) << args[0] << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
    }
}

TEST(CellsText, AWideTableGoesOnInBlocksThatFitTheWidth) {
    // RPM every 500 to 7500 by three throttle rows; a cell's mean tells where it is (1000 +
    // row * 100 + column), every fourth cell never visited.
    analysis::CellTable t;
    t.x = "rpm";
    t.y = "tps";
    t.value = "lean-ve";
    // Sixteen edges make 15 columns and the four y edges make 3 rows; row 2, column 3, for
    // example, has mean 1203 and should print as "1203.0".
    for (int e = 0; e <= 7500; e += 500) t.xEdges.push_back(e);
    t.yEdges = {0, 10, 20, 30};
    std::set<std::string> shown, blank;
    for (std::size_t r = 0; r < t.rows(); ++r)
        for (std::size_t c = 0; c < t.columns(); ++c) {
            analysis::Cell cell;
            const std::string text = std::to_string(1000 + r * 100 + c) + ".0";
            // Cells where (r + c) % 4 == 0 stay unvisited, such as row 0 column 0, row 1 column 3
            // and row 2 column 2; their texts must never appear.
            if ((r + c) % 4 != 0) {
                cell.hits = cell.samples = 1;
                cell.sum = cell.min = cell.max = 1000.0 + r * 100 + c;
                shown.insert(text);
            } else {
                blank.insert(text);
            }
            t.cells.push_back(cell);
        }
    // A difference that rounds to nothing has no sign (the first cell, else never visited).
    t.cells[0].hits = t.cells[0].samples = 1;
    t.cells[0].sum = t.cells[0].min = t.cells[0].max = -0.004;
    shown.insert("0.00");
    blank.erase("1000.0");
    // At 80 columns the table must split into two blocks, while 300 fits it in one; each block
    // opens with a line starting "tps\rpm".
    for (const int width : {80, 300}) {
        SCOPED_TRACE(width);
        const std::string text = cli::CellsText(t, width);
        std::istringstream lines(text);
        std::string line;
        int blocks = 0;
        std::multiset<std::string> seen;
        std::vector<std::string> rowOrder;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
            if (line.rfind("tps\\rpm", 0) == 0) ++blocks;
            std::istringstream words(line);
            std::string word;
            std::string first;
            // Lines whose first word is 20, 10 or 0 are the throttle rows, labelled by their lower
            // edges.
            words >> first;
            if (first == "20" || first == "10" || first == "0") rowOrder.push_back(first);
            while (words >> word) seen.insert(word);
        }
        EXPECT_EQ(width == 80 ? 2 : 1, blocks) << text;
        // Each shown value appears exactly once across all blocks, so blocks neither repeat nor
        // lose a column.
        for (const std::string& v : shown) EXPECT_EQ(1u, seen.count(v)) << v << "\n" << text;
        for (const std::string& v : blank) EXPECT_EQ(0u, seen.count(v)) << v;
        EXPECT_EQ(0u, seen.count("-0.00")) << text;
        // Each block lists its rows the highest first, as a map reads.
        for (std::size_t i = 0; i < rowOrder.size(); ++i) EXPECT_EQ(i % 3 == 0 ? "20" : i % 3 == 1 ? "10" : "0", rowOrder[i]);
    }
}

