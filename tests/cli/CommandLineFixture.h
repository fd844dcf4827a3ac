#pragma once
// The dornick program run as its own process, as a shell runs it, with the test's own folders
// for what it keeps (remembered folders, the simulated devices' memory).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Subprocess.h"
#include "firmware/FirmwareWriter.h"
#include "support/TempDir.h"

namespace dornick::test {

struct CommandLine : ::testing::Test {
    test::TempDir dir;

    // XDG_DATA_HOME and the simulated devices' memory in the test's folder; nothing of the
    // caller's demo settings.
    std::vector<std::string> env() const {
        return {"XDG_DATA_HOME=" + dir.file("data"), "XDG_RUNTIME_DIR=" + dir.file("run"),
                "XDG_STATE_HOME=" + dir.file("state"),
                "DORNICK_SIMULATOR=", "DORNICK_SIMULATOR_LIVE_TUNER_FIRMWARE=", "DORNICK_TRACE="};
    }
    test::ProgramRun dornick(const std::vector<std::string>& args, test::ProgramOptions o = {}) {
        std::vector<std::string> e = env();
        e.insert(e.end(), o.env.begin(), o.env.end());
        o.env = e;
        return test::RunProgram(DORNICK_CLI_PATH, args, o);
    }
    // The one JSON object a --json run prints.
    static nlohmann::json Outcome(const test::ProgramRun& run) {
        nlohmann::json j = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << run.out;
        return j;
    }
    std::string firmware(size_t bytes, const std::string& name = "ecu.dud") {
        return dir.file(name, WriteFirmwareText(BelievableFirmwareImage(bytes, 7), {16, true}));
    }
};

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace dornick::test
