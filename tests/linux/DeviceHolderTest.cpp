// Who holds a tty that would not open: without a lock to read, every other program with it open
// is named, not the first process that happens to have it (this one, a program only looking).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/devices/linux/DeviceHolder.h"

using namespace dornick;

namespace {

struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) slave = ::ptsname(master);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
};

// A child that opens `node` and keeps it open until it is killed; -1 when it could not open it.
pid_t OpenInChild(const std::string& node) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY);
        const char c = fd >= 0 ? 1 : 0;
        (void)!::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool opened = child > 0 && ::read(ready[0], &c, 1) == 1 && c == 1;
    ::close(ready[0]);
    return opened ? child : -1;
}

void End(pid_t child) {
    if (child <= 0) return;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

std::string Pid(pid_t pid) {
    return "(process " + std::to_string(pid) + ")";
}

}  // namespace

TEST(DeviceHolder, ATtyWithoutALockNamesTheOtherProgramsThatHaveItOpen) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    EXPECT_FALSE(DescribeDeviceHolder(pty.slave).has_value());  // nobody has it open

    // This process alone: it is named, there being no other.
    const int mine = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(mine, 0);
    std::optional<std::string> holder = DescribeDeviceHolder(pty.slave);
    ASSERT_TRUE(holder.has_value());
    EXPECT_NE(std::string::npos, holder->find(Pid(::getpid()))) << *holder;

    // Two other programs: both named, this one left out.
    const pid_t a = OpenInChild(pty.slave);
    const pid_t b = OpenInChild(pty.slave);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    holder = DescribeDeviceHolder(pty.slave);
    End(a);
    End(b);
    ASSERT_TRUE(holder.has_value());
    EXPECT_NE(std::string::npos, holder->find(Pid(a))) << *holder;
    EXPECT_NE(std::string::npos, holder->find(Pid(b))) << *holder;
    EXPECT_EQ(std::string::npos, holder->find(Pid(::getpid()))) << *holder;
    ::close(mine);
}
