#pragma once
// Writing a map into the pod's memory a pair of bytes at a time, each pair read back.
//
// One at a time, a pair is written, read back the read-back pause later, and judged. With a
// window, the pairs after the one asked for are written ahead of it and read back as soon as
// their pause is over, so that the pod is never idle while the host waits; every pair is still
// judged on its own read-back, at its own turn. A read-back that differs, or a reply that goes
// astray, ends the window for the rest of the map.
#include <cstdint>
#include <deque>

#include "device/PodProtocol.h"
#include "device/PodWindow.h"

namespace dornick {

class PodMapWriter {
public:
    // `map` must outlive the writer.
    PodMapWriter(PodLink& link, const ByteArray& map);

    // Writes the pair at `offset` (the map's bytes offset and offset + 1, or the last byte
    // alone) at that address and reads it back: true when it read back as written. Pairs are
    // asked for in order; after a false the same pair may be asked for again.
    bool WritePair(int32_t offset);

private:
    enum class Ahead { Verified, Wrong, Broken };
    Ahead WriteAhead(int32_t offset);
    bool OneAtATime(int32_t offset);
    ByteArray Pair(int32_t offset) const;
    bool SendRead(int32_t offset);

    PodLink& link_;
    const ByteArray& map_;
    ReplyWindow reads_;
    struct Written {
        int32_t offset;
        int64_t atMs;
        bool readSent;
    };
    // Pairs written ahead and not judged yet, in order.
    std::deque<Written> written_;
    int32_t nextWrite_ = 0;
};

}  // namespace dornick
