#pragma once
// The Live Tuner's serial port on a Linux tty: exclusive, raw 8N1 at 256000 baud, reads with
// the short time-outs the Live Tuner protocol is built around.
#include <memory>
#include <string>

#include "platform/devices/DeviceBus.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

// A write may take this long plus one millisecond per byte before it counts as failed.
inline constexpr int kSerialWriteTimeoutBaseMs = 100;
inline constexpr unsigned kLiveTunerBaudRate = 256000;

class LinuxSerialPort final : public SerialPort {
public:
    explicit LinuxSerialPort(UniqueFd fd) : fd_(std::move(fd)) {}
    ~LinuxSerialPort() override;
    bool write(const uint8_t* data, size_t length) override;
    long read(uint8_t* data, size_t length) override;

private:
    UniqueFd fd_;
};

// Opens and configures the port; nullptr when it cannot be opened or another program holds it
// (through TIOCEXCL or flock).
std::unique_ptr<SerialPort> OpenLinuxSerialPort(const std::string& path);

}  // namespace dornick
