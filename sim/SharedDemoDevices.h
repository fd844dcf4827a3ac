#pragma once
// The command line's simulated devices, shared by commands that run at once the way real
// devices are shared by programs. A unit (the Live Tuner with its bootloader, or the pod) that a
// command opens for use is that command's until it ends: another command is told that it is in
// use by another program. What each command changed is kept in the state file part by part
// (the Live Tuner, the pod, the ECU behind both), so that two commands at once lose nothing of
// each other's; a unit taken up later in a run starts from what the file holds then.
//
// The locks are files beside the state file: "simulator.PORT.lock" for each unit and
// "simulator.lock" around each write of the state. The system lets go of them when a command
// ends, however it ends; they are never removed, so that they never pile up.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/devices/DeviceBus.h"
#include "platform/posix/UniqueFd.h"
#include "sim/DemoWorld.h"

namespace dornick::sim {

class SharedDemoDevices final : public DeviceBus {
public:
    // Takes up the state file into `world`; `problem` says why not when one was there.
    SharedDemoDevices(DemoWorld& world, std::string& problem);
    ~SharedDemoDevices() override;
    SharedDemoDevices(const SharedDemoDevices&) = delete;
    SharedDemoDevices& operator=(const SharedDemoDevices&) = delete;

    // Writes what this command changed into the state file, over what other commands changed
    // meanwhile in the other parts; false (with `problem`) when it cannot be written.
    bool store(std::string& problem);

    // DeviceBus
    std::vector<SerialPortInfo> listSerialPorts() override;
    std::unique_ptr<SerialPort> openSerialPort(const std::string& path) override;
    std::vector<HidDeviceInfo> listHidDevices() override;
    std::unique_ptr<HidDevice> openHidDevice(const std::string& path, OpenFor purpose) override;
    std::optional<std::string> holderOf(const std::string& path) override;

private:
    // The USB port of the unit at `path`; empty when it is none of the world's.
    std::string unitAt(const std::string& path);
    // Makes the unit on `port` this command's; false (errno EWOULDBLOCK) while another command
    // holds it.
    bool hold(const std::string& port);
    // The parts named that this command has not changed, as the state file holds them now.
    void takeUp(unsigned parts);

    DemoWorld& world_;
    // The state folder, open; none when there is none (the devices are then not shared).
    UniqueFd folder_;
    // The units held, by port: their lock files.
    std::map<std::string, UniqueFd> held_;
    // Each part as it was taken up from the file (or as the devices came): what this command
    // changed differs from it.
    std::array<std::vector<unsigned char>, 3> takenUp_;
    // The file was there and could not be taken up: it is written again whatever changed.
    bool rewrite_ = false;
};

}  // namespace dornick::sim
