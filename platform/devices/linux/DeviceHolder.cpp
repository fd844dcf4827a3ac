#include "platform/devices/linux/DeviceHolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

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

// A process with the character device `rdev` open, or 0. Only processes whose descriptors we
// may see are looked at.
long OpenHolder(dev_t rdev) {
    DirPtr proc(opendir("/proc"));
    if (!proc) return 0;
    while (dirent* entry = readdir(proc.get())) {
        if (!IsNumber(entry->d_name)) continue;
        const std::string fds = std::string("/proc/") + entry->d_name + "/fd";
        DirPtr dir(opendir(fds.c_str()));
        if (!dir) continue;
        while (dirent* fd = readdir(dir.get())) {
            if (!IsNumber(fd->d_name)) continue;
            struct stat st;
            if (stat((fds + "/" + fd->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == rdev)
                return std::atol(entry->d_name);
        }
    }
    return 0;
}

std::string ProcessName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "a program" : name;
}

}  // namespace

std::optional<std::string> DescribeDeviceHolder(const std::string& node) {
    struct stat st;
    if (stat(node.c_str(), &st) != 0) return std::nullopt;
    long pid = LockHolder(st);
    if (pid == 0 && S_ISCHR(st.st_mode)) pid = OpenHolder(st.st_rdev);
    if (pid == 0) return std::nullopt;
    return ProcessName(pid) + " (process " + std::to_string(pid) + ")";
}

}  // namespace dornick
