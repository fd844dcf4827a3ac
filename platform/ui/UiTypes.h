#pragma once
// Values shared by the dialogs and the user-interface backends. Message box flags and answers
// keep their Windows values, as the dialogs are written against them.
#include <optional>
#include <string>

namespace dornick::ui {

enum MessageBoxFlags : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};

enum DialogResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDRETRY = 4,
    IDYES = 6,
    IDNO = 7,
};

// An open or save file dialog. The filter is in the "Text (*.x)|*.x|All Files (*.*)|*.*||"
// form; each backend turns it into its own.
struct FileDialogRequest {
    bool save = false;
    std::string filter;
    std::string initialName;    // preset in the name field
    std::string initialFolder;  // empty: the backend's default
    std::string defaultExtension;
    bool overwritePrompt = false;
};

// Check box states.
enum CheckState : int { Unchecked = 0, Checked = 1, Indeterminate = 2 };

// Scroll bar notifications, with their Windows values.
enum ScrollCode : int {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

}  // namespace dornick::ui
