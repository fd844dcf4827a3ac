#pragma once
// What the headless user interface showed, in forms that read well in assertions.
#include <string>
#include <vector>

#include "platform/ui/headless/HeadlessUi.h"

namespace dornick::test {

// The message boxes shown, in order, as "title|text|flags".
inline std::vector<std::string> MessageBoxes(const ui::HeadlessUi& ui) {
    std::vector<std::string> out;
    for (const ui::PromptRecord& p : ui.prompts())
        if (p.kind == ui::PromptRecord::Message)
            out.push_back(p.title + "|" + p.text + "|" + std::to_string(p.flags));
    return out;
}

}  // namespace dornick::test
