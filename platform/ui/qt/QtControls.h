#pragma once
// The widgets a template's controls become. Some behave unlike Qt's defaults, the way the
// dialogs expect: check boxes and radio buttons whose marks only the dialog sets, painted colour
// swatches, and the child window of a picture the dialog draws itself.
#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <cstdint>
#include <optional>

#include "platform/ui/UiTypes.h"
#include "resources/DialogTemplate.h"

namespace dornick::ui {

// The widget for control `c`, a child of `parent`, with its text and style; not yet placed, and
// not yet connected to a dialog.
QWidget* CreateControl(const ControlTemplate& c, QWidget* parent);

// A click reaches the dialog as a command; the mark stays as the dialog last set it.
class DialogCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class DialogRadioButton final : public QRadioButton {
public:
    explicit DialogRadioButton(QWidget* parent) : QRadioButton(parent) { setAutoExclusive(false); }

protected:
    void nextCheckState() override {}
};

// A rectangle the dialog fills with a colour (0x00BBGGRR): a thin frame, and inside it the
// colour over the area shrunk by one pixel on every side. Empty until a colour is set.
class ColourSwatch final : public QFrame {
public:
    explicit ColourSwatch(QWidget* parent) : QFrame(parent) {}

    void setColour(uint32_t colour) {
        colour_ = colour;
        update();
    }
    std::optional<uint32_t> colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<uint32_t> colour_;
};

// A child window showing a picture the dialog draws itself, inside a one-pixel sunken edge.
// Besides the edge the paint only copies the finished pixels (both halves of a ring).
class PictureControl final : public QWidget {
public:
    explicit PictureControl(QWidget* parent) : QWidget(parent) {}

    void setPicture(const PictureView& picture) {
        picture_ = picture;
        update();
    }
    const PictureView& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureView picture_;
};

}  // namespace dornick::ui
