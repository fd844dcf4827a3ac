#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include "api/DevicePresence.h"
#include "api/Operations.h"
#include "platform/Trace.h"
#include "platform/ui/UiBackend.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"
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

    // Reported as it is once the update brought it back on its firmware, not as it was.
    EXPECT_EQ((Flags{0, 1, 0}), check());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_FALSE(ProcessBootloaderLink().isOpen());
    EXPECT_EQ(0, boot->openHandles());
    EXPECT_EQ(1, boot->mostOpenHandles());

    EXPECT_EQ((Flags{0, 1, 0}), check());
    EXPECT_EQ(1u, ui.dialogsRun().size());
}

// Any other firmware than the current one is updated, a newer one included.
TEST_F(Probe, NewerFirmwareIsUpdatedToo) {
    tuner->status().firmwareVersion = 0x0102;
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));
    EXPECT_EQ((Flags{0, 1, 0}), check());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(0x0101, tuner->status().firmwareVersion);
}

// An installed file of another version (or one that does not start) would be written again on
// every probe, and the probes come again on the device events the update itself causes. The
// unit is updated once; afterwards it is reported as it is, and the user told once why.
TEST_F(Probe, AnUpdateThatDoesNotBringTheCurrentFirmwareRunsOnce) {
    struct Case {
        const char* name;
        ByteArray installed;
        Flags after;
        const char* why;
    };
    const Case cases[] = {
        {"a file of version 1.2",
         sim::MakeLiveTunerFirmware(20000, 0x0102, 8),
         {0, 1, 0},
         "left it on firmware 1.2, not 1.1"},
        {"an image that does not start",
         ByteArray(20000, 0x11),
         {0, 0, 1},
         "did not end well (its window said why)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateWorld w;
        w.tuner->status().firmwareVersion = 0x0100;
        w.install(c.installed);
        ::testing::internal::CaptureStderr();
        for (int probe = 0; probe < 3; ++probe) {
            std::array<int, 3> flags = {-1, -1, -1};
            EXPECT_EQ(0, api::CheckUSBConnected(&flags[0], &flags[1], &flags[2]));
            EXPECT_EQ(c.after, flags);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(1u, w.ui.dialogsRun().size());
        EXPECT_EQ(224u, w.packetOffsets().size());
        EXPECT_EQ(1u, w.restartsSent());
        EXPECT_EQ(1, api::g_updateAllowed);
        EXPECT_NE(std::string::npos, said.find(c.why)) << said;
        EXPECT_EQ(said.find("not updated automatically again"),
                  said.rfind("not updated automatically again"))
            << said;
    }
}

namespace {
// A user interface that can show no window, as on a machine without a display.
class NoDisplay final : public ui::UiBackend {
public:
    std::unique_ptr<ui::DialogWindow> createWindow(ui::Dialog&, const DialogTemplate&,
                                                   ui::DialogWindow*) override {
        return nullptr;
    }
    std::optional<std::string> fileDialog(ui::DialogWindow*,
                                          const ui::FileDialogRequest&) override {
        return std::nullopt;
    }

protected:
    int showMessageBox(ui::DialogWindow*, const std::string&, const std::string&, unsigned,
                       const std::string&) override {
        return ui::IDNO;
    }
};
}  // namespace

// Without a display the update cannot start; that is no reason to report a Live Tuner that is
// there as absent, nor to give up updating it once a window can be shown.
TEST_F(Probe, WithoutADisplayTheLiveTunerIsReportedAndUpdatedLater) {
    tuner->status().firmwareVersion = 0x0100;
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));
    {
        NoDisplay noDisplay;
        ui::UiBackend* previous = ui::setUiBackend(&noDisplay);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ((Flags{0, 1, 0}), check());
        EXPECT_EQ((Flags{0, 1, 0}), check());
        const std::string said = ::testing::internal::GetCapturedStderr();
        ui::setUiBackend(previous);
        EXPECT_NE(std::string::npos, said.find("no window can be shown")) << said;
    }
    EXPECT_EQ(1, api::g_updateAllowed);
    EXPECT_EQ(0u, restartsSent());
    EXPECT_EQ((Flags{0, 1, 0}), check());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(0x0101, tuner->status().firmwareVersion);
}

// A bootloader that another program is writing is that program's update: the probe reports it
// and sends it nothing.
TEST_F(Probe, ABootloaderAnotherProgramWritesIsNotUpdated) {
    usb->startInBootloader();
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));
    std::unique_ptr<HidDevice> other = bus.openHidDevice("/dev/hidraw1", OpenFor::Use);
    ASSERT_TRUE(other);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ((Flags{0, 0, 1}), check());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("in use by another program")) << said;
    EXPECT_TRUE(ui.dialogsRun().empty());
    EXPECT_TRUE(boot->reports().empty());
}

// The unit updated is the one the probe found needing it: its bootloader, not the first one on
// the bus.
TEST_F(Probe, TheUpdateGoesToTheUnitFound) {
    auto tunerB = std::make_shared<sim::LiveTunerSim>();
    auto bootB = std::make_shared<sim::BootloaderSim>();
    auto usbB = std::make_shared<sim::LiveTunerUsb>(tunerB, bootB);
    bus.detachAll();
    usbB->attachTo(bus, "/dev/ttyACM1", "/dev/hidraw2", "1-2");
    usb->attachTo(bus, "/dev/ttyACM0", "/dev/hidraw1", "1-1");
    usbB->startInBootloader();
    tuner->status().firmwareVersion = 0x0100;
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));

    check();
    EXPECT_EQ(0x0101, tuner->status().firmwareVersion);
    EXPECT_EQ(225u, boot->reports().size());
    EXPECT_TRUE(bootB->reports().empty());
    // The next probe finds the other unit in its bootloader and updates it in turn.
    EXPECT_EQ((Flags{0, 1, 0}), check());
    EXPECT_EQ(225u, bootB->reports().size());
    EXPECT_TRUE(usbB->present());
}

TEST_F(Probe, NullFlagsArePassedOver) {
    int liveTuner = -1;
    EXPECT_EQ(0, api::CheckUSBConnected(nullptr, &liveTuner, nullptr));
    EXPECT_EQ(1, liveTuner);
}

// A host's timer that calls in while an entry point runs (here: the probe's own automatic
// update) gets its answer at once and touches nothing: the update goes on undisturbed, the
// lights read as last found, another operation shows no window, and the trace says why.
TEST_F(Probe, AnEntryPointCalledDuringAnUpdateTouchesNoDevice) {
    attachPod();
    tuner->status().firmwareVersion = 0x0100;
    install(sim::MakeLiveTunerFirmware(20000, 0x0101, 8));
    const std::string trace = home.file("trace.txt");
    test::ScopedEnv traced("DORNICK_TRACE", trace);
    ResetTrace();
    std::vector<Flags> nested;
    int operations = 0;
    for (int64_t t = 50; t < 8000; t += 150) {
        ui.at(t, [&] {
            if (!ui.openWindow(ids::kTemplateUpdateLiveTuner)) return;
            Flags flags = {-1, -1, -1};
            EXPECT_EQ(0, api::CheckUSBConnected(&flags[0], &flags[1], &flags[2]));
            nested.push_back(flags);
            EXPECT_EQ(1, api::LiveDownloadLogs());
            ++operations;
        });
    }
    EXPECT_EQ((Flags{1, 1, 0}), check());
    ResetTrace();

    // Calls came before, between and after the packets; the update never noticed them.
    ASSERT_GT(nested.size(), 10u);
    for (const Flags& flags : nested) EXPECT_EQ((Flags{1, 1, 0}), flags);
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(225u, boot->reports().size());
    EXPECT_EQ(0x0101, tuner->status().firmwareVersion);
    EXPECT_EQ(std::vector<int>{ids::kTemplateUpdateLiveTuner}, ui.dialogsRun());
    EXPECT_EQ(1u, ui.prompts().size());  // the success box: no file dialog of the download
    EXPECT_EQ(1u, restartsSent());

    const std::vector<unsigned char> bytes = test::TempDir::read(trace);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos,
              text.find("CheckUSBConnected called while CheckUSBConnected runs: entry points run "
                        "one at a time, so it returns at once and touches no device (the devices "
                        "reported as last found)"))
        << text;
    EXPECT_NE(std::string::npos, text.find("LiveDownloadLogs called while CheckUSBConnected runs"))
        << text;
    EXPECT_EQ(operations, static_cast<int>(nested.size()));
}
