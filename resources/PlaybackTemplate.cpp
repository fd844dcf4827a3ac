// The playback window. Left: the ECU lines, the sample time and one row per channel (label,
// value field, colour square) in two columns; then the analog scaling and the status boxes.
// Below: the data source and logging choices, log playback, the live tune buttons, and the line
// that tells what logging to a file does. Right: the chart with its scale labels, colour bar and
// the plot limits above and below it. The chart reaches past the template's width; the window is
// resized and scrolled to show it. The content was designed to be 1920 pixels wide at most; the
// window gives the chart whatever room it has beyond that design.
#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {

namespace {

struct Channel {
    int field;
    const char* label;
};

// In the order of the graph sources.
constexpr Channel kChannels[] = {
    {5025, "RPM:"},
    {5026, "Manifold Air Pressure:"},
    {5027, "Throttle Position Sensor:"},
    {5028, "Engine Coolant Temp.:"},
    {5029, "Intake Air Temp.:"},
    {5030, "Battery Voltage:"},
    {5020, "Injector Duty Cycle:"},
    {5024, "Timing Advance:"},
    {5031, "Barometer:"},
    {5021, "Injector #1 VE Adjustment:"},
    {5022, "Injector #2 VE Adjustment:"},
    {5023, "Timing Advance Adjustment:"},
    {5032, "Injector #1 Pulsewidth:"},
    {5033, "Injector #2 Pulsewidth:"},
    {5034, "Acceleration Enrichment:"},
    {5039, "Wheel Speed:"},
    {5038, "Lean VE:"},
    {5035, "Air Density:"},
    {5036, "Warmup Enrichment:"},
    {5037, "Afterstart Enrichment:"},
    {5040, "Prime Pulse:"},
    {5041, "Stepper Value:"},
};

// The square beside a value field.
constexpr int SquareOf(int field) {
    return field + 4000;
}
constexpr int kAnalog1Square = 9042;
constexpr int kAnalog2Square = 9043;

}  // namespace

DialogTemplate Playback() {
    using namespace ids::playback;
    using K = ControlKind;
    DialogTemplate t{ids::kTemplatePlayback,
                     "Live Tuner Playback Logs",
                     925,
                     345,
                     CloseBox | Resizable,
                     "MS Sans Serif",
                     {}};
    auto& c = t.controls;
    auto label = [&](int id, const char* text, int x, int y, int w, unsigned style = StyleNone) {
        c.push_back({id, K::Static, text, x, y, w, 8, style});
    };
    // A read-only value field: a one-line combo box the dialog writes.
    auto field = [&](int id, int x, int y, int w) {
        c.push_back({id, K::ComboBox, "", x, y, w, 12, Disabled});
    };
    auto square = [&](int id, int x, int y) {
        c.push_back({id, K::Static, "", x, y, 8, 8, Sunken});
    };
    auto button = [&](int id, const char* text, int x, int y, int w) {
        c.push_back({id, K::PushButton, text, x, y, w, 15});
    };

    // ECU lines and sample time.
    c.push_back({kEcuTypeLine, K::Static, "", 12, 8, 340, 9});
    c.push_back({kEcuFirmwareLine, K::Static, "", 12, 19, 340, 9});
    label(kSampleTimeLabel, "Stream Sample Time:", 370, 10, 78);
    field(kSampleTime, 450, 8, 50);

    // Channels: two columns of eleven rows.
    constexpr int kTop = 36, kPitch = 15, kColumn = 178;
    for (int i = 0; i < 22; ++i) {
        const Channel& ch = kChannels[i];
        const int x = 12 + kColumn * (i / 11);
        const int y = kTop + kPitch * (i % 11);
        label(ch.field + kLabelOffset, ch.label, x, y + 2, 108);
        field(ch.field, x + 110, y, 46);
        square(SquareOf(ch.field), x + 160, y + 2);
    }

    // Analog inputs with their scaling.
    label(kUnitsLabel, "Output Converstion Units:", 370, kTop + 2, 120);
    label(kAnalog1Label, "Analog 1:", 370, kTop + 16, 40);
    field(kAnalog1, 412, kTop + 14, 46);
    square(kAnalog1Square, 462, kTop + 16);
    label(kAnalog1ZeroLabel, "0V =", 382, kTop + 30, 22, AlignRight);
    c.push_back({kAnalog1Zero, K::ComboBox, "", 406, kTop + 28, 40, 12});
    label(kAnalog1FiveLabel, "5V =", 452, kTop + 30, 22, AlignRight);
    c.push_back({kAnalog1Five, K::ComboBox, "", 476, kTop + 28, 40, 12});
    label(kAnalog2Label, "Analog 2:", 370, kTop + 48, 40);
    field(kAnalog2, 412, kTop + 46, 46);
    square(kAnalog2Square, 462, kTop + 48);
    label(kAnalog2ZeroLabel, "0V =", 382, kTop + 62, 22, AlignRight);
    c.push_back({kAnalog2Zero, K::ComboBox, "", 406, kTop + 60, 40, 12});
    label(kAnalog2FiveLabel, "5V =", 452, kTop + 62, 22, AlignRight);
    c.push_back({kAnalog2Five, K::ComboBox, "", 476, kTop + 60, 40, 12});

    // Status boxes, shown only: two columns of four.
    const char* status[] = {"Cranking Fuel",   "Rev. Limiter Hit",  "Fuel Pump",   "High Temp.",
                            "ISC Calibrating", "Speed Limiter Hit", "Cooling Fan", "ECU Error"};
    for (int i = 0; i < 8; ++i)
        c.push_back({kFirstStatusBox + i, K::CheckBox, status[i], 370 + 92 * (i / 4),
                     kTop + 84 + 13 * (i % 4), 88, 10, ThreeState | Disabled});

    // Data source and logging to a file.
    constexpr int kBottom = 216;
    c.push_back({kStream, K::RadioButton, "Stream Data from Live Tuner", 12, kBottom, 150, 10});
    c.push_back(
        {kPlaybackFromFile, K::RadioButton, "Playback Log from File", 12, kBottom + 14, 150, 10});
    c.push_back({kStartLogToFile, K::RadioButton, "Start Log to File", 12, kBottom + 38, 150, 10});
    c.push_back({kStopLogToFile, K::RadioButton, "Stop Log to File", 12, kBottom + 52, 150, 10});
    c.push_back({kFullDiagnostics, K::CheckBox, "Log Contains Full Diagnostics", 12, kBottom + 76,
                 150, 10});
    c.push_back({kLogStatusLine, K::Static, "", 12, kBottom + 102, 540, 9});

    // Log playback.
    constexpr int kPlayX = 190, kPlayW = 166;
    c.push_back({kPlaybackCaption, K::Static, "", kPlayX, kBottom, kPlayW, 9});
    label(kSelectLogLabel, "Select Log:", kPlayX, kBottom + 16, 80);
    c.push_back(
        {kSelectLog, K::DropDownList, "", kPlayX + 82, kBottom + 14, kPlayW - 82, 120, VScroll});
    c.push_back({kPosition, K::HScrollBar, "", kPlayX, kBottom + 32, kPlayW, 10});
    label(kStartTime, "", kPlayX, kBottom + 45, kPlayW / 2);
    label(kEndTime, "", kPlayX + kPlayW / 2, kBottom + 45, kPlayW / 2, AlignRight);
    label(kRateLabel, "Select Playback Rate:", kPlayX, kBottom + 62, 80);
    c.push_back({kRate, K::DropDownList, "", kPlayX + 82, kBottom + 60, kPlayW - 82, 120, VScroll});
    button(kPlay, "Play", kPlayX, kBottom + 80, 50);
    button(kStop, "Stop", kPlayX + 56, kBottom + 80, 50);

    // Live tune.
    constexpr int kTuneX = 370, kTuneStep = 47;
    c.push_back({kTuneCaption, K::Static, "", kTuneX, kBottom, 180, 9});
    label(kTuneLabel, "Live Tune Control:", kTuneX, kBottom + 16, 120);
    button(kPw1Up, "PW1 +", kTuneX, kBottom + 30, 44);
    button(kPw1Down, "PW1 -", kTuneX + kTuneStep, kBottom + 30, 44);
    button(kPw2Up, "PW2 +", kTuneX + 2 * kTuneStep, kBottom + 30, 44);
    button(kPw2Down, "PW2 -", kTuneX + 3 * kTuneStep, kBottom + 30, 44);
    button(kTimingUp, "Timing +", kTuneX, kBottom + 50, 44);
    button(kTimingDown, "Timing -", kTuneX + kTuneStep, kBottom + 50, 44);
    button(kResetTune, "Reset Tune", kTuneX, kBottom + 70, 59);
    button(kShutdownEcu, "Shutdown ECU", kTuneX + 62, kBottom + 70, 59);
    button(kAdjustTps, "Adjust TPS", kTuneX + 124, kBottom + 70, 59);

    // The chart, its scale and the plot limits.
    constexpr int kChartX = 600, kChartY = 52, kChartW = 650, kChartH = 250;
    button(kConfigureGraph, "Configure Graph", kChartX, 12, 80);
    c.push_back({kChartPlaceholder, K::Static, "", kChartX, kChartY, kChartW, kChartH, Sunken});
    c.push_back({kColourBar, K::Static, "", kChartX - 6, kChartY, 3, kChartH, Sunken});
    for (int k = 0; k <= 10; ++k)
        label(kFirstScaleLabel + k, "", kChartX - 44, kChartY + 25 * k - 4, 36, AlignRight);
    label(kMaxLabel, "Max:", kChartX, kChartY - 12, 22);
    label(kMinLabel, "Min:", kChartX, kChartY + kChartH + 4, 22);
    for (int k = 1; k <= 6; ++k) {
        const int x = kChartX + 28 + 102 * (k - 1);
        square(PlotMaxSquare(k), x, kChartY - 12);
        label(PlotMaxText(k), "", x + 11, kChartY - 12, 60);
        square(PlotMinSquare(k), x, kChartY + kChartH + 4);
        label(PlotMinText(k), "", x + 11, kChartY + kChartH + 4, 60);
    }
    t.maxContentWidth = 1920;
    return t;
}

}  // namespace dornick::templates
