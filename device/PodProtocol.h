#pragma once
// The pod's reports: memory writes and reads of its map memory, programming instructions
// passed to the ECU's microcontroller, and the release and entry reports around programming
// mode. Every report is podOutSize bytes with byte 0 = report id 0; replies are matched by
// their content, other input reports are skipped.
#include <cstdint>
#include <vector>

#include "device/DeviceLinks.h"

namespace dornick {

using ByteArray = std::vector<unsigned char>;

namespace pod {
// Pod commands (byte 1 of a report).
inline constexpr uint8_t kMemoryWrite = 0xF8;  // + n, n = 1..4
inline constexpr uint8_t kMemoryRead = 0xF0;   // + n, n = 1..4
inline constexpr uint8_t kInstruction = 0xD8;
inline constexpr uint8_t kRelease = 0xE0;
inline constexpr uint8_t kProgrammingEntry = 0xE8;
inline constexpr int kMaxMemoryBytes = 4;

// Waits around programming mode entry and the ECU's busy polls.
inline constexpr int kReleaseToEntryMs = 100;
inline constexpr int kEntryToEnableMs = 20;
inline constexpr int kBusyPollMs = 100;
// Between a write of the pod's memory and the read that checks it.
inline constexpr int kMemoryReadBackPauseMs = 10;
// Between polls of a page being written: the part takes a few milliseconds, and every poll is
// itself a report each way.
inline constexpr int kPagePollMs = 1;

// ECU programming instructions (first byte; Programming Enable and Chip Erase in full).
inline constexpr uint8_t kProgrammingEnable[4] = {0xAC, 0x53, 0x00, 0x00};
inline constexpr uint8_t kChipErase[4] = {0xAC, 0x90, 0x00, 0x00};
inline constexpr uint8_t kLoadPageLow = 0x40;
inline constexpr uint8_t kLoadPageHigh = 0x48;
inline constexpr uint8_t kWritePage = 0x4C;
inline constexpr uint8_t kReadProgramLow = 0x20;
inline constexpr uint8_t kReadProgramHigh = 0x28;
// The byte a synchronised ECU echoes in answer byte 2 of Programming Enable.
inline constexpr uint8_t kInSync = 0x53;

inline constexpr int kPageWords = 128;
inline constexpr int kPageBytes = 2 * kPageWords;
// Word addresses are 16 bits wide: pages 0..511, 128 KiB of program memory at most.
inline constexpr int kMaxPages = 0x10000 / kPageWords;
inline constexpr int kMaxProgramBytes = kMaxPages * kPageBytes;

// The byte 5 of an instruction's reply: the sum of the command and the instruction bytes.
uint8_t InstructionSum(const uint8_t instruction[4]);

// The report of each request: podOutSize bytes, zero beyond the request's own. Empty when the
// pod is not open or its reports are too short for the request.
ByteArray MemoryWriteReport(const PodLink& link, uint16_t address, const ByteArray& data);
ByteArray MemoryReadReport(const PodLink& link, uint16_t address, int count);
ByteArray InstructionReport(const PodLink& link, const uint8_t instruction[4]);
// What a reply carries that says which request it answers (-1 when it is too short to say):
// an instruction's sum, a memory read's address.
int InstructionReplyKey(const ByteArray& reply, long got);
int MemoryReadReplyKey(const ByteArray& reply, long got);
// The reply lengths an instruction and a memory read of `count` bytes need.
inline constexpr long kInstructionReplyLength = 6;
inline long MemoryReadReplyLength(int count) {
    return 4 + count;
}
}  // namespace pod

// Writes min(size, 4) bytes of `data` at `address` of the pod's memory. kPodNotOpen only when
// the pod is not open; a failed report write still counts as sent (the read-back finds it).
enum [[nodiscard]] PodWriteResult : int{kPodWriteSent = 0, kPodNotOpen = 1};
PodWriteResult PodWrite(PodLink& link, uint16_t address, const ByteArray& data);
// Reads `count` (1..4) bytes at `address` into `out`, replacing its contents. Always 1; `out`
// is left unchanged when the pod is not open, the request cannot be written or no matching
// reply arrives in time.
int PodRead(PodLink& link, uint16_t address, int count, ByteArray& out);
// Passes a 4-byte programming instruction to the ECU and stores its 4 answer bytes in
// `answer`. kPodFailed when the instruction is not 4 bytes, the request cannot be written or
// no matching reply arrives in time; kPodDone otherwise (also when the pod is not open,
// `answer` untouched).
PodResult PodInstruction(PodLink& link, const ByteArray& instruction, ByteArray& answer);
// kPodDone once the ECU answers Programming Enable; kPodFailed when it did not within the
// allowed attempts or the pod stopped answering.
PodResult EnterProgrammingMode(PodLink& link);
// kPodDone once the erase has completed; kPodFailed when it did not in time or the pod
// stopped answering.
PodResult ChipErase(PodLink& link);
// The program memory byte at `wordAddress` (its low or high byte), or -1 when the ECU's answer
// did not come.
int ReadProgramByte(PodLink& link, uint16_t wordAddress, bool highByte);
// Writes `data` as the start of page `page` and reads every byte of it back. kPodDone when all
// of them read back as given; kPodFailed when `data` is not 2..256 bytes of even length or the page
// lies beyond 16-bit word addresses (nothing sent), when the page still reads back wrong after its
// allowed writes or has a byte that no write can mend, or when the pod stopped answering. A page of
// 0xFF bytes only is read back without being written: writing it changes nothing.
PodResult WritePage(PodLink& link, int page, const ByteArray& data);
// What a WritePage of `data` costs at the least, in requests: for a page of 0xFF bytes only a
// read of each byte; else a load of each byte, the page write, and a read of each byte.
int64_t PageRequests(const ByteArray& data);
// Ends programming: the ECU runs again. The pod's last report: when an earlier report is
// stuck, the release waits for it without holding the caller past the write time-out.
void ReleaseEcu(PodLink& link);

}  // namespace dornick
