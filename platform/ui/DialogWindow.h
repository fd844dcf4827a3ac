#pragma once
// What a user-interface backend provides for one open dialog: its controls by id, its timers,
// and the modal loop.
#include <cstdint>
#include <string>

#include "platform/ui/ControlState.h"

namespace dornick::ui {

class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    virtual void setText(int id, const std::string& text) = 0;
    virtual std::string text(int id) = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) = 0;
    virtual void setCheck(int id, int state) = 0;
    virtual int check(int id) = 0;
    // Progress bars and scroll bars.
    virtual void setRange(int id, int minimum, int maximum) = 0;
    virtual void setPage(int id, int page) = 0;
    virtual void setPos(int id, int pos) = 0;
    virtual int pos(int id) = 0;
    virtual void range(int id, int& minimum, int& maximum, int& page) = 0;
    // What a progress bar's work counts in a unit people know, when its position does not
    // (records converted, for one): a backend that shows a rate counts this.
    virtual void setProgressCount(int /*id*/, int64_t /*count*/) {}
    // Combo boxes and lists.
    virtual void resetContent(int id) = 0;
    virtual int addString(int id, const std::string& text) = 0;
    virtual void setCurSel(int id, int index) = 0;
    virtual int curSel(int id) = 0;
    virtual int itemCount(int id) = 0;
    // Fill of a swatch or bar, 0x00BBGGRR.
    virtual void setColour(int id, uint32_t colour) = 0;

    // Geometry in pixels, for dialogs that place or draw things themselves. A control's place
    // in the client area (it moves when the content scrolls), and the client area's size.
    virtual Rect controlRect(int id) = 0;
    // Puts a control at `place` (client coordinates), for dialogs that lay out some of their
    // controls themselves as the window's size changes.
    virtual void moveControl(int id, const Rect& place) = 0;
    virtual Size clientSize() = 0;
    // Sizes the user may give the window, frame included as the platform counts them (a
    // maximum of 0: no limit). A backend keeps the window within its screen's available area.
    virtual void setSizeLimits(int minWidth, int minHeight, int maxWidth) = 0;
    // The window's own horizontal scroll bar: range 0..maximum (0 hides it), page, position.
    // It reports through the dialog's scroll handler as kWindowScrollBar.
    virtual void setWindowScrollBar(int maximum, int page, int pos) = 0;
    // Moves every control dx pixels across (negative: to the left), as content scrolls.
    virtual void scrollContent(int dx) = 0;
    // Shows `picture` in the child window `id` at `place` (client coordinates) inside a
    // one-pixel sunken edge, making or moving the window as needed. The window repaints from
    // the picture's pixels, which stay valid until the next call for this id.
    virtual void showPicture(int id, const Rect& place, const PictureView& picture) = 0;

    // Puts what changed on the screen now, for a step about to hold the thread up (a backend
    // that draws later would show the step under the one before's words).
    virtual void showNow() {}

    virtual void setTimer(int timerId, unsigned periodMs) = 0;
    virtual void killTimer(int timerId) = 0;
    virtual void endDialog(int result) = 0;
    virtual bool ended() const = 0;
    // Runs the dialog's initialisation and its modal loop; returns the EndDialog result.
    virtual int runModal() = 0;
};

// A window that only keeps its controls' state: dialogs that are never shown, and the
// headless backend.
class ModelWindow : public DialogWindow {
public:
    // Controls are placed as the platform places a template in its standard dialog font (a
    // dialog unit is 1.5 pixels across and 1.625 down).
    explicit ModelWindow(const DialogTemplate* tpl);

    void setText(int id, const std::string& text) override { model_.at(id).text = text; }
    std::string text(int id) override { return model_.at(id).text; }
    void setEnabled(int id, bool enabled) override { model_.at(id).enabled = enabled; }
    bool isEnabled(int id) override { return model_.at(id).enabled; }
    void setCheck(int id, int state) override { model_.at(id).check = state; }
    int check(int id) override { return model_.at(id).check; }
    void setRange(int id, int minimum, int maximum) override;
    void setPage(int id, int page) override;
    void setPos(int id, int pos) override;
    int pos(int id) override { return model_.at(id).pos; }
    void range(int id, int& minimum, int& maximum, int& page) override;
    void resetContent(int id) override;
    int addString(int id, const std::string& text) override;
    void setCurSel(int id, int index) override;
    int curSel(int id) override { return model_.at(id).curSel; }
    int itemCount(int id) override { return static_cast<int>(model_.at(id).items.size()); }
    void setColour(int id, uint32_t colour) override { model_.at(id).colour = colour; }
    Rect controlRect(int id) override { return model_.at(id).place; }
    void moveControl(int id, const Rect& place) override { model_.at(id).place = place; }
    Size clientSize() override { return client_; }
    void setSizeLimits(int minWidth, int minHeight, int maxWidth) override;
    void setWindowScrollBar(int maximum, int page, int pos) override;
    void scrollContent(int dx) override;
    void showPicture(int id, const Rect& place, const PictureView& picture) override;

    void setTimer(int, unsigned) override {}
    void killTimer(int) override {}
    void endDialog(int result) override {
        ended_ = true;
        result_ = result;
    }
    bool ended() const override { return ended_; }
    int runModal() override { return result_; }

    ControlModel& model() { return model_; }
    int result() const { return result_; }
    // A picture shown in child window `id`, copied out (empty when none was shown).
    Picture picture(int id) const;
    // The window as the user sized it, within the limits set: as a resize would leave it.
    Size resizeClient(int width, int height);
    int minWidth() const { return minWidth_; }
    int minHeight() const { return minHeight_; }
    int maxWidth() const { return maxWidth_; }

protected:
    ControlModel model_;
    Size client_;
    int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace dornick::ui
