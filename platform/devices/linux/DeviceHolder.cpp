#include "platform/devices/linux/DeviceHolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace dornick {

namespace {

struct DirClose {
    void operator()(DIR* d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirClose>;

bool IsNumber(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// The holder of a lock on the file with `st`'s inode, from /proc/locks, or 0. A line reads
// "1: FLOCK  ADVISORY  WRITE 1234 00:05:678 0 EOF"; waiters ("1: -> FLOCK ...") hold nothing.
long LockHolder(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string id, kind, advisory, access, file;
        long pid = 0;
        if (!(in >> id >> kind) || kind != "FLOCK") continue;
        if (!(in >> advisory >> access >> pid >> file) || pid <= 0) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino)
            return pid;
    }
    return 0;
}

// The processes with the character device `rdev` open, in the order /proc lists them. Only
// processes whose descriptors we may see are looked at.
std::vector<long> OpenHolders(dev_t rdev) {
    std::vector<long> pids;
    DirPtr proc(opendir("/proc"));
    if (!proc) return pids;
    while (dirent* entry = readdir(proc.get())) {
        if (!IsNumber(entry->d_name)) continue;
        const std::string fds = std::string("/proc/") + entry->d_name + "/fd";
        DirPtr dir(opendir(fds.c_str()));
        if (!dir) continue;
        while (dirent* fd = readdir(dir.get())) {
            if (!IsNumber(fd->d_name)) continue;
            struct stat st;
            if (stat((fds + "/" + fd->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == rdev) {
                pids.push_back(std::atol(entry->d_name));
                break;
            }
        }
    }
    return pids;
}

std::string ProcessName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "a program" : name;
}

std::string Described(long pid) {
    return ProcessName(pid) + " (process " + std::to_string(pid) + ")";
}

}  // namespace

std::optional<std::string> DescribeDeviceHolder(const std::string& node) {
    struct stat st;
    if (stat(node.c_str(), &st) != 0) return std::nullopt;
    if (const long pid = LockHolder(st)) return Described(pid);
    if (!S_ISCHR(st.st_mode)) return std::nullopt;
    // Without a lock (a tty held with TIOCEXCL) any process with it open may be the holder:
    // every one is named, this one left out unless it is the only one.
    std::vector<long> pids = OpenHolders(st.st_rdev);
    const long self = ::getpid();
    if (pids.size() > 1) pids.erase(std::remove(pids.begin(), pids.end(), self), pids.end());
    if (pids.empty()) return std::nullopt;
    constexpr std::size_t kNamed = 3;
    std::string text;
    for (std::size_t i = 0; i < pids.size() && i < kNamed; ++i)
        text += (i ? ", " : "") + Described(pids[i]);
    if (pids.size() > kNamed) text += " and " + std::to_string(pids.size() - kNamed) + " more";
    return text;
}

}  // namespace dornick
