// What a person at a terminal sees of the command line, played onto a screen as the terminal
// would show it: every bar ends once, at 100 % after a success, and is never drawn again under
// a later message; the bar's percentage and the dialog's own "Progress: x%" agree in every
// frame; the console is a block of lines drawn in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLineFixture.h"
#include "cli/TerminalScreen.h"

using namespace dornick;
using dornick::test::CommandLine;
using dornick::test::Contains;

namespace {

// The screen's lines from the first one that starts with `start` on.
std::vector<std::string> LinesFrom(const test::TerminalScreen& screen, const std::string& start) {
    const std::vector<std::string>& lines = screen.lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0) return {lines.begin() + static_cast<long>(i), lines.end()};
    return {};
}

bool IsBar(const std::string& line) {
    return line.rfind("[#", 0) == 0 || line.rfind("[-", 0) == 0;
}

// The percentage a bar line shows ("[####----] 37% ..."), or -1.
int BarPercent(const std::string& line) {
    int percent = -1;
    const size_t close = line.find("] ");
    if (!IsBar(line) || close == std::string::npos ||
        std::sscanf(line.c_str() + close + 2, "%d%%", &percent) != 1)
        return -1;
    return percent;
}

test::ProgramOptions OnATerminal() {
    test::ProgramOptions o;
    o.errOnTerminal = true;
    return o;
}

}  // namespace

// A download and a CSV export: in every frame the bar's whole percent is the whole part of the
// dialog's "Progress: x%"; the outcome follows the bar at 100 %, says where the file went and
// how much it holds, and nothing is drawn after it.
TEST_F(CommandLine, TransfersOnATerminalEndTheirBarOnceAndAgreeWithTheirProgressLine) {
    const std::string ltl = dir.file("ride.ltl");
    const std::string csv = dir.file("ride.csv");
    struct Case {
        std::vector<std::string> args;
        const char* success;
    };
    const std::vector<Case> cases = {
        {{"--simulator", "download-logs", "-o", ltl}, "Live Tuner log files successfully read."},
        {{"export-csv", ltl, "-o", csv}, "Log file successfully exported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const test::ProgramRun run = dornick(c.args, OnATerminal());
        ASSERT_EQ(0, run.exitCode) << run.err;
        test::TerminalScreen screen;
        int frames = 0;
        screen.onDrawn = [&](const test::TerminalScreen& s) {
            int bar = -1;
            double progress = -1;
            for (const std::string& line : s.lines()) {
                if (BarPercent(line) >= 0) bar = BarPercent(line);
                std::sscanf(line.c_str(), "Progress: %lf%%", &progress);
            }
            if (bar < 0 || progress < 0) return;
            ++frames;
            char whole[16];
            std::snprintf(whole, sizeof whole, "%.1f", progress);
            EXPECT_EQ(bar, std::atoi(whole)) << s.text();
        };
        screen.play(run.err);
        // The block as it was left (a short export may draw no frame between its first and
        // its last).
        screen.onDrawn(screen);
        EXPECT_GT(frames, 0) << run.err;
        const std::string title = std::string("Success (simulated devices): ") + c.success;
        std::vector<std::string> tail = LinesFrom(screen, "Success");
        ASSERT_GE(tail.size(), 3u) << screen.text();
        // Only a run on the simulated devices carries their notice in its title.
        if (c.args[0] == "--simulator") {
            EXPECT_EQ(title, tail[0]);
        }
        EXPECT_EQ("  " + (c.args[0] == "--simulator" ? ltl : csv), tail[1]);
        EXPECT_TRUE(Contains(tail[2], "bytes).")) << tail[2];
        EXPECT_EQ(3u, tail.size()) << screen.text();
        // The last bar stands above the outcome, at 100 %.
        const std::vector<std::string>& lines = screen.lines();
        std::string lastBar;
        for (const std::string& line : lines)
            if (IsBar(line)) lastBar = line;
        EXPECT_EQ(100, BarPercent(lastBar)) << screen.text();
    }
}

// Ctrl-C during a flash: the stop's message and the box stand on their own lines, and the bar
// with its time left is not drawn again under them.
TEST_F(CommandLine, StoppedFlashOnATerminalLeavesNoBarUnderItsMessage) {
    const std::string fw = firmware(8 * 1024);
    test::ProgramOptions o = OnATerminal();
    bool sent = false;
    o.onError = [&](const std::string& err, pid_t child, int) {
        if (sent || !Contains(err, "Writing page 6")) return;
        sent = true;
        ::kill(child, SIGINT);
    };
    const test::ProgramRun run = dornick({"--simulator", "flash", fw}, o);
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(4, run.exitCode) << run.err;
    test::TerminalScreen screen;
    screen.play(run.err);
    const std::vector<std::string> tail = LinesFrom(screen, "Interrupted");
    ASSERT_GE(tail.size(), 3u) << screen.text();
    EXPECT_EQ("Interrupted: stopping the way Cancel would.", tail[0]);
    EXPECT_EQ(0u, tail[1].rfind("Firmware Download Stopped (simulated devices): ", 0)) << tail[1];
    for (const std::string& line : tail) {
        EXPECT_FALSE(IsBar(line)) << screen.text();
        EXPECT_FALSE(Contains(line, " left")) << screen.text();
    }
    // The flash's block showed its pages in all beside the page being written.
    EXPECT_TRUE(Contains(screen.text(), "32 pages in all")) << screen.text();
}

// `status --watch`: on a terminal a block of lines drawn again in place, each line whole (the
// log usage said as such); in a pipe, the lines once and then only those that changed.
TEST_F(CommandLine, StatusWatchIsABlockOnATerminalAndChangedLinesInAPipe) {
    test::ProgramOptions tty = OnATerminal();
    tty.outOnTerminal = true;
    int refreshesSeen = 0;
    tty.onError = [&](const std::string& out, pid_t child, int) {
        if (Contains(out, "Log usage: ") && ++refreshesSeen == 1) ::kill(child, SIGINT);
    };
    tty.timeoutSeconds = 60;
    const test::ProgramRun watched = dornick({"--simulator", "status", "--watch"}, tty);
    EXPECT_EQ(4, watched.exitCode) << watched.err;
    test::TerminalScreen screen;
    screen.play(watched.err);
    const std::vector<std::string> block = LinesFrom(screen, "Current State: ");
    ASSERT_GE(block.size(), 8u) << screen.text();
    EXPECT_EQ("Current State: Idle", block[0]);
    EXPECT_EQ("Live Tuner Firmware Version: 1.1", block[1]);
    EXPECT_EQ(0u, block[7].rfind("Log usage: ", 0)) << block[7];
    // The console's window is not drawn beside its own lines.
    EXPECT_EQ(1u, std::count(screen.lines().begin(), screen.lines().end(), "Current State: Idle"))
        << screen.text();

    test::ProgramOptions pipe;
    pipe.timeoutSeconds = 60;
    bool stopped = false;
    // Stopped after a few seconds: the pipe got every line once, then only changes.
    pipe.onError = [&](const std::string& err, pid_t child, int) {
        if (!stopped && Contains(err, "Live Tuner Remote Access")) {
            stopped = true;
            std::thread([child] {
                std::this_thread::sleep_for(std::chrono::seconds(3));
                ::kill(child, SIGINT);
            }).detach();
        }
    };
    const test::ProgramRun piped = dornick({"--simulator", "status", "--watch"}, pipe);
    EXPECT_EQ(4, piped.exitCode) << piped.err;
    size_t states = 0;
    for (size_t at = piped.out.find("Current State: "); at != std::string::npos;
         at = piped.out.find("Current State: ", at + 1))
        ++states;
    EXPECT_EQ(1u, states) << piped.out;
    EXPECT_TRUE(Contains(piped.out, "Map filename: ")) << piped.out;
}
