#pragma once
// The frames a simulated Live Tuner accepts: what each command of the catalogue looks like on
// the wire, so that a frame the library gets wrong is refused as a real device would refuse it.
#include <cstdint>
#include <string>
#include <vector>

namespace dornick::sim {

// One frame as the simulator received it.
struct ReceivedFrame {
    uint8_t command = 0;
    uint8_t sub = 0;
    uint16_t address = 0;
    uint16_t length = 0;
    uint16_t check = 0;
    std::vector<unsigned char> bytes;  // the whole frame as written, padding included
    int64_t atMs = 0;
};

enum class FrameKind {
    WriteChunk,  // send: 0x10 with first (0x02) and last (0x04) flags, data area
    CrcQuery,    // exchange: 0x30, data area
    ReadBlock,   // exchange: 0x26 (first block of a read) or 0x22, readable area
    Status,      // exchange: 0x40/0x00
    LiveRecord,  // exchange: 0x50/0x00
    Command,     // send without payload: abort, control and ECU commands
    Unknown,
};

FrameKind ClassifyFrame(uint8_t command, uint8_t sub);

// Parses the header of one written frame (at least 8 bytes).
ReceivedFrame ParseFrame(const uint8_t* data, size_t size, int64_t atMs);

// What is wrong with `f` on its own (its kind, size, length, address and check word), for a
// device of `blockCount` blocks of `blockSize` bytes; empty when the frame is well formed.
std::string FrameFault(const ReceivedFrame& f, uint16_t blockSize, uint16_t blockCount);

// "0x26/0x00 address 256 length 528 check 0xFFFF": a frame named for a protocol error.
std::string DescribeFrame(const ReceivedFrame& f);

}  // namespace dornick::sim
