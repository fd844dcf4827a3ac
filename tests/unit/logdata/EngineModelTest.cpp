/*
 * Drives the simulated engine and reads its output back through the real record decoder, so every
 * check is made on decoded values and texts. RunFor advances the model in 100 ms steps and keeps
 * one record per step. The tests cover determinism per seed, a start that cranks, runs, revs and
 * warms up with rising sample times, and live tune offsets that show in the decoded texts and are
 * cleared by resetTune. They also cover second-injector tuning ignored on a single-injector ECU,
 * shutdown and restart, and CDI units that report RPM without fuel data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "logdata/DecodedSample.h"
#include "sim/EngineModel.h"

namespace dornick::sim {
namespace {

// Pads the record to 55 bytes with 0xFF so that a short record is decoded from a window as large
// as a full one. The reported type must be 0x55 for a 55-byte record and 0xAA otherwise.
DecodedSample Decode(const std::vector<unsigned char>& rec) {
    std::vector<unsigned char> window = rec;
    window.resize(55, 0xFF);
    DecodedSample s;
    uint8_t type = 0;
    EXPECT_TRUE(DecodeLogRecord(window, 0, {}, s, type));
    EXPECT_EQ(type, rec.size() == 55 ? 0x55 : 0xAA);
    return s;
}

// Runs the model for `seconds`, one record every 100 ms.
std::vector<std::vector<unsigned char>> RunFor(EngineModel& m, int seconds, bool full) {
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < seconds * 10; ++i) {
        m.step(100);
        out.push_back(m.record(full));
    }
    return out;
}

// Equal seeds must give byte-identical record sequences, while a different seed must diverge.
TEST(EngineModel, SameSeedSameRunOtherSeedOtherRun) {
    EngineModel a(42), b(42), c(43);
    EXPECT_EQ(RunFor(a, 30, true), RunFor(b, 30, true));
    EXPECT_NE(RunFor(a, 30, true), RunFor(c, 30, true));
}

TEST(EngineModel, StartsWarmsUpAndStampsAdvance) {
    EngineModel m(5);
    // 600 seconds means 6000 records, long enough to crank, idle, rev and warm up.
    const auto recs = RunFor(m, 600, true);
    float lastTime = -1;
    bool cranked = false, ran = false, revved = false;
    for (const auto& r : recs) {
        const DecodedSample s = Decode(r);
        // Sample times must rise strictly from record to record; lastTime starts at -1 so the
        // first time, even 0, passes.
        const float t = std::stof(s.sampleTimeText);
        EXPECT_GT(t, lastTime);
        lastTime = t;
        cranked |= (s.statusFlags & kStatusCrankingFuel) != 0;
        ran |= s.channelValue[kChannelRpm] > 1000;
        revved |= s.channelValue[kChannelRpm] > 4000;
    }
    EXPECT_TRUE(cranked);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(revved);
    const DecodedSample first = Decode(recs.front()), last = Decode(recs.back());
    // Coolant must end more than 30 above where it started, which shows the warm-up.
    EXPECT_GT(last.channelValue[kChannelCoolantTemp], first.channelValue[kChannelCoolantTemp] + 30);
}

TEST(EngineModel, LiveTuneMovesTheReportedValues) {
    // Code 4 is a catalogue entry whose pw2 tuning is available, so both injector adjustments take
    // effect.
    EngineModel m(9, 4);  // twin injectors
    RunFor(m, 40, true);
    const DecodedSample before = Decode(m.record(true));
    m.adjustPw1(5);
    m.adjustPw2(-3);
    // Ten timing steps read back as "2.0", so each step counts 0.2 in the decoded text.
    m.adjustTiming(10);
    // A short step so that the adjustments appear in a newly built record.
    m.step(10);
    const DecodedSample after = Decode(m.record(true));
    EXPECT_EQ(after.channelText[kChannelInjector1VeAdjust], "5");
    EXPECT_EQ(after.channelText[kChannelInjector2VeAdjust], "-3");
    EXPECT_EQ(after.channelText[kChannelTimingAdjust], "2.0");
    EXPECT_NE(after.channelValue[kChannelInjector1Pulsewidth],
              before.channelValue[kChannelInjector1Pulsewidth]);
    m.resetTune();
    m.step(10);
    const DecodedSample reset = Decode(m.record(true));
    EXPECT_EQ(reset.channelText[kChannelInjector1VeAdjust], "0");
    EXPECT_EQ(reset.channelText[kChannelTimingAdjust], "0.0");
}

TEST(EngineModel, SingleInjectorEcuIgnoresTheSecondInjector) {
    // Code 7 has no pw2 tuning in the catalogue, so adjustPw2(4) must leave the second injector's
    // text at "0".
    EngineModel m(9, 7);
    m.adjustPw2(4);
    m.step(100);
    EXPECT_EQ(Decode(m.record(true)).channelText[kChannelInjector2VeAdjust], "0");
}

TEST(EngineModel, ShutdownStopsTheEngineAndStartBringsItBack) {
    EngineModel m(3);
    // Short records are enough here; only the final full record is inspected.
    RunFor(m, 20, false);
    m.shutdown();
    RunFor(m, 5, false);
    DecodedSample s = Decode(m.record(true));
    EXPECT_EQ(s.channelValue[kChannelRpm], 0.0f);
    EXPECT_EQ(s.statusFlags & kStatusFuelPump, 0);
    EXPECT_EQ(s.channelValue[kChannelInjector1Pulsewidth], 0.0f);
    m.start();
    RunFor(m, 10, false);
    EXPECT_GT(Decode(m.record(false)).channelValue[kChannelRpm], 1000.0f);
}

TEST(EngineModel, IgnitionUnitsCarryNoFuelData) {
    // Code 13 is a CDI unit: RPM is present, but pulse width and manifold pressure stay 0.
    EngineModel m(11, 13);
    RunFor(m, 20, true);
    const DecodedSample s = Decode(m.record(true));
    EXPECT_EQ(s.ecuTypeText, "CDI Type: 2005+ Kawasaki Brute Force 650i/750i");
    EXPECT_GT(s.channelValue[kChannelRpm], 500.0f);
    EXPECT_EQ(s.channelValue[kChannelInjector1Pulsewidth], 0.0f);
    EXPECT_EQ(s.channelValue[kChannelManifoldPressure], 0.0f);
}

}  // namespace
}  // namespace dornick::sim
