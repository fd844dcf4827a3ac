#pragma once
// Pod requests in flight at once: a bounded window of requests sent ahead of their replies, so
// that the pod is never idle while the host waits.
//
// Nothing is taken on trust. Replies are taken in the order their requests went out, each one
// checked against its own request by what it carries (an instruction's sum, a memory read's
// address), and no two requests in flight carry the same, so that a reply that is missing shows
// as soon as the next one comes. A reply missing, late, out of order or short breaks the window:
// the link goes one request at a time for as long as it stays open, after every reply still on
// its way has been read and thrown away.
#include <cstdint>
#include <deque>
#include <string>

#include "device/DeviceLinks.h"

namespace dornick {

using ByteArray = std::vector<unsigned char>;

namespace pod {
// The window OpenPod gives a link: the one SetWindowSize set, else DORNICK_POD_WINDOW's
// (1 to kMaxWindow; another value is ignored and traced), else kDefaultWindow.
int ConfiguredWindow();
// Sets the window of the links opened from now on (1 to kMaxWindow); 0 goes back to the
// environment's.
void SetWindowSize(int size);
}  // namespace pod

class ReplyWindow {
public:
    // What a reply of `got` bytes carries that says which request it answers; -1 when it is
    // too short to say.
    using KeyOf = int (*)(const ByteArray& reply, long got);

    ReplyWindow(PodLink& link, KeyOf keyOf) : link_(link), keyOf_(keyOf) {}

    bool empty() const { return inFlight_.empty(); }
    bool full() const { return inFlight_.size() >= static_cast<size_t>(link_.window); }
    // Whether a request in flight waits for a reply carrying `key`.
    bool awaits(int key) const;
    // Writes `report`, whose reply carries `key` and is at least `replyLength` bytes long.
    // False (the window broken) when it cannot be built or written.
    bool send(const ByteArray& report, int key, long replyLength);
    // Takes the reply to the oldest request in flight; false when the window broke instead.
    bool receive(ByteArray& reply);
    // The link goes one request at a time from now on. Says so in the trace (`what`: the work
    // under way; `next`: what is done about it), then reads and drops input reports until
    // every reply to a request sent could have come, so that none is later taken for the reply
    // to another request.
    void abandon(const std::string& what, const std::string& next);
    // Why the window broke, for the trace.
    const std::string& why() const { return why_; }

private:
    struct InFlight {
        int key;
        long replyLength;
        int64_t sentMs;
    };
    bool broke(std::string why);

    PodLink& link_;
    KeyOf keyOf_;
    std::deque<InFlight> inFlight_;
    int64_t lastSentMs_ = 0;
    bool sentAny_ = false;
    std::string why_;
};

}  // namespace dornick
