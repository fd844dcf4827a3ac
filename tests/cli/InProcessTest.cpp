// The command line's run inside the test, on simulated devices the test holds, in real time:
// what a device holds after a command is what it holds after the library's own entry point,
// --device picks one of two devices of a kind (and one unit for a Live Tuner update), and
// Ctrl-C during a flash releases the ECU.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/Operations.h"
#include "cli/Cli.h"
#include "device/PodProtocol.h"
#include "device/PodWindow.h"
#include "firmware/FirmwareWriter.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerFirmware.h"
#include "sim/LiveTunerSim.h"
#include "sim/LiveTunerUsb.h"
#include "sim/PodSim.h"
#include "support/TempDir.h"

using namespace dornick;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the command line here, its output read as it comes; `onError` sees all of standard
// error so far each time more arrives (on the reading thread).
CliRun RunHere(const std::vector<std::string>& args,
               std::function<void(const std::string&)> onError = {}) {
    CliRun run;
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
    std::thread reader([&] {
        bool outOpen = true, errOpen = true;
        while (outOpen || errOpen) {
            pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0},
                             {errOpen ? err[0] : -1, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0) continue;
            char buffer[4096];
            if (fds[0].revents) {
                const ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n > 0)
                    run.out.append(buffer, static_cast<size_t>(n));
                else
                    outOpen = false;
            }
            if (fds[1].revents) {
                const ssize_t n = ::read(err[0], buffer, sizeof buffer);
                if (n > 0) {
                    run.err.append(buffer, static_cast<size_t>(n));
                    if (onError) onError(run.err);
                } else {
                    errOpen = false;
                }
            }
        }
    });
    cli::Streams io;
    io.in = -1;
    io.out = out[1];
    io.err = err[1];
    run.exitCode = cli::Run(args, io);
    ::close(out[1]);
    ::close(err[1]);
    reader.join();
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

ByteArray Pattern(size_t n) {
    ByteArray d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 13 + 5);
    return d;
}

std::string AsText(const ByteArray& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct InProcess : ::testing::Test {
    test::TempDir dir;
    sim::SimulatorBus bus;
    DeviceBus* previous = setDeviceBus(&bus);
    ~InProcess() override { setDeviceBus(previous); }
};

}  // namespace

TEST_F(InProcess, MapWritesLandAsTheLibrarysOwn) {
    const ByteArray map = Pattern(300);
    const std::string file = dir.file("stock.map", AsText(map));

    // The Live Tuner: map and name blocks as the entry point writes them.
    auto tuner = std::make_shared<sim::LiveTunerSim>();
    bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
    CliRun run = RunHere({"write-map", file, "--to", "livetuner", "--name", "Stock 2019"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    auto theirs = std::make_shared<sim::LiveTunerSim>();
    {
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        sim::SimulatorBus other;
        other.attachSerial(theirs, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        setDeviceBus(&other);
        CByteArray copy = map;
        api::WriteMapToLiveTuner(copy, "Stock 2019");
        setDeviceBus(&bus);
    }
    const sim::LiveTunerGeometry g;
    for (uint16_t block : {g.mapBlock, g.mapNameBlock}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(theirs->block(block), tuner->block(block));
    }
    EXPECT_EQ(map, tuner->blockData(g.mapBlock, map.size()));

    // The pod: its memory.
    bus.detachAll();
    auto pod = std::make_shared<sim::PodSim>();
    bus.attachHid(pod, "/dev/hidraw0");
    const ByteArray small = Pattern(64);
    run = RunHere({"write-map", dir.file("small.map", AsText(small)), "--to", "pod"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(std::equal(small.begin(), small.end(), pod->memory().begin()));
    EXPECT_NE(std::string::npos, run.err.find("Success: Map file successfully written to pod"));
}

// Refused by the dialog's own check, with its own words; the dialog that then waits for a key
// is closed, and the command ends.
TEST_F(InProcess, MapOfTheWrongSizeIsRefusedByTheDialog) {
    auto pod = std::make_shared<sim::PodSim>();
    bus.attachHid(pod, "/dev/hidraw0");
    const CliRun run =
        RunHere({"write-map", dir.file("big.map", AsText(Pattern(2049))), "--to", "pod"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("Error: Map file is too large for pod, aborting..."))
        << run.err;
    EXPECT_TRUE(pod->reports().empty());
}

TEST_F(InProcess, DeviceOptionPicksOneOfTwoPods) {
    auto first = std::make_shared<sim::PodSim>();
    auto second = std::make_shared<sim::PodSim>();
    bus.attachHid(first, "/dev/hidraw0");
    bus.attachHid(second, "/dev/hidraw3");
    const ByteArray map = Pattern(16);
    const CliRun run = RunHere(
        {"--device", "/dev/hidraw3", "write-map", dir.file("m.map", AsText(map)), "--to", "pod"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(first->reports().empty());
    EXPECT_TRUE(std::equal(map.begin(), map.end(), second->memory().begin()));
}

TEST_F(InProcess, CtrlCDuringAFlashReleasesTheEcu) {
    auto ecu = std::make_shared<sim::EcuSim>();
    auto pod = std::make_shared<sim::PodSim>(ecu);
    bus.attachHid(pod, "/dev/hidraw0");
    const std::string firmware =
        dir.file("ecu.dud", WriteFirmwareText(BelievableFirmwareImage(4096, 3), {16, true}));
    bool sent = false;
    const CliRun run = RunHere({"flash", firmware}, [&](const std::string& err) {
        if (sent || err.find("  25%") == std::string::npos) return;
        sent = true;
        ::kill(::getpid(), SIGINT);
    });
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(4, run.exitCode) << run.err;
    EXPECT_TRUE(ecu->running());
    EXPECT_FALSE(ecu->inProgrammingMode());
    EXPECT_EQ(pod::kRelease, pod->reports().back().bytes[1]);
    EXPECT_GE(ecu->pageWrites(), 4);
    EXPECT_LT(ecu->pageWrites(), 16);
    EXPECT_EQ(std::string::npos, run.err.find("Abort firmware download?"));
}

// --device names one physical Live Tuner for the whole update, also once it has restarted into
// its bootloader: the bootloader written is the one on its USB port. Unit B waits in its
// bootloader and comes first on the bus.
TEST_F(InProcess, DeviceOptionBindsTheUpdateToOneUnit) {
    struct Case {
        const char* device;
        bool aUpdated, bUpdated;
    };
    for (const Case& c : {Case{"/dev/ttyACM0", true, false}, Case{"/dev/hidraw2", false, true}}) {
        SCOPED_TRACE(c.device);
        bus.detachAll();
        auto tunerA = std::make_shared<sim::LiveTunerSim>();
        auto bootA = std::make_shared<sim::BootloaderSim>();
        auto usbA = std::make_shared<sim::LiveTunerUsb>(tunerA, bootA);
        auto tunerB = std::make_shared<sim::LiveTunerSim>();
        auto bootB = std::make_shared<sim::BootloaderSim>();
        auto usbB = std::make_shared<sim::LiveTunerUsb>(tunerB, bootB);
        for (const auto& usb : {usbA, usbB}) usb->setRestartMs(50, 50);
        for (const auto& boot : {bootA, bootB}) boot->setTakeMs(20, 1);
        usbB->attachTo(bus, "/dev/ttyACM1", "/dev/hidraw2", "1-2");
        usbA->attachTo(bus, "/dev/ttyACM0", "/dev/hidraw1", "1-1");
        usbB->startInBootloader();
        const std::string firmware = dir.file(
            "lt.dud", WriteFirmwareText(sim::MakeLiveTunerFirmware(20000, 0x0102, 5), {32, false}));

        const CliRun run = RunHere({"--device", c.device, "update-livetuner", firmware});
        EXPECT_EQ(0, run.exitCode) << run.err;
        EXPECT_EQ(c.aUpdated ? 225u : 0u, bootA->reports().size());
        EXPECT_EQ(c.bUpdated ? 225u : 0u, bootB->reports().size());
        EXPECT_EQ(c.aUpdated ? 1 : 0, usbA->restartsIntoBootloader());
        EXPECT_EQ(c.aUpdated ? 0x0102 : 0x0101, tunerA->status().firmwareVersion);
        EXPECT_TRUE(usbA->present());
        EXPECT_EQ(c.bUpdated, usbB->present());
    }
}

// --pod-window 1 sends each of the pod's requests only once the one before was answered; the
// setting holds for that command only.
TEST_F(InProcess, PodWindowOptionHoldsForItsCommand) {
    const std::string firmware =
        dir.file("ecu.dud", WriteFirmwareText(BelievableFirmwareImage(512, 3), {16, true}));
    const std::string map = dir.file("m.map", AsText(Pattern(64)));
    struct Case {
        std::vector<std::string> args;
        bool ahead;
    };
    const std::vector<Case> cases = {
        {{"flash", firmware, "--pod-window", "1"}, false},
        {{"flash", firmware}, true},
        {{"write-map", map, "--to", "pod", "--pod-window=1"}, false},
        {{"write-map", map, "--to", "pod", "--pod-window", "8"}, true},
    };
    const int before = pod::ConfiguredWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        bus.detachAll();
        auto pod = std::make_shared<sim::PodSim>();
        bus.attachHid(pod, "/dev/hidraw0");
        const CliRun run = RunHere(c.args);
        ASSERT_EQ(0, run.exitCode) << run.err;
        size_t unread = 0;
        for (const sim::PodReport& r : pod->reports()) unread = std::max(unread, r.unread);
        EXPECT_EQ(c.ahead, unread > 0);
        EXPECT_EQ(before, pod::ConfiguredWindow());
    }
}

// Copying ECU firmware into the Live Tuner with --yes follows the upgrade it starts to its end:
// the command ends by itself, says how the upgrade went and the ECU's version, and exits with 0
// only for an ECU upgraded successfully.
TEST_F(InProcess, CopyWithYesEndsWithTheUpgradesOwnOutcome) {
    const std::string firmware =
        dir.file("ecu.dud", WriteFirmwareText(BelievableFirmwareImage(2048, 3), {16, true}));
    for (const bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "an ECU that will not be programmed" : "a good ECU");
        bus.detachAll();
        auto tuner = std::make_shared<sim::LiveTunerSim>();
        auto usb = std::make_shared<sim::LiveTunerUsb>(tuner, std::make_shared<sim::BootloaderSim>());
        usb->setRestartMs(50, 50);
        sim::LiveTunerTimings& t = tuner->states().timings();
        t.reachEcuMs = 50;
        t.eraseEcuMs = 20;
        t.pageMs = 2;
        // The outcome is shown as long as a Live Tuner shows it (a second): the console must
        // see it to tell it.
        t.offBusMs = 100;
        t.ecuBootMs = 50;
        tuner->states().ecu()->refuseProgrammingMode(refuses);
        usb->attachTo(bus, "/dev/ttyACM0", "/dev/hidraw1", "1-1");

        const CliRun run = RunHere({"--yes", "flash", firmware, "--via", "livetuner", "--json"});
        const std::string said = refuses ? "ECU upgrade: ECU Upgrade FAILED"
                                         : "ECU upgrade: ECU Upgraded SUCCESSFULLY; ECU Firmware "
                                           "Version: ";
        EXPECT_NE(std::string::npos, run.err.find(said)) << run.err;
        EXPECT_EQ(refuses ? 1 : 0, run.exitCode) << run.err;
        EXPECT_NE(std::string::npos, run.out.find(refuses ? "\"outcome\":\"failed\""
                                                          : "\"outcome\":\"done\""))
            << run.out;
    }
}
