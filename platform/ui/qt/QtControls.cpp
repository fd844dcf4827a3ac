/*
 * Builds the Qt widget for each control kind in a dialog template and paints the two custom
 * controls. CreateControl maps template kind and style bits to a widget and its initial settings.
 * ColourSwatch fills its frame with an optional colour, and PictureControl draws a dialog-owned
 * ring-buffered picture inside a sunken edge without copying the pixels. Texts pass through toQt,
 * which decodes them with the local 8-bit encoding.
 */
#include "platform/ui/qt/QtControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

namespace dornick::ui {

namespace {

QString toQt(const std::string& s) {
    // The length is passed explicitly, so the whole string is decoded without relying on a
    // terminating null.
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}

Qt::Alignment labelAlignment(unsigned style) {
    Qt::Alignment h = Qt::AlignLeft;
    if (style & AlignRight) h = Qt::AlignRight;
    // Centre is tested after right, so a style with both bits set is centred.
    if (style & AlignCenter) h = Qt::AlignHCenter;
    return h | Qt::AlignVCenter;
}

// A template line is 8 dialog units high; a static with room for two wraps its text.
constexpr int kLineUnits = 8;

}  // namespace

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Mid));
    // The frame is drawn one pixel inside the right and bottom edges, because a QRect's right and
    // bottom are its last pixels.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (colour_) {
        const uint32_t c = *colour_;
        p.fillRect(r.adjusted(1, 1, -1, -1),
                   QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
}

void PictureControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The platform's static edge: shadow above and to the left, light below and to the right.
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const PictureView& v = picture_;
    if (!v.pixels || v.width <= 0 || v.height <= 0) return;
    // Clipping keeps a picture larger than the control inside the one-pixel edge.
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    // The ring's start column is reduced into 0..width-1 even when negative.
    const int first = ((v.firstColumn % v.width) + v.width) % v.width;
    // The stride is in pixels; QImage wants bytes, four per pixel.
    const qsizetype bytesPerLine = qsizetype(v.stride) * 4;
    // The ring's two halves side by side, wrapped without copying the pixels.
    const QImage right(reinterpret_cast<const uchar*>(v.pixels + first), v.width - first, v.height,
                       bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    p.drawImage(1, 1, right);
    if (first > 0) {
        const QImage left(reinterpret_cast<const uchar*>(v.pixels), first, v.height, bytesPerLine,
                          QImage::Format_ARGB32_Premultiplied);
        // The columns before `first` are drawn to the right of the first part, completing the
        // picture in order.
        p.drawImage(1 + v.width - first, 1, left);
    }
}

QWidget* CreateControl(const ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
        case ControlKind::Static: {
            // A sunken static becomes a colour swatch; its text is not shown.
            if (c.style & Sunken) return new ColourSwatch(parent);
            auto* l = new QLabel(toQt(c.text), parent);
            l->setTextFormat(Qt::PlainText);
            // Texts wrap, from the top, where the template leaves room for more than one line.
            const bool lines = c.height >= 2 * kLineUnits;
            l->setWordWrap(lines);
            l->setAlignment(lines ? (labelAlignment(c.style) & ~Qt::AlignVCenter) | Qt::AlignTop
                                  : labelAlignment(c.style));
            return l;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = new QPushButton(toQt(c.text), parent);
            // With auto-default off, focusing another button does not make it the default, so only
            // the template's default button answers Enter.
            b->setAutoDefault(false);
            b->setDefault(c.kind == ControlKind::DefPushButton);
            return b;
        }
        case ControlKind::CheckBox: {
            auto* b = new DialogCheckBox(toQt(c.text), parent);
            b->setTristate((c.style & ThreeState) != 0);
            return b;
        }
        case ControlKind::RadioButton: {
            auto* b = new DialogRadioButton(parent);
            b->setText(toQt(c.text));
            return b;
        }
        case ControlKind::ProgressBar: {
            auto* p = new QProgressBar(parent);
            p->setTextVisible(false);
            // The bar's range is 0..100, so it is fed whole percent values.
            p->setRange(0, 100);
            p->setValue(0);
            return p;
        }
        case ControlKind::ComboBox:
        case ControlKind::DropDownList: {
            auto* cb = new QComboBox(parent);
            const bool editable = c.kind == ControlKind::ComboBox;
            cb->setEditable(editable);
            // Roughly one visible item per 10 units of template height, at least 5: a height of
            // 100 shows 10 items.
            cb->setMaxVisibleItems(std::max(5, c.height / 10));
            if (editable) {
                // Text typed into an editable box is never added to its list.
                cb->setInsertPolicy(QComboBox::NoInsert);
                // A field without a list shows no arrow.
                if (!(c.style & VScroll))
                    cb->setStyleSheet(QStringLiteral(
                        "QComboBox { border: 1px solid palette(mid); border-radius: 2px;"
                        " padding: 1px 3px; background: palette(base); }"
                        "QComboBox:disabled { background: palette(window); color: palette(text); }"
                        "QComboBox::drop-down { width: 0px; border: none; }"
                        "QComboBox::down-arrow { image: none; }"));
            }
            return cb;
        }
        case ControlKind::HScrollBar: {
            auto* sb = new QScrollBar(Qt::Horizontal, parent);
            // The bar moves only where the dialog puts it, as on the platform.
            sb->setTracking(false);
            sb->setRange(0, 100);
            return sb;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(toQt(c.text), parent);
    }
    // A kind not handled above gets an empty label, so the caller always receives a widget.
    return new QLabel(parent);
}

}  // namespace dornick::ui
