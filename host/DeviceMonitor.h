#pragma once
// Tells the host when a serial or hidraw device arrives or leaves, from udev's events: nothing
// is polled and no device is opened to find out.
#include <QObject>
#include <QSocketNotifier>
#include <functional>

struct udev;
struct udev_monitor;

namespace dornick::host {

class DeviceMonitor final : public QObject {
public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // False when udev's events cannot be had (no udev in a container, for one).
    bool active() const { return notifier_ != nullptr; }
    // Called once for every batch of events that arrived together.
    std::function<void()> changed;

private:
    void drain();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace dornick::host
