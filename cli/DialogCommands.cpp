// The commands that run one of the library's operations: its own dialog, on the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>

#include "cli/Command.h"
#include "cli/OperationTable.h"
#include "cli/UpgradeFollow.h"
#include "device/DeviceInventory.h"
#include "device/PodLimits.h"
#include "device/PodWindow.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "map/ProgramMapLiveTunerDlg.h"
#include "platform/Clock.h"
#include "platform/posix/FileIo.h"
#include "platform/posix/UniqueFd.h"
#include "platform/ui/terminal/LineBlock.h"

namespace dornick::cli {

namespace {

// The box every operation shows when its device is not there.
constexpr const char* kConnectTitle = "Unable to Connect ...";
constexpr const char* kConfirmSaveTitle = "Confirm Save As";

const char* IconName(unsigned flags) {
    switch (flags & 0xF0) {
        case ui::MB_ICONERROR:
            return "error";
        case ui::MB_ICONQUESTION:
            return "question";
        case ui::MB_ICONEXCLAMATION:
            return "warning";
        case ui::MB_ICONINFORMATION:
            return "information";
        default:
            return "none";
    }
}

const char* AnswerName(unsigned flags, int answer) {
    switch (flags & 0x0F) {
        case ui::MB_YESNO:
            return answer == ui::IDYES ? "yes" : "no";
        case ui::MB_RETRYCANCEL:
            return answer == ui::IDRETRY ? "retry" : "cancel";
        default:
            return "ok";
    }
}

Json MessagesJson(const std::vector<ui::ShownMessage>& messages) {
    Json list = Json::Array();
    for (const ui::ShownMessage& m : messages) {
        Json box = Json::Object();
        box.set("title", m.title).set("text", m.text).set("icon", IconName(m.flags));
        if (!m.detail.empty()) box.set("detail", m.detail);
        box.set("answer", AnswerName(m.flags, m.answer));
        list.push(std::move(box));
    }
    return list;
}

// Why the device the operation needed was not had: none attached, or attached and not usable.
std::string ExplainMissing(Context& c, const std::vector<DeviceKind>& kinds) {
    std::string why;
    std::string names;
    for (const AttachedDevice& d : ListAttachedDevices(Probe::kOpen)) {
        bool wanted = false;
        for (DeviceKind k : kinds) wanted = wanted || d.kind == k;
        if (!wanted || d.problem.empty()) continue;
        const std::string line = std::string("the ") + DeviceKindName(d.kind) + " at " + d.node +
                                 " cannot be used: " + d.problem;
        c.tell("dornick: " + line + ".\n");
        why += (why.empty() ? "" : "; ") + line;
    }
    if (!why.empty()) return why;
    for (DeviceKind k : kinds)
        names += std::string(names.empty() ? "" : " or ") + DeviceKindName(k);
    why = "no " + names + " is attached";
    c.tell("dornick: " + why + " (\"dornick devices\" lists what is).\n");
    return why;
}

struct DialogRun {
    // The file dialogs' answers, in order (nothing: the name the dialog proposes).
    std::vector<std::optional<std::string>> files;
    std::string unit = "bytes";
    std::vector<DeviceKind> devices;
    // Whether the operation did its work, from its result and its boxes; empty: it ended with
    // OK after a box titled "Success".
    std::function<bool(int result, const std::vector<ui::ShownMessage>&)> succeeded;
    // Changes to how the terminal shows the operation.
    std::function<void(ui::TerminalSettings&)> adjust{};
};

// How an operation that did not do its work ended, from what it showed.
Outcome Judged(Context& c, const DialogRun& run, const ui::TerminalUi& ui,
               const std::string& internalError) {
    const std::vector<ui::ShownMessage>& shown = ui.messages();
    if (ui.interrupted()) return Outcome::Interrupted();
    if (!internalError.empty()) return Outcome::Failed("internal error: " + internalError);
    for (const ui::ShownMessage& m : shown)
        if (m.title == kConnectTitle) return Outcome::NoDevice(ExplainMissing(c, run.devices));
    if (!shown.empty() && shown.back().title == kConfirmSaveTitle)
        return Outcome::Failed("the file exists and was not replaced (--yes replaces it)");
    if (shown.empty()) return Outcome::Failed("the operation ended without doing anything");
    return Outcome::Failed();
}

// Runs one operation's dialog on the terminal and judges how it ended from what it showed.
Outcome RunOperation(Context& c, const DialogRun& run, const std::function<int()>& operation) {
    ui::TerminalSettings settings = c.terminal(run.unit);
    if (run.adjust) run.adjust(settings);
    ui::TerminalUi ui(settings);
    ui.answerFiles(run.files);
    int result = -1;
    std::string internalError;
    try {
        result = operation();
    } catch (const std::exception& e) {
        internalError = e.what();
    } catch (...) {
        internalError = "unknown";
    }
    if (!internalError.empty())
        ui.print("Error: The operation stopped on an internal error: " + internalError + "\n");
    const std::vector<ui::ShownMessage>& shown = ui.messages();
    c.result.set("messages", MessagesJson(shown));
    if (!ui.chosenFiles().empty()) {
        // The file and its size now, whatever the outcome: a stopped download keeps the whole
        // blocks it read.
        const std::string& file = ui.chosenFiles().back();
        c.result.set("file", file);
        struct stat st;
        if (::stat(file.c_str(), &st) == 0)
            c.result.set("file_bytes", static_cast<int64_t>(st.st_size));
    }

    if (ui.questionRefused())
        return Outcome::Usage("a question needed an answer (--yes or --no)", true);
    const bool done = run.succeeded
                          ? run.succeeded(result, shown)
                          : result == ui::IDOK && !shown.empty() && shown.back().title == "Success";
    if (done && internalError.empty()) return Outcome::Done();
    Outcome outcome = Judged(c, run, ui, internalError);
    // A script reads what went wrong in the words of the box that said it.
    if (outcome.error.empty() && !shown.empty())
        outcome.error = shown.back().title + ": " + shown.back().text;
    return outcome;
}

Outcome NotAvailable(Context& c, const std::string& what) {
    const std::string why = what + " is not in this build of the library yet";
    c.tell("dornick: " + c.invocation.command + ": not available: " + why + ".\n");
    return Outcome::NotAvailable(why);
}

// Reads at most `limit` bytes of `path`; false (and `error`) when it cannot be read.
bool ReadStart(const std::string& path, size_t limit, ByteArray& bytes, int& error) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        error = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return false;
    }
    bytes.resize(limit);
    size_t got = 0;
    if (!ReadAll(fd.get(), bytes.data(), limit, got)) {
        error = errno;
        return false;
    }
    bytes.resize(got);
    return true;
}

// --pod-window N: the window of the pod links the command opens, for the command's run only.
class PodWindowSetting {
public:
    explicit PodWindowSetting(int size) { pod::SetWindowSize(size); }
    ~PodWindowSetting() { pod::SetWindowSize(0); }
    PodWindowSetting(const PodWindowSetting&) = delete;
    PodWindowSetting& operator=(const PodWindowSetting&) = delete;
};

// The --pod-window asked for (0: none), or the usage error that it is.
std::string PodWindowOption(const Context& c, bool throughPod, int& size) {
    size = 0;
    const auto option = c.invocation.options.find("pod-window");
    if (option == c.invocation.options.end()) return {};
    if (!throughPod) return "--pod-window goes with the pod";
    const std::string& text = option->second;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < 1 || value > pod::kMaxWindow)
        return "--pod-window takes a number from 1 to " + std::to_string(pod::kMaxWindow);
    size = static_cast<int>(value);
    return {};
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Outcome RunWriteMap(Context& c) {
    const auto& options = c.invocation.options;
    const auto to = options.find("to");
    if (to == options.end() || (to->second != "pod" && to->second != "livetuner"))
        return Outcome::Usage("write-map needs --to pod or --to livetuner");
    int window = 0;
    if (std::string wrong = PodWindowOption(c, to->second == "pod", window); !wrong.empty())
        return Outcome::Usage(wrong);
    const std::string& path = c.invocation.operands[0];
    const auto name = options.find("name");
    MapInput map;
    map.name = name != options.end() ? name->second : BaseName(path);
    // One byte more than a map may hold is enough for the dialog to refuse a larger file.
    int error = 0;
    if (!ReadStart(path, kMaxMapSize + 1, map.bytes, error)) {
        c.tell("dornick: cannot read the map file " + path + ": " + std::strerror(error) + "\n");
        return Outcome::Failed(std::string("cannot read the map file: ") + std::strerror(error));
    }
    c.result.set("map_file", path).set("map_bytes", static_cast<int64_t>(map.bytes.size()));
    const OperationTable& ops = LibraryOperations();
    if (to->second == "pod") {
        PodWindowSetting setting(window);
        return RunOperation(c, {{}, "bytes", {DeviceKind::Pod}, {}},
                            [&] { return ops.writeMapToPod(map); });
    }
    c.result.set("name", map.name);
    return RunOperation(c, {{}, "bytes", {DeviceKind::LiveTuner}, {}},
                        [&] { return ops.writeMapToLiveTuner(map); });
}

Outcome RunFlash(Context& c) {
    const auto via = c.invocation.options.find("via");
    const std::string through = via == c.invocation.options.end() ? "pod" : via->second;
    if (through != "pod" && through != "livetuner")
        return Outcome::Usage("flash takes --via pod or --via livetuner");
    int window = 0;
    if (std::string wrong = PodWindowOption(c, through == "pod", window); !wrong.empty())
        return Outcome::Usage(wrong);
    const OperationTable& ops = LibraryOperations();
    const std::string& firmware = c.invocation.operands[0];
    if (through == "livetuner") {
        if (!ops.copyFirmwareToLiveTuner)
            return NotAvailable(c,
                                "copying ECU firmware into the Live Tuner (WriteFlashLiveTuner)");
        // The copy did its work once it asks whether to upgrade the ECU (the box's title says
        // so), whatever the answer.
        auto copied = [](int, const std::vector<ui::ShownMessage>& shown) {
            for (const ui::ShownMessage& m : shown)
                if (m.title == "ECU firmware file successfully copied.") return true;
            return false;
        };
        UpgradeFollow upgrade;
        auto follow = [&upgrade](const std::vector<std::string>& lines) {
            return upgrade.see(lines, clock().nowMs());
        };
        const Outcome copy = RunOperation(c, {{firmware}, "bytes", {DeviceKind::LiveTuner}, copied},
                                          [&] { return ops.copyFirmwareToLiveTuner(follow); });
        return upgrade.started ? upgrade.finish(c, copy) : copy;
    }
    PodWindowSetting setting(window);
    return RunOperation(c, {{firmware}, "bytes", {DeviceKind::Pod}, {}}, ops.flashThroughPod);
}

Outcome RunUpdateLiveTuner(Context& c) {
    // With neither the Live Tuner nor its bootloader there, the update would look for the
    // bootloader for a minute before it said so.
    bool usable = false;
    for (const AttachedDevice& d : ListAttachedDevices(Probe::kOpen))
        usable = usable || (d.kind != DeviceKind::Pod && d.problem.empty());
    if (!usable) {
        const std::string why = ExplainMissing(c, {DeviceKind::LiveTuner, DeviceKind::Bootloader});
        c.result.set("messages", Json::Array());
        return Outcome::NoDevice(why);
    }
    return RunOperation(
        c,
        {{c.invocation.operands[0]}, "bytes", {DeviceKind::LiveTuner, DeviceKind::Bootloader}, {}},
        LibraryOperations().updateLiveTuner);
}

Outcome RunDownloadLogs(Context& c) {
    const auto output = c.invocation.options.find("output");
    std::optional<std::string> file;
    if (output != c.invocation.options.end()) file = output->second;
    return RunOperation(c, {{file}, "blocks", {DeviceKind::LiveTuner}, {}},
                        LibraryOperations().downloadLogs);
}

Outcome RunExportCsv(Context& c) {
    const OperationTable& ops = LibraryOperations();
    if (!ops.exportCsv) return NotAvailable(c, "the CSV export (ExportLiveTunerLog)");
    const auto output = c.invocation.options.find("output");
    std::optional<std::string> file;
    if (output != c.invocation.options.end()) file = output->second;
    return RunOperation(c, {{c.invocation.operands[0], file}, "records", {}, {}, {}},
                        ops.exportCsv);
}

Outcome RunStatus(Context& c) {
    const OperationTable& ops = LibraryOperations();
    if (!ops.remoteConsole) return NotAvailable(c, "the remote console (LiveRemoteAccess)");
    const bool watch = c.invocation.options.count("watch") != 0;
    // The console has no success box: it ends with OK once its lines were shown.
    auto shown = [](int result, const std::vector<ui::ShownMessage>&) {
        return result == ui::IDOK;
    };
    // The lines go into the JSON object; or to standard output: once, or while watching,
    // drawn again in place on a terminal and, in a pipe or a file, each line that changed.
    const bool inPlace = watch && !c.invocation.json && ::isatty(c.io.out);
    const int columns = inPlace ? ui::TerminalColumns(c.io.out, 80) : 80;
    ui::LineBlock block;
    std::vector<std::string> previous;
    Json last = Json::Array();
    auto showLines = [&](const std::vector<std::string>& lines) {
        last = Json::Array();
        for (const std::string& line : lines) last.push(line);
        std::string text;
        if (inPlace) {
            std::vector<std::string> fitted;
            for (const std::string& line : lines)
                for (std::string& part : ui::WrapToColumns(line, columns))
                    fitted.push_back(std::move(part));
            return ui::WriteToTerminal(c.io.out, block.draw(fitted));
        }
        for (size_t i = 0; i < lines.size(); ++i)
            if (!watch || i >= previous.size() || previous[i] != lines[i]) text += lines[i] + "\n";
        previous = lines;
        return text.empty() || c.say(text);
    };
    // The lines are all it shows: the console's window is not drawn beside them. Whatever else
    // is said (a box, a stop) goes below a block drawn in place.
    DialogRun run{{}, "", {DeviceKind::LiveTuner}, shown};
    run.adjust = [&](ui::TerminalSettings& s) {
        s.showWindows = false;
        if (inPlace) s.beforeOutput = [&] { ui::WriteToTerminal(c.io.out, block.end()); };
    };
    const Outcome outcome =
        RunOperation(c, run, [&] { return ops.remoteConsole(watch, showLines); });
    ui::WriteToTerminal(c.io.out, block.end());
    c.result.set("lines", std::move(last));
    return outcome;
}

}  // namespace dornick::cli
