#pragma once
// Writes a host's map, and its name, into the Live Tuner: status, one verified block per tick,
// then the name block.
#include <string>

#include "device/LiveTunerBlocks.h"
#include "transfer/TransferDlg.h"

namespace dornick {

inline constexpr size_t kMaxMapSize = 2048;

class CProgramMapLiveTunerDlg : public CTransferDlg {
public:
    explicit CProgramMapLiveTunerDlg(ui::Dialog* parent = nullptr);

    void SetMap(const ByteArray& map, const std::string& name) {
        map_.clear();
        map_.insert(map_.end(), map.begin(), map.end());
        mapName_ = name;
    }

    static constexpr int kTimerStatus = 9996;
    static constexpr int kTimerData = 9997;
    static constexpr int kTimerName = 9998;
    static constexpr unsigned kBlockPeriodMs = 200;

protected:
    bool OnInitDialog() override;
    void OnStep(int timerId) override;

private:
    void StatusStep();
    void DataStep();
    void NameStep();

    std::string mapName_;
    ByteArray map_;
    LiveTunerLink link_;
    // The transfer under way: the map data, then the name.
    BlockCursor cursor_;
    LiveTunerStatus status_;
};

}  // namespace dornick
