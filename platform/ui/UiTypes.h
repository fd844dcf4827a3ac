#pragma once
// Values shared by the dialogs and the user-interface backends. Message box flags and answers
// keep their Windows values, as the dialogs are written against them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dornick::ui {

enum MessageBoxFlags : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    // The second button (No, Cancel) is the one Enter presses: for questions whose Yes cannot
    // be taken back.
    MB_DEFBUTTON2 = 0x100,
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

// The id under which a window's own horizontal scroll bar reports (it has no control id).
inline constexpr int kWindowScrollBar = 0;

// Size types of a resize, with their Windows values.
enum SizeType : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// A rectangle in pixels; right and bottom lie just outside it.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
};

// Pixels a dialog drew itself, opaque 0xAARRGGBB, rows `stride` pixels apart. The columns may
// be kept as a ring: picture column x lies in stored column (firstColumn + x) % width.
struct PictureView {
    const uint32_t* pixels = nullptr;
    int stride = 0;
    int width = 0, height = 0;
    int firstColumn = 0;
};

// A picture copied out of its view, columns in order.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Picture CopyPicture(const PictureView& view);

}  // namespace dornick::ui
