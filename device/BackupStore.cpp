/*
 * Keeps small named entries in the user's data folder. Each access derives the folder, creates it
 * with mode 0700, opens it as a directory, and works relative to that descriptor with a name of
 * one plain component. Writes pass the whole content to ReplaceFileAt with mode 0600. Reads take
 * only a plain file and stop at a byte limit.
 */
#include "device/BackupStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/FileIo.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

std::string UserHomeFolder() {
    const char* home = std::getenv("HOME");
    // A relative HOME is ignored and the password database is asked instead; no entry, or one that
    // does not fit the 4096-byte buffer, gives an empty result.
    if (home && home[0] == '/') return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Mode 0700, as the data-folder convention asks for folders it makes.
void MakePrivateFolders(const std::string& path) {
    // Walks each prefix that ends before a "/", then the whole path: "/a/b" tries "/a", then
    // "/a/b". Starting the search at 1 skips the root on its own.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        // An existing folder keeps whatever mode it has; any other failure stops the walk, so
        // deeper folders are not created.
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

namespace {

// The store's folder, opened (and created when missing); -1 when it cannot be had.
int OpenStoreFolder() {
    const std::string folder = BackupStoreFolder();
    if (folder.empty()) return -1;
    MakePrivateFolders(folder);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// An entry name is "/" and a plain file name: it cannot reach outside the folder.
bool EntryFileName(const std::string& entryName, std::string& name) {
    // "/log.bak" gives "log.bak"; "/" alone, "/a/b", "/." and "/.." are refused.
    if (entryName.size() < 2 || entryName[0] != '/') return false;
    name = entryName.substr(1);
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name != "." && name != "..";
}

}  // namespace

std::string BackupStoreFolder() {
    std::string base;
    // Only an absolute XDG_DATA_HOME counts; a relative one is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = UserHomeFolder();
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + kBackupFolderName;
}

bool WriteBackupEntry(const std::string& entryName, const std::vector<unsigned char>& bytes) {
    std::string name;
    if (!EntryFileName(entryName, name)) return false;
    UniqueFd folder(OpenStoreFolder());
    if (!folder) return false;
    return ReplaceFileAt(folder.get(), name, bytes.data(), bytes.size(), 0600);
}

bool ReadBackupEntry(const std::string& entryName, size_t limit, std::vector<unsigned char>& out) {
    out.clear();
    std::string name;
    if (!EntryFileName(entryName, name)) return false;
    UniqueFd folder(OpenStoreFolder());
    if (!folder) return false;
    // No links followed, and nothing but a plain file read (a planted pipe would block).
    UniqueFd file(
        ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    // The type is checked on the opened descriptor itself, so it describes the same file that is
    // then read.
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::vector<unsigned char> bytes(limit);
    size_t got = 0;
    // At most `limit` bytes are read, and a failed close also counts as a failed read.
    if (!ReadAll(file.get(), bytes.data(), limit, got) || !file.close()) return false;
    bytes.resize(got);
    out = std::move(bytes);
    return true;
}

bool StoreLastFolder(const std::string& path, const std::string& entryName) {
    // "/a/b/c.bin" stores "/a/b/"; a name without "/" stores an empty entry.
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return WriteBackupEntry(entryName, std::vector<unsigned char>(folder.begin(), folder.end()));
}

bool LoadLastFolder(std::string& folder, const std::string& entryName) {
    folder.clear();
    std::vector<unsigned char> bytes;
    // One byte more than the limit is asked for, so a longer entry shows up as too long instead of
    // being cut short.
    if (!ReadBackupEntry(entryName, kBackupEntryReadLimit + 1, bytes)) return false;
    if (bytes.size() > kBackupEntryReadLimit) return false;
    folder.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace dornick
