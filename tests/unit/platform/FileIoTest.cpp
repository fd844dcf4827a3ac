// Whole-file reads and writes, the atomic replace the library's own files use, and the trace
// a user can switch on for a bug report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Trace.h"
#include "platform/posix/FileIo.h"
#include "platform/posix/UniqueFd.h"
#include "support/TempDir.h"

using namespace dornick;

namespace {
std::string Text(const std::string& path) {
    const std::vector<unsigned char> bytes = test::TempDir::read(path);
    return std::string(bytes.begin(), bytes.end());
}
size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}
}  // namespace

// The library's own files: replaced whole, private, and a link planted in their folder is
// replaced, never followed.
TEST(FileIo, OwnFilesAreReplacedWholeAndNeverThroughALink) {
    test::TempDir dir;
    const std::string victim = dir.file("victim.txt", "keep me");
    dir.file("store/settings.bak", "old content, longer than the new");
    std::filesystem::create_symlink(victim, dir.file("store/log.bak"));
    UniqueFd folder(::open(dir.file("store").c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(ReplaceFileAt(folder.get(), "settings.bak", "new", 3, 0600));
    ASSERT_TRUE(ReplaceFileAt(folder.get(), "log.bak", "/home/rider/", 12, 0600));
    EXPECT_EQ("new", Text(dir.file("store/settings.bak")));
    EXPECT_EQ("keep me", Text(victim));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("store/log.bak")));
    EXPECT_EQ("/home/rider/", Text(dir.file("store/log.bak")));
    EXPECT_EQ(2u, FilesIn(dir.file("store")));
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.file("store/settings.bak").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

// A file the user chose: it keeps its old content until the new one is complete, a link to it
// is followed, and a device is written as it is.
TEST(FileIo, ReplacementFileTakesThePlaceOnlyWhenComplete) {
    test::TempDir dir;
    const std::string old = dir.file("out/ride.csv", "last week's export\n");
    {
        ReplacementFile file;
        ASSERT_TRUE(file.open(old));
        ASSERT_TRUE(file.write("half", 4));
        EXPECT_EQ("last week's export\n", Text(old));
        EXPECT_EQ(2u, FilesIn(dir.file("out")));
    }  // gone without a commit: nothing changed, nothing left beside
    EXPECT_EQ("last week's export\n", Text(old));
    EXPECT_EQ(1u, FilesIn(dir.file("out")));

    std::filesystem::create_symlink(old, dir.file("out/latest.csv"));
    ReplacementFile file;
    ASSERT_TRUE(file.open(dir.file("out/latest.csv")));
    ASSERT_TRUE(file.write("today\n", 6));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("out/latest.csv")));
    EXPECT_EQ("today\n", Text(old));

    // A device cannot be replaced by a file: it is written, and its refusal reported.
    ReplacementFile full;
    ASSERT_TRUE(full.open("/dev/full"));
    errno = 0;
    EXPECT_FALSE(full.write("x", 1));
    EXPECT_EQ(ENOSPC, errno);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(FileIo, FailuresAreReportedWithTheirReason) {
    test::TempDir dir;
    // A full disk.
    errno = 0;
    EXPECT_FALSE(AppendToFile("/dev/full", "x", 1));
    EXPECT_EQ(ENOSPC, errno);
    // A folder that does not exist: nothing is made.
    ReplacementFile file;
    errno = 0;
    EXPECT_FALSE(file.open(dir.file("missing/out.csv")));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_FALSE(test::TempDir::exists(dir.file("missing")));
}

TEST(FileIo, AppendAddsToTheEnd) {
    test::TempDir dir;
    const std::string path = dir.file("log.ltl");
    ASSERT_TRUE(AppendToFile(path, "ab", 2));
    ASSERT_TRUE(AppendToFile(path, "cd", 2));
    EXPECT_EQ("abcd", Text(path));
    UniqueFd fd(::open(path.c_str(), O_RDONLY));
    char buffer[8];
    size_t got = 0;
    ASSERT_TRUE(ReadAll(fd.get(), buffer, sizeof buffer, got));
    EXPECT_EQ(4u, got);
    EXPECT_TRUE(fd.close());
}

TEST(Trace, WritesOnlyWhenAskedTo) {
    test::TempDir dir;
    const std::string path = dir.file("trace.txt");
    unsetenv("DORNICK_TRACE");
    ResetTrace();
    Trace("not written %d", 1);
    EXPECT_FALSE(test::TempDir::exists(path));

    setenv("DORNICK_TRACE", path.c_str(), 1);
    ResetTrace();
    ASSERT_TRUE(TraceEnabled());
    TraceErrno("open /dev/ttyACM0", EBUSY);
    Trace("exchange 0x%02X/0x%02X: no echo after %d reads", 0x26, 0x00, 10);
    unsetenv("DORNICK_TRACE");
    ResetTrace();
    const std::string text = Text(path);
    EXPECT_NE(std::string::npos,
              text.find(": open /dev/ttyACM0: Device or resource busy (errno 16)\n"));
    EXPECT_NE(std::string::npos, text.find(": exchange 0x26/0x00: no echo after 10 reads\n"));
    EXPECT_EQ(0u, text.rfind("dornick ", 0));
}
