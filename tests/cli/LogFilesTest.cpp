// Log files on the command line: an export killed half-way leaves nothing behind, and log-info
// tells a log without records as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Subprocess.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"
#include "support/TempDir.h"

using namespace dornick;
using nlohmann::json;

namespace {

struct LogFiles : ::testing::Test {
    test::TempDir dir;

    test::ProgramRun dornick(const std::vector<std::string>& args, test::ProgramOptions o = {}) {
        o.env.insert(o.env.end(),
                     {"XDG_DATA_HOME=" + dir.file("data"), "DORNICK_SIMULATOR=", "DORNICK_TRACE="});
        return test::RunProgram(DORNICK_CLI_PATH, args, o);
    }

    // A log file of `records` short records in logs of 60,000 at most, and optionally a log of
    // one empty page after them (Stop right after Start).
    std::string writeLog(const std::string& name, int records, bool emptyLog) {
        sim::EngineModel engine(5);
        sim::LogImageBuilder image(528);
        for (int i = 0; i < records; ++i) {
            if (i % 60000 == 0) {
                image.endLog();
                image.beginLog(34);
            }
            engine.step(100);
            image.addRecord(engine.record(false));
        }
        image.endLog();
        if (emptyLog) {
            image.beginLog(55);
            image.endLog();
        }
        const std::vector<unsigned char> bytes = image.fileBytes();
        return dir.file(name, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

// kill -9 while the CSV is being written: the file the user chose keeps its old text, and no
// part of the new one is left beside it.
TEST_F(LogFiles, AnExportKilledHalfWayLeavesNothingBehind) {
    const std::string log = writeLog("rides/long.ltl", 300000, false);
    const std::string csv = dir.file("out/long.csv", "last week's export\n");
    test::ProgramOptions o;
    bool killed = false;
    o.onError = [&](const std::string& err, pid_t child, int) {
        // The first percentage: part of the CSV is written, most is not.
        if (killed || err.find("%\n", err.find("Converting")) == std::string::npos) return;
        killed = true;
        ::kill(child, SIGKILL);
    };
    const test::ProgramRun run = dornick({"--yes", "export-csv", log, "-o", csv}, o);
    ASSERT_TRUE(killed) << run.err;
    EXPECT_EQ(128 + SIGKILL, run.exitCode);
    EXPECT_EQ(std::vector<std::string>{"long.csv"}, filesIn(dir.file("out")));
    const std::vector<unsigned char> kept = test::TempDir::read(csv);
    EXPECT_EQ("last week's export\n", std::string(kept.begin(), kept.end()));
}

// A log without records has no times: not the time stamps 0xFF bytes would make.
TEST_F(LogFiles, LogInfoSaysALogWithoutRecordsHasNone) {
    const std::string log = writeLog("two.ltl", 20, true);
    const test::ProgramRun text = dornick({"log-info", log});
    ASSERT_EQ(0, text.exitCode) << text.err;
    EXPECT_NE(std::string::npos,
              text.out.find("\nLog 2 (CSV log number 1): no records in 1 page\n"))
        << text.out;
    EXPECT_EQ(std::string::npos, text.out.find("65535")) << text.out;

    const test::ProgramRun run = dornick({"log-info", log, "--json"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const json logs = json::parse(run.out)["result"]["logs"];
    ASSERT_EQ(2u, logs.size());
    EXPECT_EQ(20, logs[0]["records"]);
    EXPECT_TRUE(logs[0]["start_ms"].is_number());
    EXPECT_EQ(0, logs[1]["records"]);
    EXPECT_TRUE(logs[1]["start_ms"].is_null());
    EXPECT_TRUE(logs[1]["end_ms"].is_null());
}
