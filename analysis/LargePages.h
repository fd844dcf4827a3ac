#pragma once
// Backs freshly reserved column memory with 2 MiB pages. Filling a hundred megabytes of
// columns page by page costs a fault per 4 KiB otherwise, and on a virtual machine a fault costs
// microseconds: more than the decoding itself.
#include <cstddef>
#include <vector>

namespace dornick::analysis {

struct MemorySpan {
    const void* data;
    std::size_t bytes;
};

// Spans that lie next to each other (as the allocator hands out large blocks one after the other)
// are taken together; the whole 2 MiB pages inside each run are made large pages now, before
// they are written. Best effort: where the system declines, the memory stays as it was.
void UseLargePages(std::vector<MemorySpan> spans);

}  // namespace dornick::analysis
