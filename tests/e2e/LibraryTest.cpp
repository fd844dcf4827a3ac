// The shared library as a host meets it: loaded by path, its entry points found by their plain
// names and nothing else exported, and a map written into the simulated Live Tuner with the
// outcome shown in a message box that the "user" answers.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dornick/Dornick.h"
#include "sim/DemoLogs.h"
#include "sim/LiveTunerFirmware.h"

extern char** environ;

namespace {

const std::set<std::string> kEntryPoints = {
    "WriteMapToPod",      "WriteMapToLiveTuner", "WriteFlash",       "WriteFlashLiveTuner",
    "LiveUpdateFirmware", "LiveRemoteAccess",    "LiveDownloadLogs", "LivePlaybackData",
    "ExportLiveTunerLog", "CheckUSBConnected",
};

// The names a shared object defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    auto section = [&](size_t i) {
        Elf64_Shdr sh{};
        const size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
        if (i < eh.e_shnum && at + sizeof sh <= file.size())
            std::memcpy(&sh, file.data() + at, sizeof sh);
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr str = section(sh.sh_link);
        if (sh.sh_offset + sh.sh_size > file.size() || str.sh_offset + str.sh_size > file.size())
            break;
        for (size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
            const unsigned bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || sym.st_name >= str.sh_size)
                continue;
            if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
            const char* name = file.data() + str.sh_offset + sym.st_name;
            names.insert(std::string(name, strnlen(name, str.sh_size - sym.st_name)));
        }
    }
    return names;
}

void* library() {
    static void* handle = dlopen(DORNICK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// Watches for the library's message boxes and answers each with OK through a queued click,
// keeping their texts. Stops by itself after `limitMs`, closing whatever is open.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QObject* parent, int limitMs = 60000) : timer_(parent) {
        QObject::connect(&timer_, &QTimer::timeout, [this, limitMs] {
            elapsed_ += 20;
            grabProgressDialog();
            answerFileDialog();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->objectName() != "messagebox") continue;
                if (answered_.count(box)) continue;
                answered_.insert(box);
                texts.push_back(box->text().toStdString());
                const bool yes = answerYes;
                QMetaObject::invokeMethod(
                    box,
                    [box, yes] {
                        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                            ok->click();
                        else if (QAbstractButton* y = box->button(QMessageBox::Yes); y && yes)
                            y->click();
                        else
                            box->done(0);
                    },
                    Qt::QueuedConnection);
            }
            if (elapsed_ > limitMs) {
                gaveUp = true;
                timer_.stop();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(0);
            }
        });
        timer_.start(20);
    }
    std::vector<std::string> texts;
    std::set<std::string> titles;
    bool gaveUp = false;
    bool grabbed = false;
    // The file the "user" picks in the next file dialog.
    std::string chooseFile;
    // Questions are answered Yes (else No).
    bool answerYes = false;

private:
    void answerFileDialog() {
        if (chooseFile.empty()) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            if (!dlg || !dlg->isVisible() || dlg->objectName() != "filedialog") continue;
            const QString path = QString::fromStdString(chooseFile);
            chooseFile.clear();
            QMetaObject::invokeMethod(
                dlg,
                [dlg, path] {
                    // As a user would: type the path into the name field.
                    if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit"))
                        edit->setText(path);
                    else
                        dlg->selectFile(path);
                    QMetaObject::invokeMethod(dlg, "accept");
                },
                Qt::QueuedConnection);
        }
    }

    // One picture of the running upload, once some progress shows, for a person to look at;
    // the titles of the library's dialogs as they were shown.
    void grabProgressDialog() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w);
                d && d->isVisible() && d->objectName().startsWith("400"))
                titles.insert(d->windowTitle().toStdString());
        }
        if (grabbed) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "4000" || !w->isVisible()) continue;
            auto* bar = w->findChild<QProgressBar*>("7006");
            if (!bar || bar->value() <= bar->minimum()) continue;
            QDir().mkpath("qt-pictures");
            grabbed = w->grab().save("qt-pictures/4000-running.png");
        }
    }

    QTimer timer_;
    std::set<QWidget*> answered_;
    int elapsed_ = 0;
};

CByteArray sampleMap() {
    CByteArray map(1500);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<unsigned char>(i * 13 + 7);
    return map;
}

// Runs this test binary again with one test and the given environment; its exit status and
// what it wrote. Bounded: a child that takes longer than a minute is killed.
struct ChildRun {
    int status = -1;
    std::string output;
};
ChildRun runChild(const std::string& test, const std::vector<std::string>& unset,
                  const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool drop = key == "DORNICK_E2E_CHILD";
        for (const std::string& u : unset) drop = drop || key == u;
        for (const std::string& s : set) drop = drop || key == s.substr(0, s.find('='));
        if (!drop) env.push_back(kv);
    }
    env.push_back("DORNICK_E2E_CHILD=1");
    for (const std::string& s : set) env.push_back(s);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};

    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            run.output.append(buf, size_t(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            run.output += "\n(killed: no end after 60 s)\n";
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool inChild() {
    return std::getenv("DORNICK_E2E_CHILD") != nullptr;
}

}  // namespace

TEST(Library, ExportsOnlyTheEntryPoints) {
    const std::set<std::string> exported = definedDynamicSymbols(DORNICK_LIBRARY_PATH);
    ASSERT_FALSE(exported.empty()) << "cannot read " << DORNICK_LIBRARY_PATH;
    for (const std::string& name : exported) {
        EXPECT_TRUE(kEntryPoints.count(name)) << "exported but not an entry point: " << name;
        EXPECT_NE(0u, name.rfind("_Z", 0)) << "C++ symbol leaks: " << name;
    }
    EXPECT_TRUE(exported.count("WriteMapToLiveTuner"));

    // A host finds exactly those by their plain names.
    ASSERT_NE(nullptr, library()) << dlerror();
    for (const std::string& name : kEntryPoints)
        EXPECT_EQ(exported.count(name) != 0, dlsym(library(), name.c_str()) != nullptr) << name;
}

// A Qt host: the library uses the host's application object, its dialog runs against the
// simulated Live Tuner, and the success box is answered like a user would.
TEST(Library, WritesAMapIntoTheSimulatedLiveTunerOfAQtHost) {
    if (inChild()) GTEST_SKIP();
    setenv("DORNICK_SIMULATOR", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(nullptr, library()) << dlerror();
    auto write =
        reinterpret_cast<decltype(&::WriteMapToLiveTuner)>(dlsym(library(), "WriteMapToLiveTuner"));
    ASSERT_NE(nullptr, write);

    BoxAnswerer answerer(&app);
    CByteArray map = sampleMap();
    const CByteArray before = map;
    EXPECT_EQ(1, write(map, "stock.map"));
    EXPECT_FALSE(answerer.gaveUp);
    EXPECT_EQ(std::vector<std::string>{"ECU map file successfully copied."}, answerer.texts);
    // The window says that the devices are simulated, so this success is never taken for one
    // on a real Live Tuner.
    EXPECT_EQ(std::set<std::string>{"Uploading ECU Map (simulated devices)"}, answerer.titles);
    EXPECT_EQ(before, map);
    EXPECT_EQ(&app, QCoreApplication::instance());
    EXPECT_TRUE(answerer.grabbed);
}

// A scrambled firmware file of `records` data records of 16 zero bytes each (they descramble
// to the key repeated), with CR LF line ends as Windows tools write them.
std::string writeFirmwareFile(const std::string& path, int records) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    for (int r = 0; r < records; ++r) {
        const unsigned address = static_cast<unsigned>(r * 16);
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        std::fprintf(f, ":10%04X00", address);
        for (int i = 0; i < 16; ++i) std::fprintf(f, "00");
        std::fprintf(f, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
    std::fprintf(f, ":00000001FF\r\n");
    std::fclose(f);
    return path;
}

// The operations that take a file from the user run through the real file dialog.
TEST(Library, FlashesFirmwareAndDownloadsLogsThroughTheFileDialogs) {
    if (inChild()) GTEST_SKIP();
    setenv("DORNICK_SIMULATOR", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char dirTemplate[] = "/tmp/dornick-e2e-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    const std::string dir = dirTemplate;
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(nullptr, library()) << dlerror();
    auto flash = reinterpret_cast<decltype(&::WriteFlash)>(dlsym(library(), "WriteFlash"));
    auto download =
        reinterpret_cast<decltype(&::LiveDownloadLogs)>(dlsym(library(), "LiveDownloadLogs"));
    ASSERT_NE(nullptr, flash);
    ASSERT_NE(nullptr, download);

    {
        BoxAnswerer answerer(&app);
        answerer.chooseFile = writeFirmwareFile(dir + "/ecu.dud", 20);
        EXPECT_EQ(1, flash());
        EXPECT_FALSE(answerer.gaveUp);
        EXPECT_EQ(std::vector<std::string>{"Successfully programmed ECU"}, answerer.texts);
    }
    {
        BoxAnswerer answerer(&app);
        answerer.chooseFile = dir + "/logs.ltl";
        EXPECT_EQ(1, download());
        EXPECT_FALSE(answerer.gaveUp);
        EXPECT_EQ(std::vector<std::string>{"Live Tuner log files successfully read."},
                  answerer.texts);
        // Byte for byte what the simulated Live Tuner holds: its page size, then its pages.
        std::ifstream in(dir + "/logs.ltl", std::ios::binary);
        const std::vector<unsigned char> saved((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        std::vector<unsigned char> expected = {0x02, 0x10};
        const std::vector<unsigned char> pages = dornick::sim::RecordedRidePages(528, 2024);
        expected.insert(expected.end(), pages.begin(), pages.end());
        EXPECT_EQ(expected.size(), saved.size());
        EXPECT_TRUE(expected == saved);
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, std::system(cleanup.c_str()));
}

// The ECU firmware copied into the simulated Live Tuner; Yes to the upgrade opens the console,
// which shows the upgrade, the Live Tuner's restart, and the ECU idle again afterwards.
TEST(Library, CopiesEcuFirmwareAndTheConsoleUpgradesTheEcu) {
    if (inChild()) GTEST_SKIP();
    setenv("DORNICK_SIMULATOR", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char dirTemplate[] = "/tmp/dornick-e2e-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    const std::string dir = dirTemplate;
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(nullptr, library()) << dlerror();
    auto copy =
        reinterpret_cast<decltype(&::WriteFlashLiveTuner)>(dlsym(library(), "WriteFlashLiveTuner"));
    ASSERT_NE(nullptr, copy);

    BoxAnswerer answerer(&app);
    answerer.answerYes = true;
    answerer.chooseFile = writeFirmwareFile(dir + "/ecu.dud", 2500);  // 40,000 bytes
    // Watches the console's state line; closes it once the ECU is idle again after the upgrade.
    std::vector<std::string> states;
    std::string ecuVersion, title;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* console = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "4003" && w->isVisible()) console = w;
        if (!console) return;
        title = console->windowTitle().toStdString();
        auto* line = console->findChild<QLabel*>("7007");
        if (!line) return;
        const std::string text = line->text().toStdString();
        if (states.empty() || states.back() != text) states.push_back(text);
        const bool upgraded = std::find(states.begin(), states.end(),
                                        "Current State: ECU Upgraded SUCCESSFULLY - ECU "
                                        "Rebooting, please wait ...") != states.end();
        ecuVersion = console->findChild<QLabel*>("7011")->text().toStdString();
        if (upgraded && text == "Current State: Idle" &&
            ecuVersion.find("Unavailable") == std::string::npos) {
            watch.stop();
            QMetaObject::invokeMethod(
                console, [console] { static_cast<QDialog*>(console)->reject(); },
                Qt::QueuedConnection);
        }
    });
    watch.start(50);
    EXPECT_EQ(1, copy());
    EXPECT_FALSE(answerer.gaveUp);
    EXPECT_EQ(std::vector<std::string>{"Upgrade ECU firmware?  Connect ECU and turn on key ..."},
              answerer.texts);
    EXPECT_EQ("Live Tuner Remote Access (simulated devices)", title);
    for (const char* seen : {"Current State: ECU Firmware Upgrade in Progress - Please wait ...",
                             "Current State: ECU Upgraded SUCCESSFULLY - ECU Rebooting, please "
                             "wait ..."})
        EXPECT_NE(states.end(), std::find(states.begin(), states.end(), seen)) << seen;
    ASSERT_FALSE(states.empty());
    EXPECT_EQ("Current State: Idle", states.back());
    EXPECT_EQ(0u, ecuVersion.rfind("ECU Firmware Version: ", 0)) << ecuVersion;
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, std::system(cleanup.c_str()));
}

// A host without Qt: the library makes its own application object for the call and removes
// it again.
TEST(Library, HostWithoutQtGetsTheToolkitForTheCallOnly) {
    if (inChild()) GTEST_SKIP();
    const ChildRun run = runChild("LibraryChild.OwnApplication", {"DISPLAY", "WAYLAND_DISPLAY"},
                                  {"QT_QPA_PLATFORM=offscreen", "DORNICK_SIMULATOR=1"});
    EXPECT_EQ(0, run.status) << run.output;
}

// Without a display that answers, the call neither aborts the host nor waits for a user who
// cannot see anything: none named, or one named that is not there (a session that ended).
TEST(Library, WithoutADisplayTheCallReturnsAndSaysWhy) {
    if (inChild()) GTEST_SKIP();
    struct Case {
        const char* name;
        std::vector<std::string> set;
    };
    const std::string gone = "/nonexistent/dornick-no-display";
    const Case cases[] = {
        {"none named", {}},
        {"X display gone", {"DISPLAY=:4242"}},
        {"Wayland display gone", {"WAYLAND_DISPLAY=" + gone}},
        {"platform named, display gone", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:4242"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> set = c.set;
        set.push_back("DORNICK_SIMULATOR=1");
        const ChildRun run = runChild("LibraryChild.NoDisplay",
                                      {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, set);
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("no display")) << run.output;
    }
}

namespace {
std::vector<std::string> g_childBoxTexts;
BoxAnswerer* g_childAnswerer = nullptr;

// Runs inside the library's own QApplication constructor.
void installAnswerer() {
    g_childAnswerer = new BoxAnswerer(QCoreApplication::instance());
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
        g_childBoxTexts = g_childAnswerer->texts;
        delete g_childAnswerer;
        g_childAnswerer = nullptr;
    });
}
}  // namespace

TEST(LibraryChild, OwnApplication) {
    if (!inChild()) GTEST_SKIP() << "runs in a child process";
    ASSERT_EQ(nullptr, QCoreApplication::instance());
    ASSERT_NE(nullptr, library()) << dlerror();
    auto write =
        reinterpret_cast<decltype(&::WriteMapToLiveTuner)>(dlsym(library(), "WriteMapToLiveTuner"));
    ASSERT_NE(nullptr, write);
    qAddPreRoutine(installAnswerer);
    // Twice: the toolkit is made afresh for each call.
    for (int call = 0; call < 2; ++call) {
        g_childBoxTexts.clear();
        CByteArray map = sampleMap();
        EXPECT_EQ(1, write(map, "own-app.map"));
        EXPECT_EQ(nullptr, QCoreApplication::instance());
        EXPECT_EQ(std::vector<std::string>{"ECU map file successfully copied."}, g_childBoxTexts);
    }
}

TEST(LibraryChild, NoDisplay) {
    if (!inChild()) GTEST_SKIP() << "runs in a child process";
    ASSERT_NE(nullptr, library()) << dlerror();
    auto write =
        reinterpret_cast<decltype(&::WriteMapToLiveTuner)>(dlsym(library(), "WriteMapToLiveTuner"));
    ASSERT_NE(nullptr, write);
    auto probe =
        reinterpret_cast<decltype(&::CheckUSBConnected)>(dlsym(library(), "CheckUSBConnected"));
    ASSERT_NE(nullptr, probe);
    int pod = -1, liveTuner = -1, bootloader = -1;
    EXPECT_EQ(0, probe(&pod, &liveTuner, &bootloader));
    CByteArray map = sampleMap();
    EXPECT_EQ(1, write(map, "headless.map"));
    EXPECT_EQ(nullptr, QCoreApplication::instance());
}

// A flash and a map write through the library alone into a simulated pod that mishandles
// requests sent ahead of their replies: each ends with every byte read back as written (one
// request at a time from the fault on, as the trace says), or with the box a failed page
// always gave.
TEST(Library, PodThatMishandlesTheWindowEndsVerifiedOrPlainly) {
    if (inChild()) GTEST_SKIP();
    struct Case {
        const char* operation;
        const char* fault;
        const char* box;
    };
    const char* flashed = "Successfully programmed ECU";
    const char* mapWritten = "Map file successfully written to pod";
    const Case cases[] = {
        {"flash", "one-reply", flashed},
        {"flash", "late-reply", flashed},
        {"flash", "dropped-reply", flashed},
        {"flash", "dropped-replies", "ECU page 0 could not be written and verified."},
        {"map", "one-reply", mapWritten},
        {"map", "late-reply", mapWritten},
        {"map", "dropped-reply", mapWritten},
    };
    char dirTemplate[] = "/tmp/dornick-e2e-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    const std::string dir = dirTemplate;
    for (const Case& c : cases) {
        const std::string name = std::string(c.operation) + "-" + c.fault;
        SCOPED_TRACE(name);
        const std::string trace = dir + "/" + name + ".trace";
        const ChildRun run = runChild(
            "LibraryChild.WritesThroughThePod", {"DISPLAY", "WAYLAND_DISPLAY"},
            {"QT_QPA_PLATFORM=offscreen", "DORNICK_SIMULATOR=1", "DORNICK_POD_WINDOW=32",
             std::string("DORNICK_SIMULATOR_POD_FAULT=") + c.fault, "DORNICK_TRACE=" + trace,
             "XDG_DATA_HOME=" + dir + "/data", "DORNICK_E2E_DIR=" + dir,
             std::string("DORNICK_E2E_OPERATION=") + c.operation});
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string("box: ") + c.box)) << run.output;
        EXPECT_EQ(1, std::count(run.output.begin(), run.output.end(), '@')) << run.output;
        std::ifstream in(trace);
        const std::string said((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, said.find("one request at a time from now on")) << said;
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, std::system(cleanup.c_str()));
}

TEST(LibraryChild, WritesThroughThePod) {
    if (!inChild()) GTEST_SKIP() << "runs in a child process";
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(nullptr, library()) << dlerror();
    BoxAnswerer answerer(&app);
    if (std::string(std::getenv("DORNICK_E2E_OPERATION")) == "map") {
        auto write =
            reinterpret_cast<decltype(&::WriteMapToPod)>(dlsym(library(), "WriteMapToPod"));
        ASSERT_NE(nullptr, write);
        // 350 pairs: the faults come at the 300th reply.
        CByteArray map(700);
        for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<unsigned char>(i * 7 + 3);
        EXPECT_EQ(1, write(map, "full.map"));
    } else {
        auto flash = reinterpret_cast<decltype(&::WriteFlash)>(dlsym(library(), "WriteFlash"));
        ASSERT_NE(nullptr, flash);
        answerer.chooseFile =
            writeFirmwareFile(std::string(std::getenv("DORNICK_E2E_DIR")) + "/ecu.dud", 20);
        EXPECT_EQ(1, flash());
    }
    EXPECT_FALSE(answerer.gaveUp);
    // Every box shown, each marked once with '@' for the parent to count.
    for (const std::string& text : answerer.texts) std::printf("@box: %s\n", text.c_str());
    std::fflush(stdout);
}

namespace {
// A firmware file for the simulated Live Tuner carrying `version`, scrambled as firmware files
// are (byte i of a record at address A XORed with "RQF7"[(A + i) mod 4]).
std::string writeLiveTunerFirmware(const std::string& path, uint16_t version) {
    const std::vector<unsigned char> image = dornick::sim::MakeLiveTunerFirmware(9000, version, 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    static const char kKey[] = "RQF7";
    for (size_t at = 0; at < image.size(); at += 16) {
        const size_t n = std::min<size_t>(16, image.size() - at);
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        std::fprintf(f, ":%02zX%04zX00", n, at);
        for (size_t i = 0; i < n; ++i) {
            const unsigned b = image[at + i] ^ static_cast<unsigned char>(kKey[(at + i) % 4]);
            sum += b;
            std::fprintf(f, "%02X", b);
        }
        std::fprintf(f, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
    std::fprintf(f, ":00000001FF\r\n");
    std::fclose(f);
    return path;
}
}  // namespace

// The Live Tuner's firmware replaced through its bootloader, once with a file the user chose
// (an older firmware), then by the presence probe's automatic update with the installed file.
TEST(Library, UpdatesTheSimulatedLiveTunerByHandAndAutomatically) {
    if (inChild()) GTEST_SKIP();
    setenv("DORNICK_SIMULATOR", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char dirTemplate[] = "/tmp/dornick-e2e-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    const std::string dir = dirTemplate;
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ASSERT_EQ(0, std::system(("mkdir -p '" + dir + "/share/Quorvane'").c_str()));
    setenv("XDG_DATA_DIRS", (dir + "/share").c_str(), 1);
    writeLiveTunerFirmware(dir + "/share/Quorvane/LiveTuner.dud", 0x0101);
    int argc = 1;
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(nullptr, library()) << dlerror();
    auto update =
        reinterpret_cast<decltype(&::LiveUpdateFirmware)>(dlsym(library(), "LiveUpdateFirmware"));
    auto probe =
        reinterpret_cast<decltype(&::CheckUSBConnected)>(dlsym(library(), "CheckUSBConnected"));
    ASSERT_NE(nullptr, update);
    ASSERT_NE(nullptr, probe);
    const std::string success = "Live Tuner firmware successfully upgraded.";
    {
        BoxAnswerer answerer(&app);
        answerer.chooseFile = writeLiveTunerFirmware(dir + "/older.dud", 0x0100);
        EXPECT_EQ(1, update());
        EXPECT_FALSE(answerer.gaveUp);
        EXPECT_EQ(std::vector<std::string>{success}, answerer.texts);
        EXPECT_EQ(std::set<std::string>{"Updating Live Tuner Firmware (simulated devices)"},
                  answerer.titles);
    }
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        BoxAnswerer answerer(&app);
        int pod = -1, liveTuner = -1, bootloader = -1;
        EXPECT_EQ(0, probe(&pod, &liveTuner, &bootloader));
        EXPECT_FALSE(answerer.gaveUp);
        // The Live Tuner on 1.0 gets the installed 1.1 once; then there is nothing to do.
        EXPECT_EQ(call == 0 ? std::vector<std::string>{success} : std::vector<std::string>{},
                  answerer.texts);
        EXPECT_EQ(1, pod);
        EXPECT_EQ(1, liveTuner);
        EXPECT_EQ(0, bootloader);
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, std::system(cleanup.c_str()));
}
