#pragma once
// The folder of small files the library keeps for the user: one entry per file dialog with
// the folder last chosen in it, and the playback settings. It lies at
// $XDG_DATA_HOME/Quorvane (default ~/.local/share/Quorvane) and is created with mode 0700.
// Entries are replaced by writing a new file beside them and renaming it over the old one, so
// a link planted in the folder is replaced, never followed.
#include <climits>
#include <string>
#include <vector>

namespace dornick {

inline constexpr const char* kBackupFolderName = "Quorvane";
// A remembered folder is read back whole up to the system's path limit; a longer entry cannot
// be a folder this library stored and counts as unreadable.
inline constexpr size_t kBackupEntryReadLimit = PATH_MAX;

// Entry names, each with its leading "/".
namespace entry {
inline constexpr const char* kFirmwareCdi = "/firmware_cdi.bak";
inline constexpr const char* kFirmwareEcu = "/firmware_ecu.bak";
inline constexpr const char* kFirmwareLiveTuner = "/firmware_lt.bak";
inline constexpr const char* kLog = "/log.bak";
inline constexpr const char* kCsv = "/csv.bak";
inline constexpr const char* kSettings = "/settings.bak";
}  // namespace entry

// The store's folder (not created); empty when no home folder is known.
std::string BackupStoreFolder();
// The user's home folder ($HOME when absolute, else the password database's); empty when none
// is known.
std::string UserHomeFolder();
// Creates every missing folder of `path` with mode 0700.
void MakePrivateFolders(const std::string& path);

// Writes the folder part of `path` (up to and including its last "/"; nothing when it has
// none) into the entry; true when the entry was written and closed.
bool StoreLastFolder(const std::string& path, const std::string& entryName);
// Empties `folder`, then reads the entry into it; false when the entry cannot be opened or
// read, or is longer than a path can be.
bool LoadLastFolder(std::string& folder, const std::string& entryName);

// The same rules for any file of the store: replace an entry's whole content, read at most
// `limit` bytes of it.
bool WriteBackupEntry(const std::string& entryName, const std::vector<unsigned char>& bytes);
bool ReadBackupEntry(const std::string& entryName, size_t limit, std::vector<unsigned char>& out);

}  // namespace dornick
