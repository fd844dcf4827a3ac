/*
 * Shares the simulated demo units among commands running at once through lock files in the demo
 * state folder. The constructor loads the state file into the world and keeps each part's
 * serialized state as the baseline in takenUp_. Opening a unit for use goes through hold(), which
 * takes the unit's record lock, writes the holder's name into the lock file, and refreshes the
 * unit's unchanged parts from the state file. store() finds the parts that differ from their
 * baseline and, under the state lock, first restores the other parts from the file, then writes
 * it. holderOf() reads another command's holder text from the lock file without taking the lock.
 */
#include "sim/SharedDemoDevices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Trace.h"
#include "platform/posix/FileIo.h"
#include "sim/DemoState.h"

namespace dornick::sim {

namespace {

// The order must match IndexOf (Live Tuner 0, pod 1, ECU 2), since takenUp_ is indexed by it; the
// parts are also bit flags combined with |.
constexpr DemoPart kParts[3] = {kDemoLiveTuner, kDemoPod, kDemoEcu};
constexpr const char* kStateLockName = "simulator.lock";
// Another command writes the state in a moment; one that holds the lock longer is stuck.
constexpr auto kStateLockWait = std::chrono::seconds(10);

std::string UnitLockName(const std::string& port) {
    return "simulator." + port + ".lock";
}

// The parts a unit reaches: each its own, and the ECU behind both.
unsigned PartsOf(const std::string& port) {
    // Any other port gives 0, which hold() and holderOf() treat as nothing to lock.
    if (port == kDemoLiveTunerPort) return kDemoLiveTuner | kDemoEcu;
    if (port == kDemoPodPort) return kDemoPod | kDemoEcu;
    return 0;
}

// A unit's lock is a record lock over its whole file: unlike flock, it can be looked at
// without being taken, so that telling who holds a unit never keeps another command from it.
bool LockWhole(int fd) {
    // Value-initialised l_start and l_len are 0, and an l_len of 0 reaches to the end of the file
    // whatever its size. F_SETLK never waits: it fails at once while another process holds the
    // lock. POSIX record locks belong to the process and go when it closes any descriptor of the
    // file, which is why holderOf() opens a lock file only for units this command does not hold.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &whole) == 0;
}

// F_GETLK leaves l_type as F_UNLCK when nothing would conflict. The caller's own locks never
// conflict, so only other processes are seen.
bool LockedByAnother(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
}

// O_NOFOLLOW refuses a symbolic link as the lock file, O_CLOEXEC keeps the descriptor from
// programs this one starts, and 0600 applies only when the file is created.
UniqueFd OpenLockFile(int folder, const std::string& name, bool create) {
    return UniqueFd(::openat(folder, name.c_str(),
                             O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0),
                             0600));
}

// The state file's lock, held while this command reads what others wrote and writes its own.
class StateLock {
public:
    // Polls a non-blocking flock every 10 ms until kStateLockWait passes, retrying on EINTR. Any
    // other error or the timeout drops the descriptor, as does a failed open, so held() is false.
    // The lock goes when fd_ closes at destruction.
    explicit StateLock(int folder) : fd_(OpenLockFile(folder, kStateLockName, true)) {
        const auto until = std::chrono::steady_clock::now() + kStateLockWait;
        while (fd_ && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() > until) {
                fd_.reset();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool held() const { return static_cast<bool>(fd_); }

private:
    UniqueFd fd_;
};

size_t IndexOf(DemoPart part) {
    // Any part other than the Live Tuner or the pod maps to 2.
    return part == kDemoLiveTuner ? 0 : part == kDemoPod ? 1 : 2;
}

}  // namespace

SharedDemoDevices::SharedDemoDevices(DemoWorld& world, std::string& problem) : world_(world) {
    problem.clear();
    std::string noFolder;
    folder_.reset(OpenDemoStateFolder(true, noFolder));
    // A load that fails with a problem sets rewrite_, so store() writes the file even when nothing
    // changed; a failure with no problem leaves rewrite_ false.
    if (!LoadDemoStateFile(world_, problem)) rewrite_ = !problem.empty();
    // The folder's problem is reported only when loading gave none.
    if (problem.empty()) problem = noFolder;
    // The world is settled before the baseline is taken, because store() and takeUp() settle it
    // before comparing too.
    SettleDemoWorld(world_);
    for (DemoPart part : kParts) takenUp_[IndexOf(part)] = DemoPartState(world_, part);
}

SharedDemoDevices::~SharedDemoDevices() = default;

bool SharedDemoDevices::store(std::string& problem) {
    problem.clear();
    SettleDemoWorld(world_);
    unsigned changed = 0;
    for (DemoPart part : kParts)
        if (DemoPartState(world_, part) != takenUp_[IndexOf(part)]) changed |= part;
    // Nothing changed and nothing to rewrite: the file is left alone.
    if (!changed && !rewrite_) return true;
    // Without a folder there is no lock to take, and the file is written as this world holds it.
    if (!folder_) return StoreDemoStateFile(world_, problem);
    StateLock lock(folder_.get());
    if (!lock.held()) {
        problem = DemoStateFolder() + "/" + kStateLockName +
                  ": another command has held it for too long";
        return false;
    }
    // What other commands kept meanwhile, in the parts this one left alone.
    std::vector<unsigned char> bytes;
    std::string unread;
    // If the file cannot be read, the unchanged parts are written as this world holds them.
    if (ReadDemoStateFile(bytes, unread)) RestoreDemoState(world_, bytes, kDemoAllParts & ~changed);
    if (!StoreDemoStateFile(world_, problem)) return false;
    // The baseline moves up, so a later store writes only changes made after this one.
    for (DemoPart part : kParts) takenUp_[IndexOf(part)] = DemoPartState(world_, part);
    rewrite_ = false;
    return true;
}

void SharedDemoDevices::takeUp(unsigned parts) {
    SettleDemoWorld(world_);
    unsigned unchanged = 0;
    for (DemoPart part : kParts)
        if ((parts & part) && DemoPartState(world_, part) == takenUp_[IndexOf(part)])
            unchanged |= part;
    std::vector<unsigned char> bytes;
    std::string unread;
    // Only parts named and not changed by this command are refreshed from the file; changed parts
    // keep this command's state. With none, or a failed read or restore, the baselines stay as
    // they were.
    if (!unchanged || !ReadDemoStateFile(bytes, unread) ||
        !RestoreDemoState(world_, bytes, unchanged))
        return;
    for (DemoPart part : kParts)
        if (unchanged & part) takenUp_[IndexOf(part)] = DemoPartState(world_, part);
}

std::string SharedDemoDevices::unitAt(const std::string& path) {
    for (const SerialPortInfo& port : world_.bus().listSerialPorts())
        if (port.path == path) return port.usbPort;
    for (const HidDeviceInfo& hid : world_.bus().listHidDevices())
        if (hid.path == path) return hid.usbPort;
    return {};
}

bool SharedDemoDevices::hold(const std::string& port) {
    // No folder, a port that is no unit, or a unit already held: there is nothing to lock, and
    // opening goes on.
    if (!folder_ || !PartsOf(port) || held_.count(port)) return true;
    UniqueFd lock = OpenLockFile(folder_.get(), UnitLockName(port), true);
    if (!lock) {
        // Without its lock file the unit cannot be shared: this command goes on alone.
        TraceErrno(("simulated unit lock " + UnitLockName(port)).c_str());
        return true;
    }
    if (!LockWhole(lock.get())) {
        // fcntl reports a conflict as EACCES or EAGAIN; errno is made EWOULDBLOCK, as the header
        // promises.
        errno = EWOULDBLOCK;
        return false;
    }
    // Who holds it, for the other commands' "in use by another program".
    const std::string holder = std::string(program_invocation_short_name) + " (process " +
                               std::to_string(::getpid()) + ")";
    // Truncating first keeps an older, longer holder text from showing past the new one. A failed
    // write is only traced, and the lock stays held.
    if (::ftruncate(lock.get(), 0) != 0 || !WriteAll(lock.get(), holder.data(), holder.size()))
        TraceErrno(("simulated unit lock " + UnitLockName(port)).c_str());
    held_.emplace(port, std::move(lock));
    // Taken up only once the lock is held, so the unit starts from what other commands left in the
    // file.
    takeUp(PartsOf(port));
    return true;
}

std::vector<SerialPortInfo> SharedDemoDevices::listSerialPorts() {
    return world_.bus().listSerialPorts();
}

std::unique_ptr<SerialPort> SharedDemoDevices::openSerialPort(const std::string& path) {
    if (!hold(unitAt(path))) return nullptr;
    return world_.bus().openSerialPort(path);
}

std::vector<HidDeviceInfo> SharedDemoDevices::listHidDevices() {
    return world_.bus().listHidDevices();
}

std::unique_ptr<HidDevice> SharedDemoDevices::openHidDevice(const std::string& path,
                                                            OpenFor purpose) {
    // Opening to look takes no lock, so it never keeps the unit from another command.
    if (purpose == OpenFor::Use && !hold(unitAt(path))) return nullptr;
    return world_.bus().openHidDevice(path, purpose);
}

std::optional<std::string> SharedDemoDevices::holderOf(const std::string& path) {
    const std::string port = unitAt(path);
    if (folder_ && PartsOf(port) && !held_.count(port)) {
        UniqueFd lock = OpenLockFile(folder_.get(), UnitLockName(port), false);
        // A missing lock file is not created: nobody holds that unit.
        if (lock && LockedByAnother(lock.get())) {
            char text[128];
            size_t got = 0;
            // A failed read gives an empty name, which still tells that the unit is held.
            if (!ReadAll(lock.get(), text, sizeof text, got)) got = 0;
            return std::string(text, got);
        }
    }
    // Otherwise the answer comes from the bus, for holders within this process.
    return world_.bus().holderOf(path);
}

}  // namespace dornick::sim
