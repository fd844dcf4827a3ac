// The Qt dialog window as a user meets it: pictures of the dialogs, keys, clicks that reach
// the dialog without changing marks by themselves, combo boxes, scroll bars, and the end of a
// dialog from its initialisation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdlib>

#include "QtTestSupport.h"
#include "platform/ui/UiBackend.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

using namespace dornick;
using namespace dornick::qttest;
using Event = ProbeDialog::Event;

namespace {

std::unique_ptr<ui::DialogWindow> makeWindow(ProbeDialog& owner) {
    return ui::qtUiBackend()->createWindow(owner, *FindDialogTemplate(owner.templateId()), nullptr);
}

void key(QWidget* w, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Share of pixels in `r` darker than mid grey: where text has been drawn.
double inkShare(const QImage& image, const QRect& r) {
    int dark = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return all ? double(dark) / all : 0.0;
}

// Share of pixels in `r` that stand out from the window's background (greyed text included).
double markShare(const QImage& image, const QRect& r, QRgb background) {
    int marked = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 48) ++marked;
    return all ? double(marked) / all : 0.0;
}

}  // namespace

// The progress dialog shows its status lines: the widgets carry the texts and the picture
// holds ink where the lines are, and none where they were empty.
TEST(QtDialogWindow, ProgressDialogPictureShowsItsStatusLines) {
    ProbeDialog owner(ids::kTemplateProgramMap);
    auto window = makeWindow(owner);
    auto* qt = ui::QtDialogWindow::from(window.get());
    ASSERT_NE(nullptr, qt);
    const QImage blank = qt->dialog()->grab().toImage();
    window->setText(ids::kStatusLine1, "Copying ECU map ...");
    window->setText(ids::kStatusLine2, "Writing ECU map filename ...");
    window->setRange(ids::kProgress, 0, 1500);
    window->setPos(ids::kProgress, 600);
    const QImage shot = qt->dialog()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = pictureDir() + QStringLiteral("/4000-status.png");
    EXPECT_TRUE(shot.save(path));
    std::printf("picture: %s\n", qPrintable(path));

    EXPECT_EQ("Copying ECU map ...",
              qobject_cast<QLabel*>(qt->control(7007))->text().toStdString());
    EXPECT_EQ("Writing ECU map filename ...",
              qobject_cast<QLabel*>(qt->control(7008))->text().toStdString());
    EXPECT_EQ(600, window->pos(ids::kProgress));
    for (int id : {ids::kStatusLine1, ids::kStatusLine2}) {
        const QRect r = qt->control(id)->geometry();
        EXPECT_EQ(0.0, inkShare(blank, r)) << id;
        EXPECT_GT(inkShare(shot, r), 0.01) << id;
    }
    EXPECT_NE(blank, shot);
}

// Pictures of the larger dialogs with sample contents, for a person to look at.
TEST(QtDialogWindow, PicturesOfTheDialogs) {
    for (const DialogTemplate& tpl : AllDialogTemplates()) {
        ProbeDialog owner(tpl.id);
        auto window = makeWindow(owner);
        auto* qt = ui::QtDialogWindow::from(window.get());
        ASSERT_NE(nullptr, qt);
        for (const ControlTemplate& c : tpl.controls) {
            if (c.kind == ControlKind::Static && c.text.empty() && !(c.style & Sunken))
                window->setText(c.id, "Sample " + std::to_string(c.id));
            if (c.kind == ControlKind::ComboBox) window->setText(c.id, "12.5");
            if (c.kind == ControlKind::DropDownList) {
                window->addString(c.id, "Entry");
                window->setCurSel(c.id, 0);
            }
            if (c.style & Sunken) window->setColour(c.id, 0xFF6400);
        }
        // As wide as its content was designed for, as a large screen shows it.
        if (tpl.maxContentWidth > 0)
            qt->dialog()->resize(tpl.maxContentWidth, qt->dialog()->height());
        const QImage shot = qt->dialog()->grab().toImage();
        const QString path = pictureDir() + QStringLiteral("/%1.png").arg(tpl.id);
        EXPECT_TRUE(shot.save(path)) << tpl.id;
        // What a person would see: every control inside the window, and ink wherever a
        // control carries text.
        const QRect inside = qt->dialog()->rect();
        const QRgb background = qt->dialog()->palette().color(QPalette::Window).rgb();
        for (const ControlTemplate& c : tpl.controls) {
            SCOPED_TRACE(std::to_string(tpl.id) + "/" + std::to_string(c.id));
            const QRect r = qt->control(c.id)->geometry();
            EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x"
                                            << r.height();
            // Labels got a sample text above; buttons and boxes keep the template's.
            const bool labelled = c.kind == ControlKind::Static ? !(c.style & Sunken)
                                  : c.kind != ControlKind::ComboBox &&
                                        c.kind != ControlKind::DropDownList &&
                                        c.kind != ControlKind::ProgressBar &&
                                        c.kind != ControlKind::HScrollBar && !c.text.empty();
            if (labelled) {
                // The picture is in device pixels (twice the widgets' at 200 % scaling).
                const qreal dpr = shot.devicePixelRatio();
                const QRect seen = r.intersected(inside);
                const QRect pixels(QPoint(int(seen.x() * dpr), int(seen.y() * dpr)),
                                   QSize(int(seen.width() * dpr), int(seen.height() * dpr)));
                EXPECT_GT(markShare(shot, pixels, background), 0.002);
            }
        }
    }
}

TEST(QtDialogWindow, EndedDuringInitialisationIsNeverShown) {
    ProbeDialog dlg(ids::kTemplateProgramMap);
    bool shown = false;
    dlg.onInit = [&](ProbeDialog& d) {
        shown = d.qt()->dialog()->isVisible();
        d.EndDialog(5);
    };
    Driver guard([] { return false; }, 5000);
    EXPECT_EQ(5, dlg.DoModal());
    EXPECT_FALSE(shown);
    EXPECT_FALSE(guard.gaveUp());
}

// Escape and the close box mean Cancel; Enter means OK, or the default button where there is
// one. The dialog decides whether the window closes.
TEST(QtDialogWindow, KeysAndCloseBoxReachTheHandlers) {
    struct Case {
        int templateId;
        std::function<void(QDialog*)> act;
        Event expected;
    };
    const Case cases[] = {
        {4000, [](QDialog* d) { key(d, Qt::Key_Escape); }, {"cancel"}},
        {4000, [](QDialog* d) { key(d, Qt::Key_Return); }, {"ok"}},
        {4003, [](QDialog* d) { d->close(); }, {"cancel"}},
        // The graph dialog's default button is OK (id 1).
        {4007, [](QDialog* d) { key(d, Qt::Key_Enter); }, {"ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        ProbeDialog dlg(c.templateId);
        dlg.endOnCancel = false;
        int step = 0;
        Driver driver([&] {
            QDialog* d = dlg.qt() ? dlg.qt()->dialog() : nullptr;
            if (!d || !d->isVisible()) return false;
            if (step++ == 0) {
                c.act(d);
                // A dialog that ignores Cancel stays open.
                if (c.expected.what == "cancel") {
                    EXPECT_TRUE(d->isVisible());
                    dlg.EndDialog(ui::IDCANCEL);
                }
            }
            return true;
        });
        dlg.DoModal();
        EXPECT_FALSE(driver.gaveUp());
        ASSERT_FALSE(dlg.events.empty());
        EXPECT_EQ(c.expected, dlg.events.front());
    }
}

// Check boxes and radio buttons whose marks the dialog sets: a click is a command and
// leaves the mark alone; the dialog's SetCheck shows.
TEST(QtDialogWindow, ClicksDoNotToggleMarks) {
    struct Case {
        int templateId, id, setTo;
    };
    const Case cases[] = {
        {4003, 7030, ui::Checked}, {4004, 7030, ui::Checked},       {4004, 7034, ui::Checked},
        {4004, 7016, ui::Checked}, {4004, 7038, ui::Indeterminate}, {4007, 9063, ui::Checked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.templateId) + "/" + std::to_string(c.id));
        ProbeDialog owner(c.templateId);
        auto window = makeWindow(owner);
        auto* button =
            qobject_cast<QAbstractButton*>(ui::QtDialogWindow::from(window.get())->control(c.id));
        ASSERT_NE(nullptr, button);
        button->setEnabled(true);
        button->click();
        EXPECT_EQ(ui::Unchecked, window->check(c.id));
        window->setCheck(c.id, c.setTo);
        EXPECT_EQ(c.setTo, window->check(c.id));
        button->click();
        EXPECT_EQ(c.setTo, window->check(c.id));
        const std::vector<Event> expected = {{"command", c.id}, {"command", c.id}};
        EXPECT_EQ(expected, owner.events);
    }
}

// Radio buttons are not grouped by the toolkit: checking one leaves the others as they are.
TEST(QtDialogWindow, RadioButtonsAreIndependent) {
    ProbeDialog owner(ids::kTemplateGraph);
    auto window = makeWindow(owner);
    window->setCheck(ids::graph::ScaleRadio(1), ui::Checked);
    window->setCheck(ids::graph::ScaleRadio(2), ui::Checked);
    EXPECT_EQ(ui::Checked, window->check(ids::graph::ScaleRadio(1)));
    EXPECT_EQ(ui::Checked, window->check(ids::graph::ScaleRadio(2)));
}

// Typing reports an edit change, picking an entry a selection change; what the dialog itself
// writes reports nothing.
TEST(QtDialogWindow, ComboBoxesReportUserChangesOnly) {
    ProbeDialog owner(ids::kTemplateGraph);
    auto window = makeWindow(owner);
    auto* qt = ui::QtDialogWindow::from(window.get());
    const int source = ids::graph::Source(1), minimum = ids::graph::Minimum(1);
    for (const char* s : {"Analog 1", "Analog 2", "RPM"}) window->addString(source, s);
    // Filling a list selects nothing.
    EXPECT_EQ(-1, window->curSel(source));
    EXPECT_EQ("", window->text(source));
    window->resetContent(source);
    for (const char* s : {"", "Analog 1", "Analog 2", "RPM"}) window->addString(source, s);
    window->setCurSel(source, 0);
    window->setText(minimum, "typed");
    window->addString(minimum, "0");
    EXPECT_EQ("typed", window->text(minimum));
    window->setCurSel(minimum, 0);
    EXPECT_EQ("0", window->text(minimum));
    window->setText(minimum, "15");
    EXPECT_EQ("15", window->text(minimum));
    EXPECT_TRUE(owner.events.empty());

    key(qt->control(source), Qt::Key_Down);
    EXPECT_EQ(1, window->curSel(source));
    EXPECT_EQ("Analog 1", window->text(source));
    auto* edit = qobject_cast<QComboBox*>(qt->control(minimum))->lineEdit();
    edit->end(false);
    key(edit, Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ("155", window->text(minimum));
    const std::vector<Event> expected = {{"selchange", source}, {"editchange", minimum}};
    EXPECT_EQ(expected, owner.events);
    EXPECT_EQ(4, window->itemCount(source));
    window->resetContent(minimum);
    EXPECT_EQ(0, window->itemCount(minimum));
    EXPECT_EQ("", window->text(minimum));
}

TEST(QtDialogWindow, LeavingALimitBoxReportsTheFocusLoss) {
    ProbeDialog dlg(ids::kTemplateGraph);
    const int minimum = ids::graph::Minimum(2), maximum = ids::graph::Maximum(2);
    int step = 0;
    Driver driver([&] {
        QDialog* d = dlg.qt() ? dlg.qt()->dialog() : nullptr;
        if (!d || !d->isVisible()) return false;
        switch (step++) {
            case 0:
                d->activateWindow();
                dlg.qt()->control(minimum)->setFocus(Qt::TabFocusReason);
                return false;
            case 1:
                dlg.qt()->control(maximum)->setFocus(Qt::TabFocusReason);
                return false;
            case 2:
                return false;  // the report is delivered once focus has settled
            default:
                dlg.EndDialog(ui::IDOK);
                return true;
        }
    });
    dlg.DoModal();
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), Event{"killfocus", minimum}),
              dlg.events.end());
    EXPECT_EQ(std::find(dlg.events.begin(), dlg.events.end(), Event{"killfocus", maximum}),
              dlg.events.end());
}

// The scroll bar reports the user's actions with the platform's codes, each followed by the
// end of scrolling, and stays where the dialog puts it.
TEST(QtDialogWindow, ScrollBarReportsActionsAndStaysWhereTheDialogPutsIt) {
    ProbeDialog owner(ids::kTemplatePlayback);
    auto window = makeWindow(owner);
    const int id = ids::playback::kPosition;
    auto* bar = qobject_cast<QScrollBar*>(ui::QtDialogWindow::from(window.get())->control(id));
    ASSERT_NE(nullptr, bar);
    // A log of 40 steps: range 0..43, page 4, reachable 0..40.
    window->setRange(id, 0, 43);
    window->setPage(id, 4);
    window->setPos(id, 10);
    int minimum, maximum, page;
    window->range(id, minimum, maximum, page);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(43, maximum);
    EXPECT_EQ(4, page);
    window->setPos(id, 99);
    EXPECT_EQ(40, window->pos(id));
    window->setPos(id, 10);

    // A dialog that ignores the action: the bar does not move.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(10, window->pos(id));
    EXPECT_EQ(10, bar->value());

    // A dialog that moves it by a page.
    owner.onScroll = [&](ProbeDialog&, int, int code, int) {
        if (code == ui::SB_PAGERIGHT) window->setPos(id, window->pos(id) + 4);
    };
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(14, window->pos(id));
    EXPECT_EQ(14, bar->value());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);

    const std::vector<int> codes = {ui::SB_LINERIGHT, ui::SB_ENDSCROLL, ui::SB_PAGERIGHT,
                                    ui::SB_ENDSCROLL, ui::SB_LEFT,      ui::SB_ENDSCROLL};
    std::vector<int> seen;
    for (const Event& e : owner.events) {
        EXPECT_EQ("scroll", e.what);
        EXPECT_EQ(id, e.id);
        seen.push_back(e.code);
    }
    EXPECT_EQ(codes, seen);
}

TEST(QtDialogWindow, ButtonsAreCommandsAndOkIsOk) {
    ProbeDialog owner(ids::kTemplateRemoteAccess);
    auto window = makeWindow(owner);
    auto* qt = ui::QtDialogWindow::from(window.get());
    qobject_cast<QAbstractButton*>(qt->control(ids::remote::kDeleteLogs))->click();
    window->setEnabled(ids::remote::kStopLogging, false);
    EXPECT_FALSE(window->isEnabled(ids::remote::kStopLogging));
    qobject_cast<QAbstractButton*>(qt->control(ids::remote::kStopLogging))->click();

    ProbeDialog graph(ids::kTemplateGraph);
    auto graphWindow = makeWindow(graph);
    qobject_cast<QAbstractButton*>(ui::QtDialogWindow::from(graphWindow.get())->control(1))
        ->click();
    const std::vector<Event> commands = {{"command", ids::remote::kDeleteLogs}};
    const std::vector<Event> ok = {{"ok"}};
    EXPECT_EQ(commands, owner.events);
    EXPECT_EQ(ok, graph.events);
}

// Controls that a template does not hold are ignored, as the platform ignores a missing item.
TEST(QtDialogWindow, UnknownControlsAreIgnored) {
    ProbeDialog owner(ids::kTemplateProgramMap);
    auto window = makeWindow(owner);
    window->setText(1234, "x");
    window->setPos(1234, 3);
    window->setColour(1234, 0);
    EXPECT_EQ("", window->text(1234));
    EXPECT_FALSE(window->isEnabled(1234));
    EXPECT_EQ(0, window->curSel(1234) + 1);
}
