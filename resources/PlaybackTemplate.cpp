// Placeholder: the playback window's template is filled in with its controls separately.
#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {
DialogTemplate Playback() {
    return {ids::kTemplatePlayback, "Live Tuner Playback Logs", 925, 345, CloseBox | Resizable,
            "MS Sans Serif", {}};
}
}  // namespace dornick::templates
