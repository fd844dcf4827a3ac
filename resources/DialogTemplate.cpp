/*
 * Keeps every dialog template in one list, built on the first call. It finds templates and their
 * controls by id with linear searches, which return nullptr when nothing matches.
 */
#include "resources/DialogTemplate.h"

#include "resources/Templates.h"

namespace dornick {

const ControlTemplate* DialogTemplate::control(int controlId) const {
    // The first control with a matching id is returned.
    for (const ControlTemplate& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

const std::vector<DialogTemplate>& AllDialogTemplates() {
    // As a function-local static, the list is built once, so pointers into it stay valid for the
    // rest of the program.
    static const std::vector<DialogTemplate> all = {
        templates::ProgramMap(),   templates::FlashFirmware(), templates::UpdateLiveTuner(),
        templates::RemoteAccess(), templates::Playback(),      templates::DownloadLogs(),
        templates::ExportLog(),    templates::Graph(),
    };
    return all;
}

const DialogTemplate* FindDialogTemplate(int templateId) {
    for (const DialogTemplate& t : AllDialogTemplates())
        if (t.id == templateId) return &t;
    return nullptr;
}

}  // namespace dornick
