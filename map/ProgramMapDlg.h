#pragma once
// Writes a host's map into the pod's memory, two bytes per tick, each pair read back before
// the next; a pair that fails is tried again 500 ms later, five times at most.
#include <cstdint>
#include <string>

#include "device/PodProtocol.h"
#include "platform/ui/Dialog.h"

namespace dornick {

// The pod's map memory.
inline constexpr size_t kPodMapCapacity = 2048;

class CProgramMapDlg : public ui::Dialog {
public:
    explicit CProgramMapDlg(ui::Dialog* parent = nullptr);

    void SetMap(const ByteArray& map, const std::string& name) {
        map_.clear();
        map_.insert(map_.end(), map.begin(), map.end());
        mapName_ = name;
    }

    static constexpr int kTimerPair = 9999;
    static constexpr unsigned kRetryPeriodMs = 500;
    static constexpr int kReadBackPauseMs = 10;
    static constexpr int kRetryLimit = 5;

protected:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    // Enter and Escape dismiss the dialog after a size error; a transfer under way runs to its
    // end instead of stopping half-written.
    void OnOK() override {
        if (!transferring_) Dialog::OnOK();
    }
    void OnCancel() override {
        if (!transferring_) Dialog::OnCancel();
    }

private:
    void ShowStatusLines();
    void PairStep();
    void Retry();

    std::string line1_;
    std::string line2_;
    // Kept as the host gave it; the pod has no room for a name.
    std::string mapName_;
    ByteArray map_;
    DeviceLinks links_;
    int32_t offset_ = 0;
    int32_t retries_ = 0;
    bool transferring_ = false;
};

}  // namespace dornick
