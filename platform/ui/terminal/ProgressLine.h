#pragma once
// A dialog's status lines and progress bar as text: on a terminal, one line drawn again in
// place with a bar, the percentage, the time left and the rate; in a log or a pipe, a line for
// each new kind of status and one for every tenth of the work, so that the log stays readable.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

namespace dornick::ui {

class ProgressLine {
public:
    // `redraw`: drawn again in place; otherwise plain lines. `columns`: the terminal's width.
    // `unit`: what the bar counts: "bytes" (rates in B/s, KiB/s), or a word such as "blocks".
    ProgressLine(bool redraw, int columns, std::string unit);

    // A status text of the dialog, by control id (shown in the order of the ids).
    void setStatus(int id, const std::string& text);
    // The bar's range; a new range starts the rate afresh.
    void setRange(int minimum, int maximum);
    void setPos(int pos, int64_t nowMs);
    // What the dialog writes on the bar ("37% - about 2 min left").
    void setBarText(const std::string& text);

    // What to write now, or "" when nothing is due. A redrawn line is drawn at most every
    // kRedrawMs unless `force`.
    std::string take(int64_t nowMs, bool force = false);
    // Before other output: the redrawn line brought up to date and ended (or, in plain lines,
    // what is still due), so that the other output starts on a line of its own.
    std::string end(int64_t nowMs);

    // The rate over the last few seconds, once a second of it is known ("4.1 KiB/s").
    std::string rateText(int64_t nowMs) const;

    static constexpr int64_t kRedrawMs = 100;
    static constexpr int64_t kRateWindowMs = 5000;

private:
    std::string drawnLine(int64_t nowMs) const;
    std::string plainLines(int64_t nowMs);
    int percent() const;
    std::string barLabel() const;

    bool redraw_;
    int columns_;
    std::string unit_;
    struct Status {
        std::string text;
        std::string printedShape;
        bool printed = false;
    };
    std::map<int, Status> status_;
    bool hasRange_ = false;
    int minimum_ = 0, maximum_ = 0, pos_ = 0;
    std::string barText_;
    std::deque<std::pair<int64_t, int>> samples_;
    // Redrawn: what stands on the line now, and when it was drawn.
    std::string onLine_;
    int64_t drawnAtMs_ = -1;
    // Plain: the last tenth of the work that got its line.
    int printedTenth_ = 0;
};

// The text with every run of digits (and the points inside numbers) made one "#": lines that
// differ only in their numbers have the same shape.
std::string TextShape(const std::string& text);

}  // namespace dornick::ui
