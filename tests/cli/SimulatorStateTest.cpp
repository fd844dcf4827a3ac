// The simulated devices of the command line keep their memory from one command to the next in
// a state file of the user's alone: a map written by one command is the one the next reads,
// --simulator-reset forgets it, and the file is written safely (mode 0600, renamed into place,
// no link followed) and read back only when whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CommandLineFixture.h"
#include "sim/DemoState.h"
#include "sim/SharedDemoDevices.h"
#include "support/TempDir.h"

using namespace dornick;
using dornick::test::CommandLine;
using dornick::test::Contains;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST_F(CommandLine, SimulatedDevicesRememberWhatEarlierCommandsWrote) {
    const std::string map = dir.file("stock.map", std::string(600, '\x5A'));
    test::ProgramRun run =
        dornick({"--simulator", "write-map", map, "--to", "livetuner", "--name", "Stock 2019"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    run = dornick({"--simulator", "status"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.out, "Map filename: Stock 2019")) << run.out;

    // Kept where the user's runtime folder is, this user's alone.
    const std::string folder = dir.file("run/dornick");
    const std::string state = folder + "/simulator.state";
    EXPECT_EQ(0700u, ModeOf(folder) & 0777);
    EXPECT_EQ(S_IFREG | 0600u, ModeOf(state));

    // Forgotten on request: the next command starts from the devices as they come.
    run = dornick({"--simulator", "--simulator-reset", "status"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_FALSE(Contains(run.out, "Stock 2019")) << run.out;
    run = dornick({"--simulator-reset"});
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_FALSE(test::TempDir::exists(state));
}

// A link planted where the state file goes is replaced, never followed; a folder that others
// may write into is not used; a file that is not a whole state is not taken up.
TEST_F(CommandLine, StateFileIsWrittenSafelyAndTakenUpOnlyWhole) {
    const std::string folder = dir.file("run/dornick");
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    const std::string target = dir.file("target", "not to be touched");
    const std::string state = folder + "/simulator.state";
    ASSERT_EQ(0, ::symlink(target.c_str(), state.c_str()));
    test::ProgramRun run = dornick({"--simulator", "devices"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(S_IFREG | 0600u, ModeOf(state));
    const std::vector<unsigned char> kept = test::TempDir::read(target);
    EXPECT_EQ("not to be touched", std::string(kept.begin(), kept.end()));

    // Cut short: the devices start afresh, and the user hears why.
    const std::vector<unsigned char> whole = test::TempDir::read(state);
    ASSERT_GT(whole.size(), 100u);
    std::filesystem::resize_file(state, whole.size() / 2);
    run = dornick({"--simulator", "devices"});
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, "the simulated devices start afresh: simulator.state is not a "
                                  "whole state of the simulated devices"))
        << run.err;

    ::chmod(folder.c_str(), 0777);
    run = dornick({"--simulator", "devices"});
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, "is not this user's alone")) << run.err;
    ::chmod(folder.c_str(), 0700);
}

// What a state holds comes back as it was; bytes that are not a whole state change nothing.
TEST(DemoState, RestoresWhatWasSavedAndRefusesWhatIsNotWhole) {
    sim::DemoWorld& world = sim::DemoWorld::instance();
    world.pod().memory()[7] = 0x42;
    world.liveTuner().block(20)[3] = 0x17;
    const std::vector<unsigned char> saved = sim::SaveDemoState(world);
    world.pod().memory()[7] = 0x00;
    world.liveTuner().block(20)[3] = 0xFF;

    std::vector<std::vector<unsigned char>> broken = {
        {},
        std::vector<unsigned char>(saved.begin(), saved.begin() + static_cast<long>(saved.size()) / 2),
        saved,
        saved,
    };
    broken[2][0] ^= 1;       // not our file
    broken[3].push_back(0);  // a stray byte after the last section
    for (const std::vector<unsigned char>& bytes : broken) {
        EXPECT_FALSE(sim::RestoreDemoState(world, bytes));
        EXPECT_EQ(0x00, world.pod().memory()[7]);
    }
    ASSERT_TRUE(sim::RestoreDemoState(world, saved));
    EXPECT_EQ(0x42, world.pod().memory()[7]);
    EXPECT_EQ(0x17, world.liveTuner().block(20)[3]);
}

// A missing file is said to be missing, not a file of the wrong kind; the JSON outcome of a
// failure carries the words of the box that told it.
TEST_F(CommandLine, FailuresSayWhatHappened) {
    test::ProgramRun run = dornick({"--json", "export-csv", dir.file("nonexist.ltl")});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.err, "No such file or directory")) << run.err;
    EXPECT_FALSE(Contains(run.err, "Corrupt")) << run.err;
    EXPECT_TRUE(Contains(Outcome(run).value("error", ""), "No such file or directory"));

    const std::string empty = dir.file("empty.dud", ":00000001FF\n");
    run = dornick({"--json", "--simulator", "flash", empty});
    EXPECT_EQ(1, run.exitCode) << run.err;
    const nlohmann::json j = Outcome(run);
    EXPECT_EQ("failed", j["outcome"]);
    EXPECT_EQ("Unable to Load ...: Invalid Firmware File.", j.value("error", "")) << run.out;
}

namespace {

// The "ECU Firmware Version: ..." line of a status run.
std::string EcuVersionLine(const std::string& out) {
    const size_t at = out.find("ECU Firmware Version: ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

}  // namespace

// What a command did to the simulated devices is what the next one finds: a flash through the
// pod gives the ECU a new program, which announces another version to the next status.
TEST_F(CommandLine, AFlashedEcuAnnouncesItsNewVersionToTheNextCommand) {
    test::ProgramRun run = dornick({"--simulator", "status"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string before = EcuVersionLine(run.out);
    ASSERT_EQ("ECU Firmware Version: 2.3", before) << run.out;
    run = dornick({"--simulator", "flash", firmware(512)});
    ASSERT_EQ(0, run.exitCode) << run.err;
    run = dornick({"--simulator", "status"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string after = EcuVersionLine(run.out);
    EXPECT_NE(std::string::npos, after.find("ECU Firmware Version: ")) << run.out;
    EXPECT_NE(before, after);
}

// Two commands on the simulated devices at once behave as two programs on real devices: the
// unit one of them holds is "in use by another program" to the other, the other unit is free,
// and what both did is kept.
TEST_F(CommandLine, TwoCommandsAtOnceShareTheDevicesAsProgramsDo) {
    const std::string map = dir.file("stock.map", std::string(600, '\x5A'));
    const std::string fw = firmware(1024);
    test::ProgramRun toLiveTuner, toPod, devices;
    bool during = false;
    test::ProgramOptions o;
    o.onError = [&](const std::string& err, pid_t child, int) {
        if (during || !Contains(err, "Writing page")) return;
        during = true;
        // The flash holds the pod while the others run: it waits where it stands.
        ::kill(child, SIGSTOP);
        toLiveTuner = dornick(
            {"--simulator", "write-map", map, "--to", "livetuner", "--name", "During the flash"});
        toPod = dornick({"--simulator", "write-map", map, "--to", "pod"});
        devices = dornick({"--simulator", "devices"});
        ::kill(child, SIGCONT);
    };
    const test::ProgramRun flash = dornick({"--simulator", "flash", fw}, o);
    ASSERT_TRUE(during) << flash.err;
    EXPECT_EQ(0, flash.exitCode) << flash.err;
    EXPECT_EQ(0, toLiveTuner.exitCode) << toLiveTuner.err;
    EXPECT_EQ(3, toPod.exitCode) << toPod.err;
    EXPECT_TRUE(Contains(toPod.err, "in use by another program: dornick (process")) << toPod.err;
    EXPECT_TRUE(Contains(devices.out, "in use by another program: dornick (process"))
        << devices.out;

    // Both kept: the map the Live Tuner took during the flash, and the ECU's new program.
    test::ProgramRun status = dornick({"--simulator", "status"});
    ASSERT_EQ(0, status.exitCode) << status.err;
    EXPECT_TRUE(Contains(status.out, "Map filename: During the flash")) << status.out;
    EXPECT_NE("ECU Firmware Version: 2.3", EcuVersionLine(status.out)) << status.out;
    // The pod is free again.
    EXPECT_EQ(0, dornick({"--simulator", "write-map", map, "--to", "pod"}).exitCode);
}

// A unit a command opens part way through its run starts from what the state file holds then
// (another command may have changed it meanwhile), but never takes back what this command
// changed itself: here the ECU, which is behind both units.
TEST(SharedDemoDevices, AUnitOpenedLaterTakesUpOthersChangesButKeepsItsOwn) {
    test::TempDir dir;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    sim::DemoWorld& world = sim::DemoWorld::instance();
    const std::vector<unsigned char> baseline = sim::SaveDemoState(world);
    std::vector<unsigned char>& flash = world.liveTuner().states().ecu()->flash();
    {
        std::string problem;
        sim::SharedDemoDevices shared(world, problem);
        EXPECT_EQ("", problem);
        // Another command keeps a Live Tuner block and an ECU program of its own.
        const unsigned char block = world.liveTuner().block(20)[3] ^ 0x5A;
        const unsigned char theirs = flash[0] ^ 0xA5, mine = flash[1] ^ 0x5A;
        world.liveTuner().block(20)[3] = block;
        flash[0] = theirs;
        ASSERT_TRUE(sim::StoreDemoStateFile(world, problem)) << problem;
        ASSERT_TRUE(sim::RestoreDemoState(world, baseline));
        // This command programs the ECU, then opens the Live Tuner.
        flash[1] = mine;
        ASSERT_NE(nullptr, shared.openSerialPort("/dev/ttyACM0"));
        EXPECT_EQ(block, world.liveTuner().block(20)[3]);
        EXPECT_EQ(mine, flash[1]);
        EXPECT_NE(theirs, flash[0]);
    }
    sim::RestoreDemoState(world, baseline);
    if (old)
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
