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
// never followed. False (and nothing changed) on any failure.
bool ReplaceFileAt(int folderFd, const std::string& name, const void* data, size_t size,
                   mode_t mode);
// The same for a path: its folder is the part up to its last "/" (the current folder when it
// has none).
bool ReplaceFile(const std::string& path, const void* data, size_t size, mode_t mode = 0666);

}  // namespace dornick
