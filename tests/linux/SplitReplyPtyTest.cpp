// Exchanges through the real serial port with a Live Tuner that sends its replies in 64-byte USB
// packets with pauses between them, as a full-speed device on a busy host does: the device end
// of a pty plays the Live Tuner from a thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "device/LiveTunerProtocol.h"
#include "platform/Clock.h"
#include "platform/devices/linux/LinuxSerialPort.h"

namespace dornick {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// The Live Tuner: answers every 64-byte request with the reply `make` builds, cut after
// `limit` bytes, written in pieces of the given sizes (the last size repeats) `gap` apart.
class PacedLiveTuner {
public:
    struct Pacing {
        std::function<ByteArray(const ByteArray& request)> make;
        std::vector<size_t> pieces{64};
        microseconds gap{0};
        size_t limit = SIZE_MAX;
    };

    PacedLiveTuner() {
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256];
        ok_ = ::openpty(&device_, &line_, name, &raw, nullptr) == 0;
        path_ = name;
        if (ok_) thread_ = std::thread([this] { serve(); });
    }
    ~PacedLiveTuner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (ok_) {
            ::close(device_);
            ::close(line_);
        }
    }
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }
    void pace(Pacing p) {
        std::lock_guard<std::mutex> lock(mutex_);
        pacing_ = std::move(p);
    }

private:
    void serve() {
        ByteArray pending;
        while (!stop_) {
            pollfd p{device_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            unsigned char buffer[256];
            const ssize_t n = ::read(device_, buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.insert(pending.end(), buffer, buffer + n);
            while (pending.size() >= kLiveTunerReportSize) {
                const ByteArray request(pending.begin(), pending.begin() + kLiveTunerReportSize);
                pending.erase(pending.begin(), pending.begin() + kLiveTunerReportSize);
                answer(request);
            }
        }
    }
    void answer(const ByteArray& request) {
        Pacing p;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            p = pacing_;
        }
        if (!p.make) return;
        ByteArray reply = p.make(request);
        reply.resize(std::min(reply.size(), p.limit));
        size_t at = 0;
        for (size_t k = 0; at < reply.size(); ++k) {
            if (k > 0) std::this_thread::sleep_for(p.gap);
            const size_t n =
                std::min(p.pieces[std::min(k, p.pieces.size() - 1)], reply.size() - at);
            if (::write(device_, reply.data() + at, n) != static_cast<ssize_t>(n)) return;
            at += n;
        }
    }

    int device_ = -1;
    int line_ = -1;  // kept open, so that the device end never sees a hang-up between opens
    bool ok_ = false;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Pacing pacing_;
    std::thread thread_;
};

// A bus whose one Live Tuner is the pty, opened as the real port.
class PtyBus final : public DeviceBus {
public:
    explicit PtyBus(std::string path) : path_(std::move(path)) {}
    int opens = 0;
    std::vector<SerialPortInfo> listSerialPorts() override {
        return {{"USB\\VID_03EB&PID_2044&REV_0001", path_, ""}};
    }
    std::unique_ptr<SerialPort> openSerialPort(const std::string& path) override {
        ++opens;
        return OpenLinuxSerialPort(path);
    }
    std::vector<HidDeviceInfo> listHidDevices() override { return {}; }
    std::unique_ptr<HidDevice> openHidDevice(const std::string&, OpenFor) override {
        return nullptr;
    }

private:
    std::string path_;
};

// The reply to a request: its echo, the length asked for, check word 0xBEEF, then data.
ByteArray replyTo(const ByteArray& request) {
    const size_t length = static_cast<size_t>((request[4] << 8) | request[5]);
    ByteArray f(request.begin(), request.begin() + 6);
    f.push_back(0xBE);
    f.push_back(0xEF);
    for (size_t i = 0; i < length; ++i) f.push_back(static_cast<unsigned char>(i * 31 + 1));
    f.resize(std::max<size_t>(f.size(), kLiveTunerReportSize), 0);
    return f;
}

ByteArray expectedData(size_t length) {
    ByteArray d(length);
    for (size_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>(i * 31 + 1);
    return d;
}

class SplitReplyPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tuner_.ok());
        previousClock_ = setClock(nullptr);  // real time, as on the road
        previousBus_ = setDeviceBus(&bus_);
        ASSERT_EQ(1, OpenLiveTuner(links_));
    }
    void TearDown() override {
        links_.close();
        setDeviceBus(previousBus_);
        setClock(previousClock_);
    }

    PacedLiveTuner tuner_;
    PtyBus bus_{tuner_.path()};
    LiveTunerLink links_;
    Clock* previousClock_ = nullptr;
    DeviceBus* previousBus_ = nullptr;
};

TEST_F(SplitReplyPty, BlockReplyInPacedPacketsArrivesWhole) {
    struct Case {
        const char* name;
        std::vector<size_t> pieces;
        microseconds gap;
    };
    for (const Case& c : {Case{"packets 1.5 ms apart", {64}, microseconds(1500)},
                          Case{"packets 3 ms apart", {64}, microseconds(3000)},
                          Case{"packets 8 ms apart", {64}, microseconds(8000)},
                          Case{"echo split, 3 ms apart", {2, 62, 64}, microseconds(3000)}}) {
        SCOPED_TRACE(c.name);
        tuner_.pace({replyTo, c.pieces, c.gap});
        ByteArray reply;
        uint16_t check = 0xFFFF;
        ASSERT_EQ(0, ExchangeCommand(links_, 0x26, 0x00, 0x0100, 528, reply, check));
        EXPECT_EQ(expectedData(528), reply);
        EXPECT_EQ(0xBEEF, check);
    }
    EXPECT_EQ(1, bus_.opens);
}

TEST_F(SplitReplyPty, ReplyCutOffForGoodFailsWithinTheBound) {
    // 108 bytes due; only the first packet comes.
    tuner_.pace({replyTo, {64}, microseconds(3000), 64});
    ByteArray reply = {7};
    uint16_t check = 0x1234;
    const auto start = Steady::now();
    EXPECT_EQ(1, ExchangeCommand(links_, 0x26, 0x00, 0x0100, 100, reply, check));
    const auto took = Steady::now() - start;
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(0x1234, check);
    EXPECT_LT(took, milliseconds(ExchangeTimeBoundMs(108) + 500));
    EXPECT_EQ(2, bus_.opens);  // reopened

    // The reopened port serves the next exchange.
    tuner_.pace({replyTo, {64}, microseconds(3000)});
    ASSERT_EQ(0, ExchangeCommand(links_, 0x26, 0x00, 0x0100, 100, reply, check));
    EXPECT_EQ(expectedData(100), reply);
}

}  // namespace
}  // namespace dornick
