#include "device/RecordCrc.h"

#include "device/Crc16.h"
#include "device/LogRecord.h"

namespace dornick {

namespace {
// The register after a record's fixed bytes: its kind byte and the CRC field counted as two
// zeros. The same for every record of a kind, so the check starts at byte 3.
constexpr uint16_t AfterFixedBytes(uint8_t kind) {
    return Crc16Step(Crc16Step(Crc16Step(0xFFFF, kind), 0), 0);
}
constexpr uint16_t kAfterShort = AfterFixedBytes(LogRecord::kShortType);
constexpr uint16_t kAfterFull = AfterFixedBytes(LogRecord::kFullType);
}  // namespace

uint16_t RecordCrc(const uint8_t* rec, std::size_t span) {
    static constexpr uint8_t kZeroField[2] = {0, 0};
    if (span == 0) return 0xFFFF;
    if (span < 3) return Crc16Update(Crc16Update(0xFFFF, rec, 1), kZeroField, span - 1);
    const uint16_t start = rec[0] == LogRecord::kShortType  ? kAfterShort
                           : rec[0] == LogRecord::kFullType ? kAfterFull
                                                            : AfterFixedBytes(rec[0]);
    return Crc16Update(start, rec + 3, span - 3);
}

}  // namespace dornick
