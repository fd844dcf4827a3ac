#pragma once
// Log files made from record fields the test chooses, so that the analysis can be checked
// against numbers the test computes from those fields rather than from the decoder.
#include <cstdint>
#include <string>
#include <vector>

#include "device/LogRecord.h"
#include "sim/LogImageBuilder.h"

namespace dornick::test {

struct LogSpec {
    bool full = true;
    std::vector<LogRecordFields> records;
};

// Sets the record's sample time.
inline LogRecordFields At(uint32_t ms, LogRecordFields f) {
    f.timeSeconds = static_cast<uint16_t>(ms / 1000);
    f.timeMilliseconds = static_cast<uint16_t>(ms % 1000);
    return f;
}

// A ride of `n` records 100 ms apart whose fields move in known steps.
inline std::vector<LogRecordFields> Ride(int n, uint32_t startMs = 0) {
    std::vector<LogRecordFields> out;
    for (int i = 0; i < n; ++i) {
        LogRecordFields f;
        f.ecuType = 7;
        f.firmwareMajor = 2;
        f.firmwareMinor = 0x30;
        f.rpm = static_cast<uint16_t>(1000 + (i * 370) % 6000);
        f.throttlePosition = static_cast<int16_t>((i * 131) % 1001);
        f.manifoldPressure = static_cast<int16_t>(300 + (i * 7) % 700);
        f.coolantTemp = static_cast<int16_t>(200 + i);
        f.leanVe = static_cast<uint8_t>(80 + i % 40);
        f.analog1Raw = static_cast<uint16_t>((i * 17) % 1024);
        f.timingAdvance = static_cast<uint8_t>(50 + i % 100);
        f.errorCodes = (i >= 10 && i < 20) ? 0x2000 : 0;  // error code 2
        out.push_back(At(startMs + 100u * static_cast<uint32_t>(i), f));
    }
    return out;
}

inline std::vector<unsigned char> LogFileBytes(const std::vector<LogSpec>& logs,
                                               uint16_t pageSize = 528) {
    sim::LogImageBuilder image(pageSize);
    for (const LogSpec& log : logs) {
        image.beginLog(log.full ? 55 : 34);
        for (const LogRecordFields& f : log.records) image.addRecord(BuildLogRecord(f, log.full));
        image.endLog();
    }
    return image.fileBytes();
}

}  // namespace dornick::test
