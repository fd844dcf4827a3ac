#pragma once
// A HID device through hidraw. Reports keep the protocols' layout: byte 0 is the report id, also
// for devices without numbered reports, whose id byte hidraw leaves out of what it reads.
#include <memory>
#include <string>

#include "platform/devices/DeviceBus.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

class HidReportWriter;

class LinuxHidDevice final : public HidDevice {
public:
    // `numbered`: the device's descriptor declares report ids, so reads carry the id already.
    LinuxHidDevice(UniqueFd fd, bool numbered);
    ~LinuxHidDevice() override;
    bool write(const uint8_t* report, size_t length, int timeoutMs) override;
    bool writeLast(const uint8_t* report, size_t length, int timeoutMs) override;
    long read(uint8_t* report, size_t length, int timeoutMs) override;

private:
    std::shared_ptr<const UniqueFd> fd_;
    bool numbered_;
    std::shared_ptr<HidReportWriter> writer_;
};

// nullptr when the node cannot be opened for reading and writing, or (for use) when another
// open file holds its lock (errno EWOULDBLOCK).
std::unique_ptr<HidDevice> OpenLinuxHidDevice(const std::string& path, bool numbered,
                                              OpenFor purpose);

}  // namespace dornick
