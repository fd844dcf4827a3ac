// `dornick status` without --watch: the console's lines once, and an end with an error when a
// Live Tuner is found but never answers (the window would go on looking until closed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/OperationTable.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerSim.h"
#include "support/Prompts.h"
#include "support/TempDir.h"

using namespace dornick;

TEST(CliStatus, OnceEndsWithAnErrorWhenTheLiveTunerNeverAnswers) {
    test::TempDir dir;
    VirtualClock clock;
    ui::HeadlessUi ui(clock);
    sim::SimulatorBus bus;
    DeviceBus* previous = setDeviceBus(&bus);
    auto tuner = std::make_shared<sim::LiveTunerSim>();
    tuner->silence(-1);
    bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");

    int refreshes = 0;
    const int result =
        cli::LibraryOperations().remoteConsole(false, [&](const std::vector<std::string>&) {
            ++refreshes;
            return true;
        });
    setDeviceBus(previous);

    EXPECT_NE(ui::IDOK, result);
    EXPECT_EQ(0, refreshes);
    EXPECT_LE(clock.nowMs(), 60000);
    const std::vector<std::string> boxes = test::MessageBoxes(ui);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].rfind("Read error|The Live Tuner does not answer", 0)) << boxes[0];
}

// A Live Tuner without ECU firmware (formatted, or a copy that failed): the lines say what to
// do next after the ones the window shows.
TEST(CliStatus, SaysWhatToDoWhenNoEcuFirmwareIsStored) {
    VirtualClock clock;
    ui::HeadlessUi ui(clock);
    sim::SimulatorBus bus;
    DeviceBus* previous = setDeviceBus(&bus);
    auto tuner = std::make_shared<sim::LiveTunerSim>();
    bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");

    std::vector<std::string> shown;
    const int result =
        cli::LibraryOperations().remoteConsole(false, [&](const std::vector<std::string>& lines) {
            shown = lines;
            return true;
        });
    setDeviceBus(previous);

    EXPECT_EQ(ui::IDOK, result);
    ASSERT_EQ(9u, shown.size());
    EXPECT_EQ("ECU firmware filename: ", shown[6]);
    EXPECT_EQ(
        "No ECU firmware is stored in the Live Tuner: copy an ECU firmware file into it, then "
        "update the ECU from here.",
        shown[8]);
}
