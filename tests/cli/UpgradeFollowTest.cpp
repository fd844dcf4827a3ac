// The ECU upgrade that a copy with --yes follows in the console's lines: it ends at the outcome
// and the ECU's new version, and it ends in time when the Live Tuner never gets there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/UpgradeFollow.h"
#include "device/LiveTunerProtocol.h"
#include "livetuner/LiveRemoteAccessDlg.h"

using namespace dornick;
using namespace dornick::cli;

namespace {

// Builds the console lines that see() reads: the state line from StateText, two fixed lines, and
// the ECU firmware line, which reads "Unavailable" unless a version is passed.
std::vector<std::string> Lines(int state, const std::string& ecuFirmware = "ECU Firmware Version: Unavailable") {
    return {std::string("Current State: ") + StateText(state), "Live Tuner Firmware Version: 1.1",
            "ECU Type: ...", ecuFirmware};
}

// One call to see(): the state shown, whether the ECU line carries a version, the clock in
// milliseconds, and what see() should return.
struct Step {
    int state;
    bool versionKnown;
    int64_t atMs;
    bool goesOn;  // what see() says
};

}  // namespace

TEST(UpgradeFollow, EndsAtTheOutcomeOrWithinTheWaitWhateverTheLiveTunerKeepsSaying) {
    // In both timed cases the follow ends exactly kVersionWaitMs after its first step. For
    // example, a first step at 500 ends at 500 + wait, not at 1500 + wait after idle is seen.
    const int64_t wait = UpgradeFollow::kVersionWaitMs;
    const struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"back and idle with the new version",
         {{state::kEcuUpgrading, false, 1000, true}, {state::kEcuUpgraded, false, 2000, true},
          {state::kIdle, false, 3000, true}, {state::kIdle, true, 4000, false}}},
        {"failed", {{state::kEcuUpgrading, false, 1000, true}, {state::kEcuUpgradeFailed, false, 2000, false}}},
        {"stuck telling its success (the clock starting at 0)",
         {{state::kEcuUpgraded, false, 0, true}, {state::kEcuUpgraded, false, wait - 1, true},
          {state::kEcuUpgraded, false, wait, false}}},
        {"back without the ECU's version",
         {{state::kEcuUpgraded, false, 500, true}, {state::kIdle, false, 1500, true},
          {state::kIdle, false, 500 + wait - 1, true}, {state::kIdle, false, 500 + wait, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh follow for each case, so no state carries between cases, while the steps within
        // a case feed one follow in order.
        UpgradeFollow follow;
        for (const Step& s : c.steps)
            EXPECT_EQ(s.goesOn, follow.see(Lines(s.state, s.versionKnown ? "ECU Firmware Version: 2.46"
                                                                          : "ECU Firmware Version: Unavailable"),
                                           s.atMs))
                << "state " << s.state << " at " << s.atMs;
    }
}
