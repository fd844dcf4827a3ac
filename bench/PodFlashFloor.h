#pragma once
// The floor a flash through the pod cannot go below: every report and reply at the link's
// latency, the reads that poll the erase and each page write and verify the pages, the waits
// the protocol prescribes, and the timer ticks between steps.
#include <cstdint>
#include <vector>

#include "device/PodProtocol.h"
#include "sim/PodSim.h"

namespace dornick {

struct FlashCounts {
    int64_t reports = 0, replies = 0, entries = 0, ticks = 0;
    // Reads of program memory: polls of the erase, polls of a page being written (the same
    // read repeated right after Write Page), and the reads that verify the pages.
    int64_t erasePolls = 0, pagePolls = 0, verifyReads = 0, pageWrites = 0;
};

// What the pod was sent, by kind (ticks are the caller's to add).
inline FlashCounts CountReports(const sim::PodSim& pod) {
    FlashCounts c;
    enum { Erasing, Polling, Verifying } phase = Erasing;
    std::vector<uint8_t> polled;
    for (const sim::PodReport& r : pod.reports()) {
        ++c.reports;
        if (r.bytes[1] == pod::kProgrammingEntry) ++c.entries;
        if (r.bytes[1] != pod::kInstruction) continue;
        ++c.replies;
        const std::vector<uint8_t> instruction(r.bytes.begin() + 2, r.bytes.begin() + 6);
        if (instruction[0] == pod::kWritePage) {
            ++c.pageWrites;
            phase = Polling;
            polled.clear();
        }
        if (instruction[0] != pod::kReadProgramLow && instruction[0] != pod::kReadProgramHigh)
            continue;
        if (phase == Polling && (polled.empty() || polled == instruction)) {
            polled = instruction;
            ++c.pagePolls;
            continue;
        }
        if (phase == Polling) phase = Verifying;
        ++(phase == Erasing ? c.erasePolls : c.verifyReads);
    }
    return c;
}

inline int64_t FloorMs(const FlashCounts& c, int latencyMs) {
    return (c.reports + c.replies) * latencyMs +
           c.entries * (pod::kReleaseToEntryMs + pod::kEntryToEnableMs) +
           c.erasePolls * pod::kBusyPollMs + c.pagePolls * pod::kPagePollMs + c.ticks;
}

}  // namespace dornick
