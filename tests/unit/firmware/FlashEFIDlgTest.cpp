#include <gtest/gtest.h>

#include "api/Operations.h"
#include "device/BackupStore.h"
#include "device/PodProtocol.h"
#include "firmware/FirmwareWriter.h"
#include "resources/ControlIds.h"
#include "unit/pod/PodFixture.h"

using namespace dornick;

namespace {

constexpr const char* kSuccess = "Success|Successfully programmed ECU|64";
constexpr const char* kAbortQuestion = "Abort|Abort firmware download?|52";

struct FlashThroughPod : podtest::PodFixture {
    // A firmware file for `image` in the test's folder; its path.
    std::string dud(const ByteArray& image, FirmwareFileOptions options = {},
                    const std::string& name = "fw/ecu.dud") {
        return home.file(name, WriteFirmwareText(image, options));
    }
    // Runs the export with `path` chosen in the file dialog.
    void flash(std::optional<std::string> path) {
        ui.answerFile(std::move(path));
        EXPECT_EQ(1, api::WriteFlash());
        EXPECT_FALSE(ui.stalled());
    }
    bool ecuHolds(const ByteArray& image) const {
        const std::vector<uint8_t>& f = ecu->flash();
        return std::equal(image.begin(), image.end(), f.begin()) &&
               std::all_of(f.begin() + static_cast<long>(image.size()), f.end(),
                           [](uint8_t b) { return b == 0xFF; });
    }
    uint8_t lastCommand() const {
        return pod->reports().empty() ? 0 : pod->reports().back().bytes[1];
    }
    const ui::ControlState& closed(int id) const {
        return *ui.closedModel(ids::kTemplateFlashFirmware)->find(id);
    }
    // Word addresses of the Write Program Memory Page instructions sent.
    std::vector<int> pagesWritten() const {
        std::vector<int> out;
        for (const sim::PodReport& r : pod->reports())
            if (r.bytes[1] == 0xD8 && r.bytes[2] == 0x4C)
                out.push_back(r.bytes[3] * 256 + r.bytes[4]);
        return out;
    }
    // Whether each of the first `size` program bytes was read after the first page write.
    std::vector<bool> readBack(size_t size) const {
        std::vector<bool> read(size, false);
        bool writing = false;
        for (const sim::PodReport& r : pod->reports()) {
            if (r.bytes[1] != 0xD8) continue;
            writing = writing || r.bytes[2] == 0x4C;
            if (!writing || (r.bytes[2] != 0x20 && r.bytes[2] != 0x28)) continue;
            const size_t at =
                2 * static_cast<size_t>(r.bytes[3] << 8 | r.bytes[4]) + (r.bytes[2] == 0x28);
            if (at < size) read[at] = true;
        }
        return read;
    }
};

size_t PagesHoldingData(const ByteArray& image) {
    size_t n = 0;
    for (size_t p = 0; p < image.size(); p += 256)
        n += std::any_of(image.begin() + static_cast<long>(p),
                         image.begin() + static_cast<long>(std::min(p + 256, image.size())),
                         [](uint8_t b) { return b != 0xFF; });
    return n;
}

}  // namespace

TEST_F(FlashThroughPod, WritesTheImagePageByPage) {
    ByteArray image = BelievableFirmwareImage(600, 3);
    image[520] = 0x5A;  // page 2 holds data, so that it is written
    flash(dud(image));
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(ecuHolds(image));
    EXPECT_EQ((std::vector<int>{0x0000, 0x0080, 0x0100}), pagesWritten());
    EXPECT_EQ((std::vector<std::string>{"Enabling programming mode...", "Erasing ECU memory...",
                                        "Writing page 0", "Writing page 1", "Writing page 2",
                                        "Successfully programmed ECU"}),
              ui.textHistory(ids::kTemplateFlashFirmware, ids::kStatusLine1));
    // The second line, unused by the steps, says how many pages there are.
    EXPECT_EQ((std::vector<std::string>{"3 pages in all"}),
              ui.textHistory(ids::kTemplateFlashFirmware, ids::kStatusLine2));
    // Programming mode, the erase, then one page per tick, each at once after the one before.
    std::vector<std::string> steps;
    for (const ui::TimerStart& t : ui.timerStarts())
        steps.push_back(std::to_string(t.timerId) + "/" + std::to_string(t.periodMs));
    EXPECT_EQ((std::vector<std::string>{"9997/1", "9998/1", "9999/1", "9999/1", "9999/1"}), steps);
    EXPECT_EQ(pod::kRelease, lastCommand());
    EXPECT_TRUE(ecu->running());
    EXPECT_EQ(600, closed(ids::kProgress).pos);
    EXPECT_EQ(600, closed(ids::kProgress).rangeMax);
    EXPECT_FALSE(closed(ids::kCancel).enabled);
    // The file dialog as the user saw it.
    const ui::PromptRecord& chooser = ui.prompts().front();
    EXPECT_EQ(ui::PromptRecord::OpenFile, chooser.kind);
    EXPECT_EQ("DUD (*.dud)|*.dud|All Files (*.*)|*.*||", chooser.file.filter);
    EXPECT_EQ("*.dud", chooser.file.initialName);
    EXPECT_EQ("", chooser.file.initialFolder);
}

TEST_F(FlashThroughPod, FullImageWithOddRecordsLandsExactly) {
    const ByteArray image = BelievableFirmwareImage(64 * 1024, 11);
    flash(dud(image, {32, true}));
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(ecuHolds(image));
    // Erased pages are not written, only read back; every byte is read back.
    EXPECT_EQ(PagesHoldingData(image), pagesWritten().size());
    EXPECT_LT(PagesHoldingData(image), 256u);
    const std::vector<bool> read = readBack(image.size());
    EXPECT_EQ(image.size(), static_cast<size_t>(std::count(read.begin(), read.end(), true)));
    EXPECT_EQ(65536, closed(ids::kProgress).rangeMax);  // the bar moves over the whole image
    EXPECT_EQ(65536, closed(ids::kProgress).pos);
    // A flash of minutes says on its bar how far it is and how long it has left.
    const std::vector<std::string>& bar =
        ui.textHistory(ids::kTemplateFlashFirmware, ids::kProgress);
    EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](const std::string& t) {
        return t.find("% - about ") != std::string::npos && t.find(" left") != std::string::npos;
    }));
    EXPECT_EQ("100%", bar.back());
}

// The largest image 16-bit word addresses reach fills a 128 KiB part to its last page.
TEST_F(FlashThroughPod, ImageOfTheFullAddressRangeLands) {
    ecu = std::make_shared<sim::EcuSim>(1, 128 * 1024);
    pod = std::make_shared<sim::PodSim>(ecu);
    bus.detachAll();
    bus.attachHid(pod, "/dev/hidraw0");
    ByteArray image = BelievableFirmwareImage(128 * 1024, 6);
    std::fill(image.end() - 256, image.end(), 0x3C);
    flash(dud(image, {32, false}));
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(ecuHolds(image));
    EXPECT_EQ(0xFF80, pagesWritten().back());
}

TEST_F(FlashThroughPod, FileDialogStartsInTheRememberedFolder) {
    const std::string path = dud(BelievableFirmwareImage(512, 1), {}, "first/a.dud");
    flash(path);
    std::string folder;
    ASSERT_TRUE(LoadLastFolder(folder, entry::kFirmwareCdi));
    EXPECT_EQ(home.root() + "/first/", folder);
    flash(std::nullopt);
    EXPECT_EQ(home.root() + "/first/", ui.prompts().back().file.initialFolder);
}

TEST_F(FlashThroughPod, FailuresBeforeTheEcuIsTouched) {
    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> choose;
        std::vector<std::string> boxes;
    };
    const std::string missing = home.root() + "/nowhere/x.dud";
    const std::vector<Case> cases = {
        {"file choice cancelled", [] { return std::nullopt; }, {}},
        {"invalid line",
         [&] { return home.file("bad.dud", ":0400000001020304F2\r\n:04000000010203\r\n"); },
         {"Unable to Load ...|Invalid Firmware File.|16"}},
        {"cannot open",
         [&] { return missing; },
         {"Unable to Load ...|Unable to open firmware file:\n" + missing + "|16"}},
        // Erasing for an empty image would leave the ECU with nothing to run.
        {"no data records",
         [&] { return home.file("empty.dud", ":020000040000FA\r\n:00000001FF\r\n"); },
         {"Unable to Load ...|Invalid Firmware File.|16"}},
        // Page 512 would wrap to word address 0 and overwrite the start of the ECU.
        {"beyond 16-bit word addresses",
         [&] {
             return dud(BelievableFirmwareImage(128 * 1024 + 2, 8), {32, false}, "big.dud");
         },
         {"Unable to Load ...|Firmware File Too Large.\nIts image holds 131074 bytes; the ECU's "
          "program memory takes 131072 bytes (128 KiB) at most.|16"}},
        {"no pod",
         [&] {
             pod->unplug();
             return dud(BelievableFirmwareImage(512, 1));
         },
         {"Unable to Connect ...|USB Interface Not Connected.|16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = boxes().size();
        flash(c.choose());
        const std::vector<std::string> all = boxes();
        const std::vector<std::string> shown(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(c.boxes, shown);
        if (std::string(c.name) == "invalid line") {
            EXPECT_EQ(home.file("bad.dud") + ", line 2: its checksum is wrong.",
                      ui.prompts().back().detail);
        }
        EXPECT_TRUE(pod->reports().empty());
        EXPECT_EQ(0, ecu->erases());
        EXPECT_FALSE(closed(ids::kCancel).enabled);
    }
}

// A step that does not complete in time ends the dialog with a message and releases the ECU.
TEST_F(FlashThroughPod, BoundedStepFailuresEndTheDialog) {
    struct Case {
        const char* name;
        std::function<void(sim::PodSim&, sim::EcuSim&)> fault;
        const char* textStart;
        bool releaseSent;
    };
    const std::vector<Case> cases = {
        {"no programming mode", [](auto&, sim::EcuSim& e) { e.refuseProgrammingMode(true); },
         "The ECU did not enter programming mode.", true},
        {"erase never completes", [](auto&, sim::EcuSim& e) { e.eraseNeverCompletes(true); },
         "The ECU memory erase did not complete.", true},
        {"page never reads back", [](auto&, sim::EcuSim& e) { e.pageNeverReadsBack(1); },
         "ECU page 1 could not be written and verified.", true},
        {"page never taken whole", [](auto&, sim::EcuSim& e) { e.pageWritesPartly(1, 3, 99); },
         "ECU page 1 could not be written and verified.", true},
        {"pod stops answering", [](sim::PodSim& p, auto&) { p.stopAnsweringAfter(600); },
         "ECU page 1 could not be written and verified.", true},
        {"pod unplugged", [](sim::PodSim& p, auto&) { p.unplugAfterReports(5); },
         "The ECU memory erase did not complete.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecu = std::make_shared<sim::EcuSim>();
        pod = std::make_shared<sim::PodSim>(ecu);
        bus.detachAll();
        bus.attachHid(pod, "/dev/hidraw0");
        c.fault(*pod, *ecu);
        ByteArray image = BelievableFirmwareImage(1024, 5);
        image[256] = 0x42;  // page 1's first byte, never the value a stuck part reads
        flash(dud(image));
        ASSERT_FALSE(ui.prompts().empty());
        const ui::PromptRecord& box = ui.prompts().back();
        EXPECT_EQ("Unable to Program ...", box.title);
        EXPECT_EQ(0u, box.text.rfind(c.textStart, 0)) << box.text;
        EXPECT_EQ(ui::MB_ICONERROR, box.flags);
        EXPECT_EQ(c.releaseSent, lastCommand() == pod::kRelease);
        EXPECT_FALSE(closed(ids::kCancel).enabled);
    }
}

TEST_F(FlashThroughPod, AbortWhilePagesAreWritten) {
    const ByteArray image = BelievableFirmwareImage(16 * 1024, 9);
    int pagesAtQuestion = -1;
    ui.at(5000, [&] {
        pagesAtQuestion = ecu->pageWrites();
        EXPECT_TRUE(ui.click(ids::kTemplateFlashFirmware, ids::kCancel));
    });
    ui.answerNext(ui::IDYES, 3000);
    // When the stop is reported, the ECU has been released already.
    bool releasedAtReport = false;
    ui.onPrompt = [&](const ui::PromptRecord& p) {
        if (p.title == "Firmware Download Stopped") releasedAtReport = ecu->running();
    };
    flash(dud(image));
    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ(kAbortQuestion, boxes()[0]);
    // The user is told plainly what state the ECU is left in.
    const ui::PromptRecord& stopped = ui.prompts().back();
    EXPECT_EQ("Firmware Download Stopped", stopped.title);
    EXPECT_NE(std::string::npos, stopped.text.find("partly programmed"));
    EXPECT_NE(std::string::npos, stopped.text.find("before starting the engine"));
    EXPECT_EQ(ui::MB_ICONEXCLAMATION, stopped.flags);
    EXPECT_EQ("Pages written and verified: " + std::to_string(ecu->pageWrites()) + " of 64.",
              stopped.detail);
    EXPECT_TRUE(releasedAtReport);
    // Pages went on being written while the question was open, then the ECU was released.
    EXPECT_GT(ecu->pageWrites(), pagesAtQuestion + 2);
    EXPECT_LT(ecu->pageWrites(), 64);
    EXPECT_EQ(pod::kRelease, lastCommand());
    EXPECT_GE(pod->reports().back().atMs, 8000);
    EXPECT_TRUE(ecu->running());
}

// Ctrl-C on the command line stops the flash as a confirmed Cancel would, without the
// question: at once while pages are written; before that, as soon as Cancel is offered (after
// the erase). Either way the ECU is released and the user told what state it is in.
TEST_F(FlashThroughPod, StopRequestStopsAsCancelWithoutAsking) {
    struct Case {
        const char* name;
        int64_t stopAtMs;
        bool pagesWritten;
    };
    for (const Case& c :
         {Case{"while pages are written", 5000, true}, Case{"during programming mode", 1, false}}) {
        SCOPED_TRACE(c.name);
        ecu = std::make_shared<sim::EcuSim>();
        pod = std::make_shared<sim::PodSim>(ecu);
        bus.detachAll();
        bus.attachHid(pod, "/dev/hidraw0");
        const size_t before = ui.prompts().size();
        const std::string path = dud(BelievableFirmwareImage(16 * 1024, 9));
        ui.at(clock.nowMs() + c.stopAtMs,
              [&] { EXPECT_TRUE(ui.interrupt(ids::kTemplateFlashFirmware)); });
        flash(path);
        ASSERT_EQ(before + 2, ui.prompts().size());  // the file, and the report of the stop
        const ui::PromptRecord& stopped = ui.prompts().back();
        EXPECT_EQ("Firmware Download Stopped", stopped.title);
        EXPECT_EQ(c.pagesWritten, ecu->pageWrites() > 0);
        EXPECT_LT(ecu->pageWrites(), 64);
        EXPECT_EQ(1, ecu->erases());
        EXPECT_EQ(pod::kRelease, lastCommand());
        EXPECT_TRUE(ecu->running());
    }
}

TEST_F(FlashThroughPod, AbortQuestionAnsweredNoOrTooLate) {
    struct Case {
        const char* name;
        int answer;
        int64_t delayMs;
    };
    for (const Case& c : {Case{"no", ui::IDNO, 500}, Case{"yes after the end", ui::IDYES, 9000}}) {
        SCOPED_TRACE(c.name);
        ecu = std::make_shared<sim::EcuSim>();
        pod = std::make_shared<sim::PodSim>(ecu);
        bus.detachAll();
        bus.attachHid(pod, "/dev/hidraw0");
        const size_t before = boxes().size();
        const ByteArray image = BelievableFirmwareImage(2048, 4);
        const std::string path = dud(image);
        ui.at(clock.nowMs() + 1000,
              [&] { EXPECT_TRUE(ui.click(ids::kTemplateFlashFirmware, ids::kCancel)); });
        ui.answerNext(c.answer, c.delayMs);
        flash(path);
        const std::vector<std::string> all = boxes();
        const std::vector<std::string> shown(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ((std::vector<std::string>{kAbortQuestion, kSuccess}), shown);
        EXPECT_TRUE(ecuHolds(image));
        // One release around programming mode entry, one at the end.
        EXPECT_EQ(2u, reportsWith(pod::kRelease));
    }
}

// Whatever a pod does to instructions sent ahead of their replies, a flash ends with every
// byte read back as written, or with today's box; never with a success that is not true.
TEST_F(FlashThroughPod, WindowFaultsEndVerifiedOrFailPlainly) {
    struct Case {
        const char* name;
        std::function<void(sim::PodSim&)> fault;
        bool programmed;
    };
    const std::vector<Case> cases = {
        {"one unread reply held", [](sim::PodSim& p) { p.holdOneReplyOnly(true); }, true},
        {"a reply late", [](sim::PodSim& p) { p.delayReplies(2000, 300); }, true},
        {"a reply lost", [](sim::PodSim& p) { p.dropReplies(2000); }, true},
        {"replies lost now and then", [](sim::PodSim& p) { p.dropReplies(2000, 700); }, false},
    };
    const ByteArray image = BelievableFirmwareImage(4 * 1024, 12);
    const std::string path = dud(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replacePod();
        c.fault(*pod);
        const size_t before = ui.prompts().size();
        flash(path);
        ASSERT_EQ(before + 2, ui.prompts().size());  // the file, and the outcome
        const ui::PromptRecord& box = ui.prompts().back();
        if (c.programmed) {
            EXPECT_EQ(kSuccess, boxes().back());
            EXPECT_TRUE(ecuHolds(image));
        } else {
            EXPECT_EQ("Unable to Program ...", box.title);
            EXPECT_EQ(0u, box.text.rfind("ECU page ", 0)) << box.text;
            EXPECT_NE(std::string::npos, box.text.find(" could not be written and verified."));
        }
        EXPECT_EQ(pod::kRelease, lastCommand());
        EXPECT_TRUE(ecu->running());
    }
}

// Pages of 0xFF bytes are only read back and go twice as fast as the others: the time left
// goes by what the pages cost, so that it is right from the first pages of an image whose last
// quarter is erased, as a program's image often is.
TEST_F(FlashThroughPod, TimeLeftIsRightFromTheFirstPages) {
    ByteArray image = BelievableFirmwareImage(16 * 1024, 5);
    std::fill(image.begin() + 12 * 1024, image.end(), 0xFF);
    std::string shown;
    int64_t shownAt = 0;
    ui.at(6000, [&] {
        shown = ui.textHistory(ids::kTemplateFlashFirmware, ids::kProgress).back();
        shownAt = clock.nowMs();
    });
    flash(dud(image));
    ASSERT_EQ(kSuccess, boxes().back());
    int percent = 0, seconds = 0;
    ASSERT_EQ(2, std::sscanf(shown.c_str(), "%d%% - about %d s left", &percent, &seconds)) << shown;
    const double left = static_cast<double>(clock.nowMs() - shownAt) / 1000.0;
    EXPECT_NEAR(left, seconds, left * 0.1) << shown;
}
