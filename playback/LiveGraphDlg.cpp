/*
 * Lets the user choose, for each of the kPlotCount plots, a source channel, its minimum and
 * maximum, and which plot gives the scale, then writes the choices into g_plotTable on OK. Each
 * source list holds a blank entry followed by channels 1 to kChannelCount-1, so a list index is a
 * ChannelIndex. Picking a source refills that plot's limit boxes with defaults from
 * DefaultLimitTexts. A repeating timer keeps the colour swatches and scale radios in step with the
 * selections.
 */
#include "playback/LiveGraphDlg.h"

#include <string>

#include "logdata/ChannelLabels.h"
#include "playback/DecimalText.h"
#include "playback/PlotTable.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
namespace gr = ids::graph;

// False, with both texts untouched, for no channel (0) or any index out of range. For the analog
// channels, the texts come from g_analogScaleTexts: entries 0 and 1 for Analog 1, entries 2 and 3
// for Analog 2.
bool DefaultLimitTexts(int source, std::string& minimum, std::string& maximum) {
    struct Limits {
        const char* minimum;
        const char* maximum;
    };
    // By ChannelIndex; the analog inputs take the window's scaling instead.
    static constexpr Limits kDefaults[kChannelCount] = {
        {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},  // none, Analog 1, 2
        {"0", "12000"},     {"0", "100"},       {"0", "100"},        // RPM, MAP, TPS
        {"-50", "130"},     {"-50", "60"},      {"7", "17"},         // ECT, IAT, battery
        {"0", "100"},       {"0", "50"},        {"0", "100"},        // duty, timing, baro
        {"-100", "100"},    {"-100", "100"},    {"-30", "30"},       // VE adjustments, timing
        {"0", "30"},        {"0", "30"},        {"0", "30"},         // pulse widths, accel.
        {"0", "125"},       {"0", "100"},       {"70", "130"},       // speed, lean VE, density
        {"90", "160"},      {"90", "160"},      {"0", "10"},         // warm-up, after-start, prime
        {"0", "200"},                                                // stepper
    };
    if (source == kChannelAnalog1 || source == kChannelAnalog2) {
        const size_t first = source == kChannelAnalog1 ? 0 : 2;
        minimum = g_analogScaleTexts.text[first];
        maximum = g_analogScaleTexts.text[first + 1];
        return true;
    }
    if (source < 1 || source >= kChannelCount) return false;
    minimum = kDefaults[source].minimum;
    maximum = kDefaults[source].maximum;
    return true;
}

CLiveGraphDlg::CLiveGraphDlg(Dialog* parent) : Dialog(ids::kTemplateGraph, parent) {}

bool CLiveGraphDlg::OnInitDialog() {
    for (int k = 1; k <= kPlotCount; ++k) {
        // The blank entry at index 0 stands for "no source", so each channel keeps its own index
        // in the list.
        window().resetContent(gr::Source(k));
        window().addString(gr::Source(k), "");
        for (int ch = 1; ch < kChannelCount; ++ch)
            window().addString(gr::Source(k), ChannelGraphName(ch));
    }
    for (int k = 1; k <= kPlotCount; ++k) window().setCurSel(gr::Source(k), g_plotTable.channel(k));
    for (int k = 1; k <= kPlotCount; ++k) {
        // An unused plot gets empty limit boxes, because ApplySourceDefaults finds source 0.
        if (g_plotTable.channel(k) == 0) {
            ApplySourceDefaults(k);
            continue;
        }
        const PlotSlot& slot = g_plotTable.plot(k);
        for (auto [box, value] :
             {std::pair{gr::Minimum(k), slot.minimum}, std::pair{gr::Maximum(k), slot.maximum}}) {
            // Each limit box holds one entry: the stored limit as integer text, which is selected.
            window().resetContent(box);
            window().addString(box, std::to_string(value));
            window().setCurSel(box, 0);
        }
    }
    for (int k = 1; k <= kPlotCount; ++k) SetCheck(gr::ScaleRadio(k), Unchecked);
    if (g_plotTable.scalePlot >= 1 && g_plotTable.scalePlot <= kPlotCount)
        SetCheck(gr::ScaleRadio(g_plotTable.scalePlot), Checked);
    SetTimer(TimerSwatches, 1);
    return true;
}

int CLiveGraphDlg::SelectedSource(int k) {
    const int s = window().curSel(gr::Source(k));
    return s > 0 && s < kChannelCount ? s : 0;
}

void CLiveGraphDlg::ApplySourceDefaults(int k) {
    int source = SelectedSource(k);
    window().resetContent(gr::Minimum(k));
    window().resetContent(gr::Maximum(k));
    // A channel can be the source of one plot only.
    for (int other = 1; other <= kPlotCount; ++other)
        if (other != k && window().curSel(gr::Source(other)) == window().curSel(gr::Source(k)))
            source = 0;
    std::string minimum, maximum;
    if (DefaultLimitTexts(source, minimum, maximum)) {
        window().addString(gr::Minimum(k), minimum);
        window().addString(gr::Maximum(k), maximum);
    } else {
        window().setCurSel(gr::Source(k), 0);
    }
    window().setCurSel(gr::Minimum(k), 0);
    window().setCurSel(gr::Maximum(k), 0);
}

void CLiveGraphDlg::RefreshPlotSwatches() {
    for (int k = 1; k <= kPlotCount; ++k) {
        const bool hasSource = SelectedSource(k) != 0;
        window().setColour(gr::Swatch(k), hasSource ? g_plotTable.plot(k).colour : kNeutralGrey);
        EnableItem(gr::ScaleRadio(k), hasSource);
        // Clearing a plot's source also clears its scale choice, so scalePlot cannot point at an
        // empty plot.
        if (!hasSource) SetCheck(gr::ScaleRadio(k), Unchecked);
    }
}

int32_t CLiveGraphDlg::LimitOf(int boxId) {
    // Truncated toward zero after at most kLimitTextLength characters: "7.9" gives 7, and empty
    // text gives 0.
    return DecimalTextToInt32(ItemText(boxId), kLimitTextLength);
}

void CLiveGraphDlg::CheckPlotLimits(int k) {
    // Only warns. The values are left as typed, and OnOK corrects them.
    if (LimitOf(gr::Maximum(k)) < LimitOf(gr::Minimum(k)))
        MessageBox("Minimum limit greater than maximum limit.", "Warning!", MB_ICONEXCLAMATION);
}

void CLiveGraphDlg::OnOK() {
    for (int k = 1; k <= kPlotCount; ++k) {
        const int s = window().curSel(gr::Source(k));
        g_plotTable.plot(k).source = s > 0 && s < kChannelCount ? s : 0;
    }
    for (int k = 1; k <= kPlotCount; ++k) {
        PlotSlot& slot = g_plotTable.plot(k);
        slot.minimum = LimitOf(gr::Minimum(k));
        slot.maximum = LimitOf(gr::Maximum(k));
        // For example, an RPM plot with minimum 500 and maximum 100 is stored as 0 and 12000.
        if (slot.maximum < slot.minimum) {
            // Silently back to the source's defaults (0 and 0 without a source).
            ApplySourceDefaults(k);
            slot.minimum = LimitOf(gr::Minimum(k));
            slot.maximum = LimitOf(gr::Maximum(k));
        }
    }
    g_plotTable.scalePlot = 0;
    // If more than one radio were checked, the highest k would win; with none checked, scalePlot
    // stays 0.
    for (int k = 1; k <= kPlotCount; ++k)
        if (GetCheck(gr::ScaleRadio(k))) g_plotTable.scalePlot = k;
    EndDialog(IDOK);
}

void CLiveGraphDlg::OnTimer(int timerId) {
    if (timerId != TimerSwatches) return;
    // The timer is killed and set again so that after its first tick at 1 it repeats every 100.
    KillTimer(TimerSwatches);
    RefreshPlotSwatches();
    SetTimer(TimerSwatches, 100);
}

void CLiveGraphDlg::OnCommand(int controlId) {
    for (int k = 1; k <= kPlotCount; ++k) {
        if (controlId != gr::ScaleRadio(k)) continue;
        // The radios are made exclusive here, by checking the one clicked and unchecking all the
        // others.
        for (int j = 1; j <= kPlotCount; ++j)
            SetCheck(gr::ScaleRadio(j), j == k ? Checked : Unchecked);
    }
}

void CLiveGraphDlg::OnSelChange(int controlId) {
    for (int k = 1; k <= kPlotCount; ++k) {
        if (controlId != gr::Source(k)) continue;
        // Changing a source throws away the limits typed for that plot.
        ApplySourceDefaults(k);
        RefreshPlotSwatches();
    }
}

void CLiveGraphDlg::OnKillFocus(int controlId) {
    for (int k = 1; k <= kPlotCount; ++k)
        if (controlId == gr::Minimum(k) || controlId == gr::Maximum(k)) CheckPlotLimits(k);
}

void CLiveGraphDlg::OnActivate() {
    RefreshPlotSwatches();
}

}  // namespace dornick
