#pragma once
// Names of the dialog templates and of their controls. Dialog code uses these names only.

namespace dornick::ids {

// Dialog templates.
constexpr int kTemplateProgramMap = 4000;
constexpr int kTemplateFlashFirmware = 4001;
constexpr int kTemplateUpdateLiveTuner = 4002;
constexpr int kTemplateRemoteAccess = 4003;
constexpr int kTemplatePlayback = 4004;
constexpr int kTemplateDownloadLogs = 4005;
constexpr int kTemplateExportLog = 4006;
constexpr int kTemplateGraph = 4007;

// The standard OK button.
constexpr int kOk = 1;

// Shared by the progress dialogs (4000, 4001, 4002, 4005, 4006).
constexpr int kProgress = 7006;
constexpr int kStatusLine1 = 7007;
constexpr int kStatusLine2 = 7008;
constexpr int kCancel = 7012;

// Remote access console (4003).
namespace remote {
constexpr int kStateLine = 7007;
constexpr int kLogUsageLine = 7008;
constexpr int kLogUsageBar = 7006;
constexpr int kFirmwareVersionLine = 7009;
constexpr int kEcuTypeLine = 7010;
constexpr int kEcuFirmwareLine = 7011;
constexpr int kEcuErrorLine = 7047;
constexpr int kMapNameLine = 7013;
constexpr int kEcuFirmwareNameLine = 7014;
constexpr int kStartLogging = 7015;
constexpr int kStopLogging = 7016;
constexpr int kDownloadLogs = 7033;
constexpr int kRemoteButtonPress = 7020;
constexpr int kDeleteLogs = 7017;
constexpr int kFormatMemory = 7018;
constexpr int kEcuFirmwareUpdate = 7019;
constexpr int kIscCalibration = 7046;
constexpr int kFullDiagnostics = 7030;
// What the console has to tell beyond the state: why it stays open, what to do next.
constexpr int kNoticeLine = 7052;
}  // namespace remote

// Playback window (4004).
namespace playback {
constexpr int kEcuTypeLine = 7036;
constexpr int kEcuFirmwareLine = 7037;
constexpr int kUnitsLabel = 6071;
constexpr int kSampleTimeLabel = 6050;
constexpr int kSampleTime = 5048;
constexpr int kAnalog1Label = 6044;
constexpr int kAnalog1 = 5042;
constexpr int kAnalog1ZeroLabel = 6045;
constexpr int kAnalog1Zero = 5043;
constexpr int kAnalog1FiveLabel = 6046;
constexpr int kAnalog1Five = 5044;
constexpr int kAnalog2Label = 6047;
constexpr int kAnalog2 = 5045;
constexpr int kAnalog2ZeroLabel = 6048;
constexpr int kAnalog2Zero = 5046;
constexpr int kAnalog2FiveLabel = 6049;
constexpr int kAnalog2Five = 5047;
// Channel value fields 5020..5041 have their labels at field + 1000.
constexpr int kFirstChannelField = 5020;
constexpr int kLastChannelField = 5041;
constexpr int kLabelOffset = 1000;
// Status boxes 7038..7045, in status-bit order (0x01 .. 0x80).
constexpr int kFirstStatusBox = 7038;
constexpr int kLastStatusBox = 7045;
constexpr int kPlaybackCaption = 7010;
constexpr int kSelectLogLabel = 6052;
constexpr int kSelectLog = 5050;
constexpr int kPosition = 7035;
constexpr int kStartTime = 7007;
constexpr int kEndTime = 7008;
constexpr int kRateLabel = 6051;
constexpr int kRate = 5049;
constexpr int kPlay = 7031;
constexpr int kStop = 7032;
constexpr int kStream = 7034;
constexpr int kPlaybackFromFile = 7033;
constexpr int kStartLogToFile = 7015;
constexpr int kStopLogToFile = 7016;
constexpr int kFullDiagnostics = 7030;
constexpr int kTuneCaption = 7009;
constexpr int kTuneLabel = 6072;
constexpr int kPw1Up = 7021;
constexpr int kPw1Down = 7022;
constexpr int kPw2Up = 7023;
constexpr int kPw2Down = 7024;
constexpr int kTimingUp = 7025;
constexpr int kTimingDown = 7026;
constexpr int kResetTune = 7027;
constexpr int kShutdownEcu = 7028;
constexpr int kAdjustTps = 7051;
constexpr int kConfigureGraph = 7048;
// What logging the stream to a file is doing, or why it stopped.
constexpr int kLogStatusLine = 7052;
constexpr int kChartPlaceholder = 7049;
constexpr int kChart = 7050;
constexpr int kFirstScaleLabel = 9901;  // top
constexpr int kLastScaleLabel = 9911;   // bottom
constexpr int kColourBar = 9068;
constexpr int kMaxLabel = 5053;
constexpr int kMinLabel = 5052;
// Plot k (1..6): maximum text 6052 + 3k, minimum text 6051 + 3k.
constexpr int PlotMaxText(int k) { return 6052 + 3 * k; }
constexpr int PlotMinText(int k) { return 6051 + 3 * k; }
// Colour squares: 9020..9043 beside the channels, 9043 + k / 9049 + k beside plot k's limits.
constexpr int kFirstSquare = 9020;
constexpr int kLastChannelSquare = 9043;
constexpr int kLastSquare = 9055;
constexpr int PlotMinSquare(int k) { return 9043 + k; }
constexpr int PlotMaxSquare(int k) { return 9049 + k; }
}  // namespace playback

// Graph configuration (4007); plot k runs 1..6.
namespace graph {
constexpr int SourceLabel(int k) { return 6053 + 3 * (k - 1); }
constexpr int Source(int k) { return 5051 + 3 * (k - 1); }
constexpr int MinimumLabel(int k) { return 6054 + 3 * (k - 1); }
constexpr int Minimum(int k) { return 5052 + 3 * (k - 1); }
constexpr int MaximumLabel(int k) { return 6055 + 3 * (k - 1); }
constexpr int Maximum(int k) { return 5053 + 3 * (k - 1); }
constexpr int Swatch(int k) { return 9055 + k; }
constexpr int ScaleRadio(int k) { return 9061 + k; }
constexpr int kVerticalLabel = 7007;
constexpr int kScaleLabel = 7008;
}  // namespace graph

}  // namespace dornick::ids
