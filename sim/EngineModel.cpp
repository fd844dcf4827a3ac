/*
 * Simulates an engine seen through the ECU. step() cuts elapsed time into 10 ms sub-steps and
 * carries the remainder to the next call. Each sub-step runs the rider (driverStep, planNext) and
 * then the physics of speed, pressure, temperature and mixture. After the sub-steps, step() draws
 * measurement noise once. fields() converts that state into scaled integer log fields for
 * BuildLogRecord. All randomness comes from one xorshift state seeded through MixSeed, so the same
 * seed and the same sequence of calls give the same run; every uniform() call advances that state.
 */
#include "sim/EngineModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "device/EcuTypes.h"

namespace dornick::sim {
namespace {

constexpr double kSubStep = 0.01;  // s: integration step

// Avoids a zero result because a xorshift state of 0 stays 0 for ever.
uint32_t MixSeed(uint32_t seed) {
    // splitmix32-style scramble so that neighbouring seeds give unrelated runs; never 0.
    uint32_t z = seed + 0x9E3779B9u;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return z ? z : 0x6D2B79F5u;
}

// This is an exact first-order lag over dt. With dt 0.01 and tau 0.3, the value moves 1 -
// exp(-0.0333), about 3.3 %, of the remaining gap per sub-step.
double Approach(double value, double target, double tau, double dt) {
    if (tau <= 0) return target;
    return value + (target - value) * (1.0 - std::exp(-dt / tau));
}

template <typename T>
T Clamp(double v) {
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(std::lround(std::clamp(v, lo, hi)));
}

}  // namespace

EngineModel::EngineModel(uint32_t seed, uint8_t ecuType) : rng_(MixSeed(seed)), ecuType_(ecuType) {
    // Live Tuner clock: powered up a little before the engine is cranked.
    timeMs_ = static_cast<uint64_t>(uniform(2000, 20000));
    ambient_ = uniform(4, 30);
    baro_ = uniform(94.0, 101.8);
    tpsOffset_ = uniform(0.3, 1.8);
    revLimit_ = uniform(8000, 8600);
    speedLimit_ = uniform(75, 90);
    crankTime_ = uniform(0.8, 2.0);
    coolant_ = ambient_ + uniform(0, 2);
    iat_ = ambient_;
    map_ = baro_;
    prime_ = 2.0;
    stepper_ = 40;
    planNext();
}

double EngineModel::uniform(double lo, double hi) {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // A xorshift state is never 0, so the result lies in (lo, hi).
    return lo + (hi - lo) * (rng_ / 4294967296.0);
}

double EngineModel::noise(double amplitude) {
    return uniform(-amplitude, amplitude);
}

void EngineModel::setFirmware(uint8_t major, uint8_t minor) {
    fwMajor_ = major;
    fwMinor_ = minor;
}

bool EngineModel::fuelInjected() const {
    // ECU types 10 through 15 count as not fuel-injected. For them, pulse widths are 0 and the
    // fuel fields in fields() keep their defaults.
    return ecuType_ < 10 || ecuType_ > 15;
}
bool EngineModel::twinInjector() const {
    return ecuType_ == 4 || ecuType_ == 5;
}

bool EngineModel::reports(uint8_t bit) const {
    const EcuCapabilities caps = LookupEcuCapabilities(ecuType_);
    // Any bit other than these three is always reported.
    switch (bit) {
        case kStatusIscCalibrating:
            return caps.iscReported;
        case kStatusSpeedLimiterHit:
            return caps.speedLimiterReported;
        case kStatusCoolingFan:
            return caps.coolingFanReported;
        default:
            return true;
    }
}

void EngineModel::adjustPw1(int steps) {
    pw1Adj_ = std::clamp(pw1Adj_ + steps, -30, 30);
}

void EngineModel::adjustPw2(int steps) {
    // On single-injector types the adjustment is ignored and stays 0.
    if (twinInjector()) pw2Adj_ = std::clamp(pw2Adj_ + steps, -30, 30);
}

void EngineModel::adjustTiming(int steps) {
    // The limit is ±50 steps, which is ±10 degrees at 0.2 degree per step.
    timingAdj_ = std::clamp(timingAdj_ + steps, -50, 50);
}

void EngineModel::resetTune() {
    pw1Adj_ = pw2Adj_ = timingAdj_ = 0;
}

void EngineModel::shutdown() {
    phase_ = Phase::Stopped;
    phaseTime_ = 0;
    throttleTarget_ = 0;
    driver_ = Driver::Idle;
    driverLeft_ = 1e9;  // nobody rides a stopped engine
}

void EngineModel::start() {
    // This has no effect unless the engine is stopped.
    if (phase_ != Phase::Stopped) return;
    phase_ = Phase::Cranking;
    phaseTime_ = 0;
    crankTime_ = uniform(0.6, 1.6);
    planNext();
}

void EngineModel::beginTpsAdjust() {
    tpsAdjusting_ = true;
    driver_ = Driver::Idle;
    throttleTarget_ = 0;
    // While running, this huge value means driverStep never replans. endTpsAdjust replans instead.
    driverLeft_ = 1e9;  // nobody rides while the sensor is loose
}

void EngineModel::endTpsAdjust() {
    if (!tpsAdjusting_) return;
    tpsAdjusting_ = false;
    iscCalibration_ = 3.0;
    if (phase_ == Phase::Running) planNext();
}

double EngineModel::idleTarget() const {
    // Fast idle while cold; the idle control holds about 1300 rpm warm.
    const double cold = std::clamp((60.0 - coolant_) / 40.0, 0.0, 1.0);
    // Worked example with no adjustments: coolant at 20 C gives cold = 1 and 1750 rpm; from 60 C
    // up it gives 1300 rpm. The fuel term peaks near +10 steps (+10 rpm); -10 steps gives -30 rpm.
    return 1300.0 + 450.0 * cold + 8.0 * (timingAdj_ / 5.0) + 2.0 * pw1Adj_ -
           0.1 * pw1Adj_ * pw1Adj_;
}

double EngineModel::load() const {
    return std::clamp(map_ / baro_, 0.0, 1.0);
}

double EngineModel::pulseWidthMs(int adjustPercent) const {
    if (phase_ == Phase::Stopped || !fuelInjected()) return 0.0;
    // While cranking, the pulse is twice the prime pulse.
    if (phase_ == Phase::Cranking) return prime_ * 2.0 * (1.0 + adjustPercent / 100.0);
    // Base runs from 1.2 ms at zero load to 8.2 ms at full load. Warm-up adds (70 - coolant) * 0.6
    // %, so 30 % at 20 C. Acceleration enrichment is added in ms after the percentage scaling.
    const double base = 1.2 + 7.0 * std::pow(load(), 1.3);
    const double warm = std::max(0.0, (70.0 - coolant_) * 0.6);
    return base * (1.0 + (warm + afterstart_) / 100.0) * (1.0 + adjustPercent / 100.0) +
           accelEnrich_;
}

void EngineModel::planNext() {
    // The rider: mostly idle while cold, then blips and rides.
    const double warm = std::clamp((coolant_ - ambient_) / 40.0, 0.0, 1.0);
    const double r = uniform(0, 1);
    // After any non-idle action, the rider always returns to idle first.
    if (driver_ != Driver::Idle) {
        driver_ = Driver::Idle;
        throttleTarget_ = 0;
        throttleRate_ = uniform(120, 300);
        driverLeft_ = uniform(1.5, 6.0);
    } else if (r < 0.25 + 0.25 * warm) {
        driver_ = Driver::Blip;
        throttleTarget_ = uniform(20, 75);
        throttleRate_ = uniform(250, 500);
        driverLeft_ = uniform(0.2, 0.7);
    } else if (r < 0.35 + 0.45 * warm) {
        driver_ = Driver::Ride;
        throttleTarget_ = uniform(15, 100);
        throttleRate_ = uniform(25, 90);
        driverLeft_ = uniform(2.0, 9.0);
    } else {
        driver_ = Driver::Idle;
        throttleTarget_ = 0;
        throttleRate_ = uniform(120, 300);
        driverLeft_ = uniform(2.0, 8.0);
    }
}

void EngineModel::driverStep(double dt) {
    if (phase_ != Phase::Running) {
        throttleTarget_ = 0;
    } else {
        driverLeft_ -= dt;
        if (driverLeft_ <= 0) planNext();
        // While riding, the target wobbles about 0.5 times per second on average.
        if (driver_ == Driver::Ride && uniform(0, 1) < dt * 0.5)
            throttleTarget_ = std::clamp(throttleTarget_ + noise(25), 10.0, 100.0);
    }
    const double before = throttle_;
    const double delta = throttleTarget_ - throttle_;
    const double maxMove = throttleRate_ * dt;
    // The throttle slews toward its target at no more than throttleRate_. At 300 %/s that is 3 %
    // per 10 ms sub-step.
    throttle_ += std::clamp(delta, -maxMove, maxMove);
    const double rate = (throttle_ - before) / dt;  // % per second
    if (rate > 40 && phase_ == Phase::Running && fuelInjected())
        accelEnrich_ = std::min(4.0, accelEnrich_ + (throttle_ - before) * 0.05);
}

void EngineModel::subStep(double dt) {
    phaseTime_ += dt;
    // A restartAfter_ of 0 never passes this check, so the engine stays stopped.
    if (phase_ == Phase::Stopped && restartAfter_ > 0 && phaseTime_ >= restartAfter_) start();
    driverStep(dt);
    if (tpsAdjusting_) {
        // Turned by hand towards a reading of almost zero, never quite steadily.
        tpsOffset_ = std::clamp(Approach(tpsOffset_, 0.1, 2.5, dt) + noise(0.01), -0.5, 5.0);
    }
    const double tps = throttle_;
    const bool riding = driver_ == Driver::Ride;

    // Engine speed.
    double target = 0;
    double tau = 0.3;
    switch (phase_) {
        case Phase::Stopped:
            target = 0;
            tau = 0.25;
            break;
        case Phase::Cranking:
            target = 260 + 40 * std::sin(phaseTime_ * 12.0);
            tau = 0.1;
            if (phaseTime_ >= crankTime_) {
                // Once the engine catches, after-start enrichment is 25 % plus 0.4 % per degree
                // below 40 C (33 % at 20 C). The prime pulse also changes here, so the next
                // cranking uses it.
                phase_ = Phase::Running;
                phaseTime_ = 0;
                afterstart_ = 25 + std::max(0.0, (40.0 - coolant_) * 0.4);
                iscCalibration_ = 3.0;
                prime_ = std::clamp(2.0 + (60.0 - coolant_) * 0.05, 1.0, 6.0);
                planNext();
            }
            break;
        case Phase::Running: {
            // A start flare of up to 500 rpm fades over the first 1.5 s.
            const double flare = phaseTime_ < 1.5 ? 500.0 * (1.5 - phaseTime_) : 0.0;
            const double span = riding ? 6200.0 * (1.0 - 0.25 * load()) : 7400.0;
            // Worked example, not riding: idle 1300 rpm and 50 % throttle give 1300 + 7400 *
            // 0.5^0.8, about 5550 rpm.
            target = idleTarget() + flare + span * std::pow(tps / 100.0, 0.8);
            tau = target > rpm_ ? (riding ? 1.1 : 0.22) : (riding ? 0.8 : 0.35);
            break;
        }
    }
    // The limiter engages only when the target reaches the limit and rpm is already within 150 of
    // it. It then holds the target at the limit ±60 rpm.
    revLimiterHit_ = phase_ == Phase::Running && target >= revLimit_ && rpm_ >= revLimit_ - 150;
    speedLimiterHit_ = phase_ == Phase::Running && riding && wheelSpeed_ >= speedLimit_;
    if (revLimiterHit_) target = revLimit_ + noise(60);
    // At the speed limit, rpm may fall but not rise.
    if (speedLimiterHit_) target = std::min(target, rpm_);
    rpm_ = std::max(0.0, Approach(rpm_, target, tau, dt));

    // Manifold pressure follows the throttle; a stopped engine reads the barometer.
    double mapTarget = baro_;
    if (phase_ == Phase::Running) {
        const double opening = 1.0 - std::exp(-tps / 18.0);
        const double pumping = riding ? 0.0 : 0.06 * std::clamp((rpm_ - 1500) / 6000, 0.0, 1.0);
        // Closed throttle gives about a third of the barometer. At 18 % throttle, opening is 0.63,
        // giving about 0.75 of it, less pumping at higher rpm.
        mapTarget = baro_ * std::clamp(0.33 + 0.67 * opening - pumping, 0.2, 1.0);
    } else if (phase_ == Phase::Cranking) {
        mapTarget = baro_ * 0.85;
    }
    map_ = Approach(map_, mapTarget, 0.08, dt);

    // Road speed while riding, coasting down otherwise.
    const double speedTarget = riding ? std::clamp((rpm_ - 1600) / 75.0, 0.0, 120.0) : 0.0;
    wheelSpeed_ = Approach(wheelSpeed_, speedTarget, riding ? 2.5 : 4.0, dt);

    // Coolant: combustion heat against losses, thermostat from 82 C, fan 96/91 C.
    const double rpmFrac = rpm_ / 8000.0;
    const double heat =
        phase_ == Phase::Running ? 0.10 + 0.9 * rpmFrac * (0.3 + 0.7 * tps / 100) : 0;
    const double airflow = wheelSpeed_ / 60.0;
    double loss = 0.0015 * (coolant_ - ambient_);
    // The thermostat loss counts only while running and above 82 C; airflow from road speed
    // strengthens it.
    if (coolant_ > 82)
        loss += (coolant_ - 82) * (0.01 + 0.05 * airflow) * (phase_ == Phase::Running);
    if (fan_) loss += 0.25;
    coolant_ += (heat - loss) * dt;
    // The fan has hysteresis, switching on at 96 C and off at 91 C, so it does not chatter at one
    // temperature.
    if (coolant_ >= 96) fan_ = true;
    if (coolant_ <= 91) fan_ = false;

    // Intake air warms with the engine bay, cooled by the ride.
    const double iatTarget =
        ambient_ + 4 + (coolant_ - ambient_) * 0.15 * (1.0 - std::min(1.0, airflow));
    iat_ = Approach(iat_, iatTarget, 40.0, dt);

    // Charging system.
    double batt = 12.5;
    if (phase_ == Phase::Cranking) batt = 10.4;
    if (phase_ == Phase::Running) batt = 13.3 + 0.9 * std::clamp((rpm_ - 1000) / 2500, 0.0, 1.0);
    if (fan_) batt -= 0.3;
    battery_ = Approach(battery_, batt, 0.3, dt);

    accelEnrich_ = Approach(accelEnrich_, 0, 0.3, dt);
    afterstart_ = Approach(afterstart_, 0, 20.0, dt);
    iscCalibration_ = std::max(0.0, iscCalibration_ - dt);

    // Idle air stepper: more air cold, a dashpot after a blip.
    const double stepperTarget = 30 + std::max(0.0, (70 - coolant_) * 1.1) + (tps > 5 ? 12 : 0) +
                                 (iscCalibration_ > 0 ? 20 : 0);
    stepper_ = Approach(stepper_, stepperTarget, 1.5, dt);

    // Air/fuel ratio seen by a wideband sensor on analog input 1.
    double afr = 14.7;
    if (phase_ == Phase::Running) {
        // The ECU's own enrichments hold the mixture; the live tune moves it.
        const double cold = std::clamp((60.0 - coolant_) / 50.0, 0.0, 1.0);
        // Mixture grows richer with throttle and cold. A positive pw1 adjustment divides the
        // ratio, so it richens further.
        afr = (14.4 - 2.0 * std::pow(tps / 100.0, 2) - 0.6 * cold) / (1.0 + pw1Adj_ / 100.0);
        afr -= accelEnrich_ * 0.6;
        if (throttle_ < 1 && rpm_ > idleTarget() + 800) afr = 17.5;  // overrun fuel cut-back
    }
    afr_ = Approach(afr_, std::clamp(afr, 10.0, 20.0), 0.15, dt);
}

void EngineModel::step(uint32_t ms) {
    timeMs_ += ms;
    // Leftover time is carried over: step(25) runs 2 sub-steps and keeps 5 ms, so a following
    // step(25) runs 3.
    double left = ms / 1000.0 + subStepCarry_;
    while (left >= kSubStep) {
        subStep(kSubStep);
        left -= kSubStep;
    }
    subStepCarry_ = left;
    // Noise is drawn here, once per step, so that fields() can stay const and repeated reads of
    // one sample agree.
    rpmNoise_ = rpm_ > 100 ? noise(12 + rpm_ * 0.004) : 0;
    mapNoise_ = noise(0.25);
    battNoise_ = noise(0.06);
    afrNoise_ = noise(0.12);
    oilNoise_ = noise(0.03);
}

LogRecordFields EngineModel::fields() const {
    LogRecordFields f;
    const bool run = phase_ == Phase::Running;
    const bool fuel = fuelInjected();
    f.ecuType = ecuType_;
    f.firmwareMajor = fwMajor_;
    f.firmwareMinor = fwMinor_;

    uint8_t st = 0;
    if (phase_ == Phase::Cranking) st |= kStatusCrankingFuel;
    if (revLimiterHit_) st |= kStatusRevLimiterHit;
    if (phase_ != Phase::Stopped && fuel) st |= kStatusFuelPump;
    if (coolant_ > 105) st |= kStatusHighTemp;
    if (run && iscCalibration_ > 0 && reports(kStatusIscCalibrating)) st |= kStatusIscCalibrating;
    if (speedLimiterHit_ && reports(kStatusSpeedLimiterHit)) st |= kStatusSpeedLimiterHit;
    if (fan_ && reports(kStatusCoolingFan)) st |= kStatusCoolingFan;
    if (errorCodes_ != 0) st |= kStatusEcuError;
    f.statusFlags = st;

    const double rpm = std::max(0.0, rpm_ + rpmNoise_);
    f.rpm = Clamp<uint16_t>(rpm);
    const double tpsReading = std::clamp(throttle_ + tpsOffset_, 0.0, 100.0);
    // Throttle is reported in tenths of a percent and includes the sensor offset.
    f.throttlePosition = Clamp<int16_t>(tpsReading * 10);
    f.batteryVoltage = Clamp<int16_t>((battery_ + battNoise_) * 10);

    // Timing: retarded while cranking, advancing with speed, less under load.
    double timing = 0;
    if (phase_ == Phase::Cranking) timing = 5;
    if (run)
        timing =
            10 + 22 * std::clamp((rpm_ - 1300) / 5000, 0.0, 1.0) - 6 * load() + timingAdj_ * 0.2;
    // Timing is in fifths of a degree. At 3800 rpm, load 0.5 and no adjustment: 10 + 11 - 3 = 18
    // degrees, sent as 90.
    f.timingAdvance = Clamp<uint8_t>(std::clamp(timing, 0.0, 50.0) * 5);
    f.timingAdjust = Clamp<int8_t>(timingAdj_);

    if (fuel) {
        f.manifoldPressure = Clamp<int16_t>((map_ + mapNoise_) * 10);
        f.coolantTemp = Clamp<int16_t>(coolant_ * 10);
        f.intakeAirTemp = Clamp<int16_t>(iat_ * 10);
        f.barometer = Clamp<uint16_t>(baro_ * 10);
        f.injector1VeAdjust = Clamp<int8_t>(pw1Adj_);
        f.injector2VeAdjust = Clamp<int8_t>(pw2Adj_);
        const double pw1 = pulseWidthMs(pw1Adj_);
        const double pw2 = twinInjector() ? pulseWidthMs(pw2Adj_) : 0.0;
        // One cycle is two crankshaft revolutions. At 6000 rpm that is 20 ms, so a 5 ms pulse
        // gives 25 % duty.
        const double cycleMs = rpm > 50 ? 120000.0 / rpm : 1e9;
        f.injectorDutyCycle = Clamp<uint8_t>(std::min(100.0, pw1 / cycleMs * 100.0));
        // Pulse widths and enrichment are sent as 16000 counts per millisecond.
        f.injector1Pulsewidth = Clamp<int32_t>(pw1 * 16000);
        f.injector2Pulsewidth = Clamp<int32_t>(pw2 * 16000);
        f.accelEnrichment = Clamp<int32_t>((run ? accelEnrich_ : 0) * 16000);
        f.leanVe = Clamp<uint8_t>(62 + 30 * load());
        // Air density reads 100 at 101.3 kPa and 25 C intake air.
        f.airDensity = Clamp<uint8_t>(100.0 * (baro_ / 101.3) * (298.0 / (iat_ + 273.0)));
        f.warmupEnrichment = Clamp<uint8_t>(run ? std::max(0.0, (70.0 - coolant_) * 0.6) : 0);
        f.afterstartEnrichment = Clamp<uint8_t>(run ? afterstart_ : 0);
        f.primePulse = Clamp<uint8_t>(prime_ * 10);
        f.stepperValue = Clamp<uint8_t>(stepper_);
    }
    f.wheelSpeed = Clamp<uint8_t>(wheelSpeed_);
    f.errorCodes = errorCodes_;

    // Analog 1: wideband lambda, 10-20 AFR over 0-5 V. Analog 2: oil pressure sender.
    const double afrVolts = (afr_ + afrNoise_ - 10.0) / 2.0;
    const double oilVolts = phase_ == Phase::Stopped && rpm_ < 50
                                ? 0.5
                                : 0.5 + 2.8 * std::clamp(rpm_ / 6000.0, 0.0, 1.0) + oilNoise_;
    // The voltage is scaled to a 10-bit count with 4.31 V full scale. AFR 14.7 gives 2.35 V, which
    // becomes 558. Readings above about AFR 18.6 saturate at 1023.
    f.analog1Raw = Clamp<uint16_t>(std::clamp(afrVolts / 4.31 * 1023.0, 0.0, 1023.0));
    f.analog2Raw = Clamp<uint16_t>(std::clamp(oilVolts / 4.31 * 1023.0, 0.0, 1023.0));

    // The seconds field is truncated to 16 bits, so it wraps after 65535 s.
    f.timeSeconds = static_cast<uint16_t>(timeMs_ / 1000);
    f.timeMilliseconds = static_cast<uint16_t>(timeMs_ % 1000);
    return f;
}

std::vector<unsigned char> EngineModel::record(bool full) const {
    return BuildLogRecord(fields(), full);
}

}  // namespace dornick::sim
