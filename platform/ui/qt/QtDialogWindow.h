#pragma once
// A dialog window built with Qt widgets from its template. The dialog is a QDialog named after
// its template id ("4000"), each control a widget named after its control id ("7007"), placed
// in dialog units converted through the dialog font, as Windows places them.
#include <QPointer>
#include <QRect>
#include <map>
#include <memory>

#include "platform/ui/DialogWindow.h"

class QDialog;
class QFont;
class QTimer;
class QWidget;

namespace dornick::ui {

class Dialog;
class QtDialogWidget;

// Dialog units to pixels: a quarter of the font's average character width across, an eighth of
// its height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // Edges are converted, not sizes, so that controls that meet in dialog units meet on screen.
    QRect toPixels(int x, int y, int width, int height) const;
    int x(int units) const;
    int y(int units) const;

private:
    double baseX_;
    double baseY_;
};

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
    Size clientSize() override;
    void setSizeLimits(int minWidth, int minHeight, int maxWidth) override;
    void setWindowScrollBar(int maximum, int page, int pos) override;
    void scrollContent(int dx) override;
    void showPicture(int id, const Rect& place, const PictureView& picture) override;

    void setTimer(int timerId, unsigned periodMs) override;
    void killTimer(int timerId) override;
    void endDialog(int result) override;
    bool ended() const override { return ended_; }
    int runModal() override;

    // For code that draws into the dialog (the strip chart): the window, its controls and its
    // unit conversion. Null for an id the template does not hold.
    QDialog* dialog() const;
    QWidget* control(int id) const;
    const DialogUnits& units() const { return units_; }
    static QtDialogWindow* from(DialogWindow* window) {
        return dynamic_cast<QtDialogWindow*>(window);
    }

    // Used by the dialog widget.
    Dialog& owner() { return owner_; }
    void userScrolled(int id, int action);
    void thumbTracked(int id, int position);
    void thumbReleased(int id);
    // The window took a new size or state; tells the dialog when it is running.
    void resized();

private:
    // Windows keeps a scroll bar's range and page as given; Qt's range is that of positions.
    struct Range {
        int min = 0, max = 100, page = 0, pos = 0;
    };
    void buildControls(const DialogTemplate& tpl);
    QWidget* makeControl(const ControlTemplate& c);
    void applyRange(int id);
    void stopTimers();
    void placeWindowScrollBar();

    Dialog& owner_;
    std::unique_ptr<QtDialogWidget> dialog_;
    DialogUnits units_;
    std::map<int, QPointer<QWidget>> controls_;
    std::map<int, Range> ranges_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    bool ended_ = false;
    bool initialised_ = false;
    int result_ = 0;
};

}  // namespace dornick::ui
