/*
 * Drives the simulated Live Tuner's own work over time: logging engine records into the log area,
 * deleting logs, formatting memory, and upgrading the attached ECU followed by a restart off the
 * bus. Time moves only when asked: LiveTunerSim::present() calls onBus(), whose advance() runs
 * step() until no event is due, each event at its own scheduled time, so a long gap catches up in
 * order. command() and ecuCommand() act on frames passed on by LiveTunerSim::handleFrame, and
 * ecuRecord() builds live records. The state code lives in the tuner's shared status byte, next to
 * a full-diagnostics bit kept apart from it, while work_ and since_ say what is under way and from
 * when.
 */
#include "sim/LiveTunerStates.h"

#include <algorithm>
#include <utility>

#include "device/BigEndian.h"
#include "device/Crc16.h"
#include "device/LiveTunerBlocks.h"
#include "device/LogPage.h"
#include "device/LogRecord.h"
#include "device/PodProtocol.h"
#include "platform/Clock.h"
#include "sim/LiveTunerSim.h"

namespace dornick::sim {

namespace {
// A fixed seed gives the same engine behaviour, and so the same records, on every run.
constexpr uint32_t kEngineSeed = 2024;
// An idle engine is not followed step by step between requests: a long gap moves it this far.
constexpr int64_t kLongestEngineStepMs = 5000;
}  // namespace

// entered_ starts as the state the tuner already set, so advance() does not take it for an outside
// change. A default ECU is attached from the start.
LiveTunerStates::LiveTunerStates(LiveTunerSim& tuner)
    : tuner_(tuner), engine_(kEngineSeed), engineMs_(clock().nowMs()) {
    entered_ = state();
    connectEcu(std::make_shared<EcuSim>());
}

LiveTunerStates::~LiveTunerStates() = default;

// Taking the ECU's erase and page-write counts as a baseline means earlier programming is not
// later taken for new programming. A null ECU detaches it.
void LiveTunerStates::connectEcu(std::shared_ptr<EcuSim> ecu) {
    ecu_ = std::move(ecu);
    if (!ecu_) return;
    ecuErases_ = ecu_->erases();
    ecuPageWrites_ = ecu_->pageWrites();
}

uint8_t LiveTunerStates::state() const {
    // The state code, without the top bit that ecuCommand sets and clears for full diagnostics.
    return tuner_.status().state & 0x7F;
}

void LiveTunerStates::enter(uint8_t code, Work work, int64_t at) {
    uint8_t& byte = tuner_.status().state;
    // The full-diagnostics bit survives every change of state. `at` may lie in the past (when a
    // work finished), so timed steps chained from it stay exact instead of drifting to the time of
    // the call.
    byte = static_cast<uint8_t>((byte & state::kFullDiagnosticsBit) | code);
    entered_ = code;
    work_ = work;
    since_ = at;
}

void LiveTunerStates::advance() {
    // Writing status().state directly changes the code without enter(). The running work and any
    // log in progress are then dropped without being stored.
    if (state() != entered_) {
        // Put into another state from outside: whatever was under way stops where it is.
        log_.reset();
        work_ = Work::None;
        entered_ = state();
    }
    const int64_t now = clock().nowMs();
    // Each step handles one due event and returns true, and the loop ends once nothing is due by
    // now. For example, logging with a 100 ms period and 350 ms since the last record logs three
    // records, each at its own time.
    while (step(now)) {
    }
}

bool LiveTunerStates::step(int64_t now) {
    switch (work_) {
        case Work::None:
            return false;
        case Work::Logging:
            // Records are due on a fixed grid; logRecord moves nextRecordMs_ on by one period.
            if (nextRecordMs_ > now) return false;
            logRecord(nextRecordMs_);
            return true;
        case Work::Deleting: {
            const int64_t done = since_ + timings_.deleteMs;
            if (now < done) return false;
            LiveTunerStatus& s = tuner_.status();
            // Only the log area is erased and the write pointer reset; map and firmware blocks
            // stay.
            eraseBlocks(s.logFirstBlock, s.logEndBlock);
            s.logWriteBlock = s.logFirstBlock;
            enter(state::kIdle, Work::None, done);
            return true;
        }
        case Work::Formatting: {
            const int64_t done = since_ + timings_.formatMs;
            if (now < done) return false;
            LiveTunerStatus& s = tuner_.status();
            // Formatting erases every block, including the map, names and ECU firmware.
            eraseBlocks(0, tuner_.geometry().blockCount);
            s.logWriteBlock = s.logFirstBlock;
            enter(state::kIdle, Work::None, done);
            return true;
        }
        case Work::ReachingEcu: {
            const int64_t reached = since_ + timings_.reachEcuMs;
            if (now < reached) return false;
            if (!ecu_) {
                enter(state::kEcuNotConnected, Work::None, reached);
                return true;
            }
            // No program to give, or a part that will not be programmed: it runs on as it was.
            if (!imageNamed_ || image_.empty() || ecu_->refusesProgrammingMode()) {
                ecu_->releaseReset();
                enter(state::kEcuUpgradeFailed, Work::None, reached);
                return true;
            }
            // The whole flash is erased at once, and programming starts eraseEcuMs later. Page k
            // is written at since_ + pageMs × (k + 1): with reached 1000, eraseEcuMs 200 and
            // pageMs 10, the first page lands at 1210 and the second at 1220.
            std::fill(ecu_->flash().begin(), ecu_->flash().end(), 0xFF);
            pagesProgrammed_ = 0;
            enter(state::kEcuUpgrading, Work::Programming, reached + timings_.eraseEcuMs);
            return true;
        }
        case Work::Programming: {
            // Whole pages, rounding up: an image one byte longer than a page takes two pages.
            const size_t pages = (image_.size() + pod::kPageBytes - 1) / pod::kPageBytes;
            const int64_t due =
                since_ + timings_.pageMs * static_cast<int64_t>(pagesProgrammed_ + 1);
            if (!ecu_) {
                // The ECU was taken away half-way.
                enter(state::kEcuUpgradeFailed, Work::None, now);
                return true;
            }
            if (pagesProgrammed_ < pages) {
                if (now < due) return false;
                // Erased memory takes the page as it is; bytes beyond a smaller part are lost.
                std::vector<uint8_t>& flash = ecu_->flash();
                const size_t from = pagesProgrammed_ * pod::kPageBytes;
                // Clamped by the image end and the flash size, so a last partial page, or a part
                // smaller than the image, copies only what fits.
                const size_t to = std::min({from + pod::kPageBytes, image_.size(), flash.size()});
                if (from < to)
                    std::copy(image_.begin() + static_cast<long>(from),
                              image_.begin() + static_cast<long>(to),
                              flash.begin() + static_cast<long>(from));
                ++pagesProgrammed_;
                return true;
            }
            // The finish time comes from the schedule, not from now, so a late advance() still
            // times the reboot from when programming ended.
            const int64_t done = since_ + timings_.pageMs * static_cast<int64_t>(pages);
            ecu_->releaseReset();
            takeVersionFromProgram();
            // Until the new program has booted, ecuRecord answers only short records.
            ecuBusyUntil_ = done + timings_.ecuBootMs;
            enter(state::kEcuUpgraded, Work::Restarting, done);
            return true;
        }
        case Work::Restarting: {
            const int64_t gone = since_ + timings_.rebootNoticeMs;
            if (now < gone) return false;
            // Every open handle dies here. While the work is Away, onBus() and so present() are
            // false.
            tuner_.leaveBus();
            enter(state::kEcuUpgraded, Work::Away, gone);
            return true;
        }
        case Work::Away: {
            const int64_t back = since_ + timings_.offBusMs;
            // staysAway_ keeps the device off the bus for as long as it is set.
            if (staysAway_ || now < back) return false;
            enter(state::kIdle, Work::None, back);
            return true;
        }
    }
    return false;
}

// Advances first, so a restart due by now is already under way when presence is judged.
bool LiveTunerStates::onBus() {
    advance();
    return work_ != Work::Away;
}

bool LiveTunerStates::answersStatus() {
    // A negative silentState_ means status is always answered.
    return silentState_ < 0 || state() != silentState_;
}

void LiveTunerStates::command(uint8_t command, uint8_t sub) {
    const int64_t now = clock().nowMs();
    const uint8_t code = state();
    // States with no work under way, from which formatting and an upgrade may start.
    const bool settled = code == state::kIdle || code == state::kMemoryFull ||
                         code == state::kEcuUpgradeFailed || code == state::kEcuNotConnected;
    if (command == cmd::kEcu) return ecuCommand(sub, now);
    if (command != cmd::kControl) return;
    // A command that does not fit the current state is ignored without a protocol error.
    switch (sub) {
        case cmd::kStartLogging:
            if (code == state::kIdle) beginLog(now);
            break;
        case cmd::kStopLogging:
            if (code == state::kLogging) {
                endLog();
                enter(state::kIdle, Work::None, now);
            }
            break;
        case cmd::kDeleteLogs:
            if (code == state::kIdle || code == state::kMemoryFull)
                enter(state::kDeletingLogs, Work::Deleting, now);
            break;
        case cmd::kFormatMemory:
            if (settled) enter(state::kFormatting, Work::Formatting, now);
            break;
        case cmd::kStartEcuUpgrade:
            if (settled) beginUpgrade(now);
            break;
        case cmd::kRemoteButtonPress:
            // The button starts and stops logging, and acknowledges a failed upgrade.
            if (code == state::kIdle) {
                beginLog(now);
            } else if (code == state::kLogging) {
                endLog();
                enter(state::kIdle, Work::None, now);
            } else if (code == state::kEcuUpgradeFailed || code == state::kEcuNotConnected) {
                enter(state::kIdle, Work::None, now);
            }
            break;
        default:
            break;
    }
}

// --- the ECU ------------------------------------------------------------------------------

void LiveTunerStates::ecuCommand(uint8_t sub, int64_t now) {
    // The diagnostics switches and the status request apply whether or not the ECU answers.
    uint8_t& byte = tuner_.status().state;
    switch (sub) {
        case cmd::kFullDiagnosticsOn:
            byte |= state::kFullDiagnosticsBit;
            return;
        case cmd::kFullDiagnosticsOff:
            byte &= static_cast<uint8_t>(~state::kFullDiagnosticsBit);
            return;
        case cmd::kEcuStatusRequest:
            // Makes the next live record a full one; ecuRecord consumes the flag.
            statusRequested_ = true;
            return;
        default:
            break;
    }
    // The live tune reaches the ECU only while it runs; it acts from this moment on.
    if (!ecuAnswers()) return;
    // While logging, the engine moves only at record times in logRecord. Otherwise it is brought
    // up to now, so the adjustment takes effect from this moment.
    if (work_ != Work::Logging) stepEngineTo(now);
    switch (sub) {
        case cmd::kPw1Up:
            return engine_.adjustPw1(1);
        case cmd::kPw1Down:
            return engine_.adjustPw1(-1);
        case cmd::kPw2Up:
            return engine_.adjustPw2(1);
        case cmd::kPw2Down:
            return engine_.adjustPw2(-1);
        case cmd::kTimingUp:
            return engine_.adjustTiming(1);
        case cmd::kTimingDown:
            return engine_.adjustTiming(-1);
        case cmd::kResetTune:
            return engine_.resetTune();
        case cmd::kShutdownEcu:
            return engine_.shutdown();
        case cmd::kTpsAdjustBegin:
            return engine_.beginTpsAdjust();
        case cmd::kTpsAdjustEnd:
            return engine_.endTpsAdjust();
        default:
            return;
    }
}

bool LiveTunerStates::ecuAnswers() const {
    // A part held in reset, or one without a program, says nothing.
    if (!ecu_ || !ecu_->running()) return false;
    const std::vector<uint8_t>& flash = ecu_->flash();
    // An erased first word (both bytes 0xFF) counts as no program, and a flash smaller than two
    // bytes never answers.
    return flash.size() >= 2 && (flash[0] != 0xFF || flash[1] != 0xFF);
}

void LiveTunerStates::stepEngineTo(int64_t at) {
    // Times at or before the engine's own are ignored, so the engine never runs backwards. A gap
    // is capped: 12000 ms since the last step moves the engine 5000 ms, and engineMs_ still jumps
    // to `at`.
    if (at <= engineMs_) return;
    engine_.step(static_cast<uint32_t>(std::min(at - engineMs_, kLongestEngineStepMs)));
    engineMs_ = at;
}

// The simulated ECU's program carries no version of its own: it announces one made from its
// bytes (2.40 to 3.99), so that another program shows another version.
void LiveTunerStates::takeVersionFromProgram() {
    const std::vector<uint8_t>& flash = ecu_->flash();
    // Worked example: a CRC of 0x8123 gives major 2 + 1 = 3. Since 0x8123 % 6 is 5, the high
    // nibble of minor is 9; (0x8123 >> 4) % 10 is 2066 % 10 = 6. Minor is 0x96, so the version is
    // 3.96.
    const uint16_t crc = Crc16Update(0xFFFF, flash.data(), flash.size());
    const auto major = static_cast<uint8_t>(2 + (crc >> 15));
    const auto minor = static_cast<uint8_t>((4 + crc % 6) << 4 | (crc >> 4) % 10);
    engine_.setFirmware(major, minor);
}

void LiveTunerStates::noticeProgrammingThroughPod() {
    // Acts only when the ECU's erase or page-write count moved since it was last seen; the new
    // counts become the baseline for the next check.
    if (!ecu_ || (ecu_->erases() == ecuErases_ && ecu_->pageWrites() == ecuPageWrites_)) return;
    ecuErases_ = ecu_->erases();
    ecuPageWrites_ = ecu_->pageWrites();
    takeVersionFromProgram();
}

std::vector<unsigned char> LiveTunerStates::ecuRecord() {
    // The ECU's status (asked for with 0x60/0x83) is a full record; live records are of the
    // kind full diagnostics are set to. A busy ECU answers short records only.
    const bool full = std::exchange(statusRequested_, false) ||
                      (tuner_.status().state & state::kFullDiagnosticsBit) != 0;
    // Empty when the ECU says nothing; handleFrame pads it with 0xFF.
    if (!ecuAnswers()) return {};
    const int64_t now = clock().nowMs();
    if (work_ != Work::Logging) stepEngineTo(now);
    noticeProgrammingThroughPod();
    // A busy ECU (always, or until its boot after an upgrade) gives a short record even when a
    // full one was asked for.
    const bool busy = ecuAlwaysBusy_ || now < ecuBusyUntil_;
    return engine_.record(full && !busy);
}

void LiveTunerStates::beginUpgrade(int64_t now) {
    const LiveTunerStatus& s = tuner_.status();
    image_.clear();
    imageNamed_ = false;
    // With an unusable block size no image is read, so the upgrade fails later for lack of a
    // program.
    if (IsUsableBlockSize(s.blockSize)) {
        image_ = tuner_.blockData(s.ecuFirmwareBlock, kEcuFirmwareBytes);
        // The name is written after the whole image: without it the copy did not end.
        const uint16_t nameBlock = EcuFirmwareNameBlock(s.ecuFirmwareBlock, s.blockSize);
        imageNamed_ =
            nameBlock < tuner_.geometry().blockCount && tuner_.block(nameBlock)[0] != 0xFF;
    }
    // The ECU is held in reset from the command on; step() releases it on both the failed and the
    // finished path.
    if (ecu_) ecu_->holdReset();
    enter(state::kEcuUpgrading, Work::ReachingEcu, now);
}

// --- memory -------------------------------------------------------------------------------

void LiveTunerStates::eraseBlocks(uint32_t first, uint32_t end) {
    // Clamped to the device's blocks, so a range past them erases only what exists.
    end = std::min<uint32_t>(end, tuner_.geometry().blockCount);
    for (uint32_t b = first; b < end; ++b) {
        std::vector<unsigned char>& block = tuner_.block(static_cast<uint16_t>(b));
        std::fill(block.begin(), block.end(), 0xFF);
    }
}

int LiveTunerStates::nextLogNumber() {
    const LiveTunerStatus& s = tuner_.status();
    // Number 0 when the log area is empty or the write pointer is out of range.
    if (s.logWriteBlock <= s.logFirstBlock || s.logWriteBlock > tuner_.geometry().blockCount)
        return 0;
    const std::vector<unsigned char>& last =
        tuner_.block(static_cast<uint16_t>(s.logWriteBlock - 1));
    const uint16_t number = ReadBe16(last.data() + last.size() - PageTrailer::kLogNumber);
    // An erased trailer (0xFFFF) also starts the numbering at 0; otherwise the next number is one
    // past the last log's, so 4 gives 5.
    return number == 0xFFFF ? 0 : number + 1;
}

void LiveTunerStates::beginLog(int64_t now) {
    const LiveTunerStatus& s = tuner_.status();
    // Logging is entered first and at once replaced by memory full when the write pointer has
    // reached the log end; no log is started then.
    enter(state::kLogging, Work::Logging, now);
    if (s.logWriteBlock >= s.logEndBlock) {
        enter(state::kMemoryFull, Work::None, now);
        return;
    }
    const bool full = (s.state & state::kFullDiagnosticsBit) != 0;
    log_ = std::make_unique<LogImageBuilder>(s.blockSize);
    log_->setNextLogNumber(nextLogNumber());
    // The record size is fixed for this log by the diagnostics bit as it is now; switching it
    // later does not change this log's records.
    log_->beginLog(static_cast<uint16_t>(full ? LogRecord::kFullSize : LogRecord::kShortSize));
    logFullRecords_ = full;
    logStart_ = s.logWriteBlock;
    pagesStored_ = 0;
    records_ = 0;
    stepEngineTo(now);
    // The first record comes one period after the start.
    nextRecordMs_ = now + timings_.recordPeriodMs;
}

void LiveTunerStates::logRecord(int64_t at) {
    // Scheduled before the checks, so records missed while the ECU is silent are skipped and the
    // grid is kept.
    nextRecordMs_ = at + timings_.recordPeriodMs;
    stepEngineTo(at);
    // Without an ECU there is nothing to log.
    if (!log_ || !ecuAnswers()) return;
    noticeProgrammingThroughPod();
    log_->addRecord(engine_.record(logFullRecords_));
    ++records_;
    if (!storePages()) return;
    // The page just stored filled the log area: it ends the log.
    log_.reset();
    enter(state::kMemoryFull, Work::None, at);
}

bool LiveTunerStates::storePages() {
    LiveTunerStatus& s = tuner_.status();
    const size_t size = log_->pageSize();
    while (pagesStored_ < log_->pageCount()) {
        const uint32_t index = logStart_ + pagesStored_;
        // Running past the last block of memory ends the log, as a full log area does.
        if (index >= tuner_.geometry().blockCount) return true;
        std::vector<unsigned char>& block = tuner_.block(static_cast<uint16_t>(index));
        const auto page = log_->pages().begin() + static_cast<long>(pagesStored_ * size);
        std::copy(page, page + static_cast<long>(size), block.begin());
        ++pagesStored_;
        s.logWriteBlock = static_cast<uint16_t>(index + 1);
        // The page that reaches logEndBlock gets the last-page marker in its trailer; with the
        // default geometry, that is the page written to block 4095.
        if (s.logWriteBlock >= s.logEndBlock) {
            WriteBe16(block.data() + size - PageTrailer::kEndMarker, kLastPageMarker);
            return true;
        }
    }
    return false;
}

void LiveTunerStates::endLog() {
    // A log without records writes nothing; its builder is simply dropped.
    if (log_ && records_ > 0) {
        log_->endLog();
        // Closing may have marked the page stored last.
        if (pagesStored_ > 0) --pagesStored_;
        storePages();
    }
    log_.reset();
}

}  // namespace dornick::sim
