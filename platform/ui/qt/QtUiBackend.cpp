// Placeholder until the Qt widgets backend lands.
#include "platform/ui/UiBackend.h"

namespace dornick::ui {
UiBackend* qtUiBackend() { return nullptr; }
}  // namespace dornick::ui
