#pragma once
// A dialog's texts and progress bar as text. On a terminal: a block of lines drawn again in
// place, top to bottom as the window shows them, the bar with its percentage, the time left
// and the rate. In a log or a pipe: plain lines, each new kind of status once and a line for
// every tenth of the work (for a window whose bar is a gauge, such as a console's log usage,
// every change of a text, since each one is news).
//
// A block that other output interrupted is ended there and not drawn again until something of
// it changes: a finished bar never reappears under a later message.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Percent.h"
#include "platform/ui/terminal/LineBlock.h"

namespace dornick::ui {

class ProgressLine {
public:
    // `redraw`: drawn again in place; otherwise plain lines. `columns`: the terminal's width.
    // `unit`: what the bar counts: "bytes" (rates in B/s, KiB/s), a word such as "blocks", or
    // "" for no rate.
    ProgressLine(bool redraw, int columns, std::string unit);

    // A text of the dialog; `place` orders the texts and the bar as the window does (top to
    // bottom).
    void setStatus(int place, const std::string& text);
    // Where the bar stands among the texts; a gauge shows a level, not work: no rate, no time.
    void setBar(int place, bool gauge);
    // The bar's range; a new range starts the rate afresh.
    void setRange(int minimum, int maximum);
    void setPos(int pos, int64_t nowMs);
    // What the dialog writes on the bar ("37% - about 2 min left").
    void setBarText(const std::string& text);
    // What the rate counts when the bar's position is not it (records converted, for one).
    void setCount(int64_t count, int64_t nowMs);

    // What to write now, or "" when nothing is due. A redrawn block is drawn at most every
    // kRedrawMs unless `force`.
    std::string take(int64_t nowMs, bool force = false);
    // Before other output: the block brought up to date and ended (or, in plain lines, what is
    // still due), so that the other output starts on a line of its own. The block is then
    // closed: drawn again only once something of it changes.
    std::string end(int64_t nowMs);

    // The rate over the last few seconds, once a second of it is known ("4.1 KiB/s").
    std::string rateText(int64_t nowMs) const;

    static constexpr int64_t kRedrawMs = 100;
    static constexpr int64_t kRateWindowMs = 5000;

private:
    std::vector<std::string> blockLines(int64_t nowMs) const;
    std::string barLine(int64_t nowMs) const;
    std::string plainLines(int64_t nowMs);
    int percent() const;
    std::string barLabel() const;
    void changed() { closed_ = false; }

    bool redraw_;
    int columns_;
    std::string unit_;
    struct Status {
        std::string text;
        std::string printed;
        bool wasPrinted = false;
    };
    std::map<int, Status> status_;
    // In a pipe: the texts set since the last take that are news, in the order they were set
    // (a text replaced before the next take is still printed).
    std::string pendingPlain_;
    void notePlain(Status& s);
    int barPlace_ = 1 << 30;
    bool gauge_ = false;
    bool hasRange_ = false;
    int minimum_ = 0, maximum_ = 0, pos_ = 0;
    std::string barText_;
    bool counted_ = false;
    int64_t count_ = 0;
    std::deque<std::pair<int64_t, int64_t>> samples_;
    // Redrawn: what stands on the terminal now, and when it was drawn.
    LineBlock block_;
    int64_t drawnAtMs_ = -1;
    // Ended by other output, and unchanged since.
    bool closed_ = false;
    // Plain: the last tenth of the work that got its line.
    int printedTenth_ = 0;
};

// The text with every run of digits (and the points inside numbers) made one "#": lines that
// differ only in their numbers have the same shape.
std::string TextShape(const std::string& text);

}  // namespace dornick::ui
