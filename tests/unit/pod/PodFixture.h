#pragma once
// Headless user interface on virtual time, a bus with one simulated pod and its ECU, and a
// private data folder for the backup store and firmware files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/headless/HeadlessUi.h"
#include "sim/PodSim.h"

namespace dornick::podtest {

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime, and restores it after.
class TempDataHome {
public:
    TempDataHome() {
        char pattern[] = "/tmp/dornick-pod-XXXXXX";
        root_ = mkdtemp(pattern);
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) saved_ = old;
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    }
    ~TempDataHome() {
        if (saved_)
            setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }
    std::string store() const { return root_ + "/data/Quorvane"; }
    // Writes `content` into a file under the root and returns its path.
    std::string file(const std::string& name, const std::string& content) const {
        const std::string path = root_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string root_;
    std::optional<std::string> saved_;
};

struct PodFixture : ::testing::Test {
    TempDataHome home;
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    sim::SimulatorBus bus;
    std::shared_ptr<sim::EcuSim> ecu = std::make_shared<sim::EcuSim>();
    std::shared_ptr<sim::PodSim> pod = std::make_shared<sim::PodSim>(ecu);

    PodFixture() {
        bus.attachHid(pod, "/dev/hidraw0");
        setDeviceBus(&bus);
    }
    ~PodFixture() override { setDeviceBus(nullptr); }

    // The message boxes shown, as "title|text|flags".
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const ui::PromptRecord& p : ui.prompts())
            if (p.kind == ui::PromptRecord::Message)
                out.push_back(p.title + "|" + p.text + "|" + std::to_string(p.flags));
        return out;
    }
    // Output reports with this command byte.
    size_t reportsWith(uint8_t command) const {
        size_t n = 0;
        for (const sim::PodReport& r : pod->reports())
            if (r.bytes.size() > 1 && r.bytes[1] == command) ++n;
        return n;
    }
};

}  // namespace dornick::podtest
