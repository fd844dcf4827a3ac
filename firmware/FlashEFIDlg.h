#pragma once
// Flashes an ECU firmware file into the ECU through the pod: programming mode, erase, then
// one 256-byte page per tick, with a Cancel button while pages are written.
#include <cstdint>
#include <string>

#include "device/DeviceLinks.h"
#include "firmware/FirmwareDlgBase.h"

namespace dornick {

class CFlashEFIDlg : public CFirmwareDlgBase {
public:
    explicit CFlashEFIDlg(ui::Dialog* parent = nullptr);

    static constexpr int kTimerProgrammingMode = 9997;
    static constexpr int kTimerErase = 9998;
    static constexpr int kTimerPage = 9999;
    static constexpr int kPageBytes = 256;

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;
    void OnAbort() override;

private:
    void ProgrammingModeStep();
    void EraseStep();
    void PageStep();
    // The image's bytes of the page at `offset`, and what writing them costs.
    ByteArray PageBytes(int32_t offset) const;
    int64_t PageWork(int32_t offset) const;
    int PageCount() const { return (imageSize_ + kPageBytes - 1) / kPageBytes; }
    // A bounded step failed: release the ECU, tell the user, end with 0.
    void FailProgramming(const std::string& text);

    PodLink link_;
    ByteArray image_;
    int32_t bytesWritten_ = 0;
    int32_t imageSize_ = 0;
    int32_t page_ = 0;
    // The flash's cost in pod requests done so far: pages of 0xFF bytes are only read back and
    // take half as long as the others, so the time left goes by this, not by bytes.
    int64_t workDone_ = 0;
    std::string path_;
};

}  // namespace dornick
