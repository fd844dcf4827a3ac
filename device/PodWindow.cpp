/*
 * Picks the window size for newly opened links and keeps the queue of pod requests in flight. send
 * queues each written request's key, reply length and send time; receive reads input reports until
 * one answers the oldest. Every failure goes through broke, which keeps its reason for why().
 * abandon then leaves the link at one request at a time and drains late replies.
 */
#include "device/PodWindow.h"

#include <algorithm>
#include <cstdlib>

#include "device/PodLimits.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

namespace dornick {

namespace pod {

namespace {
// Zero means no size was set, so ConfiguredWindow reads the environment again on every call.
int g_windowSize = 0;

int WindowFromEnvironment() {
    const char* text = std::getenv("DORNICK_POD_WINDOW");
    if (!text || !*text) return kDefaultWindow;
    char* end = nullptr;
    // Trailing text such as "8x" leaves end on the 'x' and the value is ignored; an overflowing
    // number comes back as LONG_MAX and fails the range check.
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > kMaxWindow) {
        Trace("DORNICK_POD_WINDOW=%s is not a number from 1 to %d: ignored", text, kMaxWindow);
        return kDefaultWindow;
    }
    return static_cast<int>(value);
}
}  // namespace

int ConfiguredWindow() {
    return g_windowSize > 0 ? g_windowSize : WindowFromEnvironment();
}

void SetWindowSize(int size) {
    g_windowSize = std::clamp(size, 0, kMaxWindow);
}

}  // namespace pod

bool ReplyWindow::awaits(int key) const {
    return std::any_of(inFlight_.begin(), inFlight_.end(),
                       [key](const InFlight& f) { return f.key == key; });
}

bool ReplyWindow::broke(std::string why) {
    why_ = std::move(why);
    return false;
}

bool ReplyWindow::send(const ByteArray& report, int key, long replyLength) {
    if (!link_.isOpen()) return broke("the pod is not open");
    if (report.empty()) return broke("a request does not fit the pod's reports");
    // A request counts as in flight only once written, so a failed write leaves the queue as it
    // was.
    if (!link_.hidHandle->write(report.data(), report.size(), pod::kWriteTimeoutMs))
        return broke("a request could not be written");
    lastSentMs_ = clock().nowMs();
    sentAny_ = true;
    inFlight_.push_back({key, replyLength, lastSentMs_});
    return true;
}

bool ReplyWindow::receive(ByteArray& reply) {
    if (!link_.isOpen()) return broke("the pod is not open");
    if (inFlight_.empty()) return broke("a reply was awaited with no request in flight");
    const InFlight oldest = inFlight_.front();
    Clock& c = clock();
    // The deadline runs from when the oldest request was sent, not from this call, so time spent
    // sending later requests counts against it.
    const int64_t deadline = oldest.sentMs + pod::kWindowReplyTimeoutMs;
    ByteArray report(link_.podInSize);
    for (int stray = 0; stray < pod::kMaxUnmatchedReports;) {
        // Past the deadline the queue is still looked at once: a host that was held up does not
        // make a reply late that has come.
        const int64_t remaining = std::max<int64_t>(deadline - c.nowMs(), 0);
        std::fill(report.begin(), report.end(), 0xFF);
        const long read =
            link_.hidHandle->read(report.data(), report.size(), static_cast<int>(remaining));
        if (read < 0) return broke("a read failed");
        if (read == 0) {
            if (remaining == 0)
                return broke("no reply within " + std::to_string(pod::kWindowReplyTimeoutMs) +
                             " ms");
            // An empty read before the deadline costs no stray and waits again for the time left.
            continue;
        }
        const long got = std::min<long>(read, static_cast<long>(report.size()));
        const int key = keyOf_(report, got);
        if (key == oldest.key && got >= oldest.replyLength) {
            inFlight_.pop_front();
            reply = std::move(report);
            return true;
        }
        // A reply keyed for a later request, or the oldest one's own reply arriving shorter than
        // its replyLength, means the order can no longer be trusted.
        if (key >= 0 && awaits(key)) return broke("a reply came out of order or short");
        ++stray;
    }
    return broke("input reports that answer nothing kept coming");
}

void ReplyWindow::abandon(const std::string& what, const std::string& next) {
    Trace("pod: %s%s%s (%zu in flight); one request at a time from now on: %s", what.c_str(),
          why_.empty() ? "" : ": ", why_.c_str(), inFlight_.size(), next.c_str());
    link_.window = 1;
    inFlight_.clear();
    if (!sentAny_ || !link_.hidHandle || link_.podInSize == 0) return;
    // A reply that comes later than this would be too late for a request sent one at a time.
    Clock& c = clock();
    // Draining lasts until kReplyTimeoutMs after the last request sent; a read that returns data
    // or times out early just loops, and only a read error stops it.
    const int64_t until = lastSentMs_ + pod::kReplyTimeoutMs;
    ByteArray report(link_.podInSize);
    for (int64_t remaining; (remaining = until - c.nowMs()) > 0;) {
        if (link_.hidHandle->read(report.data(), report.size(), static_cast<int>(remaining)) < 0)
            return;  // the pod is gone: nothing more will come
    }
}

}  // namespace dornick
