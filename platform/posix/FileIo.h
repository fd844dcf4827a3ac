#pragma once
// Reading and writing whole files through descriptors: short reads and writes and interrupted
// calls are carried on, failures leave errno set for the caller to report.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace dornick {

// Reads until `size` bytes arrived or the file ended; `got` counts what arrived. False on a
// read error.
bool ReadAll(int fd, void* data, size_t size, size_t& got);

// Writes every byte. False on a write error (a full disk included).
bool WriteAll(int fd, const void* data, size_t size);

// Appends `size` bytes to the file at `path` (created with `mode` when missing), then closes
// it. True only when every byte was written and the close succeeded. A write that fails part of
// the way leaves a regular file as it was before the call, never with part of the bytes.
bool AppendToFile(const std::string& path, const void* data, size_t size, mode_t mode = 0666);
// The same for a file that must exist already: a file removed meanwhile is a failure (ENOENT),
// never a new file that would start with these bytes.
bool AppendToExistingFile(const std::string& path, const void* data, size_t size);

// Replaces the file `name` in the folder open as `folderFd` with `size` bytes: they are
// written to a new file beside it, flushed to the disk, and renamed over it, so that the old
// content stays whole until the new one is complete. A link planted under `name` is replaced,
// never followed (the way for the library's own files). False (and nothing changed) on any
// failure. A writer killed before its rename leaves a hidden ".NAME.PID.N.tmp", removed as
// ReplacementFile removes its own.
bool ReplaceFileAt(int folderFd, const std::string& name, const void* data, size_t size,
                   mode_t mode);
// A file written piece by piece that replaces `path` only once it is complete. The pieces go to
// a file without a name in `path`'s folder (where the file system has such files; elsewhere to
// a hidden ".NAME.PID.N.tmp" beside it), and `commit` flushes it to the disk and gives it
// `path`'s name. Until then (and for ever, when the writer goes without a commit, or is
// killed) `path` keeps what it held, and nothing is left behind. Hidden files of that pattern
// that a killed writer left, older than a day and owned by this user, are removed when the
// folder is next written to. A file replaced keeps its permission bits, and its owner and group
// where this user may give them. A link at `path` is followed (the file it names is replaced);
// a device or a pipe there is written directly, as no file can take its place.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Starts the new file beside `path`; false (errno set) when it cannot be made.
    bool open(const std::string& path, mode_t mode = 0666);
    // All or nothing: bytes that cannot all be written are taken back, so that the new file
    // holds only whole pieces (a device or a pipe cannot take bytes back).
    bool write(const void* data, size_t size);
    // The new file takes `path`'s place; false (errno set, `path` untouched) on failure.
    bool commit();
    // Drops the new file.
    void discard();

    // Begun and neither committed nor dropped yet.
    bool isOpen() const { return fd_ >= 0; }
    // Whether something was at `path` when the new file was begun (it would be replaced).
    bool replacesFile() const { return replaces_; }

    // Writes through a named hidden file even where an unnamed one could be made, as on a file
    // system without them.
    void useNamedFile() { namedOnly_ = true; }

private:
    bool openUnnamed(mode_t mode);
    bool openNamed(mode_t mode);

    std::string path_;   // where the file goes (for a device or a pipe: written in place)
    std::string name_;   // its name in the folder
    std::string temp_;   // the hidden name while it is written, or once linked
    int folderFd_ = -1;  // the folder, open while the file is written
    int fd_ = -1;
    bool unnamed_ = false;
    bool namedOnly_ = false;
    bool replaces_ = false;
};

// Removes hidden files ".NAME.PID.N.tmp" in the folder open as `folderFd` that a writer killed
// before its commit left behind: regular files of this user, last written more than
// `olderThanSeconds` ago.
void RemoveStaleReplacementFiles(int folderFd, long olderThanSeconds = 24 * 60 * 60);

}  // namespace dornick
