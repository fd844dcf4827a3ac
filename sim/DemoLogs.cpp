/*
 * Builds log memory by stepping a seeded EngineModel through three sessions, feeding each record
 * to a LogImageBuilder and ending each log before a one-minute pause.
 */
#include "sim/DemoLogs.h"

#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

namespace dornick::sim {

std::vector<unsigned char> RecordedRidePages(uint16_t pageSize, uint32_t seed) {
    EngineModel engine(seed);
    LogImageBuilder builder(pageSize);
    struct Session {
        bool full;
        int records;
        uint32_t periodMs;
    };
    // Engine time per session: 600 × 100 ms = 60 s, 1500 × 100 ms = 150 s, 300 × 50 ms = 15 s.
    for (Session s :
         {Session{false, 600, 100}, Session{true, 1500, 100}, Session{false, 300, 50}}) {
        builder.beginLog(s.full ? 55 : 34);
        for (int i = 0; i < s.records; ++i) {
            engine.step(s.periodMs);
            builder.addRecord(engine.record(s.full));
        }
        builder.endLog();
        engine.step(60'000);  // the rider stops for a minute between sessions
    }
    return builder.pages();
}

}  // namespace dornick::sim
