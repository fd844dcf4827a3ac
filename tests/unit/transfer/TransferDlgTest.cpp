// The shape the step-by-step dialogs share, driven headless: the abort question and its
// "finished" rule, the keys, and the guard that turns an exception in any handler into the
// internal-error box with the dialog ended and the entry point's fixed result.
#include <gtest/gtest.h>

#include <stdexcept>

#include "api/ExportFrame.h"
#include "resources/ControlIds.h"
#include "support/Prompts.h"
#include "transfer/TransferDlg.h"

using namespace dornick;

namespace {

constexpr int kTick = 9997;
constexpr const char* kQuestion = "Abort|Abort this?|52";
constexpr const char* kDone = "Success|All done.|64";

// Ten steps 10 ms apart, then success; Cancel offered from the start.
class ProbeTransfer : public CTransferDlg {
public:
    ProbeTransfer() : CTransferDlg(ids::kTemplateDownloadLogs) {}
    int ticks = 0;
    int aborts = 0;
    int throwAtTick = -1;
    bool throwInAbort = false;
    // Cancel is enabled from this tick on (0: from the start); -1: no abort is offered.
    int cancelFromTick = 0;

protected:
    bool OnInitDialog() override {
        if (cancelFromTick >= 0) OfferAbort("Abort this?");
        EnableItem(ids::kCancel, cancelFromTick == 0);
        BeginTransfer();
        StartStep(kTick, 10);
        return true;
    }
    void OnStep(int) override {
        if (++ticks == cancelFromTick) EnableItem(ids::kCancel, true);
        if (ticks == throwAtTick) throw std::runtime_error("step went wrong");
        if (ticks == 10)
            Succeed("All done.");
        else
            StartStep(kTick, 10);
    }
    void OnAbort() override {
        ++aborts;
        if (throwInAbort) throw std::logic_error("abort went wrong");
    }
};

struct TransferRun : ::testing::Test {
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    ProbeTransfer dlg;
    std::vector<std::string> boxes() const { return test::MessageBoxes(ui); }
};

}  // namespace

TEST(Transfer, AbortQuestionActsOnlyOnAYesWhileTheWorkRuns) {
    struct Case {
        const char* name;
        int answer;
        int64_t delayMs;
        std::vector<std::string> boxes;
        int result, aborts, ticks;
    };
    const std::vector<Case> cases = {
        {"yes", ui::IDYES, 20, {kQuestion}, ui::IDOK, 1, 5},
        {"no", ui::IDNO, 20, {kQuestion, kDone}, ui::IDOK, 0, 10},
        // The work ends while the question is open: the question closes as No before the
        // outcome is shown, and the Yes that would have come later never acts.
        {"yes too late", ui::IDYES, 500, {kQuestion, kDone}, ui::IDOK, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ProbeTransfer dlg;
        ui.at(32, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
        ui.answerNext(c.answer, c.delayMs);
        EXPECT_EQ(c.result, dlg.DoModal());
        EXPECT_EQ(c.boxes, test::MessageBoxes(ui));
        EXPECT_EQ(c.aborts, dlg.aborts);
        EXPECT_EQ(c.ticks, dlg.ticks);
        const ui::PromptRecord& question = ui.prompts().front();
        EXPECT_EQ(c.delayMs == 500, question.dismissed);
        if (ui.prompts().size() > 1) {
            EXPECT_LE(question.closedMs, ui.prompts()[1].atMs);
        }
        EXPECT_FALSE(ui.stalled());
    }
}

TEST_F(TransferRun, KeysNeverCutAStartedTransferShort) {
    ui.at(15, [&] { EXPECT_TRUE(ui.pressEnter(ids::kTemplateDownloadLogs)); });
    ui.at(25, [&] { EXPECT_TRUE(ui.pressEscape(ids::kTemplateDownloadLogs)); });
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    // Enter did nothing; Escape asked the question (answered No by default).
    EXPECT_EQ((std::vector<std::string>{kQuestion, kDone}), boxes());
    EXPECT_EQ(10, dlg.ticks);
}

TEST_F(TransferRun, NoQuestionWhileCancelIsDisabled) {
    ui.at(5, [&] {
        ui::HeadlessWindow* w = ui.openWindow(ids::kTemplateDownloadLogs);
        ASSERT_NE(nullptr, w);
        w->setEnabled(ids::kCancel, false);
        EXPECT_TRUE(ui.pressEscape(ids::kTemplateDownloadLogs));
        EXPECT_FALSE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel));
    });
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_EQ(std::vector<std::string>{kDone}, boxes());
}

// Whatever handler throws (a step, or the abort from inside the question), the user sees one
// internal-error box, the dialog ends, nothing of it runs any more, and the caller gets its
// fixed result.
TEST(Transfer, ExceptionInAnyHandlerEndsTheDialogWithTheInternalErrorBox) {
    struct Case {
        const char* name;
        int throwAtTick;
        bool throwInAbort;
        std::vector<std::string> boxes;
        int ticks;
    };
    const std::vector<Case> cases = {
        {"step",
         4,
         false,
         {"Error|The operation stopped on an internal error: step went wrong|16"},
         4},
        {"abort",
         -1,
         true,
         {kQuestion, "Error|The operation stopped on an internal error: abort went wrong|16"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ProbeTransfer dlg;
        dlg.throwAtTick = c.throwAtTick;
        dlg.throwInAbort = c.throwInAbort;
        if (c.throwInAbort) {
            ui.at(32, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
            ui.answerNext(ui::IDYES, 20);
        }
        EXPECT_EQ(7, RunInFrame(7, [&] { dlg.DoModal(); }));
        EXPECT_EQ(c.boxes, test::MessageBoxes(ui));
        EXPECT_EQ(c.ticks, dlg.ticks);
        EXPECT_EQ(nullptr, ui.openWindow(ids::kTemplateDownloadLogs));
        EXPECT_FALSE(ui.stalled());
    }
}

// A step that throws while the abort question is open: the question closes with the dialog (a
// Yes given later would act on work that already stopped) and the error follows at once.
TEST_F(TransferRun, ExceptionWhileTheQuestionIsOpenClosesIt) {
    dlg.throwAtTick = 4;
    ui.at(32, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
    ui.answerNext(ui::IDYES, 1000);
    EXPECT_EQ(7, RunInFrame(7, [&] { dlg.DoModal(); }));
    const std::vector<std::string> expected = {
        kQuestion, "Error|The operation stopped on an internal error: step went wrong|16"};
    EXPECT_EQ(expected, boxes());
    ASSERT_EQ(2u, ui.prompts().size());
    EXPECT_TRUE(ui.prompts()[0].dismissed);
    EXPECT_EQ(40, ui.prompts()[1].atMs);
    EXPECT_EQ(0, dlg.aborts);
    EXPECT_EQ(4, dlg.ticks);
    EXPECT_FALSE(ui.stalled());
}

// Ctrl-C on the command line: the dialog stops as a confirmed abort would, without asking; while
// Cancel is not yet offered the stop waits for the step after which it is; a transfer without
// an abort runs to its end.
TEST(Transfer, StopRequestAbortsWithoutAskingOnceCancelIsOffered) {
    struct Case {
        const char* name;
        int cancelFromTick;
        int64_t stopAtMs;
        int aborts, ticks;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"cancel offered", 0, 32, 1, 3, {}},
        {"cancel offered later", 6, 32, 1, 6, {}},
        {"no abort offered", -1, 32, 0, 10, {kDone}},
        {"after the end", 0, 200, 0, 10, {kDone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ProbeTransfer dlg;
        dlg.cancelFromTick = c.cancelFromTick;
        ui.at(c.stopAtMs, [&] { ui.interrupt(ids::kTemplateDownloadLogs); });
        EXPECT_EQ(ui::IDOK, dlg.DoModal());
        EXPECT_EQ(c.aborts, dlg.aborts);
        EXPECT_EQ(c.ticks, dlg.ticks);
        EXPECT_EQ(c.boxes, test::MessageBoxes(ui));
        EXPECT_FALSE(ui.stalled());
    }
}

TEST_F(TransferRun, StopRequestClosesAnOpenAbortQuestion) {
    // Cancel pressed, the question open for a while, then Ctrl-C: the stop is the answer.
    ui.at(32, [&] { EXPECT_TRUE(ui.click(ids::kTemplateDownloadLogs, ids::kCancel)); });
    ui.answerNext(ui::IDNO, 1000);
    ui.at(45, [&] { EXPECT_TRUE(ui.interrupt(ids::kTemplateDownloadLogs)); });
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_EQ(1, dlg.aborts);
    ASSERT_EQ(std::vector<std::string>{kQuestion}, boxes());
    EXPECT_TRUE(ui.prompts().front().dismissed);
    EXPECT_LT(dlg.ticks, 10);
}
