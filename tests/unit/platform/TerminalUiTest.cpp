// The terminal user interface, in real time with short timers: timers fire in due order and
// go on while a question waits for its typed answer, questions are answered from the flags or
// the terminal (and refused without either), a dialog that waits for a key is closed as Escape
// would, Ctrl-C reaches the running dialog, and file dialogs take the command's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "platform/ui/Dialog.h"
#include "platform/ui/terminal/TerminalUi.h"
#include "resources/ControlIds.h"
#include "support/TempDir.h"

using namespace dornick;
using namespace dornick::ui;

namespace {

// Output captured in a pipe that is read once the backend is done with it.
struct Output {
    int fds[2] = {-1, -1};
    Output() { EXPECT_EQ(0, ::pipe(fds)); }
    ~Output() {
        ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    std::string text() {
        ::close(fds[1]);
        fds[1] = -1;
        std::string all;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<size_t>(n));
        return all;
    }
};

// A dialog whose handlers the test writes.
class Scripted : public Dialog {
public:
    explicit Scripted(int templateId = ids::kTemplateDownloadLogs) : Dialog(templateId) {}
    std::function<void(Scripted&)> init;
    std::function<void(Scripted&, int)> timer;
    int cancels = 0;
    int interrupts = 0;
    // Cancel is refused while set, as a busy dialog refuses it.
    bool busy = false;

    using Dialog::EndDialog;
    using Dialog::KillTimer;
    using Dialog::SetItemText;
    using Dialog::SetPos;
    using Dialog::SetRange;
    using Dialog::SetTimer;

protected:
    bool OnInitDialog() override {
        if (init) init(*this);
        return true;
    }
    void OnTimer(int id) override {
        if (timer) timer(*this, id);
    }
    void OnCancel() override {
        ++cancels;
        if (!busy) Dialog::OnCancel();
    }
    void OnInterrupt() override {
        ++interrupts;
        Dialog::OnInterrupt();
    }
};

TerminalSettings Settings(int out, Answers answers = Answers::Ask, int in = -1) {
    TerminalSettings s;
    s.outFd = out;
    s.inFd = in;
    s.answers = answers;
    return s;
}

}  // namespace

TEST(TerminalUi, TimersFireInDueOrderInRealTime) {
    Output out;
    TerminalUi ui(Settings(out.fds[1]));
    Scripted dlg;
    std::vector<int> fired;
    dlg.init = [](Scripted& d) {
        d.SetTimer(1, 30);
        d.SetTimer(2, 10);
    };
    dlg.timer = [&](Scripted& d, int id) {
        d.KillTimer(id);
        fired.push_back(id);
        d.SetItemText(ids::kStatusLine1, "fired " + std::to_string(id));
        if (id == 1) d.EndDialog(IDOK);
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IDOK, dlg.DoModal());
    // Due by the millisecond clock: at most a millisecond early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(28));
    EXPECT_EQ((std::vector<int>{2, 1}), fired);
    const std::string text = out.text();
    EXPECT_NE(std::string::npos, text.find("Downloading Live Tuner Log Files\n")) << text;
    EXPECT_NE(std::string::npos, text.find("fired 2\n")) << text;
}

TEST(TerminalUi, QuestionsFromFlagsOrTheTerminalOrRefused) {
    struct Case {
        const char* name;
        Answers answers;
        const char* typed;  // nullptr: no terminal
        unsigned buttons;
        int answer;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"no terminal, yes/no", Answers::Ask, nullptr, MB_YESNO, IDNO, true},
        {"no terminal, retry/cancel", Answers::Ask, nullptr, MB_RETRYCANCEL, IDCANCEL, false},
        {"--yes", Answers::Yes, nullptr, MB_YESNO, IDYES, false},
        {"--yes, retry", Answers::Yes, nullptr, MB_RETRYCANCEL, IDRETRY, false},
        {"--no", Answers::No, "y\n", MB_YESNO, IDNO, false},
        {"typed", Answers::Ask, "maybe\nYes\n", MB_YESNO, IDYES, false},
        {"typed retry", Answers::Ask, "r\n", MB_RETRYCANCEL, IDRETRY, false},
        {"end of input", Answers::Ask, "", MB_YESNO, IDNO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out;
        int in[2] = {-1, -1};
        if (c.typed) {
            ASSERT_EQ(0, ::pipe(in));
            ASSERT_EQ(static_cast<ssize_t>(strlen(c.typed)),
                      ::write(in[1], c.typed, strlen(c.typed)));
            ::close(in[1]);
        }
        TerminalUi ui(Settings(out.fds[1], c.answers, in[0]));
        EXPECT_EQ(c.answer,
                  ui.messageBox(nullptr, "Go on?", "Question", c.buttons | MB_ICONQUESTION));
        EXPECT_EQ(c.refused, ui.questionRefused());
        ASSERT_EQ(1u, ui.messages().size());
        EXPECT_EQ(c.answer, ui.messages()[0].answer);
        if (in[0] >= 0) ::close(in[0]);
        EXPECT_NE(std::string::npos, out.text().find("Question: Go on?\n"));
    }
}

// The steps of a dialog go on while its question waits for the person at the terminal.
TEST(TerminalUi, TimersKeepFiringWhileAQuestionWaits) {
    Output out;
    int in[2];
    ASSERT_EQ(0, ::pipe(in));
    TerminalUi ui(Settings(out.fds[1], Answers::Ask, in[0]));
    Scripted dlg;
    int ticks = 0, answer = 0;
    dlg.init = [](Scripted& d) { d.SetTimer(1, 5); };
    dlg.timer = [&](Scripted& d, int) {
        if (++ticks == 1) {
            answer = d.MessageBox("Go on?", "Question", MB_YESNO | MB_ICONQUESTION);
            d.EndDialog(IDOK);
        }
    };
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(2, ::write(in[1], "n\n", 2));
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    typist.join();
    EXPECT_EQ(IDNO, answer);
    EXPECT_GE(ticks, 10);
    ::close(in[0]);
    ::close(in[1]);
}

// A dialog with nothing left to run waits for a key no one will press: it is closed as Escape
// would close it, and the command goes on.
TEST(TerminalUi, DialogWaitingForAKeyIsClosedAsEscapeWould) {
    Output out;
    TerminalUi ui(Settings(out.fds[1]));
    Scripted dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, dlg.cancels);
}

TEST(TerminalUi, CtrlCReachesTheRunningDialog) {
    Output out;
    TerminalUi ui(Settings(out.fds[1]));
    Scripted dlg;
    int ticks = 0;
    dlg.init = [](Scripted& d) { d.SetTimer(1, 2); };
    dlg.timer = [&](Scripted&, int) {
        if (++ticks == 3) std::raise(SIGINT);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, dlg.interrupts);
    EXPECT_EQ(3, ticks);
    EXPECT_TRUE(ui.interrupted());
    EXPECT_NE(std::string::npos, out.text().find("Interrupted: stopping the way Cancel would.\n"));
}

// A dialog busy when Ctrl-C came stops once it is no longer busy, without a second Ctrl-C.
TEST(TerminalUi, CtrlCRefusedWhileBusyStopsTheDialogOnceItCan) {
    Output out;
    TerminalUi ui(Settings(out.fds[1]));
    Scripted dlg;
    int ticks = 0;
    dlg.init = [](Scripted& d) {
        d.busy = true;
        d.SetTimer(1, 2);
    };
    dlg.timer = [&](Scripted& d, int) {
        ++ticks;
        if (ticks == 3) std::raise(SIGINT);
        if (ticks == 10) d.busy = false;
        // Never reached when the stop is kept.
        if (ticks == 50) d.EndDialog(IDOK);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(10, ticks);
    const std::string text = out.text();
    EXPECT_NE(std::string::npos, text.find("it stops as soon as it can")) << text;
    EXPECT_EQ(text.find("Interrupted:"), text.rfind("Interrupted:")) << text;
}

TEST(TerminalUi, FileDialogsTakeTheCommandsFiles) {
    test::TempDir dir;
    const std::string existing = dir.file("old.ltl", "old");
    Output out;
    TerminalUi ui(Settings(out.fds[1], Answers::No));
    ui.answerFiles({dir.file("fw.dud"), std::nullopt, std::nullopt, existing});
    FileDialogRequest open;
    open.initialName = "*.dud";
    EXPECT_EQ(dir.file("fw.dud"), ui.fileDialog(nullptr, open));
    // No file given: a save dialog takes the name it proposes, in the current folder; an open
    // dialog has nothing to take.
    FileDialogRequest save;
    save.save = true;
    save.overwritePrompt = true;
    save.initialName = "Live_Tuner_Log.ltl";
    char cwd[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd) + "/Live_Tuner_Log.ltl", ui.fileDialog(nullptr, save));
    EXPECT_EQ(std::nullopt, ui.fileDialog(nullptr, open));
    // An existing file is replaced only on a Yes (--no here).
    EXPECT_EQ(std::nullopt, ui.fileDialog(nullptr, save));
    EXPECT_EQ("Confirm Save As", ui.messages().back().title);
    // Used up, and no terminal: cancelled.
    EXPECT_EQ(std::nullopt, ui.fileDialog(nullptr, save));
    EXPECT_EQ(2u, ui.chosenFiles().size());
}

// A box is printed "Title: text"; a title with a colon of its own takes no second one.
TEST(TerminalUi, MessageBoxesReadAsTitleAndText) {
    Output out;
    {
        TerminalUi ui(Settings(out.fds[1], Answers::Yes));
        ui.messageBox(nullptr, "Map file successfully written to pod", "Success",
                      MB_ICONINFORMATION);
        ui.messageBox(nullptr, "/usr/share/Quorvane/LiveTuner.dud",
                      "Unable to open Live Tuner firmware file:", MB_ICONERROR);
    }
    const std::string text = out.text();
    EXPECT_NE(std::string::npos, text.find("Success: Map file successfully written to pod\n"));
    EXPECT_NE(std::string::npos,
              text.find("Unable to open Live Tuner firmware file: /usr/share/Quorvane/"
                        "LiveTuner.dud\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("::"));
}

// The console's bar is its log usage, a level: in a log it reports no share of work done (nor,
// on a terminal, a rate), whatever unit the command's transfers count. A download's bar is
// work, reported in tenths.
TEST(TerminalUi, TheConsolesBarIsALevelAndATransfersBarIsWork) {
    for (const int templateId : {ids::kTemplateRemoteAccess, ids::kTemplateDownloadLogs}) {
        SCOPED_TRACE(templateId);
        Output out;
        {
            TerminalUi ui(Settings(out.fds[1], Answers::Yes));
            Scripted dlg(templateId);
            dlg.init = [](Scripted& d) {
                d.SetRange(ids::kProgress, 0, 100);
                for (int pos = 10; pos <= 100; pos += 10) d.SetPos(ids::kProgress, pos);
                d.EndDialog(IDOK);
            };
            EXPECT_EQ(IDOK, dlg.DoModal());
        }
        const bool work = templateId == ids::kTemplateDownloadLogs;
        const std::string text = out.text();
        EXPECT_EQ(work, text.find("%\n") != std::string::npos) << text;
    }
}
