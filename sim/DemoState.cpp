/*
 * Turns the simulated devices into a byte image and back, and keeps that image in a file of this
 * user's. SaveDemoState writes the magic line and four tagged sections: Live Tuner and ECU values,
 * non-erased blocks, pod memory and ECU flash. DemoPartState writes one part's sections only, for
 * comparing before and after. RestoreDemoState parses and checks every section before it changes
 * any device, then applies only the chosen parts. The file functions first open the state folder
 * as a descriptor checked for owner and mode, then work relative to it.
 */
#include "sim/DemoState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "device/BackupStore.h"
#include "device/BigEndian.h"
#include "platform/posix/FileIo.h"
#include "platform/posix/UniqueFd.h"

namespace dornick::sim {

namespace {

constexpr char kMagic[] = "DORNICK-SIMULATOR-STATE 1\n";
// The terminating NUL is neither written nor compared.
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Larger than any state of the simulated devices: a bigger file is not one of ours.
constexpr size_t kReadLimit = 16 * 1024 * 1024;

// Sections: a four-letter tag, a 32-bit length, the bytes.
constexpr char kTagLiveTuner[] = "LTST";
constexpr char kTagBlocks[] = "LTBK";
constexpr char kTagPod[] = "PODM";
constexpr char kTagEcu[] = "ECUF";

// Big-endian, as ReadBe16 reads it back: 0x1234 becomes 0x12, 0x34.
void Put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}

// A section is four tag bytes, a big-endian 32-bit length and the bytes. Only the first four
// characters of `tag` are copied, which the four-letter constants fill exactly.
void PutSection(std::vector<unsigned char>& out, const char* tag,
                const std::vector<unsigned char>& bytes) {
    out.insert(out.end(), tag, tag + 4);
    // Room is made first so WriteBe32 can fill the last four bytes in place.
    out.resize(out.size() + 4);
    WriteBe32(&out[out.size() - 4], static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// An empty block also counts as erased.
bool Erased(const std::vector<unsigned char>& block) {
    for (unsigned char b : block)
        if (b != 0xFF) return false;
    return true;
}

// Only absolute values count. Unset or relative ones give an empty string, so the next fallback is
// tried.
std::string Absolute(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string DemoStateFolder() {
    std::string base = Absolute("XDG_RUNTIME_DIR");
    if (base.empty()) base = Absolute("XDG_STATE_HOME");
    if (base.empty()) {
        const std::string home = UserHomeFolder();
        if (home.empty()) return {};
        base = home + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/dornick";
}

int OpenDemoStateFolder(bool create, std::string& problem) {
    const std::string folder = DemoStateFolder();
    if (folder.empty()) {
        problem = "no folder for it (neither XDG_RUNTIME_DIR, XDG_STATE_HOME nor a home folder)";
        return -1;
    }
    // Whether creation worked is not checked here; the open and fstat below decide.
    if (create) MakePrivateFolders(folder);
    // O_NOFOLLOW makes a symbolic link in place of the folder fail to open.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        // A folder that is only missing, when not asked to create it, returns -1 with `problem`
        // left empty. RemoveDemoStateFile relies on that.
        if (errno != ENOENT || create) problem = folder + ": " + std::strerror(errno);
        return -1;
    }
    // It must be owned by the effective user with no group or other permission bits.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        problem = folder + " is not this user's alone (it must be owned by the user, mode 0700)";
        return -1;
    }
    // The caller owns the descriptor from here on.
    return fd.release();
}

namespace {

// The Live Tuner's own values (firmware version, full diagnostics, log write block) and its
// blocks that are not erased.
std::vector<unsigned char> LiveTunerValues(LiveTunerSim& tuner) {
    // Five bytes: version (2, big-endian), full-diagnostics flag (1), log write block (2). Restore
    // reads the write block at byte 3.
    std::vector<unsigned char> lt;
    const LiveTunerStatus& status = tuner.status();
    Put16(lt, status.firmwareVersion);
    lt.push_back(status.state & state::kFullDiagnosticsBit ? 1 : 0);
    Put16(lt, status.logWriteBlock);
    return lt;
}

// Each entry is a 2-byte block index then blockSize bytes. Erased blocks can be left out because
// restore refills every block with 0xFF first.
std::vector<unsigned char> LiveTunerBlocks(LiveTunerSim& tuner) {
    std::vector<unsigned char> blocks;
    for (uint32_t i = 0; i < tuner.geometry().blockCount; ++i) {
        const std::vector<unsigned char>& block = tuner.block(static_cast<uint16_t>(i));
        if (Erased(block)) continue;
        Put16(blocks, static_cast<uint16_t>(i));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return blocks;
}

// The ECU's version and type as the engine behind it announces them.
std::vector<unsigned char> EcuValues(LiveTunerSim& tuner) {
    // Three bytes: firmware major, firmware minor, ECU type.
    EngineModel& engine = tuner.states().engine();
    return {engine.firmwareMajor(), engine.firmwareMinor(), engine.ecuType()};
}

std::vector<unsigned char> EcuProgram(LiveTunerSim& tuner) {
    EcuSim* ecu = tuner.states().ecu();
    // Without an ECU the section is empty, and restore then demands it be empty.
    return ecu ? ecu->flash() : std::vector<unsigned char>{};
}

}  // namespace

std::vector<unsigned char> SaveDemoState(DemoWorld& world) {
    LiveTunerSim& tuner = world.liveTuner();
    // The Live Tuner section thus holds 5 + 3 = 8 bytes, the size restore checks. The ECU values
    // sit at bytes 5 to 7.
    std::vector<unsigned char> out(kMagic, kMagic + kMagicSize);
    // The Live Tuner's section carries the ECU's version and type after its own values.
    std::vector<unsigned char> lt = LiveTunerValues(tuner);
    const std::vector<unsigned char> ecu = EcuValues(tuner);
    lt.insert(lt.end(), ecu.begin(), ecu.end());
    PutSection(out, kTagLiveTuner, lt);
    PutSection(out, kTagBlocks, LiveTunerBlocks(tuner));
    PutSection(out, kTagPod, world.pod().memory());
    PutSection(out, kTagEcu, EcuProgram(tuner));
    return out;
}

std::vector<unsigned char> DemoPartState(DemoWorld& world, DemoPart part) {
    LiveTunerSim& tuner = world.liveTuner();
    std::vector<unsigned char> out;
    switch (part) {
        case kDemoLiveTuner:
            PutSection(out, kTagLiveTuner, LiveTunerValues(tuner));
            PutSection(out, kTagBlocks, LiveTunerBlocks(tuner));
            break;
        case kDemoPod:
            PutSection(out, kTagPod, world.pod().memory());
            break;
        case kDemoEcu:
            // Only the three ECU bytes go under the Live Tuner tag here. The output has no magic
            // line and lacks the sections RestoreDemoState demands, so it serves comparison only.
            PutSection(out, kTagLiveTuner, EcuValues(tuner));
            PutSection(out, kTagEcu, EcuProgram(tuner));
            break;
        default:
            break;
    }
    return out;
}

void SettleDemoWorld(DemoWorld& world) {
    world.liveTuner().states().noticeProgrammingThroughPod();
}

bool RestoreDemoState(DemoWorld& world, const std::vector<unsigned char>& bytes, unsigned parts) {
    if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0)
        return false;
    LiveTunerSim& tuner = world.liveTuner();
    EcuSim* ecu = tuner.states().ecu();
    const size_t blockSize = tuner.geometry().blockSize;
    const std::vector<unsigned char>* lt = nullptr;
    const std::vector<unsigned char>* blocks = nullptr;
    // Capacity for four sections, together with the four-section limit below, keeps the vector
    // from reallocating, so the pointers into it stay valid.
    std::vector<std::vector<unsigned char>> sections;
    sections.reserve(4);
    const std::vector<unsigned char>* pod = nullptr;
    const std::vector<unsigned char>* flash = nullptr;
    // Every section read and checked before anything is changed.
    for (size_t at = kMagicSize; at < bytes.size();) {
        // Each section needs eight header bytes: tag and length.
        if (bytes.size() - at < 8) return false;
        const std::string tag(bytes.begin() + static_cast<long>(at),
                              bytes.begin() + static_cast<long>(at) + 4);
        const uint32_t n = ReadBe32(bytes.data() + at + 4);
        at += 8;
        // `at` never exceeds the size here, so the subtraction cannot wrap. A fifth section is
        // refused. A repeated tag leaves one of the four missing, which fails the check after the
        // loop.
        if (n > bytes.size() - at || sections.size() == 4) return false;
        sections.emplace_back(bytes.begin() + static_cast<long>(at),
                              bytes.begin() + static_cast<long>(at + n));
        at += n;
        const std::vector<unsigned char>* s = &sections.back();
        if (tag == kTagLiveTuner)
            lt = s;
        else if (tag == kTagBlocks)
            blocks = s;
        else if (tag == kTagPod)
            pod = s;
        else if (tag == kTagEcu)
            flash = s;
        else
            return false;
    }
    // Sizes must match this world: 8 value bytes, whole block entries, a pod image of exactly the
    // pod's size, and ECU flash of exactly its size, or empty when there is no ECU.
    if (!lt || !blocks || !pod || !flash || lt->size() != 8 ||
        blocks->size() % (2 + blockSize) != 0 || pod->size() != world.pod().memory().size() ||
        (ecu ? flash->size() != ecu->flash().size() : !flash->empty()))
        return false;
    // Every saved block index must exist, so the copy below cannot reach past the blocks.
    for (size_t at = 0; at < blocks->size(); at += 2 + blockSize)
        if (ReadBe16(blocks->data() + at) >= tuner.geometry().blockCount) return false;
    const uint16_t writeBlock = ReadBe16(lt->data() + 3);
    // The write block must lie within the log area.
    if (writeBlock < tuner.geometry().logFirstBlock || writeBlock > tuner.geometry().logEndBlock)
        return false;

    // Nothing has changed before this point; from here every check has passed.
    if (parts & kDemoLiveTuner) {
        LiveTunerStatus& status = tuner.status();
        // A version asked for in the environment is the one the run shows.
        uint16_t asked = 0;
        status.firmwareVersion =
            DemoFirmwareFromEnvironment(asked) ? asked : ReadBe16(lt->data());
        // Idle, whatever it was doing when the last command ended.
        status.state =
            static_cast<uint8_t>(state::kIdle | ((*lt)[2] ? state::kFullDiagnosticsBit : 0));
        status.logWriteBlock = writeBlock;
        // All blocks are erased first, since the saved image omits erased ones. A repeated index
        // makes the later copy win.
        for (uint32_t i = 0; i < tuner.geometry().blockCount; ++i)
            std::fill(tuner.block(static_cast<uint16_t>(i)).begin(),
                      tuner.block(static_cast<uint16_t>(i)).end(), 0xFF);
        for (size_t at = 0; at < blocks->size(); at += 2 + blockSize) {
            std::vector<unsigned char>& block = tuner.block(ReadBe16(blocks->data() + at));
            std::copy(blocks->begin() + static_cast<long>(at + 2),
                      blocks->begin() + static_cast<long>(at + 2 + blockSize), block.begin());
        }
    }
    if (parts & kDemoEcu) {
        EngineModel& engine = tuner.states().engine();
        // Bytes 5, 6 and 7 are the ECU values appended by SaveDemoState.
        engine.setFirmware((*lt)[5], (*lt)[6]);
        engine.setEcuType((*lt)[7]);
        if (ecu) ecu->flash() = *flash;
    }
    if (parts & kDemoPod) world.pod().memory() = *pod;
    return true;
}

bool ReadDemoStateFile(std::vector<unsigned char>& bytes, std::string& problem) {
    problem.clear();
    bytes.clear();
    UniqueFd folder(OpenDemoStateFolder(false, problem));
    if (!folder) return false;
    // O_NONBLOCK keeps a FIFO from hanging the open; the S_ISREG check then rejects it.
    UniqueFd file(::openat(folder.get(), kDemoStateName,
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // A missing file returns false with `problem` left empty.
    if (!file) {
        if (errno != ENOENT) problem = std::string(kDemoStateName) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        problem = std::string(kDemoStateName) + " is not a file of this user's";
        return false;
    }
    // One byte more than the limit is read. If the file holds more than kReadLimit, `got` exceeds
    // it and the file is refused; a file that grew after fstat is cut at the buffer size.
    bytes.resize(std::min<size_t>(static_cast<size_t>(st.st_size), kReadLimit) + 1);
    size_t got = 0;
    if (!ReadAll(file.get(), bytes.data(), bytes.size(), got)) {
        problem = std::string(kDemoStateName) + ": " + std::strerror(errno);
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    if (got > kReadLimit) {
        problem = std::string(kDemoStateName) + " is not a whole state of the simulated devices";
        bytes.clear();
        return false;
    }
    return true;
}

bool LoadDemoStateFile(DemoWorld& world, std::string& problem) {
    std::vector<unsigned char> bytes;
    if (!ReadDemoStateFile(bytes, problem)) return false;
    // `problem` is still empty here, since a successful read left it cleared.
    if (!RestoreDemoState(world, bytes)) {
        problem = std::string(kDemoStateName) + " is not a whole state of the simulated devices";
        return false;
    }
    return true;
}

bool StoreDemoStateFile(DemoWorld& world, std::string& problem) {
    problem.clear();
    UniqueFd folder(OpenDemoStateFolder(true, problem));
    if (!folder) return false;
    const std::vector<unsigned char> bytes = SaveDemoState(world);
    if (!ReplaceFileAt(folder.get(), kDemoStateName, bytes.data(), bytes.size(), 0600)) {
        // The message names the full path, built again from the folder.
        problem = DemoStateFolder() + "/" + kDemoStateName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RemoveDemoStateFile(std::string& problem) {
    problem.clear();
    UniqueFd folder(OpenDemoStateFolder(false, problem));
    // No folder means no file, which counts as removed when no other problem was found.
    if (!folder) return problem.empty();
    // A file already gone counts as removed.
    if (::unlinkat(folder.get(), kDemoStateName, 0) != 0 && errno != ENOENT) {
        problem = DemoStateFolder() + "/" + kDemoStateName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace dornick::sim
