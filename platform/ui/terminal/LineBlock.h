#pragma once
// Lines drawn again in place on a terminal: each draw goes back to the block's first line,
// writes every line over what stood there and clears what is left below.
#include <string>
#include <vector>

namespace dornick::ui {

class LineBlock {
public:
    // What to write so that `lines` (each shorter than the terminal is wide) stand where the
    // block stood; "" when they stand there already.
    std::string draw(const std::vector<std::string>& lines);
    // Ends the block (the cursor goes below it): the next draw starts a new one there.
    std::string end();

private:
    std::vector<std::string> onScreen_;
};

// `line` cut to fit a terminal `columns` wide without wrapping (a wrapped line would put the
// block's start out of the cursor's reach).
std::string FitToColumns(std::string line, int columns);
// `text` broken at spaces into lines that fit (a word longer than a line is cut), so that a
// long text is read whole; its empty lines are left out.
std::vector<std::string> WrapToColumns(const std::string& text, int columns);
// The width of the terminal `fd` is; `otherwise` when it is none (a pipe, a file).
int TerminalColumns(int fd, int otherwise);

}  // namespace dornick::ui
