/*
 * Turns a parsed log file into per-log summaries and reports them both as text lines and as JSON.
 * SummariseLogFile parses the file once, skips directory entries without pages, and decodes every
 * record of each remaining log to count the valid ones, taking the ECU type and firmware from the
 * first record that decodes. RunLogInfo then prints each summary, numbering logs from 1 for
 * reading while keeping the 0-based number beside it. It sets JSON fields to null where a log has
 * no records or no valid record.
 */
#include "cli/LogInfo.h"

#include <cstdio>

#include "cli/Command.h"
#include "device/LogRecord.h"
#include "logdata/DecodedSample.h"
#include "logdata/EcuCatalogue.h"
#include "logdata/LogFile.h"

namespace dornick::cli {

namespace {

// Stripped from the catalogue's texts for the JSON fields, which carry only the value; the text
// lines keep the full wording.
constexpr const char* kEcuTypePrefix = "ECU Type: ";
constexpr const char* kFirmwarePrefix = "ECU Firmware Version: ";

std::string WithoutPrefix(const std::string& text, const std::string& prefix) {
    // rfind from position 0 only tests whether text starts with prefix; text without the prefix is
    // returned whole.
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

// "12.345 s"
std::string Seconds(uint32_t ms) {
    char text[32];
    // Whole seconds, then milliseconds padded to three digits: 12345 ms gives "12.345 s" and 5 ms
    // gives "0.005 s".
    std::snprintf(text, sizeof text, "%u.%03u s", ms / 1000, ms % 1000);
    return text;
}

}  // namespace

const char* RecordKindName(uint16_t recordSize) {
    switch (recordSize) {
        case LogRecord::kShortSize:
            return "short";
        case LogRecord::kFullSize:
            return "full";
        default:
            return "unknown";
    }
}

bool SummariseLogFile(const std::string& path, LogFileSummary& summary) {
    std::vector<unsigned char> data;
    LogDirectory directory;
    if (!ParseLogFile(path, data, directory)) return false;
    summary.pageSize = directory.pageSize;
    summary.pageBytes = directory.byteCount;
    // Default calibration: the record is decoded here only to tell whether it is valid, and the
    // sample values are never read.
    const AnalogCalibration volts{};
    for (uint32_t number = 0; number < directory.logCount; ++number) {
        const LogDirectoryEntry& e = directory.entries[number];
        // Entries without pages are left out of summary.logs entirely, so the kept logs' numbers
        // can have gaps.
        if (e.pageCount == 0) continue;
        LogSummary s;
        s.number = static_cast<int>(number);
        s.recordSize = e.recordSize;
        s.records = e.recordCount;
        s.pages = static_cast<int>(e.pageCount);
        // Times are kept only when the entry reports records, so a log with pages but no records
        // has neither start nor end.
        if (e.HasRecords()) {
            s.startMs = e.startTime;
            s.endMs = e.endTime;
        }
        DecodedSample sample;
        for (int32_t r = 0; r < s.records; ++r) {
            const int32_t offset = RecordOffset(directory, s.number, r);
            uint8_t type = 0;
            // A negative offset or a record that fails to decode adds nothing to the count and
            // never supplies the ECU fields.
            if (offset < 0 || !DecodeLogRecord(data, offset, volts, sample, type)) continue;
            // Post-increment: only the record seen while the count is still 0 reads the ECU
            // fields; every later valid record just adds to the count.
            if (s.validRecords++ > 0) continue;
            const unsigned char* record = &data[static_cast<size_t>(offset)];
            s.ecuType = record[LogRecord::kEcuType];
            s.ecuTypeText = EcuTypeText(record[LogRecord::kEcuType]);
            s.firmwareText = FirmwareVersionText(record[LogRecord::kFirmwareMajor],
                                                 record[LogRecord::kFirmwareMinor]);
        }
        summary.logs.push_back(std::move(s));
    }
    return true;
}

Outcome RunLogInfo(Context& c) {
    const std::string& path = c.invocation.operands[0];
    // The file is set before parsing, so a failed run still reports which file it tried.
    c.result.set("file", path);
    LogFileSummary summary;
    if (!SummariseLogFile(path, summary)) {
        // The words the log readers of the library use for such a file.
        c.tell("Unable to Load File...: Log File Corrupt or Invalid Type.\n  " + path + "\n");
        return Outcome::Failed("Log File Corrupt or Invalid Type.");
    }
    c.result.set("page_size", summary.pageSize);
    Json logs = Json::Array();
    // The path may be longer than the line below holds.
    char line[160];
    std::snprintf(line, sizeof line, ": %zu log%s in pages of %u bytes\n", summary.logs.size(),
                  summary.logs.size() == 1 ? "" : "s", summary.pageSize);
    // The path is joined outside the fixed buffer, so only the text after it can be cut short.
    c.say(path + line);
    for (const LogSummary& s : summary.logs) {
        // Logs are numbered from 1, as the playback window lists them; the CSV export (and
        // the file's pages) number them from 0, which is said beside.
        const int listed = s.number + 1;
        Json log = Json::Object();
        log.set("number", s.number)
            .set("list_number", listed)
            .set("record_kind", RecordKindName(s.recordSize))
            .set("record_size", s.recordSize)
            .set("records", s.records)
            .set("valid_records", s.validRecords)
            .set("pages", s.pages)
            .set("start_ms", s.startMs ? Json(static_cast<int64_t>(*s.startMs)) : Json())
            .set("end_ms", s.endMs ? Json(static_cast<int64_t>(*s.endMs)) : Json());
        // All three ECU fields follow ecuType, which is set only when some record decoded;
        // otherwise each is null.
        log.set("ecu_type_code", s.ecuType ? Json(*s.ecuType) : Json());
        log.set("ecu_type",
                s.ecuType ? Json(WithoutPrefix(s.ecuTypeText, kEcuTypePrefix)) : Json());
        log.set("ecu_firmware",
                s.ecuType ? Json(WithoutPrefix(s.firmwareText, kFirmwarePrefix)) : Json());
        logs.push(std::move(log));

        const std::string pages = std::to_string(s.pages) + (s.pages == 1 ? " page" : " pages");
        // Both times exist only when the entry reports records; a log of 3 pages with none prints
        // "no records in 3 pages".
        if (s.startMs && s.endMs)
            std::snprintf(line, sizeof line,
                          "Log %d (CSV log number %d): %d %s records (%d valid) in %s, from %s "
                          "to %s\n",
                          listed, s.number, s.records, RecordKindName(s.recordSize), s.validRecords,
                          pages.c_str(), Seconds(*s.startMs).c_str(), Seconds(*s.endMs).c_str());
        else
            std::snprintf(line, sizeof line, "Log %d (CSV log number %d): no records in %s\n",
                          listed, s.number, pages.c_str());
        c.say(line);
        // A log with records but none valid says so; a log without records prints no second line.
        if (s.ecuType)
            c.say("  " + s.ecuTypeText + "\n  " + s.firmwareText + "\n");
        else if (s.startMs)
            c.say("  no valid record: ECU type and firmware unknown\n");
    }
    // The array is attached after the loop, so the JSON lists the logs in the same order as the
    // text lines.
    c.result.set("logs", std::move(logs));
    return Outcome::Done();
}

}  // namespace dornick::cli
