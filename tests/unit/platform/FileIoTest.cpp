// Whole-file reads and writes, the atomic replace the library's own files use, and the trace
// a user can switch on for a bug report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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
// is followed, and a device is written as it is. The new file has no name until it is complete
// (a hidden one beside it where the file system has no unnamed files).
TEST(FileIo, ReplacementFileTakesThePlaceOnlyWhenComplete) {
    test::TempDir dir;
    const std::string old = dir.file("out/ride.csv", "last week's export\n");
    for (const bool named : {false, true}) {
        {
            ReplacementFile file;
            if (named) file.useNamedFile();
            ASSERT_TRUE(file.open(old));
            ASSERT_TRUE(file.write("half", 4));
            EXPECT_EQ("last week's export\n", Text(old));
            EXPECT_EQ(named ? 2u : 1u, FilesIn(dir.file("out")));
        }  // gone without a commit: nothing changed, nothing left beside
        EXPECT_EQ("last week's export\n", Text(old));
        EXPECT_EQ(1u, FilesIn(dir.file("out")));
        ReplacementFile file;
        if (named) file.useNamedFile();
        ASSERT_TRUE(file.open(dir.file("out/new.csv")));
        ASSERT_TRUE(file.write("new\n", 4));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ("new\n", Text(dir.file("out/new.csv")));
        EXPECT_EQ(2u, FilesIn(dir.file("out")));
        std::filesystem::remove(dir.file("out/new.csv"));
    }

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

// A file replaced keeps its permission bits (a private export stays private), and its owner and
// group where this user may give them.
TEST(FileIo, AReplacedFileKeepsItsModeAndOwner) {
    test::TempDir dir;
    const bool root = ::geteuid() == 0;
    for (const bool named : {false, true}) {
        for (const mode_t mode : {0600, 0640, 0444}) {
            const std::string path = dir.file("out/ride.csv", "old\n");
            ASSERT_EQ(0, ::chmod(path.c_str(), mode));
            if (root) {
                ASSERT_EQ(0, ::chown(path.c_str(), 12345, 23456));
            }
            ReplacementFile file;
            if (named) file.useNamedFile();
            ASSERT_TRUE(file.open(path));
            ASSERT_TRUE(file.write("new\n", 4));
            ASSERT_TRUE(file.commit());
            EXPECT_EQ("new\n", Text(path));
            struct stat st {};
            ASSERT_EQ(0, ::stat(path.c_str(), &st));
            EXPECT_EQ(mode, st.st_mode & 07777) << std::oct << mode << (named ? " named" : "");
            if (root) {
                EXPECT_EQ(12345u, st.st_uid);
                EXPECT_EQ(23456u, st.st_gid);
            }
            std::filesystem::remove(path);
        }
    }
}

namespace {
// Starts a writer of a replacement for `path` in a process of its own, which is killed (as by
// kill -9) once it has written a megabyte. The folder as it is left.
void KillAWriter(const std::string& path, bool named) {
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacementFile file;
        if (named) file.useNamedFile();
        const std::string chunk(1 << 20, 'x');
        if (!file.open(path) || !file.write(chunk.data(), chunk.size())) ::_exit(1);
        (void)!::write(ready[1], "w", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(1, ::read(ready[0], &c, 1));
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
}
}  // namespace

// A writer killed before its commit leaves the old file as it was and no file beside it; where
// the file system has no unnamed files, the hidden one it leaves is removed once it is a day old,
// when the folder is next written to. Nothing else there is touched.
TEST(FileIo, AWriterKilledLeavesNothingBehind) {
    test::TempDir dir;
    const std::string path = dir.file("out/ride.csv", "last week's export\n");
    KillAWriter(path, false);
    EXPECT_EQ("last week's export\n", Text(path));
    EXPECT_EQ(1u, FilesIn(dir.file("out")));

    KillAWriter(path, true);
    EXPECT_EQ("last week's export\n", Text(path));
    std::string left;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("out"))) {
        if (e.path().filename() != "ride.csv") left = e.path().filename();
    }
    ASSERT_EQ(0u, left.rfind(".ride.csv.", 0)) << left;

    // Hidden files of the same pattern and of others, old and new.
    const std::string others[] = {".ride.csv.77.3.tmp", ".notes.tmp", ".ride.csv.x.3.tmp",
                                  "ride.csv.77.3.tmp"};
    for (const std::string& name : others) dir.file("out/" + name, "someone else's");
    const timespec twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0},
                                    {::time(nullptr) - 2 * 86400, 0}};
    for (const std::string& name : others)
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, dir.file("out/" + name).c_str(), twoDaysAgo, 0));
    dir.file("out/.ride.csv.78.0.tmp", "written a moment ago");
    // A day old: the killed writer's, and the one of the pattern among the others.
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, dir.file("out/" + left).c_str(), twoDaysAgo, 0));
    ReplacementFile file;
    ASSERT_TRUE(file.open(dir.file("out/other.csv")));
    file.discard();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{".notes.tmp", ".ride.csv.78.0.tmp", ".ride.csv.x.3.tmp",
                                        "ride.csv", "ride.csv.77.3.tmp"}),
              names);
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
