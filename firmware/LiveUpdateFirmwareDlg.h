#pragma once
// Replaces the Live Tuner's own firmware: loads a firmware file (chosen by the user, or the
// installed one for the automatic update), tells the Live Tuner to restart into its HID
// bootloader, waits for the bootloader, sends the image in packets of 128 bytes, one per tick,
// sends the end packet that restarts the Live Tuner into the new firmware, and waits for it to
// come back. There is no Cancel and no close box: a firmware half written is worse than one
// left alone, so the sequence runs to its end.
#include <cstdint>
#include <string>

#include "device/BootloaderLink.h"
#include "device/DeviceLinks.h"
#include "device/LiveTunerUnit.h"
#include "firmware/FirmwareDlgBase.h"

namespace dornick {

class CLiveUpdateFirmwareDlg : public CFirmwareDlgBase {
public:
    // `askForFile`: the user chooses the file; otherwise the installed one is used. `unit`:
    // the Live Tuner to update, by its USB port; without one, the first Live Tuner that
    // opens, or else the one bootloader on the bus. Once chosen, every step stays on that
    // unit: the bootloader written is the one on its port.
    explicit CLiveUpdateFirmwareDlg(ui::Dialog* parent = nullptr, bool askForFile = true,
                                    UnitPort unit = std::nullopt);
    ~CLiveUpdateFirmwareDlg() override;

    // 1 once the file was loaded and the update began; 0 when loading failed or was refused.
    int updateStarted() const { return m_updateStarted; }
    // The unit updated (or being updated); nothing while none was chosen.
    const UnitPort& unit() const { return unit_; }
    // The firmware file loaded (or looked for).
    const std::string& firmwarePath() const { return path_; }
    // Once begun, the update is never cut off: a Live Tuner left with half its firmware would
    // be worse off than one left alone.
    std::string StopRefusal() const override;

    static constexpr int kTimerSwitch = 9994;
    static constexpr int kTimerFindBootloader = 9995;
    static constexpr int kTimerPacket = 9996;
    static constexpr int kTimerRestart = 9997;
    static constexpr int kTimerWaitForLiveTuner = 9998;

    // The image is filled with 0xFF to this size: the Live Tuner's application memory. A larger
    // image is no Live Tuner firmware (an ECU firmware file chosen by mistake, for one).
    static constexpr int32_t kImageSize = 28672;
    static constexpr int kSwitchWaitMs = 500;
    static constexpr int kFindRetryMs = 250;
    // Attempts to find the bootloader (about a minute) and the Live Tuner back (about 11 s).
    static constexpr int kFindAttempts = 242;
    static constexpr int kReturnAttempts = 42;
    static constexpr int kSettleMs = 1000;
    // The first packet waits while the bootloader erases the application.
    static constexpr int kFirstPacketWaitMs = 3000;
    static constexpr int kPacketWaitMs = 250;
    static constexpr int kEndPacketWaitMs = 250;
    static constexpr int kRebootWaitMs = 1000;
    static constexpr int kReturnRetryMs = 250;
    // A device of the unit that another program holds is tried again for this long (a probe
    // may have it open for a moment) before the update stops without touching it.
    static constexpr int kInUseAttempts = 8;

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;

private:
    // Loads the file into the image; false (the user told why, the dialog ended) otherwise.
    bool Load();
    // True when the bootloader that the Live Tuner at `node` restarts into can be told from
    // every other Live Tuner's; otherwise the user is told and the dialog ends.
    bool CanTellUnitApart(const std::string& node);
    // After a device of the unit at `node` did not open with `error`: false when another
    // program holds it, the step then started again (a while) or the update stopped with the
    // user told; true otherwise, for the step to go on.
    bool RetryWhileInUse(const std::string& node, int error, const std::string& what, int timerId,
                         unsigned periodMs);
    void SwitchStep();
    void FindBootloaderStep();
    void PacketStep();
    void RestartStep();
    void WaitForLiveTunerStep();

    int m_updateStarted = 0;
    LiveTunerLink link_;
    ByteArray image_;
    int32_t offset_ = 0;
    int32_t imageSize_ = 0;
    std::string path_;
    uint16_t check_ = 0xFFFF;
    int packetWaitMs_ = kFirstPacketWaitMs;
    uint16_t attempts_ = 0;
    bool m_askForFile;
    UnitPort unit_;
    int inUseAttempts_ = 0;
};

}  // namespace dornick
