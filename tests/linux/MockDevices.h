#pragma once
// A umockdev test bed holding fake USB serial ports and hidraw devices. Their /dev nodes are
// ptys: the test drives the other end (the master) as the device would.
#include <cstdint>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace dornick::test {

struct UsbIds {
    // As sysfs shows them: lower-case hexadecimal.
    std::string vendor;
    std::string product;
    std::string revision;
};

class MockDevices {
public:
    MockDevices();
    ~MockDevices();
    MockDevices(const MockDevices&) = delete;
    MockDevices& operator=(const MockDevices&) = delete;

    // A USB device with a CDC ACM tty named `name` ("ttyACM0"); returns its /dev node.
    std::string addUsbSerial(const std::string& name, const UsbIds& ids);
    // A tty with no USB parent (a built-in UART).
    std::string addPlainSerial(const std::string& name);
    // A USB HID device with hidraw node `name` ("hidraw0"). `descriptor` is its report
    // descriptor; with `withDescriptor` false the sysfs file is missing.
    std::string addUsbHid(const std::string& name, const UsbIds& ids,
                          const std::vector<uint8_t>& descriptor, bool withDescriptor = true);

    // Lets explicit ioctl() calls on `node` reach the pty (umockdev refuses them otherwise).
    // Must come before the node is opened.
    void passIoctlsThrough(const std::string& node);

    // The device's end of `node`'s pty. With `makeRaw` the pair's line is set raw first, so
    // that bytes pass unchanged whoever opens the node.
    int deviceEnd(const std::string& node, bool makeRaw = true);

private:
    std::string addUsbParent(const UsbIds& ids);

    UMockdevTestbed* testbed_;
    UMockdevIoctlBase* ioctlHandler_ = nullptr;
    int usbCount_ = 0;
};

// Bytes as a sysfs hex string ("0600FF...").
std::string ToHex(const std::vector<uint8_t>& bytes);

// Reads from `fd` until `count` bytes arrived or `timeoutMs` passed.
std::vector<uint8_t> ReadExactly(int fd, size_t count, int timeoutMs);

}  // namespace dornick::test
