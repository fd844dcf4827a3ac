#include "device/LiveTunerProtocol.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/BigEndian.h"
#include "device/Crc16.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

namespace dornick {

namespace {
// "exchange 0x26/0x00 @257": which frame a trace line is about.
std::string FrameName(const char* what, uint8_t command, uint8_t sub, uint16_t address) {
    char name[64];
    std::snprintf(name, sizeof name, "%s 0x%02X/0x%02X @%u", what, command, sub, address);
    return name;
}

void putHeader(unsigned char* f, uint8_t command, uint8_t sub, uint16_t address, int32_t length,
               uint16_t check) {
    f[0] = command;
    f[1] = sub;
    WriteBe16(f + 2, address);
    WriteBe16(f + 4, static_cast<uint16_t>(length));
    WriteBe16(f + 6, check);
}

// Reads until a reply's first four bytes echo the request's, in up to ten reads 10 ms apart;
// replies that do not echo are dropped. An echo split over two reads is joined. The bytes
// held at `buffer` once the echo matched (at least 4), or 0: no echo, or a failed read.
size_t FindEcho(SerialPort& port, const unsigned char* request, unsigned char* buffer,
                size_t readSize) {
    size_t have = 0;
    for (int attempt = 0; attempt < kExchangeReadAttempts; ++attempt) {
        if (attempt > 0) clock().sleep(kExchangeReadPauseMs);
        const long n = port.read(buffer + have, readSize - have);
        if (n < 0) return 0;
        have += static_cast<size_t>(n);
        if (!std::equal(buffer, buffer + std::min<size_t>(have, 4), request)) {
            std::fill(buffer, buffer + have, 0xFF);
            have = 0;
        } else if (have >= 4) {
            return have;
        }
    }
    return 0;
}

// One read of at most `wanted` bytes that ends by `deadline`: a read may take one millisecond
// more than the bytes it asks for, so it asks for no more than the time left allows. The bytes
// read, or -1 when the call failed or no time is left.
long ReadWithin(SerialPort& port, unsigned char* data, size_t wanted, int64_t deadline) {
    const int64_t before = clock().nowMs();
    const int64_t left = deadline - before;
    if (left < 2) return -1;
    const long n = port.read(data, std::min<size_t>(wanted, static_cast<size_t>(left - 1)));
    // A port that returns nothing at once, without waiting, still spends a millisecond here,
    // so that the caller's loop reaches the deadline.
    if (n == 0 && clock().nowMs() == before) clock().sleep(1);
    return n;
}
}  // namespace

LiveTunerStatus DecodeStatus(const unsigned char* r) {
    LiveTunerStatus s;
    s.firmwareVersion = ReadBe16(r + 0);
    s.state = r[2];
    s.reserved3 = ReadBe16(r + 3);
    s.logEndBlock = ReadBe16(r + 5);
    s.blockSize = ReadBe16(r + 7);
    s.mapBlock = ReadBe16(r + 9);
    s.mapNameBlock = ReadBe16(r + 11);
    s.ecuFirmwareBlock = ReadBe16(r + 13);
    s.reserved15 = ReadBe16(r + 15);
    s.logFirstBlock = ReadBe16(r + 17);
    s.reserved19 = r[19];
    for (int i = 0; i < 6; ++i) s.reserved20[i] = ReadBe16(r + 20 + 2 * i);
    s.logWriteBlock = ReadBe16(r + 32);
    return s;
}

void EncodeStatus(const LiveTunerStatus& s, unsigned char* r) {
    WriteBe16(r + 0, s.firmwareVersion);
    r[2] = s.state;
    WriteBe16(r + 3, s.reserved3);
    WriteBe16(r + 5, s.logEndBlock);
    WriteBe16(r + 7, s.blockSize);
    WriteBe16(r + 9, s.mapBlock);
    WriteBe16(r + 11, s.mapNameBlock);
    WriteBe16(r + 13, s.ecuFirmwareBlock);
    WriteBe16(r + 15, s.reserved15);
    WriteBe16(r + 17, s.logFirstBlock);
    r[19] = s.reserved19;
    for (int i = 0; i < 6; ++i) WriteBe16(r + 20 + 2 * i, s.reserved20[i]);
    WriteBe16(r + 32, s.logWriteBlock);
}

bool IsSilentBusyState(uint8_t st) {
    return st == state::kDeletingLogs || st == state::kEcuUpgrading || st == state::kFormatting ||
           st == state::kEcuUpgradeFailed || st == state::kEcuUpgraded;
}

namespace {
// After a failed write or read the port is opened afresh; a Live Tuner that has gone leaves the
// link closed, and the next operation fails at once.
void Reopen(LiveTunerLink& link) {
    if (OpenLiveTuner(link) != kOpened) Trace("Live Tuner gone: its port stays closed");
}
}  // namespace

LinkResult SendCommand(LiveTunerLink& link, uint8_t command, uint8_t sub, uint16_t address,
                       int32_t length, const ByteArray& payload, uint16_t& check) {
    if (!link.isOpen()) return kLinkFailed;
    // A payload that does not fit the frame, or that the caller does not hold, is refused
    // before anything is sent.
    if (length < 0 || length > kMaxFrameData || payload.size() < static_cast<size_t>(length))
        return kLinkFailed;
    std::array<unsigned char, kFrameBufferSize> frame{};
    if (length > 0) {
        check = Crc16Update(check, payload.data(), static_cast<size_t>(length));
        std::memcpy(frame.data() + kFrameHeaderSize, payload.data(), static_cast<size_t>(length));
    }
    putHeader(frame.data(), command, sub, address, length, check);
    size_t size =
        std::max<size_t>(kFrameHeaderSize + static_cast<size_t>(length), link.liveTunerOutSize);
    if (link.serialHandle->write(frame.data(), size)) return kLinkOk;
    TraceErrno(FrameName("send", command, sub, address).c_str());
    Reopen(link);
    return kLinkFailed;
}

LinkResult ExchangeCommand(LiveTunerLink& link, uint8_t command, uint8_t sub, uint16_t address,
                           int32_t length, ByteArray& reply, uint16_t& check) {
    reply.clear();
    const uint16_t remembered = check;
    auto fail = [&](const char* why) {
        Trace("%s: %s", FrameName("exchange", command, sub, address).c_str(), why);
        check = remembered;
        Reopen(link);
        reply.clear();
        return kLinkFailed;
    };
    if (!link.isOpen()) return fail("the port is not open");
    if (length < 0 || length > kMaxFrameData) return fail("the reply would not fit a frame");

    std::array<unsigned char, kFrameBufferSize> request{};
    putHeader(request.data(), command, sub, address, length, remembered);
    if (!link.serialHandle->write(request.data(), link.liveTunerOutSize)) {
        TraceErrno("request write");
        return fail("the request could not be written");
    }

    std::array<unsigned char, kFrameBufferSize> buffer;
    buffer.fill(0xFF);
    const size_t readSize = std::min<size_t>(
        std::max<size_t>(kFrameHeaderSize + static_cast<size_t>(length), link.liveTunerInSize),
        buffer.size());
    const size_t replySize = kFrameHeaderSize + static_cast<size_t>(length);
    const int64_t deadline = clock().nowMs() + ExchangeTimeBoundMs(readSize);
    size_t have = FindEcho(*link.serialHandle, request.data(), buffer.data(), readSize);
    if (have == 0) return fail("no reply echoed the request");
    // A reply arrives in packets, and a read ends at any pause between them: read on until the
    // whole reply is here. A reply still short at the bound is a failure, never data.
    while (have < replySize) {
        const long n =
            ReadWithin(*link.serialHandle, buffer.data() + have, readSize - have, deadline);
        if (n < 0) {
            TraceErrno("reply read");
            return fail(have > 0 ? "the reply stopped short" : "the read failed");
        }
        have += static_cast<size_t>(n);
    }
    check = ReadBe16(buffer.data() + 6);
    reply.assign(buffer.begin() + kFrameHeaderSize, buffer.begin() + static_cast<long>(replySize));
    return kLinkOk;
}

LinkResult GetStatus(LiveTunerLink& link, LiveTunerStatus& status) {
    bool answered = false;
    return GetStatus(link, status, answered);
}

LinkResult GetStatus(LiveTunerLink& link, LiveTunerStatus& status, bool& answered) {
    ByteArray reply;
    uint16_t check = 0;
    answered = ExchangeCommand(link, cmd::kGetStatus, 0x00, 0, kStatusRecordSize, reply, check) ==
               kLinkOk;
    if (answered) {
        status = DecodeStatus(reply.data());
        return kLinkOk;
    }
    // A busy Live Tuner may leave a status request unanswered: its status stands.
    if (IsSilentBusyState(status.state)) return kLinkOk;
    status.firmwareVersion = 0;
    status.state = 0;
    status.reserved3 = 0;
    status.reserved20[0] = 0;
    return kLinkFailed;
}

}  // namespace dornick
