// Placeholder: the graph configuration template is filled in with its controls separately.
#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {
DialogTemplate Graph() {
    return {ids::kTemplateGraph, "Select items to graph", 510, 200, DialogPlain, "MS Sans Serif",
            {}};
}
}  // namespace dornick::templates
