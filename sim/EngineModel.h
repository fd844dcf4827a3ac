#pragma once
// A believable running engine as the Live Tuner sees it through the ECU: cranking and start,
// fast idle while cold, coolant warming from ambient, throttle blips and riding at revs, the
// cooling fan, the rev limiter. It produces log records (short or full) with valid CRCs and
// advancing time stamps, and reacts to the live-tune commands. Deterministic for a seed.
#include <cstdint>
#include <vector>

#include "device/LogRecord.h"

namespace dornick::sim {

class EngineModel {
public:
    explicit EngineModel(uint32_t seed, uint8_t ecuType = 7);

    // Advances the model by `ms` milliseconds of engine time.
    void step(uint32_t ms);

    // The current sample as a record: full (55 bytes) or short (34 bytes).
    std::vector<unsigned char> record(bool full) const;
    LogRecordFields fields() const;

    // --- live tune (the ECU's own steps) --------------------------------------------------
    void adjustPw1(int steps);     // +/- 1 % injector 1 fuel per step
    void adjustPw2(int steps);     // +/- 1 % injector 2 fuel per step (twin-injector ECUs)
    void adjustTiming(int steps);  // +/- 0.2 degree per step
    void resetTune();
    // The ECU cuts fuel and spark: the engine stops. The rider cranks it again after the
    // restart delay (setRestartAfterShutdown).
    void shutdown();
    void start();  // crank and start again after a shutdown
    // The throttle sensor's screws are loosened: the rider holds the throttle closed and turns
    // the sensor towards a zero reading, by hand (the reading wobbles on its way).
    void beginTpsAdjust();
    void endTpsAdjust();  // the ECU reboots and recalibrates its idle control

    // --- set-up --------------------------------------------------------------------------
    void setEcuType(uint8_t type) { ecuType_ = type; }
    void setFirmware(uint8_t major, uint8_t minor);
    void setErrorCodes(uint16_t codes) { errorCodes_ = codes; }
    // Sets the clock of the time stamps (ms since the Live Tuner powered up).
    void setTimeMs(uint64_t ms) { timeMs_ = ms; }
    // Seconds after a shutdown until the rider cranks again; 0: the engine stays stopped.
    void setRestartAfterShutdown(double seconds) { restartAfter_ = seconds; }

    // --- state ---------------------------------------------------------------------------
    uint8_t ecuType() const { return ecuType_; }
    uint8_t firmwareMajor() const { return fwMajor_; }
    uint8_t firmwareMinor() const { return fwMinor_; }
    uint64_t timeMs() const { return timeMs_; }
    bool running() const { return phase_ == Phase::Running; }
    bool stopped() const { return phase_ == Phase::Stopped; }
    double rpm() const { return rpm_; }
    double coolantC() const { return coolant_; }
    double throttlePercent() const { return throttle_; }
    bool adjustingTps() const { return tpsAdjusting_; }
    int pw1Adjust() const { return pw1Adj_; }
    int pw2Adjust() const { return pw2Adj_; }
    int timingAdjust() const { return timingAdj_; }

private:
    enum class Phase { Stopped, Cranking, Running };
    enum class Driver { Idle, Blip, Ride };

    void subStep(double dt);
    void driverStep(double dt);
    void planNext();
    double uniform(double lo, double hi);
    double noise(double amplitude);  // symmetric, in [-amplitude, amplitude]
    bool fuelInjected() const;
    bool twinInjector() const;
    bool reports(uint8_t statusBit) const;
    double idleTarget() const;
    double load() const;  // manifold pressure relative to the barometer, 0..1
    double pulseWidthMs(int adjustPercent) const;

    uint32_t rng_;
    uint8_t ecuType_;
    uint8_t fwMajor_ = 0x02;
    uint8_t fwMinor_ = 0x30;
    uint16_t errorCodes_ = 0;
    uint64_t timeMs_;
    double subStepCarry_ = 0;

    Phase phase_ = Phase::Cranking;
    double phaseTime_ = 0;       // seconds in the current phase
    double crankTime_;           // seconds of cranking before the engine catches
    double iscCalibration_ = 0;  // seconds of idle calibration left
    Driver driver_ = Driver::Idle;
    double driverLeft_ = 0;  // seconds left in the current driver action
    double throttleTarget_ = 0;
    double restartAfter_ = 8.0;  // seconds
    bool tpsAdjusting_ = false;
    double throttleRate_ = 150;  // % per second

    double ambient_;
    double baro_;  // kPa
    double tpsOffset_;
    double revLimit_;
    double speedLimit_;

    double throttle_ = 0;  // % (what the driver does)
    double rpm_ = 0;
    double map_;  // kPa
    double coolant_;
    double iat_;
    double battery_ = 12.5;
    double wheelSpeed_ = 0;
    double accelEnrich_ = 0;  // ms
    double afterstart_ = 0;   // %
    double prime_;            // ms, fixed at the start from the coolant temperature
    double stepper_ = 0;
    bool fan_ = false;
    bool revLimiterHit_ = false;
    bool speedLimiterHit_ = false;
    double afr_ = 14.7;

    // Measurement noise, drawn once per step so that record() stays const.
    double rpmNoise_ = 0, mapNoise_ = 0, battNoise_ = 0, afrNoise_ = 0, oilNoise_ = 0;

    int pw1Adj_ = 0, pw2Adj_ = 0, timingAdj_ = 0;
};

}  // namespace dornick::sim
