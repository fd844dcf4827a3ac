#pragma once
// A dialog window built with Qt widgets from its template. The dialog is a QDialog named after
// its template id ("4000"), each control a widget named after its control id ("7007"), placed
// by the layout rules of QtDialogLayout.h. This class keeps the controls' state by id, runs the
// timers and the modal loop, and reports what the user does to the dialog.
#include <QElapsedTimer>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <map>
#include <memory>

#include "platform/ui/DialogWindow.h"
#include "platform/ui/qt/QtLateInputGuard.h"

class QDialog;
class QTimer;
class QWidget;

namespace dornick::ui {

class Dialog;
class QtDialogWidget;

class QtDialogWindow final : public DialogWindow {
public:
    QtDialogWindow(Dialog& owner, const DialogTemplate& tpl, QWidget* parent);
    ~QtDialogWindow() override;

    void setText(int id, const std::string& text) override;
    std::string text(int id) override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) override;
    void setCheck(int id, int state) override;
    int check(int id) override;
    void setRange(int id, int minimum, int maximum) override;
    void setPage(int id, int page) override;
    void setPos(int id, int pos) override;
    int pos(int id) override;
    void range(int id, int& minimum, int& maximum, int& page) override;
    void resetContent(int id) override;
    int addString(int id, const std::string& text) override;
    void setCurSel(int id, int index) override;
    int curSel(int id) override;
    int itemCount(int id) override;
    void setColour(int id, uint32_t colour) override;
    Rect controlRect(int id) override;
    void moveControl(int id, const Rect& place) override;
    Size clientSize() override;
    void setSizeLimits(int minWidth, int minHeight, int maxWidth) override;
    void setWindowScrollBar(int maximum, int page, int pos) override;
    void scrollContent(int dx) override;
    void showPicture(int id, const Rect& place, const PictureView& picture) override;

    void showNow() override;
    void setTimer(int timerId, unsigned periodMs) override;
    void killTimer(int timerId) override;
    void endDialog(int result) override;
    bool ended() const override { return ended_; }
    int runModal() override;

    // For code that draws into the dialog (the strip chart) and for tests: the window and its
    // controls. Null for an id the template does not hold.
    QDialog* dialog() const;
    QWidget* control(int id) const;
    // The client size at the template's own size, as the layout placed it.
    QSize templateSize() const { return templateSize_; }
    static QtDialogWindow* from(DialogWindow* window) {
        return dynamic_cast<QtDialogWindow*>(window);
    }

    // Used by the dialog widget.
    Dialog& owner() { return owner_; }
    void userScrolled(int id, int action);
    void thumbTracked(int id, int position);
    void thumbReleased(int id);
    // A wheel turned (or a touchpad swiped) over the window by `delta` eighths of a degree:
    // true when it scrolled the window's own content.
    bool wheelScrolled(int delta);
    // The window took a new size or state; tells the dialog when it is running.
    void resized();
    // The window manager may have framed or moved the window: keeps it on its screen.
    void frameMayHaveChanged();

private:
    // Windows keeps a scroll bar's range and page as given; Qt's range is that of positions.
    struct Range {
        int min = 0, max = 100, page = 0, pos = 0;
    };
    void buildControls(const DialogTemplate& tpl);
    void connectControl(const ControlTemplate& c, QWidget* w);
    void connectScrollBar(int id, QWidget* bar);
    void reportScroll(int id, int code, int position);
    void applyRange(int id);
    void stopTimers();
    // The window was just shown and the window system has not put it on the screen yet.
    bool awaitingFirstExpose() const;
    void placeWindowScrollBar();
    // Size limits and place within the screen's available area, the frame as now known.
    void fitToScreen();

    Dialog& owner_;
    std::unique_ptr<QtDialogWidget> dialog_;
    std::map<int, QPointer<QWidget>> controls_;
    std::map<int, Range> ranges_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    LateInputGuard lateInput_;
    QSize templateSize_;
    bool resizable_ = false;
    // The limits the dialog asked for, frame included; none asked: 0.
    QSize minimumWithFrame_;
    int maximumWidthWithFrame_ = 0;
    QMargins frameFitted_;
    int wheelRemainder_ = 0;
    // Since the modal loop showed the window.
    QElapsedTimer shown_;
    bool ended_ = false;
    bool initialised_ = false;
    int result_ = 0;
};

}  // namespace dornick::ui
