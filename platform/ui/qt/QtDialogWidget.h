#pragma once
// The QDialog of a dialog window: routes the keyboard, the close box, focus, the wheel and the
// window's size and place to the dialog window, the way the platform's dialog manager does.
#include <QDialog>
#include <QPoint>
#include <map>

namespace dornick::ui {

class QtDialogWindow;

class QtDialogWidget final : public QDialog {
public:
    QtDialogWidget(QtDialogWindow& window, QWidget* parent) : QDialog(parent), window_(window) {}

    // Escape and the close box.
    void reject() override;
    void accept() override;

    // Reports the focus leaving `w` as leaving control `id`.
    void watchFocus(QWidget* w, int id);
    // A combo box takes the wheel only while it has the focus; otherwise the wheel scrolls the
    // window (as over any control that takes no wheel), and a list the pointer passes over does
    // not change its choice.
    void passWheelUnlessFocused(QWidget* w);
    // The window's own scroll bar: the wheel over it scrolls the window as it does elsewhere.
    void scrollWindowWithWheel(QWidget* bar);

protected:
    // A wheel's turn (or a touchpad's swipe): sideways when it goes more across than down.
    bool scrollWindow(QWheelEvent* e);
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QtDialogWindow& window_;
    std::map<QObject*, int> focusIds_;
    QObject* windowBar_ = nullptr;
};

}  // namespace dornick::ui
