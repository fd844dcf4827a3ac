#pragma once
// Writes a host's map into the pod's memory, two bytes per tick, each pair read back before
// it counts (the pairs after it may be written and read back ahead); a pair that fails is
// tried again 500 ms later, five times at most.
#include <cstdint>
#include <memory>
#include <string>

#include "device/PodMapWrite.h"
#include "device/PodProtocol.h"
#include "transfer/TransferDlg.h"

namespace dornick {

// The pod's map memory.
inline constexpr size_t kPodMapCapacity = 2048;

class CProgramMapDlg : public CTransferDlg {
public:
    explicit CProgramMapDlg(ui::Dialog* parent = nullptr);

    void SetMap(const ByteArray& map, const std::string& name) {
        map_.clear();
        map_.insert(map_.end(), map.begin(), map.end());
        mapName_ = name;
    }

    static constexpr int kTimerPair = 9999;
    static constexpr unsigned kRetryPeriodMs = 500;
    static constexpr int kReadBackPauseMs = pod::kMemoryReadBackPauseMs;
    static constexpr int kRetryLimit = 5;

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;

private:
    void PairStep();
    void Retry();

    // Kept as the host gave it; the pod has no room for a name.
    std::string mapName_;
    ByteArray map_;
    PodLink link_;
    std::unique_ptr<PodMapWriter> writer_;
    int32_t offset_ = 0;
    int32_t retries_ = 0;
};

}  // namespace dornick
