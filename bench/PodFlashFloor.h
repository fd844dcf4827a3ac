#pragma once
// The floors of a flash and of a map write through the pod, from the image (or the map's
// size) and the protocol alone, never from the reports a run happened to send: every request
// the protocol needs at the least, at the pod's pace, and the waits it prescribes.
//
// A flash at the least: release, programming entry and Programming Enable (100 ms and 20 ms
// between them), Chip Erase and one poll of it (100 ms before it); then per page holding data
// a load per byte, the page write, one poll and a read of every other byte, per erased page a
// read of every byte; the release at the end; and the dialog's 1-ms steps (programming mode,
// erase, one per page). A map write: per pair a write and a read, 10 ms between them, one 1-ms
// step per pair.
//
// One at a time, every request and every reply take the pace in turn. In a window the replies
// come while the pod takes the next requests, and the map's pauses pass while it takes the
// pairs ahead: the pod's pace over the requests is the floor, with the waits and steps during
// which nothing can be sent.
#include <algorithm>
#include <cstdint>

#include "device/PodProtocol.h"

namespace dornick {

struct PodFloor {
    int64_t requests = 0;
    int64_t replies = 0;
    // Prescribed waits and steps, one at a time and in a window.
    int64_t waitsMs = 0;
    int64_t windowedWaitsMs = 0;

    int64_t oneAtATimeMs(int paceMs) const { return (requests + replies) * paceMs + waitsMs; }
    int64_t windowedMs(int paceMs) const { return requests * paceMs + windowedWaitsMs; }
};

inline PodFloor FlashFloor(const ByteArray& image) {
    PodFloor f;
    // Release and entry (no replies), Programming Enable, Chip Erase, one poll; the release.
    f.requests = 6;
    f.replies = 3;
    f.waitsMs = pod::kReleaseToEntryMs + pod::kEntryToEnableMs + pod::kBusyPollMs + 2;
    for (size_t at = 0; at < image.size(); at += pod::kPageBytes) {
        const auto begin = image.begin() + static_cast<long>(at);
        const auto end =
            image.begin() + static_cast<long>(std::min(at + pod::kPageBytes, image.size()));
        const int64_t n = end - begin;
        const bool erased = std::all_of(begin, end, [](uint8_t b) { return b == 0xFF; });
        const int64_t requests = erased ? n : 2 * n + 1;
        f.requests += requests;
        f.replies += requests;
        f.waitsMs += 1;
    }
    f.windowedWaitsMs = f.waitsMs;
    return f;
}

inline PodFloor MapFloor(size_t bytes) {
    PodFloor f;
    const int64_t pairs = static_cast<int64_t>((bytes + 1) / 2);
    f.requests = 2 * pairs;
    f.replies = pairs;
    f.waitsMs = pairs * (pod::kMemoryReadBackPauseMs + 1);
    f.windowedWaitsMs = pairs;
    return f;
}

}  // namespace dornick
