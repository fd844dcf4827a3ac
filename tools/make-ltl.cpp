// Writes a realistic Live Tuner log file (.ltl) from the simulated engine: several logs in a
// row, each a ride from start-up, with short or full records as chosen.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

namespace {

// Takes the stream: stdout when help is asked for, stderr when arguments are wrong.
void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: make-ltl -o FILE [options]\n"
                 "  -o, --output FILE      log file to write\n"
                 "  -l, --logs N           number of logs (default 3)\n"
                 "  -r, --records N        records per log (default 300)\n"
                 "  -p, --page-size N      264 or 528 (default 528)\n"
                 "  -s, --seed N           engine model seed (default 1)\n"
                 "  -k, --kinds KIND       short, full or mixed (alternating; default mixed)\n"
                 "  -i, --interval-ms N    time between records (default 100)\n"
                 "  -e, --ecu-type N       ECU type code 0-255 (default 7)\n"
                 "      --empty-end-page   close a log that fills its last page with an extra\n"
                 "                         empty page, as live logging does\n");
}

// Refuses a missing value (the option came last), empty text, trailing characters, a leading '-'
// (strtoul would wrap it to a huge value), an out-of-range result and anything above max. On
// failure, out is left untouched.
bool ParseNumber(const char* text, unsigned long max, unsigned long& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || text[0] == '-' || v > max) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    unsigned long logs = 3, records = 300, pageSize = 528, seed = 1, interval = 100, ecuType = 7;
    std::string kinds = "mixed";
    bool emptyEndPage = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The next argument is taken as the value even when it looks like an option, so "-o -l"
        // writes to a file named "-l".
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // On a bad value the process exits with status 2 at once. On success the value is consumed
        // by advancing i.
        auto number = [&](unsigned long max, unsigned long& out) {
            if (!ParseNumber(value, max, out)) {
                std::fprintf(stderr, "make-ltl: bad value for %s\n", a.c_str());
                std::exit(2);
            }
            ++i;
        };
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if ((a == "-o" || a == "--output") && value) {
            output = value;
            ++i;
        } else if (a == "-l" || a == "--logs") {
            number(8192, logs);
        } else if (a == "-r" || a == "--records") {
            number(10000000, records);
        } else if (a == "-p" || a == "--page-size") {
            // Parsed up to 65535 here; only 264 and 528 pass the check after the loop.
            number(65535, pageSize);
        } else if (a == "-s" || a == "--seed") {
            number(0xFFFFFFFFul, seed);
        } else if ((a == "-k" || a == "--kinds") && value) {
            kinds = value;
            ++i;
        } else if (a == "-i" || a == "--interval-ms") {
            number(60000, interval);
        } else if (a == "-e" || a == "--ecu-type") {
            number(255, ecuType);
        } else if (a == "--empty-end-page") {
            emptyEndPage = true;
        } else {
            std::fprintf(stderr, "make-ltl: unknown or incomplete option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (output.empty()) {
        Usage(stderr);
        return 2;
    }
    if (pageSize != 264 && pageSize != 528) {
        std::fprintf(stderr, "make-ltl: page size must be 264 or 528\n");
        return 2;
    }
    if (kinds != "short" && kinds != "full" && kinds != "mixed") {
        std::fprintf(stderr, "make-ltl: kinds must be short, full or mixed\n");
        return 2;
    }
    // A zero interval is raised to 1 ms so that each record moves the engine on.
    if (interval == 0) interval = 1;

    using dornick::sim::EngineModel;
    using dornick::sim::LogImageBuilder;
    EngineModel engine(static_cast<uint32_t>(seed), static_cast<uint8_t>(ecuType));
    LogImageBuilder image(static_cast<uint16_t>(pageSize),
                          emptyEndPage ? LogImageBuilder::EndStyle::EmptyEndPage
                                       : LogImageBuilder::EndStyle::MarkLastPage);
    unsigned long total = 0;
    for (unsigned long log = 0; log < logs; ++log) {
        // In "mixed", logs with an even index are short and those with an odd index are full, so
        // the first log is always short.
        const bool full = kinds == "full" || (kinds == "mixed" && log % 2 == 1);
        if (log > 0) {
            // The engine rests between rides; the Live Tuner's clock runs on.
            engine.shutdown();
            // The rest is between 60 and 599 one-second steps. For seed 1 and log 1: (7919 +
            // 104729) % 540 = 328, giving a rest of 388 s.
            const unsigned rest = 60 + static_cast<unsigned>((seed * 7919 + log * 104729) % 540);
            for (unsigned s = 0; s < rest; ++s) engine.step(1000);
            engine.start();
        }
        // The value passed to beginLog follows the same choice of record kind as
        // engine.record(full) below.
        image.beginLog(full ? 55 : 34);
        for (unsigned long r = 0; r < records; ++r) {
            engine.step(static_cast<uint32_t>(interval));
            image.addRecord(engine.record(full));
            ++total;
        }
        image.endLog();
    }
    // The message reports whatever errno the failed write left behind.
    if (!image.writeFile(output)) {
        std::fprintf(stderr, "make-ltl: cannot write %s: %s\n", output.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // total equals logs × records; it is counted so that the summary matches what was written.
    std::printf("%s: %lu logs, %lu records, %zu pages of %lu bytes\n", output.c_str(), logs, total,
                image.pageCount(), pageSize);
    return 0;
}
