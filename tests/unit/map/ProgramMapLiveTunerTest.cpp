#include <gtest/gtest.h>

#include "api/Operations.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerSim.h"

using namespace dornick;

namespace {

struct MapToLiveTuner : ::testing::Test {
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();

    MapToLiveTuner() {
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        setDeviceBus(&bus);
    }
    ~MapToLiveTuner() override { setDeviceBus(nullptr); }
};

}  // namespace

TEST_F(MapToLiveTuner, WritesMapAndName) {
    CByteArray map(1500);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(1, api::WriteMapToLiveTuner(map, "stock.map"));
    ASSERT_EQ(1u, ui.prompts().size());
    EXPECT_EQ("ECU map file successfully copied.", ui.prompts()[0].text);
    EXPECT_EQ(map, tuner->blockData(tuner->geometry().mapBlock, map.size()));
}
