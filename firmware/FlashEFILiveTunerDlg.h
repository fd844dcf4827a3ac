#pragma once
// Stores an ECU firmware file in the Live Tuner, so that the Live Tuner can program the ECU by
// itself: the image filled to 64 KiB, one verified block per tick into the ECU firmware area,
// then a record with the file's name. Afterwards it offers to start the ECU upgrade at once,
// which opens the remote console with the instruction to start it.
#include <cstdint>
#include <functional>
#include <string>

#include "device/LiveTunerBlocks.h"
#include "firmware/FirmwareDlgBase.h"

namespace dornick {

// The name record: the file's name (the part after the last "/"), zero-filled to one block's
// data. A name that would fill the record is cut one byte short, so that a zero always ends it.
ByteArray EcuFirmwareNameRecord(const std::string& path, uint16_t blockSize);

class CLiveRemoteAccessDlg;

class CFlashEFILiveTunerDlg : public CFirmwareDlgBase {
public:
    explicit CFlashEFILiveTunerDlg(ui::Dialog* parent = nullptr);

    // Called with the console that a Yes to the upgrade opens, before it runs: for callers that
    // follow the upgrade in it (the command line ends it once the upgrade has ended).
    std::function<void(CLiveRemoteAccessDlg&)> prepareConsole;

    static constexpr int kTimerStatus = 9996;
    static constexpr int kTimerBlock = 9997;
    static constexpr int kTimerName = 9998;

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;
    void OnAbort() override;

private:
    void StatusStep();
    void BlockStep();
    void NameStep();
    // Writes the name record; false when it failed (the user was told).
    bool WriteNameRecord(const ByteArray& record);

    LiveTunerLink link_;
    ByteArray image_;
    // Bytes the loaded file holds, before it is filled to 64 KiB.
    size_t fileBytes_ = 0;
    // The copy under way: its offset counts the image bytes sent, its check word runs over them.
    BlockCursor cursor_;
    int32_t imageSize_ = 0;
    std::string path_;
    LiveTunerStatus status_;
};

}  // namespace dornick
