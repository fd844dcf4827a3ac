/*
 * Turns a list of lines into the escape sequences that repaint them where the previous list stood.
 * It also cuts or wraps text to a terminal's width so that each line takes exactly one row, which
 * the cursor-up count in draw assumes.
 */
#include "platform/ui/terminal/LineBlock.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace dornick::ui {

std::string LineBlock::draw(const std::vector<std::string>& lines) {
    if (lines == onScreen_) return {};
    std::string out = "\r";
    // The cursor rests at the end of the last line drawn, so going up size-1 rows reaches the
    // first. E.g. with 3 lines shown and 2 new: "\r\033[2A", both lines, then \033[J erases the
    // old third.
    if (onScreen_.size() > 1) out += "\033[" + std::to_string(onScreen_.size() - 1) + "A";
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i] + "\033[K";
        if (i + 1 < lines.size()) out += "\n";
    }
    if (lines.size() < onScreen_.size()) out += "\033[J";
    onScreen_ = lines;
    return out;
}

std::string LineBlock::end() {
    if (onScreen_.empty()) return {};
    onScreen_.clear();
    return "\n";
}

std::string FitToColumns(std::string line, int columns) {
    const size_t room = static_cast<size_t>(columns > 1 ? columns - 1 : 1);
    if (line.size() > room) line.resize(room);
    return line;
}

std::vector<std::string> WrapToColumns(const std::string& text, int columns) {
    const size_t room = static_cast<size_t>(columns > 1 ? columns - 1 : 1);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string rest = text.substr(start, end - start);
        while (rest.size() > room) {
            // E.g. room 9 and "aaaa bbbb cccc": the space at 9 is the cut, so "aaaa bbbb" is kept
            // and "cccc" follows. A word with no earlier space is cut at room.
            size_t cut = rest.rfind(' ', room);
            if (cut == std::string::npos || cut == 0) cut = room;
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
        }
        if (!rest.empty()) lines.push_back(rest);
        start = end + 1;
    }
    return lines;
}

int TerminalColumns(int fd, int otherwise) {
    winsize size{};
    if (::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return otherwise;
}

}  // namespace dornick::ui
