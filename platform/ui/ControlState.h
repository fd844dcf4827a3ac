#pragma once
// The state of every control of one dialog, kept by the headless backend and by dialogs that
// are never shown as windows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "resources/DialogTemplate.h"

namespace dornick::ui {

struct ControlState {
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool enabled = true;
    int check = 0;
    int rangeMin = 0, rangeMax = 100, page = 0, pos = 0;
    std::vector<std::string> items;
    int curSel = -1;
    uint32_t colour = 0;
};

class ControlModel {
public:
    ControlModel() = default;
    explicit ControlModel(const DialogTemplate* tpl);

    ControlState& at(int id) { return controls_[id]; }
    const ControlState* find(int id) const;
    bool has(int id) const { return controls_.count(id) != 0; }

private:
    std::map<int, ControlState> controls_;
};

}  // namespace dornick::ui
