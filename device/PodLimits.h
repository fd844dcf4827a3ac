#pragma once
// Bounds on every wait of the pod protocol. The pod answers a report within a few
// milliseconds, an ECU erases its memory in about 10 ms and programs a page in about 5 ms;
// each bound leaves ample room above that and turns a silent pod or a stuck ECU into a
// reported failure instead of a hang.
#include <cstdint>

namespace dornick::pod {

// One output report must be taken by the pod within this time.
inline constexpr int kWriteTimeoutMs = 1000;
// The matching reply to one request must arrive within this time of the request.
inline constexpr int64_t kReplyTimeoutMs = 1000;
// Input reports that match nothing (or read calls that fail) tolerated while waiting for one
// reply; a pod's input queue holds far fewer stale reports than this.
inline constexpr int kMaxUnmatchedReports = 256;
// Attempts at programming mode (release, entry, Programming Enable), about 120 ms each.
inline constexpr int kProgrammingModeAttempts = 16;
// Time from the Chip Erase instruction by which the first program byte must read erased.
inline constexpr int64_t kChipEraseTimeoutMs = 2000;
// Time from Write Program Memory Page by which the polled byte must read back as written.
inline constexpr int64_t kPageReadBackTimeoutMs = 1000;
// Writes of one page before it counts as failed. A byte that did not take (a lost load, a
// supply dip) is mended by writing the page again; a fault still there on the third write is
// not a passing one, and further writes without an erase only wear the cells. A byte with a
// bit cleared that should be set is never written again: programming cannot set bits.
inline constexpr int kPageWriteAttempts = 3;

// Requests in flight at once: sent ahead of their replies so that the pod never waits for the
// host. The kernel keeps 64 input reports per open hidraw node and drops what comes beyond;
// 32 replies in flight leave room for the stray reports a pod may send besides.
inline constexpr int kMaxWindow = 32;
inline constexpr int kDefaultWindow = kMaxWindow;
// A reply in a window must be there this long after its request went out. A pod answers within
// a few milliseconds; one that keeps a reply longer is not trusted with a window.
inline constexpr int64_t kWindowReplyTimeoutMs = 100;

}  // namespace dornick::pod
