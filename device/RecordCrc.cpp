#include "device/RecordCrc.h"

#include "device/Crc16.h"

namespace dornick {

uint16_t RecordCrc(const uint8_t* rec, std::size_t span) {
    static constexpr uint8_t kZeroField[2] = {0, 0};
    uint16_t c = 0xFFFF;
    if (span == 0) return c;
    c = Crc16Update(c, rec, 1);
    c = Crc16Update(c, kZeroField, span < 3 ? span - 1 : 2);
    if (span > 3) c = Crc16Update(c, rec + 3, span - 3);
    return c;
}

}  // namespace dornick
