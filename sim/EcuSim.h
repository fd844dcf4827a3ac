#pragma once
// A simulated ECU microcontroller behind the pod: 64 KiB of program memory (or another power
// of two up to 128 KiB) in pages of 128 words, programmed through 4-byte serial instructions
// while the pod holds it in reset. It answers as such a part does: Programming Enable echoes
// 0x53 only after reset has been held long enough; an erase takes time during which reads do
// not yet show the result; while a page is written, reads inside that page give 0xFF; address
// bits beyond the memory are ignored; programming clears bits only (an unerased page does not
// take new data); words not loaded since the last page write stay 0xFFFF in the page buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dornick::sim {

class EcuSim {
public:
    static constexpr size_t kFlashBytes = 64 * 1024;
    static constexpr int kPageWords = 128;
    static constexpr int kPageBytes = 2 * kPageWords;

    // Program memory starts with an older firmware in it (seeded, believable). `flashBytes`:
    // a power of two from 4 KiB to 128 KiB.
    explicit EcuSim(uint32_t seed = 1, size_t flashBytes = kFlashBytes);

    // --- pins driven by the pod ---------------------------------------------------------
    // Reset released: the ECU runs its program; programming mode ends.
    void releaseReset();
    // Reset held: serial programming may begin once reset has been held `resetSettleMs`.
    void holdReset();
    // One 4-byte serial instruction in, four bytes out.
    std::array<uint8_t, 4> transfer(const std::array<uint8_t, 4>& instruction);

    // --- state --------------------------------------------------------------------------
    std::vector<uint8_t>& flash() { return flash_; }
    bool inProgrammingMode() const { return programming_; }
    // True while the part refuses Programming Enable (the fault below).
    bool refusesProgrammingMode() const { return refuseProgramming_; }
    bool running() const { return !resetHeld_; }
    int erases() const { return erases_; }
    int pageWrites() const { return pageWrites_; }

    // --- timing (milliseconds on the process clock) ---------------------------------------
    void setResetSettleMs(int ms) { resetSettleMs_ = ms; }
    void setEraseMs(int ms) { eraseMs_ = ms; }
    void setPageWriteMs(int ms) { pageWriteMs_ = ms; }

    // --- faults -------------------------------------------------------------------------
    // Programming Enable is never echoed (a dead or unpowered part).
    void refuseProgrammingMode(bool refuse) { refuseProgramming_ = refuse; }
    // The erase starts but never completes.
    void eraseNeverCompletes(bool never) { eraseStuck_ = never; }
    // The write of this page starts but never completes.
    void pageNeverReadsBack(int page) { stuckPage_ = page; }
    // The next `times` writes of `page` program only its first `bytesTaken` bytes (a supply
    // dip or a noisy programming line); the other bytes stay as they were.
    void pageWritesPartly(int page, int bytesTaken, int times) {
        partialPage_ = page;
        partialBytes_ = bytesTaken;
        partialTimes_ = times;
    }

private:
    bool busy();
    uint8_t readProgramByte(uint32_t byteAddress);

    std::vector<uint8_t> flash_;
    uint32_t wordMask_;
    std::array<uint16_t, kPageWords> pageBuffer_{};
    bool resetHeld_ = false;
    int64_t resetSinceMs_ = 0;
    bool programming_ = false;
    // Busy until this time (erase or page write in progress); -1: busy for ever.
    int64_t busyUntilMs_ = 0;
    bool busyForever_ = false;
    // The page being written, its data and how many of its bytes take, committed when the
    // write completes.
    int pendingPage_ = -1;
    std::array<uint16_t, kPageWords> pendingData_{};
    int pendingBytesTaken_ = kPageBytes;
    bool pendingErase_ = false;
    int erases_ = 0;
    int pageWrites_ = 0;
    int resetSettleMs_ = 20;
    int eraseMs_ = 20;
    int pageWriteMs_ = 5;
    bool refuseProgramming_ = false;
    bool eraseStuck_ = false;
    int stuckPage_ = -1;
    int partialPage_ = -1;
    int partialBytes_ = kPageBytes;
    int partialTimes_ = 0;
};

}  // namespace dornick::sim
