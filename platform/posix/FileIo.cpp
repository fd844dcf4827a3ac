#include "platform/posix/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/Trace.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

bool ReadAll(int fd, void* data, size_t size, size_t& got) {
    auto* p = static_cast<unsigned char*>(data);
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {
bool Append(const std::string& path, const void* data, size_t size, int createFlag, mode_t mode) {
    UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | createFlag, mode));
    if (!fd) return false;
    struct stat st {};
    const bool sized = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    int error = 0;
    if (!WriteAll(fd.get(), data, size)) {
        error = errno;
        // All or nothing: a file cut off inside the piece appended (a full disk) is cut back to
        // what it held, so that it never ends in a torn record or page.
        if (sized && ::ftruncate(fd.get(), st.st_size) != 0)
            TraceErrno(("cut back " + path).c_str());
    }
    if (!fd.close() && !error) error = errno;
    errno = error;
    return error == 0;
}
}  // namespace

bool AppendToFile(const std::string& path, const void* data, size_t size, mode_t mode) {
    return Append(path, data, size, O_CREAT, mode);
}

bool AppendToExistingFile(const std::string& path, const void* data, size_t size) {
    return Append(path, data, size, 0, 0);
}

namespace {

std::atomic<unsigned> g_hiddenSerial{0};

// ".NAME.PID.N.tmp": a file being written beside NAME, hidden from a plain listing.
std::string HiddenName(const std::string& name) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(::getpid()),
                  g_hiddenSerial++);
    return "." + name + suffix;
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `entry` is a name HiddenName gives.
bool IsHiddenName(std::string_view entry) {
    constexpr std::string_view kEnd = ".tmp";
    if (entry.size() < 2 || entry[0] != '.' || !entry.ends_with(kEnd)) return false;
    entry.remove_suffix(kEnd.size());
    for (int part = 0; part < 2; ++part) {  // the serial, then the process id
        const size_t dot = entry.rfind('.');
        if (dot == std::string_view::npos || !AllDigits(entry.substr(dot + 1))) return false;
        entry = entry.substr(0, dot);
    }
    return entry.size() > 1;  // the leading "." and a name
}

// A file that replaces another takes its permission bits, and its owner and group as far as
// this user may give them (a user may give a file a group of their own, only root an owner).
void KeepModeAndOwner(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 0777);
}

}  // namespace

void RemoveStaleReplacementFiles(int folderFd, long olderThanSeconds) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* folder = ::fdopendir(listFd);
    if (folder == nullptr) {
        ::close(listFd);
        return;
    }
    const time_t now = ::time(nullptr);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsHiddenName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me || now - st.st_mtime <= olderThanSeconds)
            continue;
        if (::unlinkat(folderFd, entry->d_name, 0) != 0)
            TraceErrno("remove a stale file");
        else
            Trace("removed %s, left by a writer stopped before it finished", entry->d_name);
    }
    ::closedir(folder);
}

bool ReplaceFileAt(int folderFd, const std::string& name, const void* data, size_t size,
                   mode_t mode) {
    RemoveStaleReplacementFiles(folderFd);
    // A new file that nothing else can be (O_EXCL, no links followed), renamed over the name.
    std::string temp;
    UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temp = HiddenName(name);
        file.reset(::openat(folderFd, temp.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
        if (!file && errno != EEXIST) return false;
    }
    if (!file) return false;
    int error = 0;
    if (!WriteAll(file.get(), data, size) || ::fsync(file.get()) != 0) error = errno;
    if (!file.close() && !error) error = errno;
    if (!error && ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) error = errno;
    if (error) {
        ::unlinkat(folderFd, temp.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::open(const std::string& path, mode_t mode) {
    discard();
    // What is there now decides how it is replaced: a device or a pipe is written as it is (a
    // new file could not take its place); a link is followed to the file it names, which is
    // the one the user meant.
    std::string target = path;
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    replaces_ = replacing;
    if (replacing) {
        if (!S_ISREG(old.st_mode)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            path_ = path;
            return fd_ >= 0;
        }
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name_.empty()) {
        errno = EISDIR;
        return false;
    }
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return false;
    path_ = target;
    RemoveStaleReplacementFiles(folderFd_);
    if ((namedOnly_ || !openUnnamed(mode)) && !openNamed(mode)) {
        discard();
        return false;
    }
    if (replacing) KeepModeAndOwner(fd_, old);
    return true;
}

bool ReplacementFile::openUnnamed(mode_t mode) {
    fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0) return false;
    // It is given a name through /proc; without /proc only a named file will do.
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    struct stat st {};
    if (::lstat(proc, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    unnamed_ = true;
    return true;
}

bool ReplacementFile::openNamed(mode_t mode) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = HiddenName(name_);
        fd_ = ::openat(folderFd_, temp_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    temp_.clear();
    return false;
}

bool ReplacementFile::write(const void* data, size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // The new file is written only here, so its end is where this piece starts.
    const off_t end = folderFd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
    if (WriteAll(fd_, data, size)) return true;
    const int error = errno;
    if (end >= 0 && (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end))
        TraceErrno(("cut back the new " + name_).c_str());
    errno = error;
    return false;
}

bool ReplacementFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // Written in place (a device, a pipe): only the close is left.
    if (folderFd_ < 0) {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }
    int error = ::fsync(fd_) == 0 ? 0 : errno;
    // An unnamed file gets a hidden name first: a name cannot be given over an existing one.
    if (!error && unnamed_) {
        char proc[32];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
        for (int attempt = 0; attempt < 16; ++attempt) {
            temp_ = HiddenName(name_);
            error = ::linkat(AT_FDCWD, proc, folderFd_, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0
                        ? 0
                        : errno;
            if (error != EEXIST) break;
        }
        if (error) temp_.clear();
    }
    if (::close(fd_) != 0 && !error) error = errno;
    fd_ = -1;
    if (!error && ::renameat(folderFd_, temp_.c_str(), folderFd_, name_.c_str()) != 0)
        error = errno;
    if (error) {
        discard();
        errno = error;
        return false;
    }
    temp_.clear();
    discard();
    return true;
}

void ReplacementFile::discard() {
    const int saved = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty() && folderFd_ >= 0) ::unlinkat(folderFd_, temp_.c_str(), 0);
    temp_.clear();
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
    unnamed_ = false;
    errno = saved;
}

}  // namespace dornick
