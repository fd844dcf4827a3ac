/*
 * Computes the 16-bit check value for log records, folding in the bytes one at a time.
 */
#include "logdata/RecordCrc.h"

namespace dornick {
namespace {

inline uint16_t UpdateByte(uint16_t c, uint8_t b) {
  c = static_cast<uint16_t>((c >> 8) | (c << 8));
  c ^= b;
  c ^= static_cast<uint16_t>((c & 0xFF) >> 4);
  c ^= static_cast<uint16_t>(c << 12);
  c ^= static_cast<uint16_t>((c & 0xFF) << 5);
  return c;
}

}  // namespace

uint16_t RecordCrcUpdate(uint16_t crc, const uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) crc = UpdateByte(crc, data[i]);
  return crc;
}

uint16_t RecordCrc(const uint8_t* rec, std::size_t span) {
  uint16_t c = 0xFFFF;
  // Bytes 1 and 2 are folded in as zeros, so whatever they hold does not change the result.
  for (std::size_t i = 0; i < span; ++i) c = UpdateByte(c, (i == 1 || i == 2) ? 0 : rec[i]);
  return c;
}

}  // namespace dornick
