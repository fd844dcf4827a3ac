// The graph configuration: sources and their default limits, one source per plot, the limit
// warning and the silent defaults at OK, the swatches and the scale radio buttons.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/headless/HeadlessUi.h"
#include "playback/LiveGraphDlg.h"
#include "playback/PlotTable.h"
#include "resources/ControlIds.h"
#include "support/Prompts.h"

using namespace dornick;
namespace gr = ids::graph;

namespace {

// Each test gets a fresh clock, headless UI and dialog; clock is declared before ui, so ui is
// built on an already constructed clock.
struct Graph : ::testing::Test {
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    CLiveGraphDlg dlg;

    Graph() {
        // g_plotTable is global, so it is reset here; otherwise the limits and scalePlot stored at
        // OK by one test would carry into the next.
        g_plotTable = PlotTable{};
        for (int k = 1; k <= kPlotCount; ++k) g_plotTable.plot(k).colour = PlotColour(k);
        // The four texts are, in order, Analog1's minimum and maximum, then Analog2's;
        // ChoosingASourceFillsItsDefaultLimits reads them back as those channels' defaults.
        g_analogScaleTexts.text = {"7.35", "22.39", "0.00", "5.00"};
    }
    // Called only from scheduled actions, which run while DoModal holds the window open.
    ui::HeadlessWindow* w() { return ui.openWindow(ids::kTemplateGraph); }
    std::string text(int id) { return w()->text(id); }
    void at(int64_t ms, std::function<void()> action) { ui.at(ms, std::move(action)); }
    // Sets the selection and then delivers the change notice by hand, as a user's pick would; the
    // channel number doubles as the list index.
    void source(int k, int channel) {
        w()->setCurSel(gr::Source(k), channel);
        dlg.handleSelChange(gr::Source(k));
    }
    // Like source, writes the text and then sends the edit notice by hand.
    void type(int id, const std::string& t) {
        w()->setText(id, t);
        dlg.handleEditChange(id);
    }
    // Losing focus is what raises the minimum-above-maximum warning in LimitsTheWrongWayRound.
    void leave(int id) { dlg.handleKillFocus(id); }
    // Enter is scheduled at okAt, 1000 virtual ms by default, after the actions at 10 or 110, so
    // those run while the dialog is open; the result is what DoModal returns.
    int runThenOk(int64_t okAt = 1000) {
        ui.at(okAt, [this] { ui.pressEnter(ids::kTemplateGraph); });
        return dlg.DoModal();
    }
};

}  // namespace

TEST_F(Graph, ChoosingASourceFillsItsDefaultLimits) {
    at(10, [&] {
        // 25 entries: index 0 is blank, meaning no source, and index 24 is Stepper Value.
        EXPECT_EQ(25u, w()->model().at(gr::Source(1)).items.size());
        EXPECT_EQ("", w()->model().at(gr::Source(1)).items[0]);
        EXPECT_EQ("Stepper Value", w()->model().at(gr::Source(1)).items[24]);
        struct Case {
            int channel;
            const char *minimum, *maximum;
        };
        const Case cases[] = {
            {kChannelRpm, "0", "12000"},          {kChannelCoolantTemp, "-50", "130"},
            {kChannelIntakeAirTemp, "-50", "60"}, {kChannelBatteryVoltage, "7", "17"},
            {kChannelTimingAdjust, "-30", "30"},  {kChannelWheelSpeed, "0", "125"},
            {kChannelAirDensity, "70", "130"},    {kChannelAfterstartEnrichment, "90", "160"},
            {kChannelPrimePulse, "0", "10"},      {kChannelStepperValue, "0", "200"},
            {kChannelAnalog1, "7.35", "22.39"},   {kChannelAnalog2, "0.00", "5.00"},
            {kChannelLeanVe, "0", "100"},         {kChannelInjector2VeAdjust, "-100", "100"},
        };
        // Every case reuses plot 4, so each pick must replace the previous source's limits with
        // its own defaults.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.channel);
            source(4, c.channel);
            EXPECT_EQ(c.minimum, text(gr::Minimum(4)));
            EXPECT_EQ(c.maximum, text(gr::Maximum(4)));
        }
    });
    runThenOk();
}

TEST_F(Graph, AChannelIsTheSourceOfOnePlotOnly) {
    at(10, [&] {
        source(1, kChannelRpm);
        EXPECT_EQ("0", text(gr::Minimum(1)));
        EXPECT_EQ("12000", text(gr::Maximum(1)));
        // RPM is already plot 1's source, so plot 2's pick is undone to the blank entry and its
        // limits are cleared.
        source(2, kChannelRpm);
        EXPECT_EQ(0, w()->curSel(gr::Source(2)));
        EXPECT_EQ("", text(gr::Minimum(2)));
        EXPECT_EQ("", text(gr::Maximum(2)));
    });
    runThenOk();
    EXPECT_EQ(kChannelRpm, g_plotTable.plot(1).source);
    EXPECT_EQ(0, g_plotTable.plot(2).source);
    EXPECT_EQ(0, g_plotTable.plot(2).minimum);
    EXPECT_EQ(0, g_plotTable.plot(2).maximum);
}

TEST_F(Graph, LimitsAreStoredCutTowardZero) {
    at(10, [&] {
        source(1, kChannelAnalog1);
        EXPECT_EQ("7.35", text(gr::Minimum(1)));
        EXPECT_EQ("22.39", text(gr::Maximum(1)));
        source(2, kChannelCoolantTemp);
        // -12.9 must be stored as -12, not -13: the cut is toward zero, not downward.
        type(gr::Minimum(2), "-12.9");
        source(3, kChannelTimingAdvance);
        type(gr::Minimum(3), "20");
        type(gr::Maximum(3), "20");
        leave(gr::Maximum(3));  // equal limits pass
    });
    EXPECT_EQ(ui::IDOK, runThenOk());
    EXPECT_EQ(7, g_plotTable.plot(1).minimum);
    EXPECT_EQ(22, g_plotTable.plot(1).maximum);
    EXPECT_EQ(-12, g_plotTable.plot(2).minimum);
    // Plot 2's maximum was never typed, so the CoolantTemp default of 130 is kept.
    EXPECT_EQ(130, g_plotTable.plot(2).maximum);
    EXPECT_EQ(20, g_plotTable.plot(3).minimum);
    EXPECT_EQ(20, g_plotTable.plot(3).maximum);
    // No plot here has its minimum above its maximum, so no box appears.
    EXPECT_TRUE(test::MessageBoxes(ui).empty());
}

// Minimum above maximum: a warning when the box is left, the source's defaults at OK.
TEST_F(Graph, LimitsTheWrongWayRound) {
    at(10, [&] {
        source(3, kChannelThrottlePosition);
        type(gr::Minimum(3), "50");
        type(gr::Maximum(3), "40");
        // Leaving the maximum box with 50 above 40 raises the single warning checked after OK.
        leave(gr::Maximum(3));
        EXPECT_EQ("40", text(gr::Maximum(3)));  // the values stay as typed
        type(gr::Minimum(5), "9");              // a plot without a source
        type(gr::Maximum(5), "abc");
    });
    runThenOk();
    EXPECT_EQ(std::vector<std::string>{"Warning!|Minimum limit greater than maximum limit.|48"},
              test::MessageBoxes(ui));
    EXPECT_EQ(kChannelThrottlePosition, g_plotTable.plot(3).source);
    // At OK the inverted pair is replaced by ThrottlePosition's defaults, 0 and 100, without a
    // second box; plot 5 has no source, so its typed text is dropped and both limits stay 0.
    EXPECT_EQ(0, g_plotTable.plot(3).minimum);
    EXPECT_EQ(100, g_plotTable.plot(3).maximum);
    EXPECT_EQ(0, g_plotTable.plot(5).minimum);
    EXPECT_EQ(0, g_plotTable.plot(5).maximum);
}

TEST_F(Graph, OpensWithThePlotTable) {
    // The PlotSlot fields given here are colour, source, minimum and maximum.
    g_plotTable.plot(2) = PlotSlot{PlotColour(2), kChannelRpm, 500, 9000};
    g_plotTable.plot(6) = PlotSlot{PlotColour(6), kChannelBarometer, -7, 120};
    g_plotTable.scalePlot = 6;
    at(10, [&] {
        EXPECT_EQ(kChannelRpm, w()->curSel(gr::Source(2)));
        EXPECT_EQ("500", text(gr::Minimum(2)));
        EXPECT_EQ("9000", text(gr::Maximum(2)));
        EXPECT_EQ("-7", text(gr::Minimum(6)));
        EXPECT_EQ(0, w()->curSel(gr::Source(1)));
        EXPECT_EQ("", text(gr::Minimum(1)));
        EXPECT_EQ(ui::Checked, w()->check(gr::ScaleRadio(6)));
        EXPECT_EQ(PlotColour(2), w()->model().at(gr::Swatch(2)).colour);
        // A plot without a source shows grey 0xDCDCDC rather than its own colour, and its radio
        // button is disabled.
        EXPECT_EQ(0xDCDCDCu, w()->model().at(gr::Swatch(1)).colour);
        EXPECT_FALSE(w()->isEnabled(gr::ScaleRadio(1)));
        EXPECT_TRUE(w()->isEnabled(gr::ScaleRadio(2)));
    });
    // Escape changes nothing.
    ui.at(500, [&] { ui.pressEscape(ids::kTemplateGraph); });
    // Escape returns IDCANCEL and leaves the table, scalePlot included, as it was.
    EXPECT_EQ(ui::IDCANCEL, dlg.DoModal());
    EXPECT_EQ(500, g_plotTable.plot(2).minimum);
    EXPECT_EQ(6, g_plotTable.scalePlot);
}

// The radio buttons pick one plot; a plot that loses its source loses its swatch colour and
// its radio button within 100 ms.
TEST_F(Graph, ScaleRadioFollowsTheSources) {
    g_plotTable.plot(1) = PlotSlot{PlotColour(1), kChannelRpm, 0, 12000};
    g_plotTable.plot(4) = PlotSlot{PlotColour(4), kChannelBatteryVoltage, 7, 17};
    at(10, [&] {
        ASSERT_TRUE(ui.click(ids::kTemplateGraph, gr::ScaleRadio(1)));
        // The buttons form one group: checking 4 clears 1.
        ASSERT_TRUE(ui.click(ids::kTemplateGraph, gr::ScaleRadio(4)));
        EXPECT_EQ(ui::Unchecked, w()->check(gr::ScaleRadio(1)));
        EXPECT_EQ(ui::Checked, w()->check(gr::ScaleRadio(4)));
        EXPECT_FALSE(ui.click(ids::kTemplateGraph, gr::ScaleRadio(2)));  // no source: disabled
        // The source emptied without a selection notice: the timer catches it.
        w()->setCurSel(gr::Source(4), 0);
    });
    // At 110, 100 ms after the silent change, the timer has greyed the swatch and disabled and
    // unchecked radio 4; clicking 1 then sets the scale plot that is stored at OK.
    at(110, [&] {
        EXPECT_EQ(0xDCDCDCu, w()->model().at(gr::Swatch(4)).colour);
        EXPECT_FALSE(w()->isEnabled(gr::ScaleRadio(4)));
        EXPECT_EQ(ui::Unchecked, w()->check(gr::ScaleRadio(4)));
        ASSERT_TRUE(ui.click(ids::kTemplateGraph, gr::ScaleRadio(1)));
    });
    runThenOk();
    EXPECT_EQ(1, g_plotTable.scalePlot);
    // The emptied source is saved as 0 even though no selection notice arrived.
    EXPECT_EQ(0, g_plotTable.plot(4).source);
}
