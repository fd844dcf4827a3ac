/*
 * Builds a umockdev testbed of fake sysfs records (USB devices with their interface, tty nodes on
 * USB or a platform port, and hidraw nodes with an optional report descriptor), each node backed
 * by a pty whose master end a test reads and writes as the device. usbCount_ numbers each USB
 * parent, and that number also names its port, the hid name's suffix and the minor in the node's
 * dev attribute. passIoctlsThrough attaches one shared handler that runs ioctls on the real pty;
 * deviceEnd hands out the master end. ReadExactly gathers bytes from such an end until a count or
 * a deadline.
 */
#include "linux/MockDevices.h"

#include <poll.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace dornick::test {

namespace {

// Runs each ioctl as the program asked, on the real pty.
gboolean passThrough(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    int error = 0;
    GError* failure = nullptr;
    // The result and errno of the real call are passed back as they came; the GError is only
    // freed, since the client is told just the result and error.
    const int result = umockdev_ioctl_client_execute(client, &error, &failure);
    if (failure) g_error_free(failure);
    umockdev_ioctl_client_complete(client, result, error);
    // TRUE marks the ioctl as handled here.
    return TRUE;
}

}  // namespace

// Two uppercase hex digits per byte with no separators, as the H: record takes them: {0x06, 0xFF}
// gives "06FF", and no bytes give an empty string.
std::string ToHex(const std::vector<uint8_t>& bytes) {
    std::string hex;
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    return hex;
}

MockDevices::MockDevices() : testbed_(umockdev_testbed_new()) {}

MockDevices::~MockDevices() {
    g_object_unref(testbed_);
    // The handler exists only once passIoctlsThrough has run.
    if (ioctlHandler_) g_object_unref(ioctlHandler_);
}

std::string MockDevices::addUsbParent(const UsbIds& ids) {
    // usbCount_ is raised before use, so the first device sits on port 1-1, the second on 1-2.
    const std::string path =
        "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(++usbCount_);
    const std::string record =
        "P: " + path + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" + ids.vendor +
        "\nA: idProduct=" + ids.product + "\nA: bcdDevice=" + ids.revision + "\n\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
        throw std::runtime_error(error->message);
    // The interface between device and function: same subsystem, other devtype.
    const std::string interface = path + "/" + path.substr(path.rfind('/') + 1) + ":1.0";
    const std::string ifRecord =
        "P: " + interface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n";
    if (!umockdev_testbed_add_from_string(testbed_, ifRecord.c_str(), &error))
        throw std::runtime_error(error->message);
    return interface;
}

std::string MockDevices::addUsbSerial(const std::string& name, const UsbIds& ids) {
    const std::string interface = addUsbParent(ids);
    const std::string record = "P: " + interface + "/tty/" + name + "\nN: " + name +
                               "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
                               "\nA: dev=166:" + std::to_string(usbCount_) + "\n\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
        throw std::runtime_error(error->message);
    return "/dev/" + name;
}

std::string MockDevices::addPlainSerial(const std::string& name) {
    const std::string record = "P: /devices/platform/serial8250/tty/" + name + "\nN: " + name +
                               "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name + "\nA: dev=4:64\n\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
        throw std::runtime_error(error->message);
    return "/dev/" + name;
}

std::string MockDevices::addUsbHid(const std::string& name, const UsbIds& ids,
                                   const std::vector<uint8_t>& descriptor, bool withDescriptor) {
    const std::string interface = addUsbParent(ids);
    char hidName[64];
    // Vendor 0925, product 1234 on the third device gives "0003:0925:1234.0003".
    std::snprintf(hidName, sizeof hidName, "0003:%s:%s.%04X", ids.vendor.c_str(),
                  ids.product.c_str(), usbCount_);
    char hidId[64];
    std::snprintf(hidId, sizeof hidId, "0003:0000%s:0000%s", ids.vendor.c_str(),
                  ids.product.c_str());
    const std::string hidPath = interface + "/" + hidName;
    std::string record = "P: " + hidPath + "\nE: SUBSYSTEM=hid\nE: HID_ID=" + hidId + "\n";
    // Without withDescriptor the attribute is left out entirely, which differs from an empty
    // descriptor.
    if (withDescriptor) record += "H: report_descriptor=" + ToHex(descriptor) + "\n";
    record += "\nP: " + hidPath + "/hidraw/" + name + "\nN: " + name +
              "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + name +
              "\nA: dev=240:" + std::to_string(usbCount_) + "\n\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
        throw std::runtime_error(error->message);
    return "/dev/" + name;
}

void MockDevices::passIoctlsThrough(const std::string& node) {
    // One handler is made once and shared by every node attached afterwards.
    if (!ioctlHandler_) {
        ioctlHandler_ = umockdev_ioctl_base_new();
        g_signal_connect(ioctlHandler_, "handle-ioctl", G_CALLBACK(passThrough), nullptr);
    }
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), ioctlHandler_, &error))
        throw std::runtime_error(error->message);
}

int MockDevices::deviceEnd(const std::string& node, bool makeRaw) {
    const int fd = umockdev_testbed_get_dev_fd(testbed_, node.c_str());
    if (fd < 0) throw std::runtime_error("no pty behind " + node);
    // Termios calls on the master act on the pair's line settings.
    termios tio{};
    // Only when asked and only if the settings could be read; otherwise the line keeps its
    // settings.
    if (makeRaw && ::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

std::vector<uint8_t> ReadExactly(int fd, size_t count, int timeoutMs) {
    std::vector<uint8_t> data(count);
    size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < count) {
        // The time left is taken anew each pass, so all polls together wait no longer than
        // timeoutMs.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::read(fd, data.data() + got, count - got);
        // End of file or a read error stops the loop, like a timeout or failed poll.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Fewer than count bytes come back when the deadline passed or reading stopped early.
    data.resize(got);
    return data;
}

}  // namespace dornick::test
