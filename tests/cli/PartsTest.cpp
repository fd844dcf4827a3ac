// The command line's parts: its JSON, its words, the summary of a log file, and finding a
// device by its node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/Arguments.h"
#include "cli/DeviceChoice.h"
#include "cli/Json.h"
#include "cli/LogInfo.h"
#include "sim/PodSim.h"
#include "support/TempDir.h"

using namespace dornick;
using namespace dornick::cli;

TEST(CliJson, StringsAlwaysParseBackToWhatTheyHeld) {
    struct Case {
        std::string text;
        std::string parsed;  // what a JSON reader gets back
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"quote \" backslash \\ newline \n tab \t", "quote \" backslash \\ newline \n tab \t"},
        {std::string("nul \0 bell \a", 12), std::string("nul \0 bell \a", 12)},
        {"Grüße, 温度", "Grüße, 温度"},
        // A path in another encoding: each byte read as Latin-1.
        {"caf\xe9.ltl", "caf\xc3\xa9.ltl"},
        {"\xc3", "\xc3\x83"},                          // a sequence cut short
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate is not UTF-8
    };
    for (const Case& c : cases) {
        const nlohmann::json j = nlohmann::json::parse(JsonQuote(c.text), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << JsonQuote(c.text);
        EXPECT_EQ(c.parsed, j.get<std::string>());
    }
    Json o = Json::Object();
    o.set("b", 1).set("a", Json::Array().push(true).push(Json())).set("b", "two");
    EXPECT_EQ(R"({"b":"two","a":[true,null]})", o.dump());
}

TEST(CliArguments, OptionsAnywhereAndTheirValues) {
    Invocation inv;
    std::string error;
    ASSERT_TRUE(ParseArguments({"--json", "write-map", "m.map", "--to=pod", "--name", "-odd-",
                                "--device", "/dev/a", "-y", "--device", "/dev/b"},
                               inv, error))
        << error;
    EXPECT_EQ("write-map", inv.command);
    EXPECT_EQ(std::vector<std::string>{"m.map"}, inv.operands);
    EXPECT_EQ("pod", inv.options["to"]);
    EXPECT_EQ("-odd-", inv.options["name"]);
    EXPECT_EQ((std::vector<std::string>{"/dev/a", "/dev/b"}), inv.devices);
    EXPECT_TRUE(inv.json);
    EXPECT_EQ(ui::Answers::Yes, inv.answers);

    // After "--" a word that looks like an option is a file.
    Invocation files;
    ASSERT_TRUE(ParseArguments({"log-info", "--", "-strange.ltl"}, files, error));
    EXPECT_EQ(std::vector<std::string>{"-strange.ltl"}, files.operands);

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"flash", "--to"},
                                                {"flash", "--to="},
                                                {"x", "--json=1"},
                                                {"x", "--name", "a", "--name", "b"},
                                                {"x", "-q"}}) {
        Invocation i;
        EXPECT_FALSE(ParseArguments(bad, i, error)) << bad.back();
    }
}

TEST(CliLogInfo, CountsValidRecordsAndRejectsWhatIsNoLogFile) {
    test::TempDir dir;
    std::vector<unsigned char> bytes =
        test::TempDir::read(std::string(DORNICK_TEST_DATA) + "/sample.ltl");
    ASSERT_GT(bytes.size(), 600u);
    // One byte of the first record of the first log changed: its CRC no longer holds.
    bytes[2 + 7] ^= 0x55;
    const std::string damaged = dir.file("damaged.ltl", std::string(bytes.begin(), bytes.end()));
    LogFileSummary summary;
    ASSERT_TRUE(SummariseLogFile(damaged, summary));
    ASSERT_EQ(3u, summary.logs.size());
    EXPECT_EQ(150, summary.logs[0].records);
    EXPECT_EQ(149, summary.logs[0].validRecords);
    // The type and firmware come from the first valid record.
    EXPECT_EQ(7, summary.logs[0].ecuType.value_or(0));
    EXPECT_EQ(150, summary.logs[1].validRecords);

    for (const std::string& content :
         {std::string(), std::string("\x01\x07", 2) + std::string(300, 'x'),
          std::string("\x02\x10", 2)}) {
        LogFileSummary s;
        EXPECT_FALSE(SummariseLogFile(dir.file("bad.ltl", content), s));
    }
    LogFileSummary none;
    EXPECT_FALSE(SummariseLogFile(dir.file("missing.ltl"), none));
}

TEST(CliDeviceChoice, FindsADeviceByItsNodeOrALinkToIt) {
    test::TempDir dir;
    sim::SimulatorBus bus;
    DeviceBus* previous = setDeviceBus(&bus);
    // A node that exists on this machine stands in for the device's; a link leads to it.
    const std::string node = dir.file("hidraw5", "");
    const std::string link = dir.file("by-id-pod");
    ASSERT_EQ(0, ::symlink(node.c_str(), link.c_str()));
    bus.attachHid(std::make_shared<sim::PodSim>(), "/dev/hidraw0");
    bus.attachHid(std::make_shared<sim::PodSim>(), node);
    for (const std::string& name : {node, link}) {
        std::optional<AttachedDevice> found = FindDeviceAt(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(DeviceKind::Pod, found->kind);
        EXPECT_EQ(node, found->node);
        ChosenDeviceBus chosen(bus, {*found});
        const std::vector<HidDeviceInfo> seen = chosen.listHidDevices();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(node, seen[0].path);
    }
    EXPECT_FALSE(FindDeviceAt("/dev/hidraw9"));
    setDeviceBus(previous);
}
