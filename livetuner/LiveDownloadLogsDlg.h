#pragma once
// Copies the Live Tuner's log memory into a .ltl file: the block size, then one block per
// tick from the first log block up to the write pointer.
#include <string>

#include "device/LiveTunerBlocks.h"
#include "platform/ui/Dialog.h"

namespace dornick {

class CLiveDownloadLogsDlg : public ui::Dialog {
public:
    explicit CLiveDownloadLogsDlg(ui::Dialog* parent = nullptr);

    static constexpr int kTimerStatus = 9996;
    static constexpr int kTimerBlock = 9997;
    static constexpr int kTimerFinish = 9998;

protected:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnCommand(int controlId) override;
    // The dialog has no close box; Escape asks like Cancel does once the download runs.
    void OnCancel() override;

private:
    void StatusStep();
    void BlockStep();
    void FinishStep();
    void AskAbort();
    void Fail(const char* text, const char* title, unsigned flags);

    DeviceLinks links_;
    int32_t offset_ = 0;
    int32_t blocksSaved_ = 0;
    int32_t blockCount_ = 0;
    std::string path_;
    uint16_t check_ = 0xFFFF;
    LiveTunerStatus status_;
    ByteArray block_;
    bool running_ = false;
};

}  // namespace dornick
