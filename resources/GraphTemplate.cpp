// The graph configuration: one row per plot (source, minimum, maximum, colour swatch and the
// radio button that picks the plot labelling the vertical scale), and OK.
#include <string>

#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {

DialogTemplate Graph() {
    using namespace ids::graph;
    using K = ControlKind;
    // 510 by 200 dialog units, with neither close box nor resizing.
    DialogTemplate t{ids::kTemplateGraph, "Select items to graph", 510, 200,
                     DialogPlain,         "MS Sans Serif",         {}};
    auto& c = t.controls;
    // Both heading lines are centred over the radio column: 454 + 44 / 2 = 476, the centre of the
    // 8-wide radios at x 472.
    c.push_back({kVerticalLabel, K::Static, "Vertical", 454, 18, 44, 8, AlignCenter});
    c.push_back({kScaleLabel, K::Static, "Scale:", 454, 27, 44, 8, AlignCenter});
    for (int k = 1; k <= 6; ++k) {
        // Rows are 20 units apart, from y 40 for plot 1 to y 140 for plot 6, which leaves the OK
        // button at 172 below them.
        const int y = 40 + 20 * (k - 1);
        const std::string plot = "Plot " + std::to_string(k);
        // Labels sit 2 units lower than their 12-high fields.
        c.push_back({SourceLabel(k), K::Static, plot + " Source:", 12, y + 2, 56, 8});
        c.push_back({Source(k), K::DropDownList, "", 70, y, 118, 180, VScroll});
        c.push_back({MinimumLabel(k), K::Static, plot + " Minimum:", 198, y + 2, 62, 8});
        c.push_back({Minimum(k), K::ComboBox, "", 262, y, 44, 12});
        c.push_back({MaximumLabel(k), K::Static, plot + " Maximum:", 318, y + 2, 62, 8});
        c.push_back({Maximum(k), K::ComboBox, "", 382, y, 44, 12});
        // Sunken marks a swatch painted by the dialog.
        c.push_back({Swatch(k), K::Static, "", 440, y + 2, 8, 8, Sunken});
        c.push_back({ScaleRadio(k), K::RadioButton, "", 472, y + 2, 8, 8});
    }
    // Centred: 230 + 50 / 2 = 255, half of the 510-wide dialog.
    c.push_back({ids::kOk, K::DefPushButton, "OK", 230, 172, 50, 16});
    return t;
}

}  // namespace dornick::templates
