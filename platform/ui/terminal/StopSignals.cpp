#include "platform/ui/terminal/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dornick::ui {

namespace {
constexpr int kSignals[3] = {SIGINT, SIGHUP, SIGTERM};
// The write end, for the handler; -1 while no instance lives.
volatile sig_atomic_t g_writeFd = -1;

void OnSignal(int signalNumber) {
    StopSignals::request(signalNumber);
}
}  // namespace

void StopSignals::request(int signalNumber) {
    const int saved = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds enough requests.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

StopSignals::StopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    g_writeFd = fds[1];
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Device calls go on where they were; the loop sees the request after the step.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
    if (readFd_ < 0) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    ::close(readFd_);
}

int StopSignals::take() {
    if (readFd_ < 0) return 0;
    int last = 0;
    unsigned char buffer[16];
    for (;;) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        last = buffer[n - 1];
    }
    return last;
}

}  // namespace dornick::ui
