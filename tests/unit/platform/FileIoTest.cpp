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

TEST(FileIo, ReplaceWritesWholeNewContentAndLeavesNothingBeside) {
    test::TempDir dir;
    const std::string path = dir.file("f/settings.bak", "old content, longer than the new");
    ASSERT_TRUE(ReplaceFile(path, "new", 3, 0600));
    EXPECT_EQ("new", Text(path));
    EXPECT_EQ(1u, FilesIn(dir.file("f")));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(FileIo, ReplaceNeverFollowsAPlantedLink) {
    test::TempDir dir;
    const std::string victim = dir.file("victim.txt", "keep me");
    std::filesystem::create_directories(dir.file("store"));
    const std::string entry = dir.file("store/log.bak");
    std::filesystem::create_symlink(victim, entry);
    ASSERT_TRUE(ReplaceFile(entry, "/home/rider/", 12, 0600));
    EXPECT_EQ("keep me", Text(victim));
    EXPECT_FALSE(std::filesystem::is_symlink(entry));
    EXPECT_EQ("/home/rider/", Text(entry));
}

TEST(FileIo, FailuresAreReportedWithTheirReason) {
    test::TempDir dir;
    // A full disk.
    errno = 0;
    EXPECT_FALSE(AppendToFile("/dev/full", "x", 1));
    EXPECT_EQ(ENOSPC, errno);
    // A folder that does not exist: nothing is made.
    errno = 0;
    EXPECT_FALSE(ReplaceFile(dir.file("missing/out.csv"), "x", 1));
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
