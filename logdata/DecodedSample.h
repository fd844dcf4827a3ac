#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/LogRecord.h"
#include "logdata/ChannelTexts.h"
#include "logdata/Channels.h"
#include "logdata/EcuCatalogue.h"
#include "logdata/LazyText.h"

namespace dornick {

// What one successful decode leaves behind; kept by the caller and
// overwritten field by field on the next successful decode. Its texts are
// written when first read (see LazyText, ChannelTexts).
struct DecodedSample {
    std::array<float, kChannelCount> channelValue{};  // by ChannelIndex
    ChannelTexts channelText;                         // 1-24; [0] is unused
    LazyText sampleTimeText;
    uint8_t statusFlags = 0;
    EcuCapabilities capabilities;
    LazyText ecuTypeText;
    LazyText firmwareText;
};

// The user's analog scaling: the reading shown for 0 V and for 5 V, per input.
struct AnalogCalibration {
    float analog1At0V = 0.0f;
    float analog1At5V = 5.0f;
    float analog2At0V = 0.0f;
    float analog2At5V = 5.0f;
};

inline constexpr unsigned kClearBasicTexts = 0x01;  // channels 1-14 and the sample time
inline constexpr unsigned kClearFullTexts = 0x02;   // channels 15-24

// Sets the chosen groups of texts to "0" ("0.000" for the sample time);
// numeric values stay as they are.
void ClearSampleTexts(DecodedSample& sample, unsigned mask);

// Validates the record starting at `offset` (size, kind, CRC) and decodes it
// into `sample`. `recordType` receives the first byte on success, 0 after a
// size or CRC rejection and the unknown byte itself for an unknown kind.
// On failure `sample` is left untouched. The whole record of its kind (34 or
// 55 bytes) must lie within `length` from `offset`; negative offsets are rejected.
bool DecodeLogRecord(const unsigned char* data, std::size_t length, int32_t offset,
                     const AnalogCalibration& calibration, DecodedSample& sample,
                     uint8_t& recordType);

// The checks of DecodeLogRecord alone (size, kind, CRC), with `recordType` as it sets it.
bool CheckLogRecord(const unsigned char* data, std::size_t length, int32_t offset,
                    uint8_t& recordType);

// The value DecodeLogRecord gives channel `channel` (a ChannelIndex other than none) of a
// record that passed its checks, read alone: for a view that needs a few channels of many
// records. A full-record channel of a short record is 0, as there.
float DecodeChannelValue(const unsigned char* record, uint8_t recordType, int channel,
                         const AnalogCalibration& calibration);

inline bool DecodeLogRecord(const std::vector<unsigned char>& data, int32_t offset,
                            const AnalogCalibration& calibration, DecodedSample& sample,
                            uint8_t& recordType) {
    return DecodeLogRecord(data.data(), data.size(), offset, calibration, sample, recordType);
}

// Building blocks of the decode, also used to show values elsewhere.
float ScaleAnalog(uint16_t raw, float at0V, float at5V);
std::string FirmwareVersionText(uint8_t major, uint8_t minor);  // "ECU Firmware Version: ..."
std::string SampleTimeText(uint16_t seconds, uint16_t milliseconds);

}  // namespace dornick
