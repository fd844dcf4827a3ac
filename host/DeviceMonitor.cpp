#include "DeviceMonitor.h"

#include <libudev.h>

#include <cstring>

namespace dornick::host {

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent) {
    udev_ = udev_new();
    if (!udev_) return;
    // Events after udev's rules ran, so that a device's permissions are set once it is seen.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) return;
    // The Live Tuner is a tty; the pod and the bootloader are hidraw nodes.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0)
        return;
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

DeviceMonitor::~DeviceMonitor() {
    delete notifier_;
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

void DeviceMonitor::drain() {
    bool arrivedOrLeft = false;
    // The socket does not block: take every event waiting.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        if (action && (!std::strcmp(action, "add") || !std::strcmp(action, "remove")))
            arrivedOrLeft = true;
        udev_device_unref(device);
    }
    if (arrivedOrLeft && changed) changed();
}

}  // namespace dornick::host
