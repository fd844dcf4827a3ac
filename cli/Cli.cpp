#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/DeviceChoice.h"
#include "platform/devices/DeviceBus.h"
#include "platform/posix/UniqueFd.h"
#include "platform/ui/UiBackend.h"
#include "sim/DemoState.h"
#include "sim/DemoWorld.h"
#include "sim/SharedDemoDevices.h"

#ifndef DORNICK_VERSION
#define DORNICK_VERSION "unknown"
#endif

namespace dornick::cli {

namespace {

// Added to every dialog's title while the devices are simulated, as the library does.
constexpr const char* kSimulatedNotice = " (simulated devices)";

std::string Usage() {
    std::string text =
        "Usage: dornick [OPTIONS] COMMAND [ARGUMENTS]\n"
        "\n"
        "Runs the operations of the Dornick library from a shell: the same steps, checks and\n"
        "messages as in a host program's dialogs, with progress on the terminal.\n"
        "\n"
        "Commands:\n";
    for (const CommandEntry& c : Commands())
        text += std::string("  ") + c.synopsis + "\n      " + c.summary + "\n";
    text +=
        "\n"
        "Options of every command:\n"
        "  --simulator     use simulated devices (as DORNICK_SIMULATOR=1 does); they keep\n"
        "                  what commands wrote into them from one command to the next\n"
        "  --simulator-reset\n"
        "                  make the simulated devices forget it (then run the command, if one\n"
        "                  is given)\n"
        "  --device NODE   with several devices of a kind attached, use the one at NODE\n"
        "                  (for example /dev/ttyACM1 or a /dev/serial/by-id/ name)\n"
        "  -y, --yes       answer every question Yes (Retry)\n"
        "  -n, --no        answer every question No (Cancel); without -y or -n questions are\n"
        "                  asked on the terminal, and refused when there is none\n"
        "  --json          print one JSON object with the outcome on standard output\n"
        "  -h, --help      this help, or with a command, the command's\n"
        "  --version       the version\n"
        "\n"
        "Exit codes: 0 done, 1 the operation failed (its message printed), 2 usage error,\n"
        "3 device not found, 4 interrupted (Ctrl-C stops an operation the way its Cancel\n"
        "would; the Live Tuner's firmware update cannot be stopped, and exits with its own\n"
        "code).\n";
    return text;
}

std::string CommandHelp(const CommandEntry& c) {
    return std::string("Usage: dornick [OPTIONS] ") + c.synopsis + "\n\n" + c.details +
           "\nSee dornick --help for the options of every command, and man dornick.\n";
}

// Why `path` cannot be read as a file; empty when it can.
std::string UnreadableFile(const std::string& path) {
    // Not blocked by a pipe that nobody writes.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    return {};
}

bool SimulatorFromEnvironment() {
    const char* sim = std::getenv("DORNICK_SIMULATOR");
    return sim && *sim && std::string(sim) != "0";
}

// Checks the command's operands and options against its entry in the table.
std::string CheckUsage(const CommandEntry& entry, const Invocation& inv) {
    if (inv.operands.size() != entry.operands) {
        if (inv.operands.size() < entry.operands)
            return std::string(entry.name) + " needs " + (entry.operands == 1 ? "a file" : "more");
        return std::string(entry.name) + ": unexpected \"" + inv.operands[entry.operands] + "\"";
    }
    for (const auto& [name, value] : inv.options) {
        bool known = false;
        for (const std::string& allowed : entry.options) known = known || allowed == name;
        if (!known) return std::string(entry.name) + " takes no --" + name;
    }
    return {};
}

// Puts the devices the command works on in place: the simulated ones when asked for (unless
// a bus was installed already, as tests do), and only the chosen one of a kind with --device.
class DeviceScope {
public:
    // `c`: where to say that the simulated devices could not take up what they kept.
    DeviceScope(bool simulated, const Context& c)
        : previous_(setDeviceBus(nullptr)), previousNotice_(ui::titleNotice()) {
        DeviceBus* bus = previous_;
        if (!bus && simulated) {
            // Shared with the other commands that run at once, as real devices are.
            std::string problem;
            shared_ = std::make_unique<sim::SharedDemoDevices>(sim::DemoWorld::instance(), problem);
            if (!problem.empty())
                c.tell("dornick: the simulated devices start afresh: " + problem + "\n");
            bus = shared_.get();
        }
        setDeviceBus(bus);
        // A success shown here was not had on a real device: every dialog says so.
        if (simulated) ui::setTitleNotice(kSimulatedNotice);
    }
    ~DeviceScope() {
        setDeviceBus(previous_);
        ui::setTitleNotice(previousNotice_);
    }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

    // The devices are the command line's own simulated ones, which keep their memory.
    bool keepsDemoState() const { return shared_ != nullptr; }
    // Keeps what the command did to them for the next command; false (with `problem`) when it
    // cannot.
    bool storeDemoState(std::string& problem) { return shared_->store(problem); }

    // Narrows the bus to the devices at `nodes`; the error when one is not a device of ours
    // or two are of one kind.
    std::string choose(const std::vector<std::string>& nodes) {
        if (nodes.empty()) return {};
        std::vector<AttachedDevice> chosen;
        for (const std::string& node : nodes) {
            std::optional<AttachedDevice> d = FindDeviceAt(node);
            if (!d) return "no USB Interface (pod), Live Tuner or Live Tuner bootloader at " + node;
            for (const AttachedDevice& other : chosen) {
                if (other.kind == d->kind)
                    return std::string("--device names two of a kind: ") + other.node + " and " +
                           d->node;
                // A Live Tuner and a bootloader named together must be one unit.
                const bool unitKinds = other.kind != DeviceKind::Pod && d->kind != DeviceKind::Pod;
                if (unitKinds && other.usbPort != d->usbPort)
                    return "--device names a Live Tuner and a bootloader on different USB "
                           "ports: " +
                           other.node + " and " + d->node;
            }
            chosen.push_back(std::move(*d));
        }
        chosen_ = std::make_unique<ChosenDeviceBus>(deviceBus(), std::move(chosen));
        setDeviceBus(chosen_.get());
        return {};
    }

private:
    DeviceBus* previous_;
    std::string previousNotice_;
    // Declared before the chosen bus that stands on it.
    std::unique_ptr<sim::SharedDemoDevices> shared_;
    std::unique_ptr<ChosenDeviceBus> chosen_;
};

int Finish(const Context& c, const Outcome& outcome) {
    if (!outcome.told && !outcome.error.empty())
        c.tell("dornick: " + outcome.error + "\nTry \"dornick --help\".\n");
    if (c.invocation.json) {
        Json out = Json::Object();
        out.set("command", c.invocation.command.empty() ? Json() : Json(c.invocation.command))
            .set("outcome", outcome.name)
            .set("exit_code", outcome.exitCode)
            .set("simulated", c.simulated);
        if (!outcome.error.empty()) out.set("error", outcome.error);
        Json result = c.result;
        out.set("result", std::move(result));
        ui::WriteToTerminal(c.io.out, out.dump() + "\n");
    }
    return outcome.exitCode;
}

}  // namespace

int Run(const std::vector<std::string>& args, const Streams& io) {
    Invocation inv;
    std::string error;
    const bool parsed = ParseArguments(args, inv, error);
    if (!parsed) {
        // Whether JSON was asked for is read from the words themselves.
        for (const std::string& a : args) inv.json = inv.json || a == "--json";
    }
    Context c{inv, io};
    if (!parsed) return Finish(c, Outcome::Usage(error));
    if (inv.version) {
        c.say("dornick " DORNICK_VERSION "\n");
        c.result.set("version", DORNICK_VERSION);
        return Finish(c, Outcome::Done());
    }
    const CommandEntry* entry = FindCommand(inv.command);
    if (inv.help) {
        if (!inv.command.empty() && !entry)
            return Finish(c, Outcome::Usage("unknown command \"" + inv.command + "\""));
        c.say(entry ? CommandHelp(*entry) : Usage());
        return Finish(c, Outcome::Done());
    }
    if (inv.simulatorReset) {
        std::string problem;
        if (!sim::RemoveDemoStateFile(problem)) {
            c.tell("dornick: cannot clear the simulated devices' memory: " + problem + "\n");
            return Finish(c, Outcome::Failed("cannot clear the simulated devices' memory: " +
                                             problem));
        }
        if (inv.command.empty()) {
            c.tell("dornick: the simulated devices start afresh with the next command.\n");
            return Finish(c, Outcome::Done());
        }
    }
    if (inv.command.empty()) {
        c.tell(Usage());
        return Finish(c, Outcome::Usage("no command given"));
    }
    if (!entry) return Finish(c, Outcome::Usage("unknown command \"" + inv.command + "\""));
    if (std::string wrong = CheckUsage(*entry, inv); !wrong.empty())
        return Finish(c, Outcome::Usage(wrong));
    if (entry->readsFiles) {
        for (const std::string& file : inv.operands) {
            if (std::string why = UnreadableFile(file); !why.empty()) {
                c.tell("dornick: cannot read " + file + ": " + why + "\n");
                return Finish(c, Outcome::Failed("cannot read " + file + ": " + why));
            }
        }
    }

    c.simulated = inv.simulator || SimulatorFromEnvironment();
    DeviceScope devices(c.simulated, c);
    if (std::string wrong = devices.choose(inv.devices); !wrong.empty()) {
        c.tell("dornick: " + wrong + " (\"dornick devices\" lists what is attached).\n");
        return Finish(c, Outcome::NoDevice(wrong));
    }
    const Outcome outcome = entry->run(c);
    // What the commands wrote into the simulated devices is there for the next one.
    if (std::string problem; devices.keepsDemoState() && !devices.storeDemoState(problem))
        c.tell("dornick: the simulated devices' memory is not kept for the next command: " +
               problem + "\n");
    return Finish(c, outcome);
}

}  // namespace dornick::cli
