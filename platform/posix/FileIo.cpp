#include "platform/posix/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

bool ReplaceFileAt(int folderFd, const std::string& name, const void* data, size_t size,
                   mode_t mode) {
    // A new file that nothing else can be (O_EXCL, no links followed), renamed over the name.
    static std::atomic<unsigned> serial{0};
    std::string temp;
    UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(::getpid()), serial++);
        temp = "." + name + suffix;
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
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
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
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) {
        errno = EISDIR;
        return false;
    }
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(::getpid()),
                      serial++);
        temp_ = folder + "." + name + suffix;
        fd_ = ::open(temp_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd_ >= 0) {
            path_ = target;
            return true;
        }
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
    return WriteAll(fd_, data, size);
}

bool ReplacementFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // Written in place (a device, a pipe): only the close is left.
    if (temp_.empty()) {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }
    int error = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && !error) error = errno;
    fd_ = -1;
    if (!error && ::rename(temp_.c_str(), path_.c_str()) != 0) error = errno;
    if (error) {
        discard();
        errno = error;
        return false;
    }
    temp_.clear();
    return true;
}

void ReplacementFile::discard() {
    const int saved = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
}

}  // namespace dornick
