// Placeholder: the console's template is filled in with its controls separately.
#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {
DialogTemplate RemoteAccess() {
    return {ids::kTemplateRemoteAccess, "Live Tuner Remote Access", 394, 225, CloseBox,
            "MS Sans Serif", {}};
}
}  // namespace dornick::templates
