// Writing one ECU program page through the pod, and reading every byte of it back.
//
// While a page is being written, a read inside it gives 0xFF; once the write is done, the
// bytes read as programmed. So the write's end is found by polling a byte that is meant to
// be other than 0xFF. Every page that is written holds such a byte: a page of 0xFF bytes only
// is not written at all (programming can only clear bits, so writing 0xFF changes nothing).
//
// With a window, the loads of a page and the reads that verify it go out ahead of their
// replies. The page write goes out only once every load has been answered, and nothing crosses
// it until the polled byte shows it done. When the window breaks, the page is written again
// from its start, one instruction at a time.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "device/PodWindow.h"
#include "platform/Clock.h"

namespace dornick {

namespace {

using Instruction = std::array<uint8_t, 4>;
// Takes the answer to instruction `index` of a list; false: send no more of the list.
using OnAnswer = std::function<bool(size_t index, const ByteArray& answer)>;

enum class Sent { All, Stopped, NoAnswer };

// How one page's instructions go out: one at a time, each answered before the next (an answer
// that does not come within the reply time fails the page), or in a window (anything amiss
// breaks it, and the page is done again one at a time).
class Channel {
public:
    Channel(PodLink& link, bool windowed)
        : link_(link), windowed_(windowed), window_(link, pod::InstructionReplyKey) {}

    ReplyWindow& window() { return window_; }

    // Sends `list` in order and hands each answer to `onAnswer`, in order, until it returns
    // false; then no more of the list is sent (answers to what went out already are dropped).
    Sent Run(const std::vector<Instruction>& list, const OnAnswer& onAnswer) {
        return windowed_ ? Windowed(list, onAnswer) : OneAtATime(list, onAnswer);
    }

    // The program memory byte `index` of the page at word address `a`, or -1 with no answer.
    int ReadPageByte(uint16_t a, size_t index) {
        int read = -1;
        Run({ReadInstruction(a, index)}, [&](size_t, const ByteArray& answer) {
            read = answer[3];
            return true;
        });
        return read;
    }

    static Instruction ReadInstruction(uint16_t a, size_t index) {
        const uint16_t word = static_cast<uint16_t>(a + index / 2);
        return {index % 2 ? pod::kReadProgramHigh : pod::kReadProgramLow,
                static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF), 0x00};
    }

private:
    Sent OneAtATime(const std::vector<Instruction>& list, const OnAnswer& onAnswer) {
        ByteArray answer;
        for (size_t i = 0; i < list.size(); ++i) {
            answer.clear();
            if (PodInstruction(link_, ByteArray(list[i].begin(), list[i].end()), answer) !=
                    kPodDone ||
                answer.size() != 4)
                return Sent::NoAnswer;
            if (!onAnswer(i, answer)) return Sent::Stopped;
        }
        return Sent::All;
    }

    Sent Windowed(const std::vector<Instruction>& list, const OnAnswer& onAnswer) {
        size_t answered = 0;
        bool stopped = false;
        // Takes the oldest reply in flight and hands its answer on.
        auto take = [&] {
            ByteArray reply;
            if (!window_.receive(reply)) return false;
            const ByteArray answer(reply.begin() + 1, reply.begin() + 5);
            if (!stopped && !onAnswer(answered, answer)) stopped = true;
            ++answered;
            return true;
        };
        for (size_t i = 0; i < list.size() && !stopped; ++i) {
            const int sum = pod::InstructionSum(list[i].data());
            // Room in the window, and no instruction in flight whose reply carries the same sum.
            while (!window_.empty() && (window_.full() || window_.awaits(sum)) && !stopped)
                if (!take()) return Sent::NoAnswer;
            if (stopped) break;
            if (!window_.send(pod::InstructionReport(link_, list[i].data()), sum,
                              pod::kInstructionReplyLength))
                return Sent::NoAnswer;
        }
        while (!window_.empty())
            if (!take()) return Sent::NoAnswer;
        return stopped ? Sent::Stopped : Sent::All;
    }

    PodLink& link_;
    bool windowed_;
    ReplyWindow window_;
};

// No write can turn `read` into `wanted`: a bit that should be set is cleared.
bool BeyondMending(int read, uint8_t wanted) {
    return (wanted & ~read & 0xFF) != 0;
}

bool Ignore(size_t, const ByteArray&) {
    return true;
}

// Loads every word of `data` into the page buffer and writes the page at word address `a`.
// Words of 0xFFFF are loaded too: the buffer's content where nothing was loaded is the part's
// business, and a stray bit cleared there could not be set again.
Sent LoadAndWrite(Channel& ch, uint16_t a, const ByteArray& data) {
    std::vector<Instruction> loads;
    for (size_t w = 0; w < data.size() / 2; ++w) {
        const uint8_t word = static_cast<uint8_t>(w);
        loads.push_back({pod::kLoadPageLow, 0x00, word, data[2 * w]});
        loads.push_back({pod::kLoadPageHigh, 0x00, word, data[2 * w + 1]});
    }
    if (const Sent s = ch.Run(loads, Ignore); s != Sent::All) return s;
    return ch.Run(
        {{pod::kWritePage, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a & 0xFF), 0x00}},
        Ignore);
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
Check PollByte(Channel& ch, uint16_t a, const ByteArray& data, size_t index, int64_t start) {
    Clock& c = clock();
    for (;;) {
        c.sleep(pod::kPagePollMs);
        const Check check = Compare(ch.ReadPageByte(a, index), data[index]);
        if (check == Check::Right || check == Check::NoAnswer) return check;
        if (c.nowMs() - start >= pod::kPageReadBackTimeoutMs) return check;
    }
}

// Reads back every byte but `skip`; stops at the first wrong one, whose index goes to `wrong`.
Check ReadBack(Channel& ch, uint16_t a, const ByteArray& data, size_t skip, size_t& wrong) {
    std::vector<Instruction> reads;
    std::vector<size_t> indices;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i == skip) continue;
        reads.push_back(Channel::ReadInstruction(a, i));
        indices.push_back(i);
    }
    Check found = Check::Right;
    const Sent sent = ch.Run(reads, [&](size_t n, const ByteArray& answer) {
        const size_t i = indices[n];
        found = Compare(answer[3], data[i]);
        if (found == Check::Right) return true;
        wrong = i;
        return false;
    });
    return sent == Sent::NoAnswer ? Check::NoAnswer : found;
}

bool Erased(const ByteArray& data) {
    return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xFF; });
}

enum class PageEnd { Written, Failed, NoAnswer };

PageEnd ToEnd(Check check) {
    return check == Check::Right      ? PageEnd::Written
           : check == Check::NoAnswer ? PageEnd::NoAnswer
                                      : PageEnd::Failed;
}

PageEnd WriteAndVerify(Channel& ch, uint16_t a, const ByteArray& data) {
    const auto firstProgrammed =
        std::find_if(data.begin(), data.end(), [](uint8_t b) { return b != 0xFF; });
    constexpr size_t kNone = static_cast<size_t>(-1);
    if (Erased(data)) {
        size_t wrong = 0;
        return ToEnd(ReadBack(ch, a, data, kNone, wrong));
    }
    // The byte polled for the write's end: one meant to be other than 0xFF, so that reading
    // it as written shows this write done (after a failed write, the first byte found wrong).
    size_t poll = static_cast<size_t>(firstProgrammed - data.begin());
    for (int attempt = 0; attempt < pod::kPageWriteAttempts; ++attempt) {
        if (LoadAndWrite(ch, a, data) != Sent::All) return PageEnd::NoAnswer;
        Check check = PollByte(ch, a, data, poll, clock().nowMs());
        if (check == Check::Right) {
            size_t wrong = poll;
            check = ReadBack(ch, a, data, poll, wrong);
            if (check == Check::Right) return PageEnd::Written;
            poll = wrong;
        }
        // A wrong byte that is mendable is meant to be other than 0xFF, so it can be polled.
        if (check != Check::Mendable) return ToEnd(check);
    }
    return PageEnd::Failed;
}

}  // namespace

PodResult WritePage(PodLink& link, int page, const ByteArray& data) {
    if (data.empty() || data.size() > static_cast<size_t>(pod::kPageBytes) || data.size() % 2)
        return kPodFailed;
    // A page beyond 16-bit word addresses would wrap round onto the start of memory.
    if (page < 0 || page >= pod::kMaxPages) return kPodFailed;
    const uint16_t a = static_cast<uint16_t>(page * pod::kPageWords);
    if (link.window > 1 && link.isOpen()) {
        Channel windowed(link, true);
        const PageEnd end = WriteAndVerify(windowed, a, data);
        if (end != PageEnd::NoAnswer) return end == PageEnd::Written ? kPodDone : kPodFailed;
        windowed.window().abandon("page " + std::to_string(page),
                                  "the page is written again from its start");
    }
    Channel oneAtATime(link, false);
    return WriteAndVerify(oneAtATime, a, data) == PageEnd::Written ? kPodDone : kPodFailed;
}

int64_t PageRequests(const ByteArray& data) {
    const int64_t n = static_cast<int64_t>(data.size());
    return Erased(data) ? n : 2 * n + 1;
}

}  // namespace dornick
