// dornick run as its own process against the simulated devices, as a shop's script or a person
// at a terminal runs it: exit codes, what it prints, the JSON outcome, the files it writes,
// questions without a terminal, and Ctrl-C or a closed terminal during a flash.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/Operations.h"
#include "cli/CommandLineFixture.h"
#include "firmware/FirmwareWriter.h"
#include "platform/devices/DeviceBus.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/DemoWorld.h"
#include "sim/LiveTunerFirmware.h"
#include "support/TempDir.h"

using namespace dornick;
using dornick::test::CommandLine;
using dornick::test::Contains;
using nlohmann::json;

TEST_F(CommandLine, UsageErrorsExitWithTwoAndSayWhy) {
    // Files that can be read: a usage error is told about the command, not about a file.
    const std::string m = dir.file("m.map", "map"), x = firmware(1024, "x.dud");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"devices", "--bogus"}, "unknown option --bogus"},
        {{"log-info"}, "log-info needs a file"},
        {{"log-info", "a.ltl", "b.ltl"}, "unexpected \"b.ltl\""},
        {{"write-map", m}, "write-map needs --to pod or --to livetuner"},
        {{"write-map", m, "--to", "ecu"}, "write-map needs --to pod or --to livetuner"},
        {{"flash", x, "--name", "n"}, "flash takes no --name"},
        {{"flash", x, "--via"}, "--via needs a value"},
        {{"flash", x, "--pod-window", "0"}, "--pod-window takes a number from 1 to 32"},
        {{"flash", x, "--pod-window=33"}, "--pod-window takes a number from 1 to 32"},
        {{"flash", x, "--pod-window", "2x"}, "--pod-window takes a number from 1 to 32"},
        {{"flash", x, "--via", "livetuner", "--pod-window", "1"},
         "--pod-window goes with the pod"},
        {{"write-map", m, "--to", "livetuner", "--pod-window", "1"},
         "--pod-window goes with the pod"},
        {{"--yes", "--no", "devices"}, "--yes and --no cannot both be given"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        args.insert(args.begin(), "--json");
        const test::ProgramRun run = dornick(args);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        const json j = Outcome(run);
        EXPECT_EQ("usage", j.value("outcome", ""));
        EXPECT_EQ(2, j.value("exit_code", -1));
    }
}

TEST_F(CommandLine, HelpAndVersion) {
    test::ProgramRun run = dornick({"--help"});
    EXPECT_EQ(0, run.exitCode);
    for (const char* command : {"devices", "write-map", "flash", "update-livetuner",
                                "download-logs", "export-csv", "log-info", "status"})
        EXPECT_TRUE(Contains(run.out, std::string("\n  ") + command)) << command;
    // The short answers are listed as the manual lists them.
    EXPECT_TRUE(Contains(run.out, "-y, --yes")) << run.out;
    EXPECT_TRUE(Contains(run.out, "-n, --no")) << run.out;
    run = dornick({"flash", "--help"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_TRUE(Contains(run.out, "Usage: dornick [OPTIONS] flash FIRMWARE.dud")) << run.out;
    run = dornick({"--version"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_TRUE(Contains(run.out, "dornick ")) << run.out;
}

TEST_F(CommandLine, LogInfoDescribesEachLog) {
    const std::string sample = std::string(DORNICK_TEST_DATA) + "/sample.ltl";
    const test::ProgramRun run = dornick({"log-info", sample, "--json"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const json j = Outcome(run);
    EXPECT_EQ("done", j["outcome"]);
    const json& result = j["result"];
    EXPECT_EQ(528, result["page_size"]);
    ASSERT_EQ(3u, result["logs"].size());
    const char* kinds[] = {"short", "full", "short"};
    for (int i = 0; i < 3; ++i) {
        const json& log = result["logs"][static_cast<size_t>(i)];
        EXPECT_EQ(i, log["number"]);
        EXPECT_EQ(i + 1, log["list_number"]);
        EXPECT_EQ(kinds[i], log["record_kind"]);
        EXPECT_EQ(150, log["records"]);
        EXPECT_EQ(150, log["valid_records"]);
        EXPECT_EQ(7, log["ecu_type_code"]);
        EXPECT_EQ("2009-2011 Yamaha Grizzly 700", log["ecu_type"]);
        EXPECT_EQ("2.3", log["ecu_firmware"]);
        EXPECT_LT(log["start_ms"].get<int>(), log["end_ms"].get<int>());
    }
    EXPECT_EQ(15052, result["logs"][0]["start_ms"]);
    EXPECT_EQ(29952, result["logs"][0]["end_ms"]);

    const test::ProgramRun text = dornick({"log-info", sample});
    EXPECT_EQ(0, text.exitCode);
    EXPECT_TRUE(Contains(text.out,
                         "Log 2 (CSV log number 1): 150 full records (150 valid) in 17 pages, "
                         "from 418.052 s to 432.952 s"))
        << text.out;
    EXPECT_TRUE(Contains(text.out, "ECU Type: 2009-2011 Yamaha Grizzly 700")) << text.out;

    // A file deep in a folder tree: every log still starts a line of its own.
    const std::vector<unsigned char> bytes = test::TempDir::read(sample);
    const std::string deep =
        dir.file(std::string(200, 'r') + ".ltl", std::string(bytes.begin(), bytes.end()));
    const test::ProgramRun deepRun = dornick({"log-info", deep});
    EXPECT_EQ(0, deepRun.exitCode);
    EXPECT_EQ(0u, deepRun.out.rfind(
                      deep + ": 3 logs in pages of 528 bytes\nLog 1 (CSV log number 0): ", 0))
        << deepRun.out;

    // Not a log file: the library's words, exit 1.
    const test::ProgramRun bad = dornick({"log-info", dir.file("bad.ltl", "no pages here")});
    EXPECT_EQ(1, bad.exitCode);
    EXPECT_TRUE(Contains(bad.err, "Log File Corrupt or Invalid Type.")) << bad.err;
}

TEST_F(CommandLine, DevicesListsTheSimulatedDevicesAndPicksOneByItsNode) {
    test::ProgramRun run = dornick({"--simulator", "devices", "--json"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    json j = Outcome(run);
    EXPECT_TRUE(j["simulated"].get<bool>());
    const json& devices = j["result"]["devices"];
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ("pod", devices[0]["kind"]);
    EXPECT_EQ("/dev/hidraw0", devices[0]["node"]);
    EXPECT_TRUE(devices[0]["usable"].get<bool>());
    EXPECT_TRUE(devices[0]["simulated"].get<bool>());
    EXPECT_EQ("livetuner", devices[1]["kind"]);
    EXPECT_EQ("1.1", devices[1]["firmware"]);
    EXPECT_EQ((json{{"pod", true}, {"livetuner", true}, {"bootloader", false}}),
              j["result"]["connected"]);

    run = dornick({"--simulator", "--device", "/dev/ttyACM7", "devices", "--json"});
    EXPECT_EQ(3, run.exitCode);
    EXPECT_EQ("device_not_found", Outcome(run)["outcome"]);
    EXPECT_TRUE(Contains(run.err,
                         "no USB Interface (pod), Live Tuner or Live Tuner bootloader "
                         "at /dev/ttyACM7"))
        << run.err;
}

// The list promises the automatic update only where an installed firmware file would be used,
// and shows each device's USB port.
TEST_F(CommandLine, DevicesSaysHowALiveTunerOnOtherFirmwareWillBeUpdated) {
    test::ProgramOptions old;
    old.env = {"DORNICK_SIMULATOR_LIVE_TUNER_FIRMWARE=0x0100",
               "XDG_DATA_DIRS=" + dir.file("share")};
    test::ProgramRun run = dornick({"--simulator", "devices"}, old);
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.out,
                         "Simulated Live Tuner at /dev/ttyACM0 (USB port 1-1): ready, firmware 1.0 "
                         "(not 1.1: no firmware file is installed for the automatic "
                         "update"))
        << run.out;
    EXPECT_FALSE(Contains(run.out, "host's device check")) << run.out;

    const std::string installed =
        dir.file("share/Quorvane/LiveTuner.dud",
                 WriteFirmwareText(sim::MakeLiveTunerFirmware(9000, 0x0101, 1), {32, false}));
    run = dornick({"--simulator", "devices"}, old);
    EXPECT_TRUE(Contains(run.out, "a host's device check updates it with " + installed)) << run.out;
}

TEST_F(CommandLine, OperationsWithoutTheirDeviceExitWithThree) {
    const std::string fw = firmware(512);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"flash", fw}, "no USB Interface (pod) is attached"},
        {{"download-logs", "-o", dir.file("x.ltl")}, "no Live Tuner is attached"},
        // Without the Live Tuner or its bootloader the update does not wait a minute for them.
        {{"update-livetuner", fw}, "no Live Tuner or Live Tuner bootloader is attached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto start = std::chrono::steady_clock::now();
        const test::ProgramRun run = dornick(c.args);
        EXPECT_EQ(3, run.exitCode);
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// The console's lines, once; the ECU firmware copied into the Live Tuner (No to the upgrade);
// a log exported as CSV, byte for byte what the library's own export writes.
TEST_F(CommandLine, StatusCopyAndExportRunTheLibrarysOperations) {
    const test::ProgramRun status = dornick({"--simulator", "status"});
    ASSERT_EQ(0, status.exitCode) << status.err;
    EXPECT_TRUE(Contains(status.out, "Current State: Idle")) << status.out;
    EXPECT_TRUE(Contains(status.out, "Log usage: ")) << status.out;

    const test::ProgramRun copy =
        dornick({"--simulator", "--no", "--json", "flash", firmware(4096), "--via", "livetuner"});
    ASSERT_EQ(0, copy.exitCode) << copy.err;
    const json messages = Outcome(copy)["result"]["messages"];
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("no", messages.back()["answer"]);

    const std::string log = std::string(DORNICK_TEST_DATA) + "/sample.ltl";
    const std::string mine = dir.file("mine.csv");
    const test::ProgramRun run = dornick({"--simulator", "export-csv", log, "-o", mine});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string theirs = dir.file("theirs.csv");
    {
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ui.answerFile(log);
        ui.answerFile(theirs);
        api::ExportLiveTunerLog();
    }
    EXPECT_GT(test::TempDir::read(mine).size(), 1000u);
    EXPECT_EQ(test::TempDir::read(theirs), test::TempDir::read(mine));
}

// Watching the status through a pipe whose reader went away (| head, | grep -m1) ends the
// watch rather than refreshing for nobody.
TEST_F(CommandLine, StatusWatchEndsWhenNobodyReadsIt) {
    test::ProgramOptions o;
    o.outReaderGone = true;
    o.timeoutSeconds = 30;
    const test::ProgramRun run = dornick({"--simulator", "status", "--watch"}, o);
    EXPECT_EQ(0, run.exitCode) << run.err;
}

// The log file the command writes is the one the library's own download writes, byte for byte.
TEST_F(CommandLine, DownloadLogsWritesWhatTheLibraryWrites) {
    const std::string path = dir.file("ride.ltl");
    const test::ProgramRun run = dornick({"--simulator", "download-logs", "-o", path, "--json"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const json j = Outcome(run);
    EXPECT_EQ(path, j["result"]["file"]);
    EXPECT_EQ("Success", j["result"]["messages"].back()["title"]);
    EXPECT_TRUE(Contains(run.err, "Downloading Live Tuner Log Files (simulated devices)"));
    EXPECT_TRUE(Contains(run.err, "Success (simulated devices): Live Tuner log files successfully read."));
    EXPECT_TRUE(Contains(run.err, "blocks/s")) << run.err;

    // The same download through the entry point, on this process's own simulated devices.
    const std::string theirs = dir.file("library.ltl");
    {
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        DeviceBus* previous = setDeviceBus(&sim::DemoWorld::instance().bus());
        ui.answerFile(theirs);
        api::LiveDownloadLogs();
        setDeviceBus(previous);
    }
    const std::vector<unsigned char> mine = test::TempDir::read(path);
    EXPECT_GT(mine.size(), 2u);
    EXPECT_EQ(test::TempDir::read(theirs), mine);
    EXPECT_EQ(static_cast<int64_t>(mine.size()), j["result"]["file_bytes"].get<int64_t>());
}

// An existing file is replaced only on a Yes; without a terminal and without --yes or --no the
// question is refused and nothing is touched.
TEST_F(CommandLine, ReplacingAFileNeedsAnAnswer) {
    const std::string path = dir.file("old.ltl", "keep me");
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        int exitCode;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"no terminal, no flag", {}, 2, false},
        {"--no", {"--no"}, 1, false},
        {"--yes", {"--yes"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--simulator", "download-logs", "-o", path, "--json"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const test::ProgramRun run = dornick(args);
        EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
        EXPECT_TRUE(Contains(run.err, "already exists")) << run.err;
        EXPECT_EQ(c.replaced, test::TempDir::read(path).size() > 7);
        const json j = Outcome(run);
        EXPECT_EQ("Confirm Save As", j["result"]["messages"][0]["title"]);
    }
    const test::ProgramRun refused = dornick({"--simulator", "download-logs", "-o", path});
    EXPECT_TRUE(Contains(refused.err, "no terminal to ask it on")) << refused.err;
}

// A download never costs the user the file they meant to keep: without a Live Tuner the file
// named stays as it was (and none is made under the name proposed); killed half-way, the file
// is as it was and nothing is left beside it; stopped with Ctrl-C, it holds the whole blocks
// read.
TEST_F(CommandLine, DownloadLeavesTheFileChosenUntilItHasBlocks) {
    const std::string folder = dir.file("logs");
    std::filesystem::create_directories(folder);
    const std::string kept(12146, 'L');
    const std::string keep = dir.file("logs/keep.ltl", kept);
    auto unchanged = [&] {
        const std::vector<unsigned char> bytes = test::TempDir::read(keep);
        return std::string(bytes.begin(), bytes.end()) == kept;
    };
    auto filesIn = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename());
        return names;
    };
    test::ProgramOptions here;
    here.cwd = folder;
    test::ProgramRun run = dornick({"download-logs", "-o", keep, "--yes"}, here);
    EXPECT_EQ(3, run.exitCode) << run.err;
    EXPECT_TRUE(unchanged());
    run = dornick({"download-logs"}, here);
    EXPECT_EQ(3, run.exitCode) << run.err;
    EXPECT_EQ(std::vector<std::string>{"keep.ltl"}, filesIn());

    for (const int signalNumber : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        test::ProgramOptions o = here;
        bool sent = false;
        o.onError = [&](const std::string& err, pid_t child, int) {
            if (sent || err.find("%\n", err.find("Retrieving Live Tuner log files")) ==
                            std::string::npos)
                return;
            sent = true;
            ::kill(child, signalNumber);
        };
        run = dornick({"--simulator", "--json", "download-logs", "-o", keep, "--yes"}, o);
        ASSERT_TRUE(sent) << run.err;
        EXPECT_EQ(std::vector<std::string>{"keep.ltl"}, filesIn());
        if (signalNumber == SIGKILL) {
            EXPECT_EQ(128 + SIGKILL, run.exitCode);
            EXPECT_TRUE(unchanged());
            continue;
        }
        EXPECT_EQ(4, run.exitCode) << run.err;
        const std::vector<unsigned char> bytes = test::TempDir::read(keep);
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(0u, (bytes.size() - 2) % 528);
        EXPECT_EQ(static_cast<int64_t>(bytes.size()),
                  Outcome(run)["result"]["file_bytes"].get<int64_t>());
    }
}

// On a terminal the question is asked and the typed answer taken.
TEST_F(CommandLine, QuestionsAreAskedOnTheTerminal) {
    const std::string path = dir.file("old.ltl", "keep me");
    test::ProgramOptions o;
    o.stdinTerminal = true;
    bool answered = false;
    o.onError = [&](const std::string& err, pid_t, int terminal) {
        if (answered || !Contains(err, "Yes or no? [y/n]")) return;
        answered = true;
        ASSERT_EQ(2, ::write(terminal, "y\n", 2));
    };
    const test::ProgramRun run = dornick({"--simulator", "download-logs", "-o", path}, o);
    EXPECT_TRUE(answered) << run.err;
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_GT(test::TempDir::read(path).size(), 7u);
}

TEST_F(CommandLine, FlashShowsItsProgressAndSucceeds) {
    const test::ProgramRun run = dornick({"--simulator", "flash", firmware(512), "--json"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("done", Outcome(run)["outcome"]);
    // Plain lines in a pipe: each kind of status once, the outcome with its title.
    for (const char* line : {"Uploading ECU Firmware (simulated devices)\n",
                             "Enabling programming mode...\n", "Erasing ECU memory...\n",
                             "Writing page 0\n", "2 pages in all\n", "  50%",
                             "Success (simulated devices): Successfully programmed ECU\n"})
        EXPECT_TRUE(Contains(run.err, line)) << line << " in:\n" << run.err;
    EXPECT_FALSE(Contains(run.err, "Writing page 1\n")) << run.err;
}

// On a terminal the progress is one bar drawn again in place.
TEST_F(CommandLine, ProgressBarOnATerminal) {
    test::ProgramOptions o;
    o.errOnTerminal = true;
    const test::ProgramRun run = dornick({"--simulator", "flash", firmware(512)}, o);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, "[############------------] 50%")) << run.err;
    EXPECT_TRUE(Contains(run.err, "[########################] 100%")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Success (simulated devices): Successfully programmed ECU"))
        << run.err;
}

// Ctrl-C, or the terminal closing, during a flash: it stops as Cancel would, asks nothing,
// releases the ECU (the stop is reported once it is released) and exits with 4.
TEST_F(CommandLine, StopSignalDuringAFlashStopsItAsCancelWould) {
    const std::string fw = firmware(4 * 1024);
    for (const int signalNumber : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        test::ProgramOptions o;
        bool sent = false;
        o.onError = [&](const std::string& err, pid_t child, int) {
            if (sent || !Contains(err, "  25%")) return;
            sent = true;
            ::kill(child, signalNumber);
        };
        const test::ProgramRun run = dornick({"--simulator", "--json", "flash", fw}, o);
        ASSERT_TRUE(sent) << run.err;
        EXPECT_EQ(4, run.exitCode) << run.err;
        EXPECT_EQ("interrupted", Outcome(run)["outcome"]);
        EXPECT_FALSE(Contains(run.err, "Abort firmware download?")) << run.err;
        EXPECT_TRUE(Contains(run.err, "stopping the way Cancel would")) << run.err;
        EXPECT_TRUE(Contains(run.err,
                             "Firmware Download Stopped (simulated devices): The firmware "
                             "download was "
                             "stopped."))
            << run.err;
        EXPECT_FALSE(Contains(run.err, "Success")) << run.err;
        // It stopped at the next page, long before the 16 pages were written.
        const json outcome = Outcome(run);
        const json& messages = outcome["result"]["messages"];
        ASSERT_FALSE(messages.empty());
        const std::string detail = messages.back().value("detail", "");
        int written = -1, total = -1;
        ASSERT_EQ(2, std::sscanf(detail.c_str(), "Pages written and verified: %d of %d.", &written,
                                 &total))
            << detail;
        EXPECT_EQ(16, total);
        EXPECT_GE(written, 4);
        EXPECT_LE(written, 6);
    }
}

// The Live Tuner's firmware update is never cut off: Ctrl-C is noted and the update ends well.
TEST_F(CommandLine, UpdateRunsToItsEndThroughCtrlC) {
    const std::string fw =
        dir.file("lt.dud", WriteFirmwareText(sim::MakeLiveTunerFirmware(24000, 0x0101, 3)));
    test::ProgramOptions o;
    bool sent = false;
    o.onError = [&](const std::string& err, pid_t child, int) {
        if (sent || !Contains(err, "Programming Live Tuner ...")) return;
        sent = true;
        ::kill(child, SIGINT);
    };
    const test::ProgramRun run = dornick({"--simulator", "update-livetuner", fw, "--json"}, o);
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, "Interrupted: the Live Tuner's firmware update cannot be "
                                  "stopped: it runs to its end"))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "stopping the way Cancel would")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Success (simulated devices): Live Tuner firmware successfully "
                                  "upgraded."))
        << run.err;
    EXPECT_EQ("done", Outcome(run)["outcome"]);
}
