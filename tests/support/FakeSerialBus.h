#pragma once
// A serial device bus whose one port records what is written and answers reads from a script:
// for frame-level tests that need to see every byte and every read call.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/devices/DeviceBus.h"

namespace dornick::test {

struct FakeSerialState {
    std::vector<std::vector<unsigned char>> writes;
    // Each read call takes the next scripted answer; an empty script answers 0 bytes.
    std::deque<std::vector<unsigned char>> reads;
    std::vector<int64_t> readTimes;
    std::vector<size_t> readSizes;
    int opens = 0;
    bool failWrites = false;
    bool failReads = false;
};

class FakeSerialBus final : public DeviceBus {
public:
    std::shared_ptr<FakeSerialState> state = std::make_shared<FakeSerialState>();
    std::vector<SerialPortInfo> ports{{"USB\\VID_03EB&PID_2044&REV_0001", "/dev/fake0", ""}};

    std::vector<SerialPortInfo> listSerialPorts() override { return ports; }
    std::unique_ptr<SerialPort> openSerialPort(const std::string&) override {
        ++state->opens;
        return std::make_unique<Port>(state);
    }
    std::vector<HidDeviceInfo> listHidDevices() override { return {}; }
    std::unique_ptr<HidDevice> openHidDevice(const std::string&, OpenFor) override {
        return nullptr;
    }

private:
    struct Port final : SerialPort {
        explicit Port(std::shared_ptr<FakeSerialState> s) : s_(std::move(s)) {}
        bool write(const uint8_t* data, size_t length) override {
            if (s_->failWrites) return false;
            s_->writes.emplace_back(data, data + length);
            return true;
        }
        long read(uint8_t* data, size_t length) override {
            s_->readTimes.push_back(clock().nowMs());
            s_->readSizes.push_back(length);
            if (s_->failReads) return -1;
            if (s_->reads.empty()) return 0;
            std::vector<unsigned char> r = s_->reads.front();
            s_->reads.pop_front();
            size_t n = std::min(length, r.size());
            std::copy(r.begin(), r.begin() + static_cast<long>(n), data);
            return static_cast<long>(n);
        }
        std::shared_ptr<FakeSerialState> s_;
    };
};

}  // namespace dornick::test
