#pragma once
// What a simulated Live Tuner does by itself, in its states 0 to 8: logging packs engine
// records into the pages of its log memory and stops at "memory full"; deleting the logs and
// formatting the memory take seconds, then leave the areas erased; an ECU upgrade programs the
// ECU behind it from the firmware stored in its ECU firmware area, after which the Live Tuner
// restarts (it leaves the bus for a moment) and comes back idle. It keeps the full-diagnostics
// setting, answers the remote button, passes the live tune commands to the ECU, and hands out
// the ECU's records: its status (full) after a status request, else live records of the kind
// full diagnostics are set to (short ones while the ECU is busy). Nothing runs on its own: the
// device catches up with the process clock whenever it is spoken to or looked for. State 9,
// "unable to connect", is the console's own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/EcuSim.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

namespace dornick::sim {

class LiveTunerSim;

// How long the Live Tuner's own work takes, in milliseconds.
struct LiveTunerTimings {
    int recordPeriodMs = 100;   // one engine record logged
    int deleteMs = 4000;        // state 2
    int formatMs = 8000;        // state 4
    int reachEcuMs = 800;       // state 3: finding the ECU and taking it into programming mode
    int eraseEcuMs = 500;       // the ECU's chip erase
    int pageMs = 30;            // one 256-byte ECU page written and checked
    int rebootNoticeMs = 1000;  // state 7 is reported this long before the Live Tuner restarts
    int offBusMs = 2500;        // away from the bus while it restarts
    int ecuBootMs = 1500;       // after programming the ECU answers short records this long
};

class LiveTunerStates {
public:
    explicit LiveTunerStates(LiveTunerSim& tuner);
    ~LiveTunerStates();
    LiveTunerStates(const LiveTunerStates&) = delete;
    LiveTunerStates& operator=(const LiveTunerStates&) = delete;

    // --- set-up ---------------------------------------------------------------------------
    LiveTunerTimings& timings() { return timings_; }
    // The engine behind the ECU: its type, firmware version and error codes are what the ECU
    // reports.
    EngineModel& engine() { return engine_; }
    // The ECU behind the Live Tuner; nullptr: none is connected. A new Live Tuner has one.
    void connectEcu(std::shared_ptr<EcuSim> ecu);
    EcuSim* ecu() const { return ecu_.get(); }

    // --- faults ---------------------------------------------------------------------------
    // Status requests go unanswered while the device is in `state` (-1: always answered).
    void silentInState(int state) { silentState_ = state; }
    // The ECU answers every request with a short record, as if it were busy for ever.
    void ecuAlwaysBusy(bool busy) { ecuAlwaysBusy_ = busy; }
    // After an ECU upgrade the Live Tuner leaves the bus and does not come back.
    void staysAwayAfterUpgrade(bool away) { staysAway_ = away; }

    // --- used by the device ---------------------------------------------------------------
    // Brings the device up to the process clock.
    void advance();
    // A control (0x70) or ECU (0x60) command.
    void command(uint8_t command, uint8_t sub);
    // The answer to a live record request: the ECU's record, short while it is busy, or
    // nothing when no ECU answers.
    std::vector<unsigned char> ecuRecord();
    bool answersStatus();
    // False while the Live Tuner restarts (and for ever after the fault above).
    bool onBus();
    // The ECU takes the version of the program the pod wrote into it since it was last looked
    // at (done whenever it answers; also before its state is kept between runs).
    void noticeProgrammingThroughPod();

private:
    enum class Work {
        None,
        Logging,
        Deleting,
        Formatting,
        ReachingEcu,
        Programming,
        Restarting,
        Away
    };

    uint8_t state() const;
    // Sets the state code, keeping the full-diagnostics bit; `work` runs from `at` on.
    void enter(uint8_t code, Work work, int64_t at);
    // Carries out the next transition that is due by `now`; false when none is.
    bool step(int64_t now);
    void stepEngineTo(int64_t at);
    bool ecuAnswers() const;
    // A 0x60 command: full diagnostics, the status request, the live tune.
    void ecuCommand(uint8_t sub, int64_t now);
    // The version the ECU announces once it runs another program.
    void takeVersionFromProgram();

    // Logging.
    void beginLog(int64_t now);
    void logRecord(int64_t at);
    // Copies the pages the log has closed into memory; true once the log area is full.
    bool storePages();
    void endLog();
    int nextLogNumber();

    void eraseBlocks(uint32_t first, uint32_t end);
    void beginUpgrade(int64_t now);

    LiveTunerSim& tuner_;
    LiveTunerTimings timings_;
    EngineModel engine_;
    std::shared_ptr<EcuSim> ecu_;
    // The pod's programming of the ECU seen last (erases, page writes).
    int ecuErases_ = 0;
    int ecuPageWrites_ = 0;

    Work work_ = Work::None;
    // The state this machine set last: a state set from outside (a test) stops its work.
    uint8_t entered_ = 0;
    // When the current work began; its due times count from here.
    int64_t since_ = 0;
    int64_t engineMs_ = 0;

    std::unique_ptr<LogImageBuilder> log_;
    bool logFullRecords_ = false;
    size_t pagesStored_ = 0;
    size_t records_ = 0;
    uint16_t logStart_ = 0;
    int64_t nextRecordMs_ = 0;

    std::vector<unsigned char> image_;
    bool imageNamed_ = false;
    size_t pagesProgrammed_ = 0;
    int64_t ecuBusyUntil_ = 0;
    // The next live record request is answered with the ECU's status.
    bool statusRequested_ = false;

    int silentState_ = -1;
    bool ecuAlwaysBusy_ = false;
    bool staysAway_ = false;
};

}  // namespace dornick::sim
