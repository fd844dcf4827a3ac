#include "device/PodMapWrite.h"

#include <algorithm>
#include <string>

#include "device/PodLimits.h"
#include "platform/Clock.h"

namespace dornick {

PodMapWriter::PodMapWriter(PodLink& link, const ByteArray& map)
    : link_(link), map_(map), reads_(link, pod::MemoryReadReplyKey) {}

ByteArray PodMapWriter::Pair(int32_t offset) const {
    const int32_t size = static_cast<int32_t>(map_.size());
    const int32_t n = std::clamp(size - offset, 0, 2);
    return ByteArray(map_.begin() + offset, map_.begin() + offset + n);
}

bool PodMapWriter::WritePair(int32_t offset) {
    if (offset < 0 || offset >= static_cast<int32_t>(map_.size())) return false;
    if (link_.window > 1 && link_.isOpen()) {
        const Ahead ahead = WriteAhead(offset);
        if (ahead == Ahead::Verified) return true;
        const std::string what = "map pair at " + std::to_string(offset);
        // A pair that read back wrong was judged on its own reply: it counts as a failed
        // attempt, as it would one at a time (a write the pod lost shows just so).
        if (ahead == Ahead::Wrong) {
            reads_.abandon(what + " read back other than written", "the pair is tried again");
            return false;
        }
        reads_.abandon(what, "the pair is written again");
    }
    return OneAtATime(offset);
}

bool PodMapWriter::OneAtATime(int32_t offset) {
    const ByteArray pair = Pair(offset);
    const uint16_t address = static_cast<uint16_t>(offset);
    if (PodWrite(link_, address, pair) != kPodWriteSent) return false;
    clock().sleep(pod::kMemoryReadBackPauseMs);
    ByteArray readBack;
    PodRead(link_, address, static_cast<int>(pair.size()), readBack);
    return readBack.size() >= pair.size() && std::equal(pair.begin(), pair.end(), readBack.begin());
}

bool PodMapWriter::SendRead(int32_t offset) {
    const int count = static_cast<int>(Pair(offset).size());
    const uint16_t address = static_cast<uint16_t>(offset);
    return reads_.send(pod::MemoryReadReport(link_, address, count), address,
                       pod::MemoryReadReplyLength(count));
}

PodMapWriter::Ahead PodMapWriter::WriteAhead(int32_t offset) {
    Clock& c = clock();
    // Pairs come in order: the one asked for is the oldest written ahead, or the next to write.
    if ((written_.empty() ? nextWrite_ : written_.front().offset) != offset) return Ahead::Broken;
    const int32_t size = static_cast<int32_t>(map_.size());
    while (nextWrite_ < size && written_.size() < static_cast<size_t>(link_.window)) {
        const ByteArray report =
            pod::MemoryWriteReport(link_, static_cast<uint16_t>(nextWrite_), Pair(nextWrite_));
        if (report.empty() ||
            !link_.hidHandle->write(report.data(), report.size(), pod::kWriteTimeoutMs))
            return Ahead::Broken;
        written_.push_back({nextWrite_, c.nowMs(), false});
        nextWrite_ += static_cast<int32_t>(Pair(nextWrite_).size());
    }
    // Each read goes out once its pair has had the pause; the pair asked for waits for it.
    for (Written& w : written_) {
        if (w.readSent) continue;
        const int64_t due = w.atMs + pod::kMemoryReadBackPauseMs;
        if (&w == &written_.front()) c.sleep(due - c.nowMs());
        if (due > c.nowMs() || reads_.full()) break;
        if (!SendRead(w.offset)) return Ahead::Broken;
        w.readSent = true;
    }
    ByteArray reply;
    if (!reads_.receive(reply)) return Ahead::Broken;
    const ByteArray pair = Pair(offset);
    written_.pop_front();
    return std::equal(pair.begin(), pair.end(), reply.begin() + 4) ? Ahead::Verified : Ahead::Wrong;
}

}  // namespace dornick
