#include "analysis/LargePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace dornick::analysis {
namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// Gaps up to a page between two spans are the allocator's own bookkeeping.
constexpr std::uintptr_t kGap = 4096;
// Linux 6.1: make the range large pages now, even where the allocator has already written a
// header into it (a plain advice would then leave the whole 2 MiB in small pages).
constexpr int kCollapse = 25;  // MADV_COLLAPSE

void Advise(std::uintptr_t begin, std::uintptr_t end) {
    begin = (begin + kLargePage - 1) & ~(kLargePage - 1);
    end &= ~(kLargePage - 1);
    if (end <= begin) return;
    void* at = reinterpret_cast<void*>(begin);
    if (madvise(at, end - begin, MADV_HUGEPAGE) == 0) madvise(at, end - begin, kCollapse);
}

}  // namespace

void UseLargePages(std::vector<MemorySpan> spans) {
    std::erase_if(spans, [](const MemorySpan& s) { return s.data == nullptr || s.bytes == 0; });
    std::sort(spans.begin(), spans.end(),
              [](const MemorySpan& a, const MemorySpan& b) { return a.data < b.data; });
    std::uintptr_t begin = 0, end = 0;
    for (const MemorySpan& s : spans) {
        const auto b = reinterpret_cast<std::uintptr_t>(s.data), e = b + s.bytes;
        if (end != 0 && b <= end + kGap) {
            end = std::max(end, e);
            continue;
        }
        if (end != 0) Advise(begin, end);
        begin = b;
        end = e;
    }
    if (end != 0) Advise(begin, end);
}

}  // namespace dornick::analysis
