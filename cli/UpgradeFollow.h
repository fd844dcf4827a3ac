#pragma once
// The ECU upgrade that a copy with --yes starts, followed in the console's lines to its end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace dornick::cli {

// Follows the ECU upgrade in the lines of the console that a Yes opened, and ends the console
// once the Live Tuner has told how the upgrade went and, after a success, is back with the ECU
// on its new firmware.
class UpgradeFollow {
public:
    // Longest wait, once the upgrade has ended, for the Live Tuner to be back and idle with the
    // ECU's new version; then the console ends with what it has.
    static constexpr int64_t kVersionWaitMs = 30000;

    bool started = false;

    // The console's lines at `nowMs`; false: the console may end.
    bool see(const std::vector<std::string>& lines, int64_t nowMs);
    // The command's outcome: done only when the ECU was upgraded.
    Outcome finish(Context& c, const Outcome& copy) const;

private:
    // The outcome as it is told: the state's text without its rebooting notice.
    static constexpr const char* kUpgraded = "ECU Upgraded SUCCESSFULLY";
    std::string outcome_;
    std::string ecuFirmware_;
    bool upgraded_ = false;
    bool busySeen_ = false;
    std::optional<int64_t> endedMs_;  // when the upgrade was seen to end
};

}  // namespace dornick::cli
