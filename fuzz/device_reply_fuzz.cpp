// Replies come from whatever answers on the port: a Live Tuner's status record, blocks of its
// memory and live records, cut into reads of any length, with any echo. The frame reader must
// take them without reading past them or waiting without bound, and what it hands on (the
// status, a block, a record) must be what the device sent. Most inputs get the request's echo
// and the live record's CRC made right, so that mutations reach what follows those checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "device/DeviceLinks.h"
#include "device/LiveTunerBlocks.h"
#include "device/LiveTunerProtocol.h"
#include "device/LogRecord.h"
#include "device/RecordCrc.h"
#include "logdata/DecodedSample.h"
#include "platform/Clock.h"

using namespace dornick;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The device's side: every read takes its length (1 to 80 bytes, or none) from the next input
// byte, then that many input bytes; once the input is used up it stays silent.
struct Input {
    const uint8_t* bytes = nullptr;
    size_t size = 0, at = 0;
    bool echo = true;          // the first read after a request begins with its echo
    bool repairRecord = true;  // a 55-byte reply to a live record request gets a right CRC
    unsigned char request[8] = {};
    size_t echoLeft = 0;
};
Input g_input;

class ScriptedPort final : public SerialPort {
public:
    bool write(const uint8_t* data, size_t length) override {
        if (length < 8) return false;
        std::copy(data, data + 8, g_input.request);
        g_input.echoLeft = g_input.echo ? 4 : 0;
        return true;
    }
    // Time passes as on a real port: a read that gets nothing waits 1 + length ms, one that
    // gets bytes 1 ms after the last of them.
    long read(uint8_t* data, size_t length) override {
        Input& in = g_input;
        const size_t chunk = in.at < in.size ? in.bytes[in.at++] % 81 : 0;
        size_t n = 0;
        while (n < length && n < chunk) {
            if (in.echoLeft > 0) {
                data[n++] = in.request[4 - in.echoLeft--];
            } else if (in.at < in.size) {
                data[n++] = in.bytes[in.at++];
            } else {
                break;
            }
        }
        dornick::clock().sleep(n == 0 ? 1 + static_cast<int64_t>(length) : 1);
        return static_cast<long>(n);
    }
};

class ScriptedBus final : public DeviceBus {
public:
    std::vector<SerialPortInfo> listSerialPorts() override {
        return {{"USB\\VID_03EB&PID_2044&REV_0001", "/dev/fuzz", "1-1"}};
    }
    std::unique_ptr<SerialPort> openSerialPort(const std::string&) override {
        return std::make_unique<ScriptedPort>();
    }
    std::vector<HidDeviceInfo> listHidDevices() override { return {}; }
    std::unique_ptr<HidDevice> openHidDevice(const std::string&, OpenFor) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static VirtualClock virtualClock;
    static ScriptedBus bus;
    static const bool installed = (setClock(&virtualClock), setDeviceBus(&bus), true);
    (void)installed;
    if (size < 2) return 0;
    g_input = Input{};
    g_input.bytes = bytes + 2;
    g_input.size = size - 2;
    g_input.echo = (bytes[1] & 1) == 0;
    g_input.repairRecord = (bytes[1] & 2) == 0;

    LiveTunerLink link;
    if (OpenLiveTuner(link) != kOpened) std::abort();
    const int64_t start = virtualClock.nowMs();
    switch (bytes[0] % 3) {
        case 0: {  // the status, then blocks of the log area as it describes them
            LiveTunerStatus status;
            if (GetStatus(link, status) != kLinkOk) break;
            unsigned char record[kStatusRecordSize];
            EncodeStatus(status, record);
            Check(DecodeStatus(record).blockSize == status.blockSize);
            BlockCursor cursor;
            cursor.area = area::kLogs;
            cursor.firstBlock = status.logFirstBlock;
            cursor.blockSize = status.blockSize;
            ByteArray logs;
            for (int block = 0; block < 4; ++block) {
                const size_t before = logs.size();
                if (ReadBlocks(link, logs, {}, cursor) != kLinkOk) {
                    Check(logs.size() == before);
                    break;
                }
                Check(logs.size() == before + status.blockSize);
            }
            break;
        }
        case 1: {  // live records, as the stream asks for them
            for (int i = 0; i < 4; ++i) {
                ByteArray reply;
                uint16_t check = 0;
                if (ExchangeCommand(link, cmd::kReadLiveRecord, 0x00, 0, LogRecord::kFullSize,
                                    reply, check) != kLinkOk) {
                    Check(reply.empty());
                    continue;
                }
                Check(reply.size() == LogRecord::kFullSize);
                // The record's CRC made right as it came in.
                const size_t span = LogRecord::SpanOf(reply[0]);
                if (g_input.repairRecord && span > 0)
                    WriteBe16(reply.data() + LogRecord::kRecordCrc, RecordCrc(reply.data(), span));
                DecodedSample sample;
                uint8_t type = 0;
                const bool ok = DecodeLogRecord(reply, 0, {}, sample, type);
                Check(!ok || type == reply[0]);
                Check(ok || !g_input.repairRecord || span == 0);
            }
            break;
        }
        default: {  // a reply of any length the frame holds
            const int32_t length = static_cast<int32_t>(bytes[1] >> 2) * 17;
            ByteArray reply;
            uint16_t check = 0x1234;
            if (ExchangeCommand(link, cmd::kBlockCrcQuery, 0x00, 7, length, reply, check) ==
                kLinkOk)
                Check(reply.size() == static_cast<size_t>(length));
            else
                Check(reply.empty() && check == 0x1234);
            break;
        }
    }
    // Every wait is bounded: five exchanges at most, each within the bound of the largest reply.
    Check(virtualClock.nowMs() - start <= 5 * ExchangeTimeBoundMs(kFrameBufferSize) + 5);
    return 0;
}
