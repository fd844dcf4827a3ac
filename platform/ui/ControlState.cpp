#include "platform/ui/ControlState.h"

namespace dornick::ui {

ControlModel::ControlModel(const DialogTemplate* tpl) {
    if (!tpl) return;
    for (const ControlTemplate& c : tpl->controls) {
        ControlState& s = controls_[c.id];
        s.kind = c.kind;
        s.text = c.text;
        s.enabled = (c.style & Disabled) == 0;
    }
}

const ControlState* ControlModel::find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

}  // namespace dornick::ui
