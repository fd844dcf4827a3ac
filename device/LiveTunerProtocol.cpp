#include "device/LiveTunerProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "device/Crc16.h"
#include "platform/Clock.h"

namespace dornick {

namespace {
uint16_t word(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void putWord(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v & 0xFF);
}
void putHeader(unsigned char* f, uint8_t command, uint8_t sub, uint16_t address, int32_t length,
               uint16_t check) {
    f[0] = command;
    f[1] = sub;
    putWord(f + 2, address);
    putWord(f + 4, static_cast<uint16_t>(length));
    putWord(f + 6, check);
}
}  // namespace

LiveTunerStatus DecodeStatus(const unsigned char* r) {
    LiveTunerStatus s;
    s.firmwareVersion = word(r + 0);
    s.state = r[2];
    s.reserved3 = word(r + 3);
    s.logEndBlock = word(r + 5);
    s.blockSize = word(r + 7);
    s.mapBlock = word(r + 9);
    s.mapNameBlock = word(r + 11);
    s.ecuFirmwareBlock = word(r + 13);
    s.reserved15 = word(r + 15);
    s.logFirstBlock = word(r + 17);
    s.reserved19 = r[19];
    for (int i = 0; i < 6; ++i) s.reserved20[i] = word(r + 20 + 2 * i);
    s.logWriteBlock = word(r + 32);
    return s;
}

void EncodeStatus(const LiveTunerStatus& s, unsigned char* r) {
    putWord(r + 0, s.firmwareVersion);
    r[2] = s.state;
    putWord(r + 3, s.reserved3);
    putWord(r + 5, s.logEndBlock);
    putWord(r + 7, s.blockSize);
    putWord(r + 9, s.mapBlock);
    putWord(r + 11, s.mapNameBlock);
    putWord(r + 13, s.ecuFirmwareBlock);
    putWord(r + 15, s.reserved15);
    putWord(r + 17, s.logFirstBlock);
    r[19] = s.reserved19;
    for (int i = 0; i < 6; ++i) putWord(r + 20 + 2 * i, s.reserved20[i]);
    putWord(r + 32, s.logWriteBlock);
}

bool IsSilentBusyState(uint8_t st) {
    return st == state::kDeletingLogs || st == state::kEcuUpgrading || st == state::kFormatting ||
           st == state::kEcuUpgradeFailed || st == state::kEcuUpgraded;
}

int SendCommand(DeviceLinks& links, uint8_t command, uint8_t sub, uint16_t address,
                int32_t length, const ByteArray& payload, uint16_t& check) {
    if (!links.serialHandle) return 1;
    // A payload that does not fit the frame, or that the caller does not hold, is refused
    // before anything is sent.
    if (length < 0 || length > kMaxFrameData || payload.size() < static_cast<size_t>(length))
        return 1;
    std::array<unsigned char, kFrameBufferSize> frame{};
    if (length > 0) {
        check = Crc16Update(check, payload.data(), static_cast<size_t>(length));
        std::memcpy(frame.data() + kFrameHeaderSize, payload.data(), static_cast<size_t>(length));
    }
    putHeader(frame.data(), command, sub, address, length, check);
    size_t size = std::max<size_t>(kFrameHeaderSize + static_cast<size_t>(length),
                                   links.liveTunerOutSize);
    if (links.serialHandle->write(frame.data(), size)) return 0;
    OpenLiveTuner(links);
    return 1;
}

int ExchangeCommand(DeviceLinks& links, uint8_t command, uint8_t sub, uint16_t address,
                    int32_t length, ByteArray& reply, uint16_t& check) {
    reply.clear();
    const uint16_t remembered = check;
    auto fail = [&] {
        check = remembered;
        OpenLiveTuner(links);
        reply.clear();
        return 1;
    };
    if (!links.serialHandle || length < 0 || length > kMaxFrameData) return fail();

    std::array<unsigned char, kFrameBufferSize> request{};
    putHeader(request.data(), command, sub, address, length, remembered);
    if (!links.serialHandle->write(request.data(), links.liveTunerOutSize)) return fail();

    std::array<unsigned char, kFrameBufferSize> buffer;
    buffer.fill(0xFF);
    const size_t readSize = std::min<size_t>(
        std::max<size_t>(kFrameHeaderSize + static_cast<size_t>(length), links.liveTunerInSize),
        buffer.size());
    for (int attempt = 0; attempt < kExchangeReadAttempts; ++attempt) {
        if (attempt > 0) clock().sleep(kExchangeReadPauseMs);
        if (links.serialHandle->read(buffer.data(), readSize) < 0) return fail();
        if (std::equal(buffer.begin(), buffer.begin() + 4, request.begin())) {
            check = word(buffer.data() + 6);
            reply.assign(buffer.begin() + kFrameHeaderSize,
                         buffer.begin() + kFrameHeaderSize + length);
            return 0;
        }
    }
    return fail();
}

int GetStatus(DeviceLinks& links, LiveTunerStatus& status) {
    ByteArray reply;
    uint16_t check = 0;
    if (ExchangeCommand(links, cmd::kGetStatus, 0x00, 0, kStatusRecordSize, reply, check) == 0) {
        status = DecodeStatus(reply.data());
        return 0;
    }
    if (IsSilentBusyState(status.state)) return 0;
    status.firmwareVersion = 0;
    status.state = 0;
    status.reserved3 = 0;
    status.reserved20[0] = 0;
    return 1;
}

}  // namespace dornick
