/*
 * Writes trace lines to the sink chosen by DORNICK_TRACE, which Sink reads once on first use and
 * ResetTrace forgets.
 */
#include "platform/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dornick {

namespace {

struct TraceSink {
    bool read = false;
    int fd = -1;
    bool ownFd = false;
};

TraceSink& Sink() {
    static TraceSink sink;
    if (!sink.read) {
        sink.read = true;
        const char* where = std::getenv("DORNICK_TRACE");
        // Unset, empty or "0" leaves fd at -1, so every trace call returns at once.
        if (!where || !*where || std::strcmp(where, "0") == 0) return sink;
        if (std::strcmp(where, "1") == 0 || std::strcmp(where, "stderr") == 0) {
            sink.fd = STDERR_FILENO;
        } else {
            sink.fd = ::open(where, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
            // Only a file opened here is owned, so ResetTrace never closes the standard error
            // stream. A failed open leaves tracing off.
            sink.ownFd = sink.fd >= 0;
        }
    }
    return sink;
}

}  // namespace

bool TraceEnabled() { return Sink().fd >= 0; }

void Trace(const char* format, ...) {
    const int fd = Sink().fd;
    if (fd < 0) return;
    // errno is kept so that a trace between a failing call and its caller's check leaves the error
    // unchanged.
    const int saved = errno;
    using namespace std::chrono;
    const long long ms =
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    char line[1024];
    int n = std::snprintf(line, sizeof line, "dornick %lld.%03lld: ", ms / 1000, ms % 1000);
    va_list args;
    va_start(args, format);
    const int m = std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n) - 1, format, args);
    va_end(args);
    // vsnprintf reports the untruncated length, so n is clamped. With an overlong message, n
    // becomes 1022, the newline goes there, and 1023 bytes are written.
    n = std::min<int>(n + std::max(m, 0), static_cast<int>(sizeof line) - 2);
    line[n++] = '\n';
    // One write per line, so that lines from a crash's last moments stay whole.
    [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<size_t>(n));
    errno = saved;
}

void TraceErrno(const char* what, int error) {
    if (!TraceEnabled()) return;
    Trace("%s: %s (errno %d)", what, std::strerror(error), error);
}

void ResetTrace() {
    TraceSink& sink = Sink();
    if (sink.ownFd) ::close(sink.fd);
    sink = TraceSink{};
}

}  // namespace dornick
