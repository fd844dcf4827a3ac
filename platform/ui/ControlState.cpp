/*
 * Builds one control state per template id, enabled unless styled Disabled, and later copies
 * pictures out of pixels that a closed window may free.
 */
#include "platform/ui/ControlState.h"

namespace dornick::ui {

ControlModel::ControlModel(const DialogTemplate* tpl, Rect (*toPixels)(const ControlTemplate&)) {
    if (!tpl) return;
    for (const ControlTemplate& c : tpl->controls) {
        // A duplicate id shares one state; the later control overwrites it.
        ControlState& s = controls_[c.id];
        s.kind = c.kind;
        s.text = c.text;
        s.enabled = (c.style & Disabled) == 0;
        if (toPixels) s.place = toPixels(c);
    }
}

void ControlModel::keepPictures() {
    for (auto& [id, s] : controls_) {
        if (!s.picture.pixels) continue;
        s.pictureCopy = CopyPicture(s.picture);
        // Emptying the view leaves nothing pointing at the borrowed pixels.
        s.picture = PictureView{};
    }
}

const ControlState* ControlModel::find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

}  // namespace dornick::ui
