/*
 * Tests the per-user store that remembers, for each entry kind, the folder a file was last picked
 * from. Each test gets its own data home from TempDataHome, so entries from one test never reach
 * another. StoreLastFolder keeps only the folder part of a path and writes it to one file per
 * entry kind inside the store folder. LoadLastFolder reads that file back, and WriteBackupEntry is
 * the lower-level writer that must refuse names that leave the folder. The tests check the bytes
 * and permissions on disk as well as the round trip.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/BackupStore.h"
#include "unit/pod/PodFixture.h"

using namespace dornick;

namespace {

// Reads the whole file as raw bytes, with no newline handling, so tests can compare exact file
// contents.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The TempDataHome member supplies the root, the store folder and the scratch files that each test
// checks against.
struct BackupStore : ::testing::Test {
    podtest::TempDataHome home;
};

}  // namespace

TEST_F(BackupStore, LivesUnderTheDataHomeInAPrivateFolder) {
    EXPECT_EQ(home.root() + "/data/Quorvane", BackupStoreFolder());
    ASSERT_TRUE(StoreLastFolder("/home/rider/Maps/a.dud", entry::kFirmwareCdi));
    struct stat st;
    ASSERT_EQ(0, stat(home.store().c_str(), &st));
    // Only the owner may read, write or enter the store folder: the permission bits must be
    // exactly 0700.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // Exactly the folder part, trailing "/" included, no terminator.
    EXPECT_EQ("/home/rider/Maps/", Slurp(home.store() + "/firmware_cdi.bak"));
}

TEST_F(BackupStore, StoresAndLoadsFolders) {
    struct Case {
        const char* path;
        const char* stored;
    };
    // The stored folder is everything up to and including the last '/'. A bare file name stores an
    // empty folder, and a path that already ends in '/' is stored whole.
    const std::vector<Case> cases = {
        {"/home/rider/Maps/a.dud", "/home/rider/Maps/"},
        {"/b.dud", "/"},
        {"no-folder.dud", ""},
        {"/home/rider/dir/", "/home/rider/dir/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(StoreLastFolder(c.path, entry::kLog));
        // The output is seeded with junk, so a load that left it untouched would fail the
        // comparison.
        std::string folder = "stale";
        EXPECT_TRUE(LoadLastFolder(folder, entry::kLog));
        EXPECT_EQ(c.stored, folder);
    }
}

TEST_F(BackupStore, MissingEntryLoadsAsFalseAndEmpty) {
    std::string folder = "stale";
    // With no entry file the load returns false and also clears the output rather than keeping the
    // old value.
    EXPECT_FALSE(LoadLastFolder(folder, entry::kCsv));
    EXPECT_EQ("", folder);
}

// Linux paths are longer than the 260 characters of the original platform: a remembered
// folder comes back whole, so the file dialog opens where the user left it.
TEST_F(BackupStore, LongFoldersLoadWhole) {
    // Both a 300-character folder and one exactly PATH_MAX long, counting both slashes, must
    // round-trip.
    for (size_t length : {size_t{300}, size_t{PATH_MAX}}) {
        SCOPED_TRACE(length);
        // length - 2 'x' characters plus the two slashes make the folder exactly `length`
        // characters long.
        const std::string longFolder = "/" + std::string(length - 2, 'x') + "/";
        // Paths are never cut on the way in.
        ASSERT_TRUE(StoreLastFolder(longFolder + "f.dud", entry::kFirmwareEcu));
        EXPECT_EQ(longFolder, Slurp(home.store() + "/firmware_ecu.bak"));
        std::string folder;
        EXPECT_TRUE(LoadLastFolder(folder, entry::kFirmwareEcu));
        EXPECT_EQ(longFolder, folder);
    }
    // Longer than any path: not a folder this library stored.
    ASSERT_TRUE(StoreLastFolder("/" + std::string(PATH_MAX, 'y') + "/f.dud", entry::kFirmwareEcu));
    std::string folder = "stale";
    // The folder just stored is PATH_MAX + 2 characters long, so the load refuses it and clears
    // the output.
    EXPECT_FALSE(LoadLastFolder(folder, entry::kFirmwareEcu));
    EXPECT_EQ("", folder);
}

TEST_F(BackupStore, SecondStoreReplacesTheWholeEntry) {
    ASSERT_TRUE(StoreLastFolder("/a/very/long/folder/name/x.dud", entry::kFirmwareLiveTuner));
    ASSERT_TRUE(StoreLastFolder("/b/y.dud", entry::kFirmwareLiveTuner));
    std::string folder;
    EXPECT_TRUE(LoadLastFolder(folder, entry::kFirmwareLiveTuner));
    EXPECT_EQ("/b/", folder);
    // No temporary file is left behind.
    size_t files = 0;
    // Counts every directory entry; the only one left should be the replaced entry file itself.
    for (const auto& e : std::filesystem::directory_iterator(home.store())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(1u, files);
}

TEST_F(BackupStore, PlantedLinkIsReplacedNotFollowed) {
    ASSERT_TRUE(StoreLastFolder("/x/a.dud", entry::kFirmwareCdi));
    const std::string victim = home.file("victim.txt", "precious");
    const std::string entryPath = home.store() + "/firmware_cdi.bak";
    ASSERT_EQ(0, unlink(entryPath.c_str()));
    // The entry file is replaced by a symbolic link to a file outside the store.
    ASSERT_EQ(0, symlink(victim.c_str(), entryPath.c_str()));

    // Reading does not follow the link either.
    std::string folder = "stale";
    EXPECT_FALSE(LoadLastFolder(folder, entry::kFirmwareCdi));
    EXPECT_EQ("", folder);

    // Storing again must put a regular file where the link was and leave the link's target as it
    // was.
    ASSERT_TRUE(StoreLastFolder("/maps/b.dud", entry::kFirmwareCdi));
    EXPECT_EQ("precious", Slurp(victim));
    struct stat st;
    // lstat, not stat, so the check looks at the entry itself and not at anything it might point
    // to.
    ASSERT_EQ(0, lstat(entryPath.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ("/maps/", Slurp(entryPath));
}

TEST_F(BackupStore, EntryNamesStayInsideTheFolder) {
    // Three names are refused: one that climbs out with '..', one without the leading '/', and one
    // that names no file.
    EXPECT_FALSE(WriteBackupEntry("/../escape.bak", {1}));
    EXPECT_FALSE(WriteBackupEntry("escape.bak", {1}));
    EXPECT_FALSE(WriteBackupEntry("/", {1}));
    // Also checks that nothing was written one level above the store.
    EXPECT_FALSE(std::filesystem::exists(home.root() + "/data/escape.bak"));
}
