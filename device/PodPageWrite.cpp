// Writing one ECU program page through the pod, and reading every byte of it back.
//
// While a page is being written, a read inside it gives 0xFF; once the write is done, the
// bytes read as programmed. So the write's end is found by polling a byte that is meant to
// be other than 0xFF. Every page that is written holds such a byte: a page of 0xFF bytes only
// is not written at all (programming can only clear bits, so writing 0xFF changes nothing).
#include <algorithm>

#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "platform/Clock.h"

namespace dornick {

namespace {

// No write can turn `read` into `wanted`: a bit that should be set is cleared.
bool BeyondMending(int read, uint8_t wanted) {
    return (wanted & ~read & 0xFF) != 0;
}

// Loads every word of `data` into the page buffer and writes the page at word address `a`.
// Words of 0xFFFF are loaded too: the buffer's content where nothing was loaded is the part's
// business, and a stray bit cleared there could not be set again.
bool LoadAndWrite(PodLink& link, uint16_t a, const ByteArray& data) {
    ByteArray answer;
    for (size_t w = 0; w < data.size() / 2; ++w) {
        const uint8_t word = static_cast<uint8_t>(w);
        if (PodInstruction(link, {pod::kLoadPageLow, 0x00, word, data[2 * w]}, answer) !=
                kPodDone ||
            PodInstruction(link, {pod::kLoadPageHigh, 0x00, word, data[2 * w + 1]}, answer) !=
                kPodDone)
            return false;
    }
    return PodInstruction(link,
                          {pod::kWritePage, static_cast<uint8_t>(a >> 8),
                           static_cast<uint8_t>(a & 0xFF), 0x00},
                          answer) == kPodDone;
}

int ReadPageByte(PodLink& link, uint16_t a, size_t index) {
    return ReadProgramByte(link, static_cast<uint16_t>(a + index / 2), index % 2 == 1);
}

enum class Check { Right, Mendable, Unmendable, NoAnswer };

Check Compare(int read, uint8_t wanted) {
    if (read < 0) return Check::NoAnswer;
    if (read == wanted) return Check::Right;
    return BeyondMending(read, wanted) ? Check::Unmendable : Check::Mendable;
}

// Polls byte `index` (meant to be other than 0xFF) until it reads as `data` has it, for at
// most the read-back time from `start`; when it never did, the last read is judged. What a
// part answers while it is busy is not taken as its last word.
Check PollByte(PodLink& link, uint16_t a, const ByteArray& data, size_t index, int64_t start) {
    Clock& c = clock();
    for (;;) {
        c.sleep(pod::kPagePollMs);
        const Check check = Compare(ReadPageByte(link, a, index), data[index]);
        if (check == Check::Right || check == Check::NoAnswer) return check;
        if (c.nowMs() - start >= pod::kPageReadBackTimeoutMs) return check;
    }
}

// Reads back every byte but `skip`; stops at the first wrong one, whose index goes to `wrong`.
Check ReadBack(PodLink& link, uint16_t a, const ByteArray& data, size_t skip, size_t& wrong) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (i == skip) continue;
        const Check check = Compare(ReadPageByte(link, a, i), data[i]);
        if (check == Check::Right) continue;
        wrong = i;
        return check;
    }
    return Check::Right;
}

}  // namespace

PodResult WritePage(PodLink& link, int page, const ByteArray& data) {
    if (data.empty() || data.size() > static_cast<size_t>(pod::kPageBytes) || data.size() % 2)
        return kPodFailed;
    // A page beyond 16-bit word addresses would wrap round onto the start of memory.
    if (page < 0 || page >= pod::kMaxPages) return kPodFailed;
    const uint16_t a = static_cast<uint16_t>(page * pod::kPageWords);
    const auto firstProgrammed =
        std::find_if(data.begin(), data.end(), [](uint8_t b) { return b != 0xFF; });
    constexpr size_t kNone = static_cast<size_t>(-1);
    if (firstProgrammed == data.end()) {
        size_t wrong = 0;
        return ReadBack(link, a, data, kNone, wrong) == Check::Right ? kPodDone : kPodFailed;
    }
    // The byte polled for the write's end: one meant to be other than 0xFF, so that reading
    // it as written shows this write done (after a failed write, the first byte found wrong).
    size_t poll = static_cast<size_t>(firstProgrammed - data.begin());
    for (int attempt = 0; attempt < pod::kPageWriteAttempts; ++attempt) {
        if (!LoadAndWrite(link, a, data)) return kPodFailed;
        Check check = PollByte(link, a, data, poll, clock().nowMs());
        if (check == Check::Right) {
            size_t wrong = poll;
            check = ReadBack(link, a, data, poll, wrong);
            if (check == Check::Right) return kPodDone;
            poll = wrong;
        }
        // A wrong byte that is mendable is meant to be other than 0xFF, so it can be polled.
        if (check != Check::Mendable) return kPodFailed;
    }
    return kPodFailed;
}

}  // namespace dornick
