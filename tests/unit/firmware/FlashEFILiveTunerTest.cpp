// The ECU firmware copy into a simulated Live Tuner, through the export: the memory it leaves,
// the name record, the upgrade question and the console it opens, the abort, and the files it
// refuses before anything is written.
#include <gtest/gtest.h>

#include "api/Operations.h"
#include "device/LiveTunerBlocks.h"
#include "firmware/FirmwareWriter.h"
#include "firmware/FlashEFILiveTunerDlg.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "logdata/DecodedSample.h"
#include "resources/ControlIds.h"
#include "support/SimFixture.h"
#include "support/TempDir.h"

using namespace dornick;

namespace {

constexpr int kCopy = ids::kTemplateFlashFirmware;
constexpr int kConsole = ids::kTemplateRemoteAccess;
const std::string kUpgradeQuestion =
    "ECU firmware file successfully copied.|Upgrade ECU firmware?  Connect ECU and turn on key "
    "...|36";

sim::LiveTunerGeometry SmallBlocks() {
    sim::LiveTunerGeometry g;
    g.blockSize = 264;
    g.blockCount = 2048;
    g.ecuFirmwareBlock = 32;  // 264 blocks of 248 bytes up to the name block
    g.logFirstBlock = 512;
    g.logEndBlock = 2048;
    return g;
}

struct CopyToLiveTuner : test::LiveTunerFixture {
    test::TempDir dir;

    explicit CopyToLiveTuner(sim::LiveTunerGeometry g = {}) : LiveTunerFixture(g) {
        g_unansweredStatusPolls = 0;
    }
    std::string dud(const ByteArray& image, const std::string& name) {
        return dir.file(name, WriteFirmwareText(image));
    }
    // Runs the export with `path` chosen and `answer` to the upgrade question.
    void copy(const std::string& path, int answer = ui::IDNO) {
        ui.answerFile(path);
        ui.answerNext(answer);
        EXPECT_EQ(1, api::WriteFlashLiveTuner());
        EXPECT_FALSE(ui.stalled());
    }
    uint16_t nameBlock() const {
        return EcuFirmwareNameBlock(tuner->status().ecuFirmwareBlock, tuner->status().blockSize);
    }
    // The blocks each area was written to, in order, once per block.
    std::vector<int> blocksWritten(uint8_t area) const {
        std::vector<int> out;
        for (const sim::ReceivedFrame& f : tuner->frames())
            if ((f.command & 0xF9) == 0x10 && f.sub == area &&
                (out.empty() || out.back() != f.address))
                out.push_back(f.address);
        return out;
    }
    const ui::ControlState& closed(int id) const { return *ui.closedModel(kCopy)->find(id); }
};

struct CopyWithSmallBlocks : CopyToLiveTuner {
    CopyWithSmallBlocks() : CopyToLiveTuner(SmallBlocks()) {}
};

std::vector<int> Range(int first, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}

}  // namespace

TEST_F(CopyToLiveTuner, FillsTheImageTo64KiBAndWritesTheNameAfterIt) {
    const ByteArray image = BelievableFirmwareImage(40000, 9);
    copy(dud(image, "ecu-2.dud"));
    EXPECT_EQ(std::vector<std::string>{kUpgradeQuestion}, boxes());
    EXPECT_EQ(std::vector<int>{kCopy}, ui.dialogsRun());  // No: no console

    ByteArray expected = image;
    expected.resize(65536, 0xFF);
    const uint16_t first = tuner->status().ecuFirmwareBlock;
    EXPECT_EQ(expected, tuner->blockData(first, 65536));
    // 512 image bytes a block: blocks +0 to +127, then the name record in block +128.
    EXPECT_EQ(Range(first, 128), blocksWritten(area::kEcuFirmware));
    EXPECT_EQ(std::vector<int>{first + 128}, blocksWritten(area::kEcuFirmwareName));
    ASSERT_EQ(first + 128, nameBlock());
    const std::vector<unsigned char>& name = tuner->block(nameBlock());
    EXPECT_EQ("ecu-2.dud", std::string(name.begin(), name.begin() + 9));
    EXPECT_EQ(std::vector<unsigned char>(528 - 25, 0),
              std::vector<unsigned char>(name.begin() + 9, name.begin() + 512));

    EXPECT_EQ(65535, closed(ids::kProgress).rangeMax);
    EXPECT_EQ((std::vector<std::string>{"Enabling programming mode...",
                                        "Retrieving Live Tuner status ...",
                                        "Copying ECU firmware file ..."}),
              ui.textHistory(kCopy, ids::kStatusLine1));
    EXPECT_EQ(std::vector<std::string>{"Writing ECU firmware filename ..."},
              ui.textHistory(kCopy, ids::kStatusLine2));
    // Status, one block per tick, the name: each step at once after the one before.
    std::vector<std::string> steps;
    for (const ui::TimerStart& t : ui.timerStarts())
        steps.push_back(std::to_string(t.timerId) + "/" + std::to_string(t.periodMs));
    std::vector<std::string> expectedSteps = {"9996/1"};
    expectedSteps.insert(expectedSteps.end(), 128, "9997/1");
    expectedSteps.push_back("9998/1");
    EXPECT_EQ(expectedSteps, steps);
    // Nothing is left to abort once the copy is done.
    EXPECT_FALSE(closed(ids::kCancel).enabled);
    const ui::PromptRecord& chooser = ui.prompts().front();
    EXPECT_EQ("DUD (*.dud)|*.dud|All Files (*.*)|*.*||", chooser.file.filter);
}

TEST_F(CopyToLiveTuner, TheLiveTunerIsFreeWhenTheQuestionIsAsked) {
    bool free = false;
    ui.onPrompt = [&](const ui::PromptRecord& p) {
        if (p.kind == ui::PromptRecord::Message) free = tuner->open() != nullptr;
    };
    copy(dud(BelievableFirmwareImage(1000, 2), "small.dud"));
    EXPECT_TRUE(free);
}

// Yes opens the console, which starts the upgrade right after its first answered status
// request; the Live Tuner programs the ECU, restarts, and the console shows the new version.
TEST_F(CopyToLiveTuner, YesOpensTheConsoleWhichUpgradesTheEcu) {
    const ByteArray image = BelievableFirmwareImage(40000, 9);
    size_t copyFrames = 0;
    ui.onPrompt = [&](const ui::PromptRecord&) { copyFrames = tuner->frames().size(); };
    ui.at(30000, [&] { EXPECT_TRUE(ui.pressEscape(kConsole)); });
    copy(dud(image, "ecu-2.dud"), ui::IDYES);
    EXPECT_EQ((std::vector<int>{kCopy, kConsole}), ui.dialogsRun());
    const auto& frames = tuner->frames();
    ASSERT_GT(frames.size(), copyFrames + 1);
    EXPECT_EQ(0x40, frames[copyFrames].command);
    EXPECT_EQ(0x70, frames[copyFrames + 1].command);
    EXPECT_EQ(0x10, frames[copyFrames + 1].sub);
    size_t upgrades = 0;
    for (const sim::ReceivedFrame& f : frames) upgrades += f.command == 0x70 && f.sub == 0x10;
    EXPECT_EQ(1u, upgrades);

    EXPECT_TRUE(std::equal(image.begin(), image.end(), tuner->states().ecu()->flash().begin()));
    const LogRecordFields ecu = tuner->states().engine().fields();
    const ui::ControlModel* console = ui.closedModel(kConsole);
    EXPECT_EQ(FirmwareVersionText(ecu.firmwareMajor, ecu.firmwareMinor),
              console->find(ids::remote::kEcuFirmwareLine)->text);
    EXPECT_EQ("ECU firmware filename: ecu-2.dud",
              console->find(ids::remote::kEcuFirmwareNameLine)->text);
    const std::vector<std::string>& states = ui.textHistory(kConsole, ids::remote::kStateLine);
    for (const char* seen : {"Current State: ECU Firmware Upgrade in Progress - Please wait ...",
                             "Current State: ECU Upgraded SUCCESSFULLY - ECU Rebooting, please "
                             "wait ...",
                             "Current State: Idle"})
        EXPECT_NE(states.end(), std::find(states.begin(), states.end(), seen)) << seen;
    EXPECT_EQ("Current State: Idle", states.back());
}

TEST_F(CopyToLiveTuner, AbortSendsAbortTransferAndEndsWithOk) {
    tuner->setLatencyMs(5);
    ui.answerFile(dud(BelievableFirmwareImage(60000, 4), "ecu.dud"));
    ui.at(150, [&] { EXPECT_TRUE(ui.click(kCopy, ids::kCancel)); });
    ui.answerNext(ui::IDYES, 100);
    CFlashEFILiveTunerDlg dlg;
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_EQ(std::vector<std::string>{"Abort|Abort firmware download?|52"}, boxes());
    const auto& frames = tuner->frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(0x18, frames.back().command);
    EXPECT_EQ(0x00, frames.back().sub);
    // Blocks went on being copied while the question was open; the name never came (its
    // record was written only erased, before the first block).
    EXPECT_GT(blocksWritten(area::kEcuFirmware).size(), 2u);
    EXPECT_LT(blocksWritten(area::kEcuFirmware).size(), 128u);
    for (const sim::ReceivedFrame& f : frames) {
        if ((f.command & 0xF9) != 0x10 || f.sub != area::kEcuFirmwareName) continue;
        EXPECT_EQ(ByteArray(f.length, 0xFF),
                  ByteArray(f.bytes.begin() + 8, f.bytes.begin() + 8 + f.length));
    }
    EXPECT_EQ(0xFF, tuner->block(nameBlock())[0]);
}

// Files the Live Tuner cannot hold are refused before it is even opened.
TEST_F(CopyToLiveTuner, RefusesImagesItCannotHoldBeforeWritingAnything) {
    struct Case {
        const char* name;
        ByteArray image;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"larger than 64 KiB", BelievableFirmwareImage(65537, 1),
         "Unable to Load ...|Firmware File Too Large.\nIts image holds 65537 bytes; the Live "
         "Tuner keeps 65536 bytes of ECU firmware at most.|16"},
        {"no data", {}, "Unable to Load ...|Invalid Firmware File.|16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LiveTunerWorld w;
        w.ui.answerFile(dud(c.image, "big.dud"));
        EXPECT_EQ(1, api::WriteFlashLiveTuner());
        EXPECT_EQ(std::vector<std::string>{c.box}, w.boxes());
        EXPECT_TRUE(w.tuner->frames().empty());
    }
}

// With 248 data bytes a block the name record lies in block +264, inside the first 64 KiB:
// a file whose bytes would reach it is refused after the status request, before any write.
TEST_F(CopyWithSmallBlocks, RefusesAFileThatWouldReachTheNameRecord) {
    copy(dud(BelievableFirmwareImage(65473, 1), "big.dud"));
    EXPECT_EQ(std::vector<std::string>{"Unable to Load ...|Firmware File Too Large.\nIts image "
                                       "holds 65473 bytes; the Live Tuner keeps 65472 bytes of "
                                       "ECU firmware at most.|16"},
              boxes());
    ASSERT_EQ(1u, tuner->frames().size());
    EXPECT_EQ(0x40, tuner->frames()[0].command);
}

// A name as long as the record's data, or longer, is cut one byte short, so that a zero ends it;
// the console reads it back. (248 data bytes a block.)
TEST_F(CopyWithSmallBlocks, KeepsAZeroAfterALongNameForTheConsole) {
    const ByteArray image = BelievableFirmwareImage(65472, 3);
    for (size_t length : {247u, 248u, 250u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".dud";
        const size_t kept = std::min<size_t>(length, 247);
        copy(dud(image, name));
        ASSERT_EQ(kUpgradeQuestion, boxes().back());
        ASSERT_EQ(32 + 264, nameBlock());
        const std::vector<unsigned char>& record = tuner->block(nameBlock());
        EXPECT_EQ(name.substr(0, kept), std::string(record.begin(), record.begin() + kept));
        EXPECT_EQ(ByteArray(248 - kept, 0), ByteArray(record.begin() + kept, record.begin() + 248));
        // The file's own bytes all stand before the name record.
        EXPECT_EQ(image, tuner->blockData(32, image.size()));

        ui.at(clock.nowMs() + 2000, [&] { EXPECT_TRUE(ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_EQ("ECU firmware filename: " + name.substr(0, 74 - 23),
                  ui.closedModel(kConsole)->find(ids::remote::kEcuFirmwareNameLine)->text);
    }
}

TEST(CopyFailures, ShowTheirBoxAndStop) {
    struct Case {
        const char* name;
        std::function<void(sim::LiveTunerSim&)> fault;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"absent", [](sim::LiveTunerSim& t) { t.unplug(); },
         "Unable to Connect ...|Live Tuner Not Connected.|16"},
        {"status unanswered", [](sim::LiveTunerSim& t) { t.silence(-1); },
         "Write error|Failed to retrieve Live Tuner status.|16"},
        {"bad CRC on a firmware block",
         [](sim::LiveTunerSim& t) { t.wrongCrcOnBlock(t.status().ecuFirmwareBlock + 5); },
         "Write error|ECU firmware file write failed.|16"},
        {"bad CRC on the name block",
         [](sim::LiveTunerSim& t) {
             t.wrongCrcOnBlock(
                 EcuFirmwareNameBlock(t.status().ecuFirmwareBlock, t.status().blockSize));
         },
         "Write error|Failed to write ECU firmware name.|16"},
    };
    test::TempDir dir;
    const std::string path =
        dir.file("ecu.dud", WriteFirmwareText(BelievableFirmwareImage(5000, 1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LiveTunerWorld w;
        c.fault(*w.tuner);
        w.ui.answerFile(path);
        EXPECT_EQ(1, api::WriteFlashLiveTuner());
        EXPECT_EQ(std::vector<std::string>{c.box}, w.boxes());
        EXPECT_FALSE(w.ui.stalled());
        EXPECT_LT(w.clock.nowMs(), 60'000);
    }
}

// Copy A succeeds; copy B fails at block 60, or is stopped: the Live Tuner then holds B's first
// blocks over A's tail, and must not hold A's name over them. The name record goes first,
// erased, before any image block, and the real name only last; the console then shows no name,
// offers no upgrade and says what to do next.
TEST(CopyAfterAGoodOne, AFailedOrStoppedCopyLeavesNoName) {
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "fails at block 60");
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        test::TempDir dir;
        const ByteArray a = BelievableFirmwareImage(40000, 1);
        const ByteArray b = BelievableFirmwareImage(60000, 2);
        w.ui.answerFile(dir.file("a.dud", WriteFirmwareText(a)));
        w.ui.answerNext(ui::IDNO);
        EXPECT_EQ(1, api::WriteFlashLiveTuner());
        const LiveTunerStatus& s = w.tuner->status();
        const uint16_t nameBlock = EcuFirmwareNameBlock(s.ecuFirmwareBlock, s.blockSize);
        ASSERT_EQ('a', w.tuner->block(nameBlock)[0]);

        const size_t from = w.tuner->frames().size();
        if (stopped) {
            w.tuner->setLatencyMs(5);
            w.ui.at(w.clock.nowMs() + 300, [&] { EXPECT_TRUE(w.ui.click(kCopy, ids::kCancel)); });
            w.ui.answerNext(ui::IDYES);
        } else {
            w.tuner->wrongCrcOnBlock(s.ecuFirmwareBlock + 60);
        }
        w.ui.answerFile(dir.file("b.dud", WriteFirmwareText(b)));
        EXPECT_EQ(1, api::WriteFlashLiveTuner());
        EXPECT_EQ(stopped ? "Abort|Abort firmware download?|52"
                          : "Write error|ECU firmware file write failed.|16",
                  w.boxes().back());

        // The first block written was the name record, erased; no name followed it.
        std::vector<const sim::ReceivedFrame*> chunks;
        for (size_t i = from; i < w.tuner->frames().size(); ++i)
            if ((w.tuner->frames()[i].command & 0xF9) == 0x10)
                chunks.push_back(&w.tuner->frames()[i]);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(area::kEcuFirmwareName, chunks.front()->sub);
        EXPECT_EQ(nameBlock, chunks.front()->address);
        size_t nameChunks = 0;
        for (const sim::ReceivedFrame* f : chunks) {
            if (f->sub != area::kEcuFirmwareName) continue;
            ++nameChunks;
            for (size_t k = 0; k < f->length; ++k) ASSERT_EQ(0xFF, f->bytes[8 + k]);
        }
        EXPECT_EQ(10u, nameChunks);  // 512 bytes: one record
        EXPECT_EQ(0xFF, w.tuner->block(nameBlock)[0]);
        // B's first blocks stand over A's tail.
        const uint16_t first = s.ecuFirmwareBlock;
        size_t blocksOfB = 0;
        for (const sim::ReceivedFrame* f : chunks)
            if (f->sub == area::kEcuFirmware) blocksOfB = f->address - first + 1u;
        ASSERT_LT(blocksOfB, 78u);
        if (!stopped) {
            EXPECT_EQ(61u, blocksOfB);
        }
        EXPECT_EQ(ByteArray(b.begin(), b.begin() + 512), w.tuner->blockData(first, 512));
        const size_t tail = blocksOfB * 512;
        EXPECT_EQ(ByteArray(a.begin() + static_cast<long>(tail), a.end()),
                  w.tuner->blockData(static_cast<uint16_t>(first + blocksOfB), a.size() - tail));

        w.ui.at(w.clock.nowMs() + 3000, [&] { EXPECT_TRUE(w.ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        const ui::ControlModel* console = w.ui.closedModel(kConsole);
        EXPECT_EQ("ECU firmware filename: ",
                  console->find(ids::remote::kEcuFirmwareNameLine)->text);
        EXPECT_FALSE(console->find(ids::remote::kEcuFirmwareUpdate)->enabled);
        EXPECT_EQ(
            "No ECU firmware is stored in the Live Tuner: copy an ECU firmware file into it, "
            "then update the ECU from here.",
            console->find(ids::remote::kNoticeLine)->text);
    }
}
