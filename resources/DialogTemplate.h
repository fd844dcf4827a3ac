#pragma once
// Dialog templates: what each dialog window holds (ids, kinds, texts, places and sizes in
// dialog units). Data only; the user-interface backends build windows from them.
#include <string>
#include <vector>

namespace dornick {

enum class ControlKind {
    Static,
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    ProgressBar,
    ComboBox,      // editable one-line field with an optional list
    DropDownList,  // drop-down list, no typing
    HScrollBar,
    GroupBox,
};

// Control style bits.
enum ControlStyle : unsigned {
    StyleNone = 0,
    AlignRight = 1u << 0,
    AlignCenter = 1u << 1,
    ThreeState = 1u << 2,  // check box with a third, indeterminate state
    Disabled = 1u << 3,
    VScroll = 1u << 4,      // list with a vertical scroll bar
    Sunken = 1u << 5,       // swatch or bar painted by the dialog
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string text;
    int x, y, width, height;  // dialog units
    unsigned style = StyleNone;
};

// Dialog style bits.
enum DialogStyle : unsigned {
    DialogPlain = 0,
    CloseBox = 1u << 0,     // system menu with a close box
    Resizable = 1u << 1,    // thick frame with minimise and maximise boxes
};

struct DialogTemplate {
    int id;
    std::string title;
    int width, height;  // dialog units
    unsigned style;
    std::string font;
    std::vector<ControlTemplate> controls;
    // Pixels across that the content (the controls and the margin of their left edge on the
    // right too) was designed to span at most; 0: no bound. A backend whose font would make it
    // wider places the template in smaller units, each text still given the room it needs.
    int maxContentWidth = 0;

    const ControlTemplate* control(int controlId) const;
};

// The template with the given id, or nullptr.
const DialogTemplate* FindDialogTemplate(int templateId);
const std::vector<DialogTemplate>& AllDialogTemplates();

}  // namespace dornick
