// Makes firmware files for the simulated devices: a given binary image, or a believable
// generated one (an ECU program, or with --live-tuner a firmware for the simulated Live Tuner
// that carries its version), written as scrambled Intel HEX records with CR LF line ends and an
// end record.
//
//   make-dud [--in IMAGE.bin | --size BYTES --seed N | --live-tuner VERSION] [--record 16|32]
//            [--odd] [--image-out IMAGE.bin] OUT.dud
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "firmware/FirmwareWriter.h"
#include "sim/LiveTunerFirmware.h"

namespace {

// Prints the help to stderr and returns 2; main returns this directly, so every rejected argument
// ends the program with status 2.
int Usage() {
    std::fprintf(stderr,
                 "usage: make-dud [--in IMAGE.bin | --size BYTES --seed N] [--live-tuner VERSION]\n"
                 "                [--record 16|32] [--odd] [--image-out IMAGE.bin] OUT.dud\n"
                 "  --in         image to write (default: a generated ECU program)\n"
                 "  --size       size of the generated image in bytes (default 49152; 24000\n"
                 "               with --live-tuner)\n"
                 "  --seed       seed of the generated image (default 1)\n"
                 "  --live-tuner generate firmware for the simulated Live Tuner carrying this\n"
                 "               version (hexadecimal, e.g. 0x0101); never for a real one\n"
                 "  --record     data bytes per record (default 16; an odd count is taken\n"
                 "               one lower)\n"
                 "  --odd        leave fill bytes out, giving odd-length records\n"
                 "  --image-out  also write the image as the ECU will hold it\n");
    return 2;
}

// The file is truncated first. Success is judged only by the stream state after flush, so a file
// that could not be opened also gives false.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

// Base 0 lets strtoul read decimal, 0x-prefixed hexadecimal and 0-prefixed octal. The whole text
// must be digits: "12k" and "" are both refused.
bool Number(const char* text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in, out, imageOut;
    unsigned long size = 0, seed = 1, record = 16, liveTuner = 0;
    bool forLiveTuner = false;
    dornick::FirmwareFileOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last on the line fails this test. Since it starts
        // with '-', it then falls through to Usage.
        const bool hasValue = i + 1 < argc;
        if (arg == "--in" && hasValue)
            in = argv[++i];
        else if (arg == "--image-out" && hasValue)
            imageOut = argv[++i];
        else if (arg == "--size" && hasValue) {
            if (!Number(argv[++i], size)) return Usage();
        } else if (arg == "--seed" && hasValue) {
            if (!Number(argv[++i], seed)) return Usage();
        } else if (arg == "--live-tuner" && hasValue) {
            // Limited to 16 bits because the version is later narrowed to uint16_t.
            if (!Number(argv[++i], liveTuner) || liveTuner > 0xFFFF) return Usage();
            forLiveTuner = true;
        } else if (arg == "--record" && hasValue) {
            if (!Number(argv[++i], record)) return Usage();
        } else if (arg == "--odd")
            options.oddRecords = true;
        else if (!arg.empty() && arg[0] != '-' && out.empty())
            out = arg;
        else
            return Usage();
    }
    // A size of 0 here means "not given": the generators below then use their own defaults.
    if (out.empty() || record < 2 || record > 254 || size > 16u * 1024 * 1024) return Usage();
    options.bytesPerRecord = static_cast<int>(record);

    dornick::ByteArray image;
    if (!in.empty()) {
        std::ifstream file(in, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "make-dud: cannot read %s\n", in.c_str());
            return 1;
        }
        // Reads the file as raw bytes. When --in is given, --live-tuner, --size and --seed have no
        // effect, since this branch comes first.
        image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else if (forLiveTuner) {
        // For example, "--live-tuner 0x0101" with no --size builds a 24000-byte image carrying
        // version 0x0101.
        image = dornick::sim::MakeLiveTunerFirmware(
            size ? size : 24000, static_cast<uint16_t>(liveTuner), static_cast<uint32_t>(seed));
    } else {
        image =
            dornick::BelievableFirmwareImage(size ? size : 48 * 1024, static_cast<uint32_t>(seed));
    }
    // Both the record length and --odd reach the text writer only through options.
    const std::string text = dornick::WriteFirmwareText(image, options);
    if (!WriteFile(out, text.data(), text.size())) {
        std::fprintf(stderr, "make-dud: cannot write %s\n", out.c_str());
        return 1;
    }
    // The image file is written only once OUT has been written. It holds the raw image bytes, not
    // the HEX text.
    if (!imageOut.empty() && !WriteFile(imageOut, image.data(), image.size())) {
        std::fprintf(stderr, "make-dud: cannot write %s\n", imageOut.c_str());
        return 1;
    }
    return 0;
}
