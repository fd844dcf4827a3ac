#include "platform/ui/terminal/ProgressLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dornick::ui {

namespace {
constexpr int kBarWidth = 24;
}

std::string TextShape(const std::string& text) {
    std::string shape;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) {
            shape += text[i];
            continue;
        }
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

void ProgressLine::setStatus(int id, const std::string& text) {
    status_[id].text = text;
}

void ProgressLine::setRange(int minimum, int maximum) {
    hasRange_ = true;
    minimum_ = minimum;
    maximum_ = maximum;
    samples_.clear();
    printedTenth_ = 0;
}

void ProgressLine::setPos(int pos, int64_t nowMs) {
    pos_ = pos;
    samples_.emplace_back(nowMs, pos);
    // Keep one sample older than the window, so the rate always spans it whole.
    while (samples_.size() > 2 && samples_[1].first <= nowMs - kRateWindowMs) samples_.pop_front();
}

void ProgressLine::setBarText(const std::string& text) {
    barText_ = text;
}

int ProgressLine::percent() const {
    const int64_t span = static_cast<int64_t>(maximum_) - minimum_;
    if (!hasRange_ || span <= 0) return 0;
    const int64_t done = std::clamp<int64_t>(static_cast<int64_t>(pos_) - minimum_, 0, span);
    return static_cast<int>(done * 100 / span);
}

std::string ProgressLine::barLabel() const {
    if (!barText_.empty()) return barText_;
    return std::to_string(percent()) + "%";
}

std::string ProgressLine::rateText(int64_t nowMs) const {
    if (samples_.size() < 2) return {};
    const auto& [fromMs, fromPos] = samples_.front();
    const int64_t spanMs = nowMs - fromMs;
    if (spanMs < 1000) return {};
    const double perSecond = static_cast<double>(pos_ - fromPos) * 1000.0 / spanMs;
    if (perSecond < 0) return {};
    char text[48];
    if (unit_ == "bytes") {
        if (perSecond >= 1024)
            std::snprintf(text, sizeof text, "%.1f KiB/s", perSecond / 1024);
        else
            std::snprintf(text, sizeof text, "%.0f B/s", perSecond);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s/s", perSecond, unit_.c_str());
    }
    return text;
}

std::string ProgressLine::drawnLine(int64_t nowMs) const {
    std::string line;
    if (hasRange_) {
        const int filled = percent() * kBarWidth / 100;
        line = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(kBarWidth - filled), '-') + "] " + barLabel();
        const std::string rate = rateText(nowMs);
        if (!rate.empty()) line += ", " + rate;
    }
    for (const auto& [id, s] : status_) {
        if (s.text.empty()) continue;
        line += line.empty() ? "" : "  ";
        line += s.text;
    }
    // A line longer than the terminal would wrap, and "\r" would then no longer reach its start.
    if (line.size() > static_cast<size_t>(columns_ - 1))
        line.resize(static_cast<size_t>(columns_ - 1));
    // Texts of more than one line are drawn as one.
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

std::string ProgressLine::plainLines(int64_t nowMs) {
    std::string out;
    for (auto& [id, s] : status_) {
        if (s.text.empty()) continue;
        const std::string shape = TextShape(s.text);
        if (s.printed && shape == s.printedShape) continue;
        s.printed = true;
        s.printedShape = shape;
        out += s.text + "\n";
    }
    const int tenth = percent() / 10;
    if (hasRange_ && tenth > printedTenth_) {
        printedTenth_ = tenth;
        out += "  " + barLabel();
        const std::string rate = rateText(nowMs);
        if (!rate.empty()) out += " (" + rate + ")";
        out += "\n";
    }
    return out;
}

std::string ProgressLine::take(int64_t nowMs, bool force) {
    if (!redraw_) return plainLines(nowMs);
    if (!force && drawnAtMs_ >= 0 && nowMs - drawnAtMs_ < kRedrawMs) return {};
    const std::string line = drawnLine(nowMs);
    if (line == onLine_) return {};
    onLine_ = line;
    drawnAtMs_ = nowMs;
    return "\r" + line + "\033[K";
}

std::string ProgressLine::end(int64_t nowMs) {
    if (!redraw_) return plainLines(nowMs);
    // Nothing stands on the line (it was ended already): nothing to end.
    if (onLine_.empty()) return {};
    std::string out = take(nowMs, true);
    out += "\n";
    onLine_.clear();
    drawnAtMs_ = -1;
    return out;
}

}  // namespace dornick::ui
