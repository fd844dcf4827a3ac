#include "cli/UpgradeFollow.h"

#include "cli/Json.h"
#include "livetuner/LiveRemoteAccessDlg.h"

namespace dornick::cli {

bool UpgradeFollow::see(const std::vector<std::string>& lines, int64_t nowMs) {
    started = true;
    if (lines.size() < 4) return true;
    const std::string prefix = "Current State: ";
    const std::string state =
        lines[0].rfind(prefix, 0) == 0 ? lines[0].substr(prefix.size()) : lines[0];
    ecuFirmware_ = lines[3];
    // The console's own words for the states, whatever it adds after them.
    auto is = [&state](int code) { return state.rfind(StateText(code), 0) == 0; };
    if (is(state::kEcuUpgraded)) {
        outcome_ = kUpgraded;
        upgraded_ = true;
        if (!endedMs_) endedMs_ = nowMs;
    } else if (is(state::kEcuUpgradeFailed) || is(state::kEcuNotConnected)) {
        outcome_ = state;
        return false;
    } else {
        if (is(state::kEcuUpgrading)) busySeen_ = true;
        // Back and idle after the upgrade: the version, once the ECU has told it.
        const bool versionKnown = ecuFirmware_.find("Unavailable") == std::string::npos;
        if (is(state::kIdle) && (upgraded_ || busySeen_)) {
            if (!endedMs_) endedMs_ = nowMs;
            if (versionKnown) return false;
        }
    }
    // Not for ever: neither a Live Tuner that keeps telling its outcome nor one back without
    // the ECU's version keeps the command waiting.
    return !(endedMs_ && nowMs - *endedMs_ >= kVersionWaitMs);
}

Outcome UpgradeFollow::finish(Context& c, const Outcome& copy) const {
    Json upgrade = Json::Object();
    upgrade.set("outcome", outcome_.empty() ? Json() : Json(outcome_))
        .set("ecu_firmware", ecuFirmware_.empty() ? Json() : Json(ecuFirmware_));
    c.result.set("ecu_upgrade", std::move(upgrade));
    if (copy.exitCode == kExitInterrupted && !upgraded_) return copy;
    const std::string said = outcome_.empty() ? "its end was not seen" : outcome_;
    c.tell("ECU upgrade: " + said + (ecuFirmware_.empty() ? "" : "; " + ecuFirmware_) + "\n");
    if (upgraded_) return Outcome::Done();
    return Outcome::Failed("ECU upgrade: " + said);
}

}  // namespace dornick::cli
