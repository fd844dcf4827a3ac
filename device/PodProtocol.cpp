/*
 * Builds the pod's HID output reports and matches its input reports to requests. It has three
 * kinds of request: memory writes, memory reads and four-byte ECU instructions. Reads and
 * instructions both send a report and then wait in AwaitReply, skipping input reports until one
 * carries the right key. For a memory read the key is the echoed address; for an instruction it is
 * InstructionSum. On top of PodInstruction sit programming-mode entry, program-byte reads, chip
 * erase and ECU release, which all share the link's handle and report sizes.
 */
#include "device/PodProtocol.h"

#include <algorithm>
#include <functional>

#include "device/PodLimits.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

namespace dornick {

namespace {

// One report: `bytes` from byte 0 on, the rest of podOutSize zero. Empty when the pod is not
// open or its report size is too small for the command.
ByteArray Report(const PodLink& link, std::initializer_list<uint8_t> bytes) {
    // Report sizes come from the opened device, so a command longer than podOutSize yields an
    // empty report, and senders treat an empty report as a failure.
    if (!link.hidHandle || link.podOutSize < bytes.size()) return {};
    ByteArray report(link.podOutSize, 0);
    std::copy(bytes.begin(), bytes.end(), report.begin());
    return report;
}

uint8_t High(uint16_t address) {
    return static_cast<uint8_t>(address >> 8);
}
uint8_t Low(uint16_t address) {
    return static_cast<uint8_t>(address & 0xFF);
}

}  // namespace

namespace pod {

// The key that an instruction's reply carries in byte 5: the modulo-256 sum of kInstruction and
// the four instruction bytes. Two instructions whose bytes are a reordering of each other
// therefore share a key.
uint8_t InstructionSum(const uint8_t instruction[4]) {
    unsigned sum = kInstruction;
    for (int i = 0; i < 4; ++i) sum += instruction[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

ByteArray MemoryWriteReport(const PodLink& link, uint16_t address, const ByteArray& data) {
    // The byte count is folded into the command byte as kMemoryWrite + n, so at most
    // kMaxMemoryBytes are sent and any extra data is dropped.
    const size_t n = std::min<size_t>(data.size(), kMaxMemoryBytes);
    // The four header bytes come before the data, so the report must hold 4 + n bytes.
    if (link.podOutSize < 4 + n) return {};
    ByteArray report =
        Report(link, {0, static_cast<uint8_t>(kMemoryWrite + n), High(address), Low(address)});
    if (!report.empty())
        std::copy(data.begin(), data.begin() + static_cast<long>(n), report.begin() + 4);
    return report;
}

ByteArray MemoryReadReport(const PodLink& link, uint16_t address, int count) {
    return Report(link,
                  {0, static_cast<uint8_t>(kMemoryRead + count), High(address), Low(address)});
}

ByteArray InstructionReport(const PodLink& link, const uint8_t instruction[4]) {
    return Report(
        link, {0, kInstruction, instruction[0], instruction[1], instruction[2], instruction[3]});
}

int InstructionReplyKey(const ByteArray& reply, long got) {
    return got >= kInstructionReplyLength ? reply[5] : -1;
}

// The address is echoed big-endian in bytes 2 and 3; bytes 0x01 and 0x2C give the key 300.
int MemoryReadReplyKey(const ByteArray& reply, long got) {
    return got >= 4 ? reply[2] << 8 | reply[3] : -1;
}

}  // namespace pod

namespace {

bool Send(PodLink& link, const ByteArray& report) {
    return !report.empty() &&
           link.hidHandle->write(report.data(), report.size(), pod::kWriteTimeoutMs);
}

// A report that cannot be built counts as a failed write.
bool SendReport(PodLink& link, std::initializer_list<uint8_t> bytes) {
    return Send(link, Report(link, bytes));
}

// Reads input reports until one satisfies `matches` (given the report and the bytes stored),
// skipping the others; false when none did within the reply time or the unmatched-report
// allowance.
bool AwaitReply(PodLink& link, const std::function<bool(const ByteArray&, long)>& matches,
                ByteArray& reply) {
    Clock& c = clock();
    const int64_t deadline = c.nowMs() + pod::kReplyTimeoutMs;
    ByteArray report(link.podInSize);
    // Only reports that arrive but do not match, and failed reads, count toward the allowance; the
    // deadline bounds the whole wait.
    for (int unmatched = 0; unmatched < pod::kMaxUnmatchedReports;) {
        const int64_t remaining = deadline - c.nowMs();
        if (remaining <= 0) return false;
        // Refilled before each read, so bytes past what this read stored cannot carry a key left
        // over from an earlier report.
        std::fill(report.begin(), report.end(), 0xFF);
        const long got =
            link.hidHandle->read(report.data(), report.size(), static_cast<int>(remaining));
        // A read that returns zero bytes ends the wait at once, while a negative result only
        // counts as unmatched.
        if (got == 0) return false;
        if (got > 0 && matches(report, std::min<long>(got, static_cast<long>(report.size())))) {
            reply = std::move(report);
            return true;
        }
        ++unmatched;
    }
    return false;
}

PodResult Instruction(PodLink& link, std::initializer_list<uint8_t> bytes, ByteArray& answer) {
    return PodInstruction(link, ByteArray(bytes), answer);
}

// The ECU's answer byte at `index`, or -1 when the answer is missing (pod not open).
int AnswerByte(const ByteArray& answer, size_t index) {
    return answer.size() == 4 ? answer[index] : -1;
}

}  // namespace

PodWriteResult PodWrite(PodLink& link, uint16_t address, const ByteArray& data) {
    if (!link.hidHandle) return kPodNotOpen;
    Send(link, pod::MemoryWriteReport(link, address, data));
    return kPodWriteSent;
}

int PodRead(PodLink& link, uint16_t address, int count, ByteArray& out) {
    if (!link.hidHandle) return 1;
    if (count < 1 || count > pod::kMaxMemoryBytes) return 1;
    if (!Send(link, pod::MemoryReadReport(link, address, count))) return 1;
    const long needed = pod::MemoryReadReplyLength(count);
    ByteArray reply;
    auto echoesAddress = [&](const ByteArray& r, long got) {
        return got >= needed && pod::MemoryReadReplyKey(r, got) == address;
    };
    if (!AwaitReply(link, echoesAddress, reply)) return 1;
    // The data bytes follow the four header bytes, up to the length that the match required.
    out.assign(reply.begin() + 4, reply.begin() + needed);
    return 1;
}

PodResult PodInstruction(PodLink& link, const ByteArray& instruction, ByteArray& answer) {
    if (!link.hidHandle) return kPodDone;
    if (instruction.size() != 4) return kPodFailed;
    // The expected key is computed from the instruction before sending, and AwaitReply skips any
    // reply carrying a different sum.
    const uint8_t expected = pod::InstructionSum(instruction.data());
    if (!Send(link, pod::InstructionReport(link, instruction.data()))) return kPodFailed;
    ByteArray reply;
    auto sumMatches = [&](const ByteArray& r, long got) {
        return pod::InstructionReplyKey(r, got) == expected;
    };
    if (!AwaitReply(link, sumMatches, reply)) {
        Trace("pod: no answer to instruction %02X %02X %02X %02X", instruction[0], instruction[1],
              instruction[2], instruction[3]);
        return kPodFailed;
    }
    // Bytes 1 to 4 of the reply are the ECU's four answer bytes, which AnswerByte indexes.
    answer.assign(reply.begin() + 1, reply.begin() + 5);
    return kPodDone;
}

PodResult EnterProgrammingMode(PodLink& link) {
    Clock& c = clock();
    // Each attempt releases the ECU, sends the entry report and then Programming Enable; the ECU
    // counts as in sync when answer byte 2 equals kInSync.
    for (int attempt = 0; attempt < pod::kProgrammingModeAttempts; ++attempt) {
        SendReport(link, {0, pod::kRelease});
        c.sleep(pod::kReleaseToEntryMs);
        // The pause before Programming Enable is taken only when the entry report went out.
        if (SendReport(link, {0, pod::kProgrammingEntry})) c.sleep(pod::kEntryToEnableMs);
        ByteArray answer;
        const uint8_t* pe = pod::kProgrammingEnable;
        if (!Instruction(link, {pe[0], pe[1], pe[2], pe[3]}, answer)) return kPodFailed;
        if (AnswerByte(answer, 2) == pod::kInSync) return kPodDone;
    }
    Trace("pod: the ECU did not answer Programming Enable in %d attempts",
          pod::kProgrammingModeAttempts);
    return kPodFailed;
}

// Returns answer byte 3, the addressed byte, or -1 when there is no four-byte answer.
int ReadProgramByte(PodLink& link, uint16_t wordAddress, bool highByte) {
    ByteArray answer;
    const uint8_t op = highByte ? pod::kReadProgramHigh : pod::kReadProgramLow;
    if (!Instruction(link,
                     {op, static_cast<uint8_t>(wordAddress >> 8),
                      static_cast<uint8_t>(wordAddress & 0xFF), 0x00},
                     answer))
        return -1;
    return AnswerByte(answer, 3);
}

PodResult ChipErase(PodLink& link) {
    ByteArray answer;
    const uint8_t* ce = pod::kChipErase;
    if (!Instruction(link, {ce[0], ce[1], ce[2], ce[3]}, answer)) return kPodFailed;
    // The first program byte reads erased once the erase is done.
    Clock& c = clock();
    const int64_t start = c.nowMs();
    for (;;) {
        // The sleep comes before each poll, so the first read happens at least kBusyPollMs after
        // the erase instruction.
        c.sleep(pod::kBusyPollMs);
        const int first = ReadProgramByte(link, 0, false);
        if (first < 0) return kPodFailed;
        if (first == 0xFF) return kPodDone;
        if (c.nowMs() - start >= pod::kChipEraseTimeoutMs) {
            Trace("pod: the erase did not complete in %lld ms",
                  static_cast<long long>(pod::kChipEraseTimeoutMs));
            return kPodFailed;
        }
    }
}

void ReleaseEcu(PodLink& link) {
    // An ECU left in reset does not run: behind a report stuck in the kernel the release
    // stays queued, however long that one takes and also after the pod is closed, and is
    // written once it ends.
    const ByteArray report = Report(link, {0, pod::kRelease});
    // An empty report means the pod is not open or its reports are too small, so nothing is
    // queued.
    if (!report.empty())
        link.hidHandle->writeLast(report.data(), report.size(), pod::kWriteTimeoutMs);
}

}  // namespace dornick
