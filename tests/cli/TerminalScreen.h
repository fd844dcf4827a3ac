#pragma once
// What a person sees on a terminal after a program wrote `text` to it: the carriage returns,
// line feeds, "cursor up" and "erase" sequences the command line uses, played onto a screen of
// lines. `onDrawn` sees the screen each time a block drawn in place is complete (after an
// erase that ends a line not followed by a line feed), so that a test can check every frame.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace dornick::test {

class TerminalScreen {
public:
    std::function<void(const TerminalScreen&)> onDrawn;

    void play(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            if (ch == '\r') {
                column_ = 0;
            } else if (ch == '\n') {
                ++row_;
                column_ = 0;  // the terminal's output processing makes it "\r\n"
            } else if (ch == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
                size_t j = i + 2;
                int n = 0;
                bool given = false;
                while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                    n = n * 10 + (text[j] - '0');
                    given = true;
                    ++j;
                }
                if (j >= text.size()) break;
                const char command = text[j];
                i = j;
                if (command == 'A') {
                    row_ -= std::min(row_, static_cast<size_t>(given ? n : 1));
                } else if (command == 'K' || command == 'J') {
                    line().resize(std::min(line().size(), column_));
                    if (command == 'J') lines_.resize(std::min(lines_.size(), row_ + 1));
                }
                const std::string next = text.substr(i + 1, 2);
                const bool lineEnds = next.rfind("\n", 0) == 0 || next == "\r\n";
                if ((command == 'K' && !lineEnds) || command == 'J')
                    if (onDrawn) onDrawn(*this);
            } else {
                std::string& l = line();
                if (l.size() < column_) l.resize(column_, ' ');
                if (column_ < l.size())
                    l[column_] = ch;
                else
                    l += ch;
                ++column_;
            }
        }
    }

    const std::vector<std::string>& lines() const { return lines_; }
    // Every line, each followed by a line feed (the cursor's line too, when it holds text).
    std::string text() const {
        std::string all;
        for (const std::string& l : lines_) all += l + "\n";
        return all;
    }

private:
    std::string& line() {
        if (lines_.size() <= row_) lines_.resize(row_ + 1);
        return lines_[row_];
    }

    std::vector<std::string> lines_;
    size_t row_ = 0;
    size_t column_ = 0;
};

}  // namespace dornick::test
