// Records arrive live from the device and from files: decode arbitrary bytes at arbitrary
// offsets with arbitrary calibrations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/LogRecord.h"
#include "device/RecordCrc.h"
#include "logdata/Channels.h"
#include "logdata/DecodedSample.h"

using namespace dornick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4 + 16) return 0;
    int32_t offset;
    std::memcpy(&offset, bytes, 4);
    AnalogCalibration cal;
    std::memcpy(&cal.analog1At0V, bytes + 4, 4);
    std::memcpy(&cal.analog1At5V, bytes + 8, 4);
    std::memcpy(&cal.analog2At0V, bytes + 12, 4);
    std::memcpy(&cal.analog2At5V, bytes + 16, 4);
    // An exact-size copy so that any read past the end is caught.
    std::vector<unsigned char> data(bytes + 20, bytes + size);
    // Most inputs get a right CRC in the record at the chosen offset, so that mutations of its
    // fields reach the decoding of values and texts; a set last bit leaves it as it came.
    if ((bytes[size - 1] & 1) == 0 && offset >= 0 && static_cast<size_t>(offset) < data.size()) {
        unsigned char* record = data.data() + offset;
        const size_t span = LogRecord::SpanOf(*record);
        if (span > 0 && LogRecord::SizeOf(*record) <= data.size() - static_cast<size_t>(offset))
            WriteBe16(record + LogRecord::kRecordCrc, RecordCrc(record, span));
    }

    DecodedSample sample;
    uint8_t type = 0;
    const int32_t n = static_cast<int32_t>(data.size());
    for (int32_t at : {offset, 0, n - 55, n - 34, n - 1}) {
        const bool ok = DecodeLogRecord(data.data(), data.size(), at, cal, sample, type);
        if (ok && type != 0xAA && type != 0x55) std::abort();
        // A decoded record lies wholly within the data: 34 or 55 bytes by its kind.
        if (ok && (at < 0 || static_cast<size_t>(at) + LogRecord::SizeOf(type) > data.size()))
            std::abort();
    }
    ClearSampleTexts(sample, static_cast<unsigned>(offset));
    return 0;
}
