// A firmware update writes one physical Live Tuner: the one it restarted, in the bootloader on
// that unit's USB port, never the first bootloader on the bus; where units cannot be told
// apart, or another program is writing the unit, nothing is sent at all.
#include <gtest/gtest.h>

#include "api/Operations.h"
#include "firmware/LiveUpdateFirmwareDlg.h"
#include "unit/firmware/UpdateFixture.h"

using namespace dornick;

namespace {

constexpr const char* kSuccess = "Success|Live Tuner firmware successfully upgraded.|64";
constexpr const char* kCannotTell = "Update Failed|Cannot tell which Live Tuner to update.|16";
constexpr const char* kConnectFailed = "Update Failed|Failed to connect to Live Tuner.|16";

// Unit A (the fixture's Live Tuner: /dev/ttyACM0, its bootloader /dev/hidraw1) and unit B
// (/dev/ttyACM1, /dev/hidraw2). B's devices come first on the bus, so "the first bootloader
// found" is B's.
struct TwoUnits : test::UpdateWorld {
    std::shared_ptr<sim::LiveTunerSim> tunerB = std::make_shared<sim::LiveTunerSim>();
    std::shared_ptr<sim::BootloaderSim> bootB = std::make_shared<sim::BootloaderSim>();
    std::shared_ptr<sim::LiveTunerUsb> usbB = std::make_shared<sim::LiveTunerUsb>(tunerB, bootB);

    explicit TwoUnits(const std::string& portA = "1-1", const std::string& portB = "1-2") {
        bus.detachAll();
        usbB->attachTo(bus, "/dev/ttyACM1", "/dev/hidraw2", portB);
        usb->attachTo(bus, "/dev/ttyACM0", "/dev/hidraw1", portA);
    }
    ~TwoUnits() {
        test::ExpectNoProtocolErrors(*tunerB);
        for (const std::string& error : bootB->protocolErrors())
            ADD_FAILURE() << "the second bootloader refused a report: " << error;
    }
    // Runs the update with `unit` chosen (nothing: as the entry point does), the file chosen
    // in its dialog; the dialog's result.
    int update(const UnitPort& unit, uint16_t version = 0x0101) {
        ui.answerFile(dud(sim::MakeLiveTunerFirmware(20000, version, 3)));
        CLiveUpdateFirmwareDlg dlg(nullptr, true, unit);
        const int result = dlg.DoModal();
        EXPECT_FALSE(ui.stalled());
        return result;
    }
    size_t restartsSentToB() const {
        size_t n = 0;
        for (const sim::ReceivedFrame& f : tunerB->frames())
            n += f.command == 0x70 && f.sub == 0x60;
        return n;
    }
};

}  // namespace

// The measured fault: B waiting in its bootloader took A's packets, and A was left in its own.
TEST(UpdateUnits, TheBootloaderWrittenIsTheOneOfTheLiveTunerRestarted) {
    for (const UnitPort& unit : {UnitPort{}, UnitPort{"1-1"}}) {
        SCOPED_TRACE(unit ? "bound to A" : "the first Live Tuner found");
        TwoUnits w;
        w.usbB->startInBootloader();
        EXPECT_EQ(ui::IDOK, w.update(unit, 0x0102));
        EXPECT_EQ(std::vector<std::string>{kSuccess}, w.boxes());
        EXPECT_EQ(1u, w.restartsSent());
        EXPECT_EQ(225u, w.boot->reports().size());
        EXPECT_EQ(0x0102, w.tuner->status().firmwareVersion);
        EXPECT_TRUE(w.usb->present());
        EXPECT_TRUE(w.bootB->reports().empty());
        EXPECT_TRUE(w.bootB->present());
    }
}

TEST(UpdateUnits, ABootloaderChosenIsWrittenAndNoOtherLiveTunerRestarted) {
    TwoUnits w;
    w.usbB->startInBootloader();
    EXPECT_EQ(ui::IDOK, w.update(UnitPort{"1-2"}));
    EXPECT_EQ(std::vector<std::string>{kSuccess}, w.boxes());
    EXPECT_TRUE(w.tuner->frames().empty());
    EXPECT_TRUE(w.boot->reports().empty());
    EXPECT_EQ(225u, w.bootB->reports().size());
    EXPECT_TRUE(w.usbB->present());
}

// Without USB ports to go by, a bootloader can be known to be a unit's only when no other unit
// is in sight: otherwise the update refuses before the Live Tuner is told anything.
TEST(UpdateUnits, UnitsThatCannotBeToldApartAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::string portA, portB;
        bool bInBootloader, aInBootloader;
        UnitPort unit;
    };
    const Case cases[] = {
        {"no ports: A on firmware, B in its bootloader", "", "", true, false, {}},
        {"no ports: two Live Tuners on firmware", "", "", false, false, {}},
        {"no ports: bound to A's unknown port", "", "", true, false, UnitPort{""}},
        {"two bootloaders, none chosen", "1-1", "1-2", true, true, {}},
        {"no ports: two bootloaders", "", "", true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoUnits w(c.portA, c.portB);
        if (c.bInBootloader) w.usbB->startInBootloader();
        if (c.aInBootloader) w.usb->startInBootloader();
        EXPECT_EQ(0, w.update(c.unit));
        EXPECT_EQ(std::vector<std::string>{kCannotTell}, w.boxes());
        EXPECT_EQ(0u, w.restartsSent());
        EXPECT_EQ(0u, w.restartsSentToB());
        EXPECT_TRUE(w.boot->reports().empty());
        EXPECT_TRUE(w.bootB->reports().empty());
    }
}

// One unit alone needs no port to be told apart.
TEST(UpdateUnits, ALoneUnitWithoutAPortIsUpdated) {
    test::UpdateWorld w;
    w.bus.detachAll();
    w.usb->attachTo(w.bus, "/dev/ttyACM0", "/dev/hidraw1", "");
    w.ui.answerFile(w.dud(sim::MakeLiveTunerFirmware(20000, 0x0101, 3)));
    EXPECT_EQ(1, api::LiveUpdateFirmware());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, w.boxes());
}

// A device of the unit that another program holds is not written: after a short grace (a
// probe may hold it for a moment) the update stops, saying so, with nothing sent to it.
TEST(UpdateUnits, ADeviceAnotherProgramHoldsIsLeftAlone) {
    struct Case {
        const char* name;
        bool inBootloader;
        int64_t heldForMs;  // -1: for the whole update
        bool succeeds;
    };
    const Case cases[] = {
        {"bootloader held", true, -1, false},
        {"Live Tuner port held", false, -1, false},
        {"bootloader held for a moment", true, 1000, true},
        {"Live Tuner port held for a moment", false, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateWorld w;
        if (c.inBootloader) w.usb->startInBootloader();
        std::unique_ptr<HidDevice> heldBootloader;
        std::unique_ptr<SerialPort> heldPort;
        if (c.inBootloader)
            heldBootloader = w.bus.openHidDevice("/dev/hidraw1", OpenFor::Use);
        else
            heldPort = w.bus.openSerialPort("/dev/ttyACM0");
        ASSERT_TRUE(heldBootloader || heldPort);
        if (c.heldForMs >= 0)
            w.ui.at(c.heldForMs, [&] {
                heldBootloader.reset();
                heldPort.reset();
            });
        w.ui.answerFile(w.dud(sim::MakeLiveTunerFirmware(20000, 0x0101, 3)));
        CLiveUpdateFirmwareDlg dlg(nullptr, true);
        dlg.DoModal();
        if (c.succeeds) {
            EXPECT_EQ(std::vector<std::string>{kSuccess}, w.boxes());
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{kConnectFailed}, w.boxes());
        const ui::PromptRecord& box = w.ui.prompts().back();
        EXPECT_NE(std::string::npos, box.detail.find("in use by another program")) << box.detail;
        EXPECT_NE(std::string::npos,
                  box.detail.find(c.inBootloader ? "/dev/hidraw1" : "/dev/ttyACM0"));
        // Told within seconds, not after the minute of looking for a bootloader.
        EXPECT_LT(box.atMs, 5000);
        EXPECT_EQ(0u, w.restartsSent());
        EXPECT_TRUE(w.boot->reports().empty());
    }
}
