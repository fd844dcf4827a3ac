#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "api/DevicePresence.h"
#include "api/Operations.h"
#include "resources/ControlIds.h"
#include "unit/firmware/UpdateFixture.h"

using namespace dornick;

namespace {

constexpr const char* kSuccess = "Success|Live Tuner firmware successfully upgraded.|64";

struct Probe : ::testing::Test, test::UpdateWorld {
    // The three flags of one call, as {pod, Live Tuner, bootloader}.
    std::array<int, 3> check() {
        std::array<int, 3> flags = {-1, -1, -1};
        EXPECT_EQ(0, api::CheckUSBConnected(&flags[0], &flags[1], &flags[2]));
        EXPECT_FALSE(ui.stalled());
        return flags;
    }
    using Flags = std::array<int, 3>;
};

}  // namespace

TEST_F(Probe, NothingAttachedIsReportedWithoutADialog) {
    bus.detachAll();
    EXPECT_EQ((Flags{0, 0, 0}), check());
    EXPECT_TRUE(ui.prompts().empty());
    EXPECT_TRUE(ui.dialogsRun().empty());
}

TEST(ProbeWithoutUpdate, ReportsWhatIsAttached) {
    struct Case {
        const char* name;
        std::function<void(test::UpdateWorld&)> setUp;
        std::array<int, 3> flags;
    };
    const std::vector<Case> cases = {
        {"current Live Tuner", [](test::UpdateWorld&) {}, {0, 1, 0}},
        {"pod and Live Tuner", [](test::UpdateWorld& w) { w.attachPod(); }, {1, 1, 0}},
        {"pod alone",
         [](test::UpdateWorld& w) {
             w.usb->unplug();
             w.attachPod();
         },
         {1, 0, 0}},
        // A Live Tuner that does not answer its status is there, and needs nothing.
        {"silent Live Tuner on old firmware",
         [](test::UpdateWorld& w) {
             w.tuner->status().firmwareVersion = 0x0100;
             w.tuner->silence(-1);
         },
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateWorld w;
        c.setUp(w);
        std::array<int, 3> flags = {-1, -1, -1};
        EXPECT_EQ(0, api::CheckUSBConnected(&flags[0], &flags[1], &flags[2]));
        EXPECT_EQ(c.flags, flags);
        EXPECT_TRUE(w.ui.prompts().empty());
        EXPECT_TRUE(w.ui.dialogsRun().empty());
        EXPECT_EQ(0u, w.restartsSent());
    }
}

TEST_F(Probe, OldFirmwareGetsTheAutomaticUpdateOnce) {
    attachPod();
    tuner->status().firmwareVersion = 0x0100;
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));

    // What the probe saw before the update ran.
    EXPECT_EQ((Flags{1, 1, 0}), check());
    EXPECT_EQ(std::vector<int>{ids::kTemplateUpdateLiveTuner}, ui.dialogsRun());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(0x0101, tuner->status().firmwareVersion);
    EXPECT_EQ(1, api::g_updateAllowed);
    // No file dialog: the installed file was used.
    EXPECT_EQ(1u, ui.prompts().size());

    EXPECT_EQ((Flags{1, 1, 0}), check());
    EXPECT_EQ(1u, ui.dialogsRun().size());
    EXPECT_EQ(1u, restartsSent());
}

TEST_F(Probe, AnUpdateThatCannotLoadItsFileStopsAllLaterUpdates) {
    attachPod();
    tuner->status().firmwareVersion = 0x0100;

    EXPECT_EQ((Flags{1, 0, 0}), check());
    EXPECT_EQ(std::vector<std::string>{"Unable to open Live Tuner firmware file:|" + home.root() +
                                       "/share/Quorvane/LiveTuner.dud|16"},
              boxes());
    EXPECT_EQ(0, api::g_updateAllowed);
    EXPECT_EQ(0u, restartsSent());

    // Later calls run nothing and report neither the Live Tuner nor its bootloader, even once
    // a file is installed and the device sits in its bootloader; the pod is still reported.
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));
    EXPECT_EQ((Flags{1, 0, 0}), check());
    usb->startInBootloader();
    EXPECT_EQ((Flags{1, 0, 0}), check());
    EXPECT_EQ(1u, ui.dialogsRun().size());
    EXPECT_EQ(1u, boxes().size());
}

TEST_F(Probe, ABootloaderOnTheBusGetsTheUpdate) {
    usb->startInBootloader();
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));
    // A handle left open by an earlier update is closed before the probe looks.
    ASSERT_EQ(kOpened, OpenBootloader(ProcessBootloaderLink()));

    EXPECT_EQ((Flags{0, 0, 1}), check());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_FALSE(ProcessBootloaderLink().isOpen());
    EXPECT_EQ(0, boot->openHandles());
    EXPECT_EQ(1, boot->mostOpenHandles());

    // Back on its firmware: reported as it is now, with nothing more to do.
    EXPECT_EQ((Flags{0, 1, 0}), check());
    EXPECT_EQ(1u, ui.dialogsRun().size());
}

TEST_F(Probe, NullFlagsArePassedOver) {
    int liveTuner = -1;
    EXPECT_EQ(0, api::CheckUSBConnected(nullptr, &liveTuner, nullptr));
    EXPECT_EQ(1, liveTuner);
}
