#pragma once
// The state of every control of one dialog, kept by the headless backend and by dialogs that
// are never shown as windows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"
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
    Rect place;
    // A picture child window: the pixels it shows, or, once its window closed, their copy.
    PictureView picture;
    Picture pictureCopy;
};

class ControlModel {
public:
    ControlModel() = default;
    // `toPixels` places a control of the template; without it controls have no place.
    explicit ControlModel(const DialogTemplate* tpl,
                          Rect (*toPixels)(const ControlTemplate&) = nullptr);

    ControlState& at(int id) { return controls_[id]; }
    const ControlState* find(int id) const;
    bool has(int id) const { return controls_.count(id) != 0; }
    template <class Fn>
    void forEach(Fn fn) {
        for (auto& [id, s] : controls_) fn(id, s);
    }
    // Copies every picture out of the pixels it shows, which may go away with their dialog.
    void keepPictures();

private:
    std::map<int, ControlState> controls_;
};

}  // namespace dornick::ui
