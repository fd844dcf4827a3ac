/*
 * Renders a dialog's status texts and bar either as a block that LineBlock repaints or as plain
 * log lines. The setters store state and call changed(), which reopens a block that end() closed.
 * take() turns the state into output, throttled to kRedrawMs when repainting. Rates come from
 * samples_, pairs of time and position (or count once setCount is used), trimmed to just over
 * kRateWindowMs.
 */
#include "platform/ui/terminal/ProgressLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dornick::ui {

namespace {
constexpr int kBarWidth = 24;

}  // namespace

std::string TextShape(const std::string& text) {
    std::string shape;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) {
            shape += text[i];
            continue;
        }
        // A point joins the run only between digits: "v1.2.3" becomes "v#" and "Done 5." becomes
        // "Done #.".
        while (i + 1 < text.size() && (std::isdigit(static_cast<unsigned char>(text[i + 1])) ||
                                       (text[i + 1] == '.' && i + 2 < text.size() &&
                                        std::isdigit(static_cast<unsigned char>(text[i + 2])))))
            ++i;
        shape += '#';
    }
    return shape;
}

ProgressLine::ProgressLine(bool redraw, int columns, std::string unit)
    : redraw_(redraw), columns_(std::max(columns, 20)), unit_(std::move(unit)) {}

void ProgressLine::setStatus(int place, const std::string& text) {
    Status& s = status_[place];
    if (s.text == text) return;
    s.text = text;
    if (!redraw_) notePlain(s);
    changed();
}

void ProgressLine::notePlain(Status& s) {
    if (s.text.empty()) return;
    // A gauge's window tells news in every change; a transfer's, in each new kind of status
    // (not every page).
    const std::string seen = gauge_ ? s.text : TextShape(s.text);
    // E.g. for a transfer, "Page 3 of 10" is printed but "Page 4 of 10" has the same shape and is
    // not. An empty text never is.
    if (s.wasPrinted && seen == s.printed) return;
    s.wasPrinted = true;
    s.printed = seen;
    pendingPlain_ += s.text + "\n";
}

void ProgressLine::setBar(int place, bool gauge) {
    barPlace_ = place;
    gauge_ = gauge;
}

void ProgressLine::setRange(int minimum, int maximum) {
    // Setting the same range again keeps the rate samples and the tenths already printed.
    if (hasRange_ && minimum == minimum_ && maximum == maximum_) return;
    hasRange_ = true;
    minimum_ = minimum;
    maximum_ = maximum;
    samples_.clear();
    counted_ = false;
    printedTenth_ = 0;
    changed();
}

void ProgressLine::setPos(int pos, int64_t nowMs) {
    if (pos != pos_) changed();
    pos_ = pos;
    if (counted_) return;
    // E.g. now 12000 with samples at 6000, 6500 and 8000: the second (6500) is at or before 7000,
    // so 6000 goes. 6500 stays as the one sample older than the window.
    samples_.emplace_back(nowMs, pos);
    // Keep one sample older than the window, so the rate always spans it whole.
    while (samples_.size() > 2 && samples_[1].first <= nowMs - kRateWindowMs) samples_.pop_front();
}

void ProgressLine::setCount(int64_t count, int64_t nowMs) {
    // Switching to counts drops the position samples so the rate never mixes the two. Unlike the
    // other setters, a count does not reopen a closed block.
    if (!counted_) samples_.clear();
    counted_ = true;
    count_ = count;
    samples_.emplace_back(nowMs, count);
    while (samples_.size() > 2 && samples_[1].first <= nowMs - kRateWindowMs) samples_.pop_front();
}

void ProgressLine::setBarText(const std::string& text) {
    if (text == barText_) return;
    barText_ = text;
    changed();
}

int ProgressLine::percent() const {
    if (!hasRange_) return 0;
    return PercentOf(static_cast<int64_t>(pos_) - minimum_, static_cast<int64_t>(maximum_) - minimum_);
}

std::string ProgressLine::barLabel() const {
    if (!barText_.empty()) return barText_;
    return std::to_string(percent()) + "%";
}

std::string ProgressLine::rateText(int64_t nowMs) const {
    if (gauge_ || unit_.empty() || samples_.size() < 2) return {};
    const auto& [fromMs, from] = samples_.front();
    // The span runs to now, not to the last sample, so the rate falls while the work stalls.
    const int64_t spanMs = nowMs - fromMs;
    if (spanMs < 1000) return {};
    const int64_t now = counted_ ? count_ : pos_;
    // E.g. bytes, 0 at 0 ms and 10240 at 5000 ms: 2048 per second, shown as "2.0 KiB/s". A
    // position that went back gives no rate.
    const double perSecond = static_cast<double>(now - from) * 1000.0 / static_cast<double>(spanMs);
    if (perSecond < 0) return {};
    char text[48];
    if (unit_ == "bytes") {
        if (perSecond >= 1024)
            std::snprintf(text, sizeof text, "%.1f KiB/s", perSecond / 1024);
        else
            std::snprintf(text, sizeof text, "%.0f B/s", perSecond);
    } else if (perSecond >= 10000) {
        std::snprintf(text, sizeof text, "%.0f k %s/s", perSecond / 1000, unit_.c_str());
    } else {
        std::snprintf(text, sizeof text, "%.1f %s/s", perSecond, unit_.c_str());
    }
    return text;
}

std::string ProgressLine::barLine(int64_t nowMs) const {
    const int filled = percent() * kBarWidth / 100;
    std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kBarWidth - filled), '-') + "] " +
                       barLabel();
    const std::string rate = rateText(nowMs);
    if (!rate.empty()) line += ", " + rate;
    return line;
}

std::vector<std::string> ProgressLine::blockLines(int64_t nowMs) const {
    // Texts are read whole (broken into lines that fit); the bar is one line, cut to fit.
    std::vector<std::string> lines;
    // Without a range there is no bar. The bar goes before the first text placed below it, or
    // last. A text that is empty adds no lines.
    bool barDrawn = !hasRange_;
    for (const auto& [place, s] : status_) {
        if (!barDrawn && barPlace_ < place) {
            lines.push_back(FitToColumns(barLine(nowMs), columns_));
            barDrawn = true;
        }
        for (std::string& line : WrapToColumns(s.text, columns_)) lines.push_back(std::move(line));
    }
    if (!barDrawn) lines.push_back(FitToColumns(barLine(nowMs), columns_));
    return lines;
}

std::string ProgressLine::plainLines(int64_t nowMs) {
    // The clear is needed because a moved-from string is not guaranteed to be empty.
    std::string out = std::move(pendingPlain_);
    pendingPlain_.clear();
    const int tenth = percent() / 10;
    // Tenths count from 0, so 0% never gets a line. E.g. 37% prints "  37%" once, and 39% adds
    // nothing until 40%.
    if (hasRange_ && !gauge_ && tenth > printedTenth_) {
        printedTenth_ = tenth;
        out += "  " + barLabel();
        const std::string rate = rateText(nowMs);
        if (!rate.empty()) out += " (" + rate + ")";
        out += "\n";
    }
    return out;
}

std::string ProgressLine::take(int64_t nowMs, bool force) {
    if (closed_) return {};
    if (!redraw_) return plainLines(nowMs);
    if (!force && drawnAtMs_ >= 0 && nowMs - drawnAtMs_ < kRedrawMs) return {};
    const std::string out = block_.draw(blockLines(nowMs));
    // An unchanged block writes nothing and does not restart the throttle.
    if (!out.empty()) drawnAtMs_ = nowMs;
    return out;
}

std::string ProgressLine::end(int64_t nowMs) {
    if (closed_) return {};
    std::string out = take(nowMs, true);
    closed_ = true;
    // Reset so that the first draw after the block reopens is not held back. Clearing block_ makes
    // that draw start below the ended block, and a second end adds no second newline.
    drawnAtMs_ = -1;
    return out + block_.end();
}

}  // namespace dornick::ui
