#pragma once
// The playback window: engine data one sample at a time, replayed from a log file or live from
// the Live Tuner, shown as values, status boxes and a six-band strip chart. While it streams,
// it can write the stream to a log file and send the live tune commands. Its modes decide which
// controls work; one-shot timers drive the stream, the replay, the layout and the repaints.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chart/OscilloscopeCtrl.h"
#include "device/LiveTunerProtocol.h"
#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"
#include "platform/posix/FileIo.h"
#include "platform/ui/Dialog.h"
#include "playback/LogPageWriter.h"
#include "playback/PlotTable.h"

namespace dornick {

class CLivePlaybackDataDlg : public ui::Dialog {
public:
    explicit CLivePlaybackDataDlg(ui::Dialog* parent = nullptr);
    ~CLivePlaybackDataDlg() override;

    enum ControlMode : int {
        ModeIdle = 0,
        ModePlayback = 1,
        ModeStreamWaiting = 2,  // streaming chosen, no good sample yet or the link lost
        ModeStreamLive = 3,     // good samples arriving
    };

    static constexpr int TimerRelayout = 9995;
    static constexpr int TimerConnectFailed = 9996;
    static constexpr int TimerStream = 9997;
    static constexpr int TimerPlayback = 9998;
    static constexpr int TimerRepaint = 9999;

    // The window's size rules, in pixels, frame included.
    static constexpr int kMinWidth = 1280;
    static constexpr int kMinHeight = 750;
    static constexpr int kMaxWidth = 1920;  // or the content's width, where that is wider
    // Within this many pixels of the full width the window does not scroll.
    static constexpr int kScrollSlack = 20;
    // Scroll steps of a log beyond which every second record is played.
    static constexpr uint16_t kMaxScrollSteps = 32767;
    // The stream: a lost link is tried again after this long; after more bad records than
    // this in a row the window waits for good ones again.
    static constexpr unsigned kStreamRetryMs = 500;
    static constexpr int32_t kMaxDecodeFailures = 300;
    // The screen follows the stream this often (about a display's frame), sooner only when
    // the mode changes or many chart columns wait: the eye sees no more, and painting every
    // sample would make the display, not the Live Tuner, what limits the stream. The chart
    // still gets every sample as a column.
    static constexpr int64_t kScreenPeriodMs = 16;

    // --- Log files; usable on a window that is never shown -------------------------------
    // Asks for a log file (starting in the folder last used for logs) and reads it: 1 loaded,
    // 0 rejected (unreadable, or not a log file), 2 the choice was cancelled.
    int OpenLogFile();
    const std::vector<unsigned char>& logData() const { return data_; }
    const LogDirectory& logDirectory() const { return directory_; }
    const std::string& logPath() const { return path_; }
    const std::string& logTitle() const { return title_; }

    // --- What the data sources use -------------------------------------------------------
    // Enables the controls of a mode and stops the timers of the other sources.
    void SetControlMode(ControlMode mode);
    ControlMode controlMode() const { return mode_; }
    // Blank display before a new source.
    void ResetLiveDisplay();
    // Decodes the record at `offset` and shows it (and charts it when `feedChart`); false,
    // with nothing changed, when it does not decode.
    bool ShowRecord(const unsigned char* data, size_t length, int32_t offset, uint8_t& recordType,
                    bool feedChart);

    // --- The display ------------------------------------------------------------------------
    // One column of the chart: the values of plots 1 to 6.
    void PushChartSample(const std::array<float, kPlotCount>& values);
    // Blanks the chart with columns of no data.
    void ClearChart();
    // Six bands from the plot table.
    void RebuildChartBands();
    void UpdateScaleLabels();
    // Colour squares, the bar beside the chart, the limit texts.
    void RepaintIndicators();
    // Makes the chart at its placeholder and fits its drawing area to the window.
    void PositionChart();
    // Gives the chart the room the window has beyond the layout's: its placeholder takes the
    // extra width and height, the scale labels spread over the new height, and the plot limits
    // follow the chart's edges.
    void LayOutChartArea();

    // --- Settings ----------------------------------------------------------------------------
    // Reads the settings file; when there is no valid one, writes the current values.
    bool LoadSettings();
    // Writes the scale boxes and the plot table; on failure tells the user and ends the
    // window with 0.
    bool SaveSettings();

    // --- Log playback --------------------------------------------------------------------
    void StartPlayback();
    void SelectLog();
    void ApplyPlaybackRate();
    // Where the record at scroll position `position` of the selected log lies; -1 when the
    // position is outside the log.
    int32_t SampleOffset(int position) const;
    // Charts the window of samples that ends at the scroll position, no data before 0.
    void ReplayChartWindow();

    // --- Live streaming and logging it to a file -----------------------------------------
    // Connects to the Live Tuner and asks it for one live record per tick.
    void StartStreaming();
    // Asks for a log file and writes the records streamed from now on into it, page by page.
    void StartLogToFile();
    // Writes the page in progress as the log's last (with its end marker) and stops logging.
    void StopLogToFile();
    bool loggingToFile() const { return loggingToFile_; }

    // For tests and tools.
    const COscilloscopeCtrl& chart() const { return chart_; }
    const DecodedSample& sample() const { return sample_; }
    int32_t playbackPeriod() const { return playbackPeriod_; }
    int sampleShift() const { return sampleShift_; }
    int scrollOffset() const { return scrollOffset_; }
    int fullWidth() const { return fullWidth_; }

protected:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnCommand(int controlId) override;
    // The window has no OK button: Enter (in a scale box, say) does not close it.
    void OnOK() override {}
    // Closing the window finishes a log being written, so that its last records are kept.
    void OnCancel() override;
    void OnSelChange(int controlId) override;
    void OnEditChange(int controlId) override;
    void OnScroll(int controlId, int code, int thumbPos) override;
    void OnActivate() override;
    void OnSize(int sizeType, int width, int height) override;

private:
    // Writes the texts the window shows from the members that hold them.
    void RefreshControls();
    void ShowText(int id, const std::string& text);
    // Copies the four scale boxes into the analog scale texts and the calibration.
    void ReadScaleBoxes();
    bool ShowDecoded(const unsigned char* data, size_t length, int32_t offset, uint8_t& recordType,
                     bool feedChart);
    bool AnyPlotHasSource() const;
    // The values of plots 1 to 6 in the sample shown.
    std::array<float, kPlotCount> PlotValues() const;
    // SetControlMode without refreshing the texts on screen.
    void ApplyControlMode(ControlMode mode);

    void StreamTick();
    // Puts the stream's waiting chart columns and texts on screen.
    void ShowStream();
    void ConnectFailedTick();
    // One record into the page in progress; the page is written when it is complete.
    void AppendLogRecord(const unsigned char* record, size_t count);
    // Writes the page in progress to the log file; on failure logging stops and the failure
    // waits to be reported.
    bool FlushLogPage();
    // Writes `page`, which holds `records` records, to the log: into the new log while it has
    // not taken the chosen file's place, which it takes with its first record; appended to the
    // chosen file from then on. False (errno set) on failure, the new log then dropped.
    bool WriteLogPage(const std::vector<unsigned char>& page, int32_t records);
    // A log that ended before its first record: a file that was at the chosen place is left as
    // it was (true); a new name gets the log as it is, without records.
    bool EndLogWithoutRecords();
    // For a log that never took the chosen file's place: "the file was left as it was", or
    // for a name new to its folder, "no file was made".
    std::string LogLeftAloneText() const;
    void LogWriteFailed(int error);
    // Tells the user once that the log file could not be written.
    void ReportLogFailure();
    // The logging line: the file, records, size and time logged while logging; when and why
    // logging stopped once it has.
    void UpdateLogStatus();

    void SendTuneCommand(uint8_t sub);
    void ToggleFullDiagnostics();
    void AdjustTps();
    // Stops the engine, once the user has said so.
    void ShutdownEcu();

    void Play();
    void Stop();
    void PlaybackTick();
    void RelayoutTick();
    void PositionScrolled(int code, int thumbPos);
    int ScrollSteps();

    void ConfigureGraph();
    int ContentWidth();
    // Notes where the layout put the chart and what goes with it, and the room around them.
    void KeepChartLayout();
    // The scroll range for a client area `width` pixels wide, and the chart's room.
    void ApplyWindowSize(int width, bool minimized);
    void WindowScrolled(int code, int thumbPos);
    void ScrollContentTo(int offset);

    ControlMode mode_ = ModeIdle;
    bool initialised_ = false;

    // The texts bound to the window's fields; the sample's own texts fill the value fields.
    DecodedSample sample_;
    AnalogCalibration calibration_;
    std::string startTimeText_, endTimeText_;
    std::string tuneCaption_, playbackCaption_;
    std::array<std::string, kPlotCount> minimumText_, maximumText_;
    std::array<std::string, 11> scaleText_;
    std::map<int, std::string> shown_;

    // The loaded log.
    int sampleShift_ = 0;
    LogDirectory directory_;
    std::vector<unsigned char> data_;
    std::string path_, title_;
    int32_t selectedLog_ = 0;
    int32_t selectedRecordCount_ = 0;
    int32_t playbackPeriod_ = 1;

    // The Live Tuner while streaming; the live tune commands go the same way.
    LiveTunerLink link_;
    uint16_t check_ = 0;
    ByteArray tunePayload_;  // the live tune commands carry none
    ByteArray reply_;
    // Samples charted since the screen last showed the stream, and when that was.
    std::vector<std::array<float, kPlotCount>> pendingColumns_;
    int64_t lastScreenMs_ = 0;
    // The first good reply after a connect is dropped.
    bool firstReplyPending_ = false;
    // The state of "Log Contains Full Diagnostics" sent last; -1, neither state, before the
    // first click, so that the first click always sends.
    int32_t fullDiagnosticsSent_ = -1;

    // Logging the stream to a file.
    bool loggingToFile_ = false;
    std::string logFilePath_;
    // The log until it takes logFilePath_'s place (closed from then on).
    ReplacementFile logFile_;
    LogPageWriter page_;
    int logWriteError_ = 0;  // a failed write not reported yet (its errno)
    // What the logging line tells about the log file of this window.
    enum class LogEnd { Logging, Stopped, WriteFailed, LeftAlone };
    LogEnd logEnd_ = LogEnd::Logging;
    bool logFileGone_ = false;  // the write failed because the file was no longer there
    int64_t logStartMs_ = 0, logEndMs_ = 0;
    int64_t logRecords_ = 0;       // taken into pages, the page in progress included
    int64_t logRecordsSaved_ = 0;  // in the pages written to the file
    int64_t logFileBytes_ = 0;
    std::string logContinued_;  // why the file went on in another log, when it did
    std::string logStatusText_;

    COscilloscopeCtrl chart_;
    int scrollOffset_ = 0;
    int windowScrollMax_ = 0;
    int fullWidth_ = kMaxWidth;
    ui::Rect windowRect_;
    // The chart, its bar, scale labels and plot limits where the layout put them (at scroll
    // offset 0), the content's width then, and the room below the chart down to the client
    // area's bottom (the row of minimums and a margin).
    std::map<int, ui::Rect> chartLayout_;
    int layoutContentWidth_ = 0;
    int roomBelowChart_ = 0;
};

}  // namespace dornick
