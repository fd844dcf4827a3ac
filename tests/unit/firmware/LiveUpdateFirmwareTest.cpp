/*
 * Tests the Live Tuner firmware update against simulated devices on virtual time. Each run goes
 * through the api entry point or the dialog, with a chosen or an installed file, and then checks
 * the message boxes, the bootloader reports, the step timers and which device is present. The
 * LiveTunerUpdate fixture joins gtest's Test with UpdateWorld, so every TEST_F gets its own temp
 * folder, bus, simulated tuner and bootloader. Table-driven tests build a fresh UpdateWorld for
 * each case instead. Helpers give the expected packet offsets and the 0xFF-padded memory the
 * bootloader should end with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "api/Operations.h"
#include "device/BackupStore.h"
#include "firmware/InstalledFirmware.h"
#include "firmware/LiveUpdateFirmwareDlg.h"
#include "resources/ControlIds.h"
#include "unit/firmware/UpdateFixture.h"

using namespace dornick;

namespace {

// Boxes are compared whole, as boxes() renders them: title, text and a trailing number joined by
// bars.
constexpr const char* kSuccess = "Success|Live Tuner firmware successfully upgraded.|64";
constexpr const char* kPacketFailed = "Failed|Error programming firmware file.|16";
// The memory size the bootloader is expected to fill: 224 packets of 128 bytes each (224 × 128 =
// 28672). Shorter images are padded up to it, and one byte more is refused in the refusal test.
constexpr size_t kFill = 28672;

struct LiveTunerUpdate : ::testing::Test, test::UpdateWorld {
    // Runs the export with `path` chosen in the file dialog.
    void update(std::optional<std::string> path) {
        // The answer is queued before the call because the file dialog is shown from inside
        // LiveUpdateFirmware. The entry point is expected to return 1 even when the update itself
        // fails, as in the unplugged test below.
        ui.answerFile(std::move(path));
        EXPECT_EQ(1, api::LiveUpdateFirmware());
        EXPECT_FALSE(ui.stalled());
    }
    // Runs the dialog itself (for m_updateStarted); its result.
    int runDialog(bool askForFile, int& started) {
        CLiveUpdateFirmwareDlg dlg(nullptr, askForFile);
        const int result = dlg.DoModal();
        // Read after DoModal returns, while dlg is still in scope.
        started = dlg.updateStarted();
        EXPECT_FALSE(ui.stalled());
        return result;
    }
    const ui::ControlState& closed(int id) const {
        // A control's state as recorded when the update dialog closed, so progress can be checked
        // after DoModal has returned.
        return *ui.closedModel(ids::kTemplateUpdateLiveTuner)->find(id);
    }
    static ByteArray filled(ByteArray image) {
        // Pads with 0xFF up to kFill. An image of 10000 bytes would gain 18672 bytes of 0xFF; an
        // image already kFill long is unchanged.
        image.resize(kFill, 0xFF);
        return image;
    }
};

// Offsets of consecutive 128-byte packets, so Offsets(3) is {0, 128, 256} and Offsets(224) ends at
// 223 × 128 = 28544.
std::vector<int> Offsets(size_t packets) {
    std::vector<int> out;
    for (size_t k = 0; k < packets; ++k) out.push_back(static_cast<int>(k * 128));
    return out;
}

}  // namespace

TEST_F(LiveTunerUpdate, SendsTheImageThroughTheBootloaderAndBack) {
    const ByteArray image = sim::MakeLiveTunerFirmware(10000, 0x0102, 5);
    // Neither key ends the update halfway.
    ui.at(3000, [&] {
        EXPECT_TRUE(ui.pressEscape(ids::kTemplateUpdateLiveTuner));
        EXPECT_TRUE(ui.pressEnter(ids::kTemplateUpdateLiveTuner));
    });
    update(dud(image));

    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(0x0102, tuner->status().firmwareVersion);
    // The single frame the Live Tuner receives is the restart command.
    EXPECT_EQ(1u, restartsSent());
    EXPECT_EQ(1u, tuner->frames().size());
    // 224 packets at offsets 0, 128, ..., 28544, the image filled with 0xFF, then the end
    // packet; every report 131 bytes behind report id 0, every one taken.
    EXPECT_EQ(Offsets(224), packetOffsets());
    EXPECT_EQ(filled(image), boot->memory());
    // 224 data packets plus the end packet.
    ASSERT_EQ(225u, boot->reports().size());
    for (const sim::BootloaderReport& r : boot->reports()) {
        ASSERT_EQ(131u, r.bytes.size());
        EXPECT_EQ(0, r.bytes[0]);
        EXPECT_TRUE(r.taken);
    }
    // The end packet is all zeros except bytes 1 and 2, where PacketOffset reads the offset.
    // packetOffsets() leaves it out for that reason.
    std::vector<uint8_t> end(131, 0);
    end[1] = end[2] = 0xFF;
    EXPECT_EQ(end, boot->reports().back().bytes);

    // The protocol's waits: 500 ms after the restart command, the bootloader looked for every
    // 250 ms until it shows (a second after the restart), 1000 ms before the first packet,
    // one packet per tick, 1000 ms after the end packet, then every 250 ms.
    std::vector<std::string> expected = {"9994/1", "9995/500", "9995/250", "9995/250", "9996/1000"};
    // Together with the "9996/1" already listed, this makes 224 packet ticks, one per data packet.
    test::Repeat(expected, "9996/1", 223);
    expected.insert(expected.end(), {"9997/1", "9998/1000"});
    // Four 250 ms polls until the Live Tuner shows up again on firmware.
    test::Repeat(expected, "9998/250", 4);
    EXPECT_EQ(expected, steps());
    EXPECT_EQ((std::vector<std::string>{"Starting programming mode.  Please wait..",
                                        "Programming Live Tuner ...", "Rebooting Live Tuner ..."}),
              ui.textHistory(ids::kTemplateUpdateLiveTuner, ids::kStatusLine1));
    // rangeMax is kFill − 1 (28671), and the final position is the last data packet's offset (223
    // × 128 = 28544).
    EXPECT_EQ(28671, closed(ids::kProgress).rangeMax);
    EXPECT_EQ(28544, closed(ids::kProgress).pos);
    EXPECT_FALSE(ProcessBootloaderLink().isOpen());

    // The file dialog, and the folder remembered for the next one.
    const ui::PromptRecord& chooser = ui.prompts().front();
    EXPECT_EQ(ui::PromptRecord::OpenFile, chooser.kind);
    EXPECT_EQ("DUD (*.dud)|*.dud|All Files (*.*)|*.*||", chooser.file.filter);
    EXPECT_EQ("*.dud", chooser.file.initialName);
    std::string folder;
    ASSERT_TRUE(LoadLastFolder(folder, entry::kFirmwareLiveTuner));
    // dud() writes to "fw/lt.dud", so the remembered folder is that file's folder, with a trailing
    // slash.
    EXPECT_EQ(home.root() + "/fw/", folder);
}

// The first packet waits up to 3000 ms while the bootloader erases; each later one 250 ms. A
// packet not taken in time ends the update there: nothing is sent after it.
TEST(LiveTunerUpdateTiming, EachPacketHasItsOwnWait) {
    struct Case {
        const char* name;
        int firstMs, laterMs;
        bool succeeds;
        size_t packetsSent;
        int64_t waited;
    };
    // The limits are inclusive. 3000 ms on the first packet passes and 3001 fails with one packet
    // sent. 250 ms on a later packet passes and 251 fails at the second packet. The failure box
    // comes exactly `waited` ms after that packet.
    const Case cases[] = {
        {"first packet just in time", 3000, 6, true, 224, 0},
        {"first packet too slow", 3001, 6, false, 1, 3000},
        {"later packets just in time", 600, 250, true, 224, 0},
        {"a later packet too slow", 600, 251, false, 2, 250},
    };
    const ByteArray image = sim::MakeLiveTunerFirmware(10000, 0x0101, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateWorld world;
        // Sets how long the simulated bootloader takes to accept the first packet and each later
        // one.
        world.boot->setTakeMs(c.firstMs, c.laterMs);
        world.ui.answerFile(world.dud(image));
        EXPECT_EQ(1, api::LiveUpdateFirmware());
        EXPECT_EQ(c.packetsSent, world.packetOffsets().size());
        const sim::BootloaderReport& last = world.boot->reports().back();
        if (c.succeeds) {
            EXPECT_EQ(std::vector<std::string>{kSuccess}, world.boxes());
            // On success the last report is the end packet, so it too must have been taken.
            EXPECT_TRUE(last.taken);
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{kPacketFailed}, world.boxes());
        EXPECT_FALSE(last.taken);
        // Virtual time makes this exact: the box appears the full wait after the report that was
        // never taken.
        EXPECT_EQ(last.atMs + c.waited, world.ui.prompts().back().atMs);
        EXPECT_FALSE(ProcessBootloaderLink().isOpen());
    }
}

TEST_F(LiveTunerUpdate, ALiveTunerInItsBootloaderGetsPacketsAfter500And1000Ms) {
    usb->startInBootloader();
    update(dud(sim::MakeLiveTunerFirmware(20000, 0x0101, 3)));
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(tuner->frames().empty());
    ASSERT_FALSE(boot->reports().empty());
    // 1 + 500 + 1000 is the first step, the post-restart wait and the pre-packet wait from the
    // first test's step list, with no 250 ms polls because the bootloader is already present.
    EXPECT_EQ(1 + 500 + 1000, boot->reports().front().atMs);
}

TEST_F(LiveTunerUpdate, ACancelledFileChoiceSendsNothing) {
    int started = -1;
    // No file answer is queued, so the file dialog is cancelled and the dialog returns 0 before
    // any timer starts.
    EXPECT_EQ(0, runDialog(true, started));
    EXPECT_EQ(0, started);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(tuner->frames().empty());
    EXPECT_TRUE(boot->reports().empty());
    EXPECT_TRUE(ui.timerStarts().empty());
}

TEST(LiveTunerUpdateFailures, ShowTheirBoxes) {
    struct Case {
        const char* name;
        // Sets the fault up in `w`; returns the path to choose.
        std::function<std::string(test::UpdateWorld& w)> setUp;
        std::string box;
        int started;
        size_t restarts;
        // Starts of this step timer, and how many.
        std::string step;
        size_t stepCount;
    };
    const ByteArray good = sim::MakeLiveTunerFirmware(10000, 0x0101, 4);
    // The step count matches timer starts by id alone, so a wait of another period under the same
    // id counts too. For example, 42 under "9998" would be one 1000 ms wait plus 41 polls.
    const std::vector<Case> cases = {
        {"file cannot be opened",
         [](test::UpdateWorld& w) { return w.home.root() + "/nowhere/lt.dud"; },
         "Unable to open Live Tuner firmware file:|<root>/nowhere/lt.dud|16", 0, 0, "", 0},
        {"a line is not a record",
         [](test::UpdateWorld& w) { return w.home.file("bad.dud", ":0400000001020304F3\r\n"); },
         "Unable to Load ...|Invalid Firmware File.|16", 0, 0, "", 0},
        {"bootloader never appears",
         [&](test::UpdateWorld& w) {
             w.usb->bootloaderNeverAppears(true);
             return w.dud(good);
         },
         "Update Failed|Failed to connect to Live Tuner.|16", 1, 1, "9995", 242},
        {"bootloader stops taking packets",
         [&](test::UpdateWorld& w) {
             w.boot->stopTakingAfter(10);
             return w.dud(good);
         },
         kPacketFailed, 1, 1, "9996", 11},
        {"unplugged mid-update",
         [&](test::UpdateWorld& w) {
             w.boot->unplugAfterPackets(100);
             return w.dud(good);
         },
         kPacketFailed, 1, 1, "9996", 101},
        {"Live Tuner does not come back",
         [&](test::UpdateWorld& w) {
             w.usb->firmwareNeverReturns(true);
             return w.dud(good);
         },
         "Update Failed|Live Tuner firmware upgrade failed.|16", 1, 1, "9998", 42},
        // Firmware that does not start leaves the device in its bootloader.
        {"firmware that does not start",
         [](test::UpdateWorld& w) { return w.dud(ByteArray(20000, 0x11), "odd.dud"); },
         "Update Failed|Live Tuner firmware upgrade failed.|16", 1, 1, "9998", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateWorld w;
        w.ui.answerFile(c.setUp(w));
        CLiveUpdateFirmwareDlg dlg(nullptr, true);
        EXPECT_EQ(0, dlg.DoModal());
        EXPECT_FALSE(w.ui.stalled());
        EXPECT_EQ(c.started, dlg.updateStarted());
        std::string box = c.box;
        // The temp root differs per world, so the expected box carries a placeholder that is
        // replaced with this world's root. 6 is the length of "<root>".
        if (const size_t at = box.find("<root>"); at != std::string::npos)
            box.replace(at, 6, w.home.root());
        EXPECT_EQ(std::vector<std::string>{box}, w.boxes());
        EXPECT_EQ(c.restarts, w.restartsSent());
        const std::vector<std::string> steps = w.steps();
        const size_t count = std::count_if(steps.begin(), steps.end(), [&](const std::string& s) {
            // A prefix test. The "/" keeps one id from matching a longer one, and an empty step
            // matches nothing, so cases that never start expect 0.
            return !c.step.empty() && s.rfind(c.step + "/", 0) == 0;
        });
        EXPECT_EQ(c.stepCount, count);
        // The bootloader must stay untouched only when the update never started.
        if (!c.started) {
            EXPECT_TRUE(w.boot->reports().empty());
        }
    }
}

// After an update cut short by unplugging, the device comes back in its bootloader, and the
// next update brings it back to firmware.
TEST_F(LiveTunerUpdate, AnInterruptedUpdateCanBeRunAgain) {
    // 28672 bytes, exactly kFill, the largest image accepted.
    const std::string path = dud(sim::MakeLiveTunerFirmware(28672, 0x0101, 9));
    boot->unplugAfterPackets(50);
    update(path);
    EXPECT_EQ(std::vector<std::string>{kPacketFailed}, boxes());
    usb->plugIn();
    // After reconnecting and waiting the simulated default, the unit shows only as a bootloader.
    clock.sleep(sim::LiveTunerUsb::kDefaultToBootloaderMs);
    EXPECT_FALSE(usb->present());
    EXPECT_TRUE(boot->present());
    update(path);
    // boxes() holds both runs' boxes, so only the last belongs to the second run.
    EXPECT_EQ(kSuccess, boxes().back());
    EXPECT_TRUE(usb->present());
    // The count covers both runs, so the second run sends no restart to a unit already in its
    // bootloader.
    EXPECT_EQ(1u, restartsSent());
}

// An image larger than the Live Tuner's program memory is no Live Tuner firmware: most likely
// an ECU firmware file chosen by mistake. It is refused before the Live Tuner is restarted, so
// that it is neither left in its bootloader nor reported upgraded with packets past its memory.
// A file without data is refused as well, and says why.
TEST(LiveTunerUpdateRefusals, ComeBeforeTheRestart) {
    struct Case {
        const char* name;
        ByteArray image;
        std::string text;
        std::vector<std::string> detailHas;
    };
    // Sizes in order: kFill + 1 = 28673, 48 × 1024 = 49152, and 65537, one past what 16-bit
    // offsets reach. The empty case writes its file by hand instead of through dud().
    const std::vector<Case> cases = {
        {"one byte too many",
         sim::MakeLiveTunerFirmware(kFill + 1, 0x0101, 6),
         "Firmware File Too Large.",
         {"28673 bytes", "28672 bytes", "ECU firmware file", "Nothing was sent"}},
        {"an ECU firmware file",
         BelievableFirmwareImage(48 * 1024, 7),
         "Firmware File Too Large.",
         {"49152 bytes", "28672 bytes", "ECU firmware file"}},
        {"past the 16-bit offsets",
         ByteArray(65537, 0x5A),
         "Firmware File Too Large.",
         {"65537 bytes"}},
        {"no data", {}, "Invalid Firmware File.", {"the file holds no data records"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateWorld w;
        const std::string path =
            c.image.empty() ? w.home.file("empty.dud", ":00000001FF\r\n") : w.dud(c.image);
        w.ui.answerFile(path);
        CLiveUpdateFirmwareDlg dlg(nullptr, true);
        EXPECT_EQ(0, dlg.DoModal());
        EXPECT_EQ(0, dlg.updateStarted());
        ASSERT_EQ(std::vector<std::string>{"Unable to Load ...|" + c.text + "|16"}, w.boxes());
        const std::string& detail = w.ui.prompts().back().detail;
        // Every refusal's detail names the chosen path, as well as the parts listed for the case.
        EXPECT_NE(std::string::npos, detail.find(path)) << detail;
        for (const std::string& part : c.detailHas)
            EXPECT_NE(std::string::npos, detail.find(part)) << detail;
        EXPECT_EQ(0u, w.restartsSent());
        EXPECT_TRUE(w.boot->reports().empty());
        // The Live Tuner is still present on firmware, meaning it was never restarted into its
        // bootloader.
        EXPECT_TRUE(w.usb->present());
    }
}

TEST_F(LiveTunerUpdate, TheAutomaticUpdateTakesTheFirstInstalledFile) {
    const std::string root = home.root();
    // The relative entry is skipped and "a" holds no file, so "b/" wins over "c". The trailing
    // slash must not double the separator.
    test::ScopedEnv dirs("XDG_DATA_DIRS",
                         "share/relative:" + root + "/a:" + root + "/b/:" + root + "/c");
    home.file("b/Quorvane/LiveTuner.dud",
              WriteFirmwareText(sim::MakeLiveTunerFirmware(9000, 0x0101, 1)));
    home.file("c/Quorvane/LiveTuner.dud",
              WriteFirmwareText(sim::MakeLiveTunerFirmware(9000, 0x0103, 1)));
    // Set below both files' versions, so the check after the update shows which file was written.
    tuner->status().firmwareVersion = 0x0100;

    int started = 0;
    EXPECT_EQ(1, runDialog(false, started));
    EXPECT_EQ(1, started);
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(0x0101, tuner->status().firmwareVersion);
    // No question and no file dialog; no folder remembered.
    EXPECT_EQ(1u, ui.prompts().size());
    std::string folder;
    EXPECT_FALSE(LoadLastFolder(folder, entry::kFirmwareLiveTuner));
}

TEST_F(LiveTunerUpdate, NoInstalledFileNamesEveryPlaceLookedAt) {
    const std::string root = home.root();
    // The empty entry between "::" is skipped, and the failure box lists both candidates, one per
    // line.
    test::ScopedEnv dirs("XDG_DATA_DIRS", root + "/a::" + root + "/b");
    int started = 1;
    EXPECT_EQ(0, runDialog(false, started));
    EXPECT_EQ(0, started);
    EXPECT_EQ(std::vector<std::string>{"Unable to open Live Tuner firmware file:|" + root +
                                       "/a/Quorvane/LiveTuner.dud\n" + root +
                                       "/b/Quorvane/LiveTuner.dud|16"},
              boxes());
    EXPECT_TRUE(tuner->frames().empty());
}

TEST(InstalledFirmware, LooksInTheDataFoldersInOrder) {
    struct Case {
        const char* dirs;  // nullptr: unset
        std::vector<std::string> candidates;
    };
    // Unset and empty give the same two defaults in order. Relative and empty entries are dropped,
    // trailing slashes are not doubled, and a list holding only a relative entry gives no
    // candidates.
    const Case cases[] = {
        {nullptr, {"/usr/local/share/Quorvane/LiveTuner.dud", "/usr/share/Quorvane/LiveTuner.dud"}},
        {"", {"/usr/local/share/Quorvane/LiveTuner.dud", "/usr/share/Quorvane/LiveTuner.dud"}},
        {"/opt/x/:relative::/y", {"/opt/x/Quorvane/LiveTuner.dud", "/y/Quorvane/LiveTuner.dud"}},
        {"relative", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "(unset)");
        test::ScopedEnv dirs("XDG_DATA_DIRS", c.dirs ? c.dirs : "");
        // ScopedEnv always sets the variable, so the unset case removes it afterwards. The
        // destructor then restores whatever was there before.
        if (!c.dirs) unsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(c.candidates, InstalledFirmwareCandidates());
    }
}
