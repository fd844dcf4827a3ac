/*
 * Models the ECU's serial programming protocol. holdReset starts a settle clock, and transfer
 * answers only while reset is held and Programming Enable has been accepted after that settle
 * time. An erase or page write does not touch flash at once. It records pending work and a busy
 * deadline, and busy() commits that work on its first call after the deadline. Loads, writes and
 * reads all pass through busy(), so each of them sees finished work. releaseReset ends programming
 * mode, so the next session must send Programming Enable again.
 */
#include "sim/EcuSim.h"

#include <algorithm>

#include "platform/Clock.h"

namespace dornick::sim {

namespace {
constexpr uint8_t kProgrammingEnable = 0xAC;
constexpr uint8_t kSecondEnable = 0x53;
constexpr uint8_t kSecondErase = 0x90;
constexpr uint8_t kLoadLow = 0x40;
constexpr uint8_t kLoadHigh = 0x48;
constexpr uint8_t kWritePage = 0x4C;
constexpr uint8_t kReadLow = 0x20;
constexpr uint8_t kReadHigh = 0x28;
}  // namespace

EcuSim::EcuSim(uint32_t seed, size_t flashBytes)
    : flash_(flashBytes, 0xFF), wordMask_(static_cast<uint32_t>(flashBytes / 2 - 1)) {
    // An older program fills the first five eighths: a jump table, then code-like bytes.
    uint32_t x = seed ? seed : 1;
    // Only the first five eighths are filled (40960 bytes for 64 KiB); the rest stays 0xFF, as if
    // erased. A zero seed becomes 1, because xorshift started from 0 yields only zeros.
    for (size_t i = 0; i < flashBytes / 8 * 5; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        flash_[i] = static_cast<uint8_t>(x >> 11);
    }
    // This stamps the same two bytes at the start of each of the first 16 four-byte entries.
    for (size_t v = 0; v < 64; v += 4) {
        flash_[v] = 0x0C;
        flash_[v + 1] = 0x94;
    }
    pageBuffer_.fill(0xFFFF);
}

void EcuSim::releaseReset() {
    resetHeld_ = false;
    programming_ = false;
}

void EcuSim::holdReset() {
    // Only the first hold starts the settle clock, so holding reset again does not restart it.
    if (!resetHeld_) resetSinceMs_ = clock().nowMs();
    resetHeld_ = true;
}

bool EcuSim::busy() {
    // A stuck operation returns here, before the commit below, so its pending work never reaches
    // flash.
    if (busyForever_) return true;
    if (clock().nowMs() < busyUntilMs_) return true;
    if (pendingErase_) {
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        pendingErase_ = false;
    }
    if (pendingPage_ >= 0) {
        // Programming clears bits; only an erased page takes the data as given.
        const size_t base = static_cast<size_t>(pendingPage_) * kPageBytes;
        // Even bytes take a word's low half and odd bytes its high half. Bytes past
        // pendingBytesTaken_ keep their old value.
        for (int i = 0; i < pendingBytesTaken_; ++i) {
            const uint16_t word = pendingData_[i / 2];
            flash_[base + i] &= static_cast<uint8_t>(i % 2 ? word >> 8 : word & 0xFF);
        }
        pendingPage_ = -1;
    }
    return false;
}

uint8_t EcuSim::readProgramByte(uint32_t byteAddress) {
    if (busy()) {
        // A read inside the page being written gives 0xFF until the write is done; during an
        // erase, reads do not show memory yet.
        if (pendingPage_ >= 0 && byteAddress / kPageBytes == static_cast<uint32_t>(pendingPage_))
            return 0xFF;
        if (pendingErase_) return 0x00;
    }
    return flash_[byteAddress];
}

std::array<uint8_t, 4> EcuSim::transfer(const std::array<uint8_t, 4>& in) {
    std::array<uint8_t, 4> out{0, 0, 0, 0};
    // With reset released, and before Programming Enable is accepted, every instruction answers
    // four zeros.
    if (!resetHeld_) return out;
    if (!programming_) {
        if (in[0] == kProgrammingEnable && in[1] == kSecondEnable && !refuseProgramming_ &&
            clock().nowMs() - resetSinceMs_ >= resetSettleMs_) {
            programming_ = true;
            return {0, in[0], in[1], in[2]};
        }
        return out;
    }
    out = {0, in[0], in[1], in[2]};
    // Masking drops address bits beyond the memory size (mask 0x7FFF for 64 KiB), so high
    // addresses wrap onto low ones.
    const uint32_t word = ((static_cast<uint32_t>(in[1]) << 8) | in[2]) & wordMask_;
    switch (in[0]) {
        case kProgrammingEnable:
            if (in[1] == kSecondErase && !busy()) {
                pendingErase_ = true;
                busyUntilMs_ = clock().nowMs() + eraseMs_;
                busyForever_ = eraseStuck_;
                ++erases_;
            }
            break;
        case kLoadLow:
        case kLoadHigh: {
            if (busy()) break;
            // The instruction's third byte picks the buffer word, modulo 128. Each load replaces
            // one half of that word and keeps the other.
            uint16_t& w = pageBuffer_[in[2] % kPageWords];
            w = in[0] == kLoadLow ? static_cast<uint16_t>((w & 0xFF00) | in[3])
                                  : static_cast<uint16_t>((w & 0x00FF) | (in[3] << 8));
            break;
        }
        case kWritePage:
            if (busy()) break;
            // The page is the masked word address divided by 128, so word 0x0180 gives page 3. The
            // buffer is copied and then refilled with 0xFFFF, so the next page starts with no
            // words loaded.
            pendingPage_ = static_cast<int>(word / kPageWords);
            pendingData_ = pageBuffer_;
            pendingBytesTaken_ = kPageBytes;
            // Each write of the partial page uses up one of the fault's remaining times.
            if (pendingPage_ == partialPage_ && partialTimes_ > 0) {
                pendingBytesTaken_ = partialBytes_;
                --partialTimes_;
            }
            pageBuffer_.fill(0xFFFF);
            busyUntilMs_ = clock().nowMs() + pageWriteMs_;
            busyForever_ = pendingPage_ == stuckPage_;
            ++pageWrites_;
            break;
        case kReadLow:
            out[3] = readProgramByte(word * 2);
            break;
        case kReadHigh:
            out[3] = readProgramByte(word * 2 + 1);
            break;
        default:
            break;
    }
    return out;
}

}  // namespace dornick::sim
