// Every dialog template becomes a window whose controls can be found by id, have the right
// kind and text, and do not cover one another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <map>
#include <set>

#include "QtTestSupport.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/qt/QtControls.h"
#include "platform/ui/qt/QtDialogLayout.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

using namespace dornick;
using namespace dornick::qttest;

namespace {

// Members are destroyed in reverse order, so the window is torn down before the ProbeDialog it was
// built for. `qt` does not own anything: it points into `window` and stays null when the template
// id is unknown or the window is not a Qt dialog window.
struct Built {
    std::unique_ptr<ProbeDialog> owner;
    std::unique_ptr<ui::DialogWindow> window;
    ui::QtDialogWindow* qt = nullptr;
};

// An unknown template id returns a Built whose `window` and `qt` are both null. Every test checks
// `qt` against null before using it, so a missing template fails the test instead of crashing it.
Built build(int templateId) {
    Built b;
    b.owner = std::make_unique<ProbeDialog>(templateId);
    const DialogTemplate* tpl = FindDialogTemplate(templateId);
    if (!tpl) return b;
    b.window = ui::qtUiBackend()->createWindow(*b.owner, *tpl, nullptr);
    b.qt = ui::QtDialogWindow::from(b.window.get());
    return b;
}

// Each kind maps to one widget class, plus the flag that separates look-alike kinds. DefPushButton
// needs isDefault() true and PushButton needs it false. ComboBox needs an editable QComboBox and
// DropDownList a non-editable one. A CheckBox is tristate exactly when its style has ThreeState.
bool kindMatches(const QWidget* w, const ControlTemplate& c) {
    switch (c.kind) {
        case ControlKind::Static:
            // A Static with the Sunken style must be a ColourSwatch, found with dynamic_cast. Any
            // other Static must be a QLabel.
            return (c.style & Sunken) ? dynamic_cast<const ui::ColourSwatch*>(w) != nullptr
                                      : qobject_cast<const QLabel*>(w) != nullptr;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = qobject_cast<const QPushButton*>(w);
            return b && b->isDefault() == (c.kind == ControlKind::DefPushButton);
        }
        case ControlKind::CheckBox: {
            auto* b = qobject_cast<const QCheckBox*>(w);
            return b && b->isTristate() == ((c.style & ThreeState) != 0);
        }
        case ControlKind::RadioButton: {
            auto* b = qobject_cast<const QRadioButton*>(w);
            // Radio buttons must have auto-exclusivity switched off. A radio button that is
            // auto-exclusive fails the match.
            return b && !b->autoExclusive();
        }
        case ControlKind::ProgressBar:
            return qobject_cast<const QProgressBar*>(w) != nullptr;
        case ControlKind::ComboBox:
        case ControlKind::DropDownList: {
            auto* b = qobject_cast<const QComboBox*>(w);
            return b && b->isEditable() == (c.kind == ControlKind::ComboBox);
        }
        case ControlKind::HScrollBar: {
            auto* b = qobject_cast<const QScrollBar*>(w);
            return b && b->orientation() == Qt::Horizontal;
        }
        case ControlKind::GroupBox:
            return qobject_cast<const QGroupBox*>(w) != nullptr;
    }
    // Reached only for a kind value outside the cases above, which then counts as a mismatch.
    return false;
}

}  // namespace

// For every template, the dialog's object name must be the template id in decimal, and its title
// must be the template title. The dialog must have a fixed size (minimum equal to maximum) exactly
// when Resizable is absent. It must show a close button exactly when CloseBox is set.
TEST(QtTemplates, EveryControlIsAWidgetNamedByItsId) {
    for (const DialogTemplate& tpl : AllDialogTemplates()) {
        SCOPED_TRACE(tpl.id);
        Built b = build(tpl.id);
        ASSERT_NE(nullptr, b.qt);
        QDialog* d = b.qt->dialog();
        EXPECT_EQ(QString::number(tpl.id), d->objectName());
        EXPECT_EQ(QString::fromStdString(tpl.title), d->windowTitle());
        const bool resizable = (tpl.style & Resizable) != 0;
        EXPECT_EQ(!resizable, d->minimumSize() == d->maximumSize());
        EXPECT_EQ((tpl.style & CloseBox) != 0,
                  d->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        for (const ControlTemplate& c : tpl.controls) {
            SCOPED_TRACE(c.id);
            // Only direct children are searched. A control parented to another widget, such as a
            // group box, would not be found and would fail the ASSERT.
            auto* w = d->findChild<QWidget*>(QString::number(c.id), Qt::FindDirectChildrenOnly);
            ASSERT_NE(nullptr, w);
            EXPECT_TRUE(kindMatches(w, c));
            EXPECT_EQ((c.style & Disabled) == 0, w->isEnabled());
            // Combo boxes and drop-down lists are left out of the text comparison; every other
            // kind must report its template text through the window.
            if (c.kind != ControlKind::ComboBox && c.kind != ControlKind::DropDownList) {
                EXPECT_EQ(c.text, b.window->text(c.id));
            }
        }
    }
}

// Whatever the desktop's font, nothing lies on top of anything else once the controls have their
// real pixel sizes (combo boxes and bare check boxes take the height their style needs), every
// text has the room it needs, and everything fits in the window; the playback window's content
// (its chart area to the right, scrolled into view in a narrower window) stays within the width
// it was designed for where the font leaves room for it.
TEST(QtTemplates, ControlsKeepApartAndWholeInAnyFont) {
    // QApplication::setFont changes the font for the whole application. The desktop font is saved
    // here and restored after the loop, so later tests do not run with the last size tried (20
    // px).
    const QFont desktop = QApplication::font();
    for (const int pixels : {9, 12, 16, 20}) {
        SCOPED_TRACE(std::to_string(pixels) + " px");
        QFont font = desktop;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        for (const DialogTemplate& tpl : AllDialogTemplates()) {
            SCOPED_TRACE(tpl.id);
            Built b = build(tpl.id);
            ASSERT_NE(nullptr, b.qt);
            // The allowed area starts as the template's size. For templates with maxContentWidth >
            // 0, its right edge is widened to the rightmost control, so content wider than the
            // template still counts as inside it.
            QRect area(QPoint(0, 0), b.qt->templateSize());
            std::vector<std::pair<int, QRect>> placed;
            for (const ControlTemplate& c : tpl.controls) {
                // Group boxes enclose the controls they frame, so they would overlap them. They
                // are left out of both the overlap check and the containment check.
                if (c.kind == ControlKind::GroupBox) continue;
                const QWidget* w = b.qt->control(c.id);
                const QRect r = w->geometry();
                if (tpl.maxContentWidth > 0) area.setRight(std::max(area.right(), r.right()));
                // The widget must be at least as wide as its text needs at the current font size.
                EXPECT_GE(r.width(), ui::TextWidthNeeded(c, w)) << c.id << " " << c.text;
                // Each control is checked against every control placed before it, which covers
                // every pair once.
                for (const auto& [other, otherRect] : placed)
                    EXPECT_FALSE(r.intersects(otherRect)) << c.id << " covers " << other;
                placed.push_back({c.id, r});
            }
            // Every placed rectangle must lie wholly inside the area, edges included.
            for (const auto& [id, r] : placed) EXPECT_TRUE(area.contains(r)) << id;
            // QRect::right() is inclusive, so right() + 1 is the content width from x = 0. Adding
            // the first control's left margin mirrors that margin on the right. For example, a
            // right() of 599 and a first left of 7 gives 607, which must not exceed
            // maxContentWidth. This check is skipped at 20 px.
            if (tpl.maxContentWidth > 0 && pixels <= 16) {
                EXPECT_LE(area.right() + 1 + placed.front().second.left(), tpl.maxContentWidth);
            }
        }
    }
    QApplication::setFont(desktop);
}

// The controls each dialog must hold, by id, kind and text.
TEST(QtTemplates, DialogsHoldTheirControls) {
    using K = ControlKind;
    struct Expected {
        int templateId, id;
        K kind;
        const char* text;
    };
    const Expected table[] = {
        {4003, 7007, K::Static, ""},
        {4003, 7006, K::ProgressBar, ""},
        {4003, 7015, K::PushButton, "Start Logging"},
        {4003, 7016, K::PushButton, "Stop Logging"},
        {4003, 7033, K::PushButton, "Download Logs"},
        {4003, 7020, K::PushButton, "Remote Button Press"},
        {4003, 7017, K::PushButton, "Delete All Logs"},
        {4003, 7018, K::PushButton, "Format Live Tuner"},
        {4003, 7019, K::PushButton, "ECU Firmware Update"},
        {4003, 7046, K::PushButton, "ECU ISC Calibration"},
        {4003, 7030, K::CheckBox, "Log Contains Full Diagnostics"},
        {4004, 6071, K::Static, "Output Converstion Units:"},
        {4004, 6050, K::Static, "Stream Sample Time:"},
        {4004, 5048, K::ComboBox, ""},
        {4004, 6044, K::Static, "Analog 1:"},
        {4004, 6045, K::Static, "0V ="},
        {4004, 6046, K::Static, "5V ="},
        {4004, 5043, K::ComboBox, ""},
        {4004, 6047, K::Static, "Analog 2:"},
        {4004, 6025, K::Static, "RPM:"},
        {4004, 6026, K::Static, "Manifold Air Pressure:"},
        {4004, 6020, K::Static, "Injector Duty Cycle:"},
        {4004, 6041, K::Static, "Stepper Value:"},
        {4004, 7038, K::CheckBox, "Cranking Fuel"},
        {4004, 7045, K::CheckBox, "ECU Error"},
        {4004, 6052, K::Static, "Select Log:"},
        {4004, 5050, K::DropDownList, ""},
        {4004, 7035, K::HScrollBar, ""},
        {4004, 6051, K::Static, "Select Playback Rate:"},
        {4004, 5049, K::DropDownList, ""},
        {4004, 7031, K::PushButton, "Play"},
        {4004, 7032, K::PushButton, "Stop"},
        {4004, 7034, K::RadioButton, "Stream Data from Live Tuner"},
        {4004, 7033, K::RadioButton, "Playback Log from File"},
        {4004, 7015, K::RadioButton, "Start Log to File"},
        {4004, 7016, K::RadioButton, "Stop Log to File"},
        {4004, 7030, K::CheckBox, "Log Contains Full Diagnostics"},
        {4004, 6072, K::Static, "Live Tune Control:"},
        {4004, 7021, K::PushButton, "PW1 +"},
        {4004, 7028, K::PushButton, "Shutdown ECU"},
        {4004, 7051, K::PushButton, "Adjust TPS"},
        {4004, 7048, K::PushButton, "Configure Graph"},
        {4004, 7052, K::Static, ""},
        {4004, 5053, K::Static, "Max:"},
        {4004, 5052, K::Static, "Min:"},
        {4007, 6053, K::Static, "Plot 1 Source:"},
        {4007, 5051, K::DropDownList, ""},
        {4007, 6069, K::Static, "Plot 6 Minimum:"},
        {4007, 5068, K::ComboBox, ""},
        {4007, 6070, K::Static, "Plot 6 Maximum:"},
        {4007, 9067, K::RadioButton, ""},
        {4007, 7007, K::Static, "Vertical"},
        {4007, 7008, K::Static, "Scale:"},
        {4007, 1, K::DefPushButton, "OK"},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(std::to_string(e.templateId) + "/" + std::to_string(e.id));
        // FindDialogTemplate is dereferenced without a check, so each templateId in the table must
        // exist. A missing control id fails the ASSERT.
        const ControlTemplate* c = FindDialogTemplate(e.templateId)->control(e.id);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(e.kind, c->kind);
        EXPECT_EQ(e.text, c->text);
    }

    // The whole id sets, so that nothing is missing and nothing extra crept in.
    auto idsOf = [](int templateId) {
        std::set<int> s;
        for (const ControlTemplate& c : FindDialogTemplate(templateId)->controls) s.insert(c.id);
        return s;
    };
    // Both bounds are included: range(s, 6044, 6049) adds six ids.
    auto range = [](std::set<int>& s, int first, int last) {
        for (int i = first; i <= last; ++i) s.insert(i);
    };
    // 7052: the console's notice line (why it stays open, what to do next).
    std::set<int> remote = {7007, 7009, 7010, 7011, 7047, 7013, 7014, 7008, 7006, 7015,
                            7016, 7033, 7020, 7017, 7018, 7019, 7046, 7030, 7052};
    // Comparing whole sets makes gtest report both the missing ids and the extra ones.
    EXPECT_EQ(remote, idsOf(4003));

    std::set<int> playback = {7036, 7037, 6071, 6050, 5048, 7010, 6052, 5050, 7035, 7007,
                              7008, 6051, 5049, 7031, 7032, 7034, 7033, 7015, 7016, 7030,
                              7009, 6072, 7048, 7049, 9068, 5053, 5052, 7051, 7052};
    range(playback, 6044, 6049);  // analog labels
    range(playback, 5042, 5047);  // analog fields and scale boxes
    range(playback, 6020, 6041);
    range(playback, 5020, 5041);
    range(playback, 7038, 7045);
    range(playback, 7021, 7028);
    range(playback, 9901, 9911);
    range(playback, 6054, 6070);  // plot limit texts (every third id from 6054 and 6055)
    // This removes 6056, 6059, 6062, 6065 and 6068. That leaves 12 of the 17 ids from 6054 to
    // 6070: pairs starting at 6054, 6057 and so on, up to 6069 and 6070.
    for (int id = 6056; id <= 6070; id += 3) playback.erase(id);
    range(playback, 9020, 9055);
    EXPECT_EQ(playback, idsOf(4004));

    // The OK button, id 1, sits beside 7007 and 7008. Three inclusive runs follow: 6053–6070 (18
    // ids), 5051–5068 (18 ids) and 9056–9067 (12 ids).
    std::set<int> graph = {7007, 7008, 1};
    range(graph, 6053, 6070);
    range(graph, 5051, 5068);
    range(graph, 9056, 9067);
    EXPECT_EQ(graph, idsOf(4007));
}

// Each channel's label is its graph source name with a colon, and its colour square sits
// beside its value field on the same row.
TEST(QtTemplates, PlaybackChannelRowsLineUp) {
    // std::map iterates in ascending field id, not in the order written here, so SCOPED_TRACE
    // output follows the ids.
    const std::map<int, const char*> labels = {
        {5042, "Analog 1:"},
        {5045, "Analog 2:"},
        {5025, "RPM:"},
        {5026, "Manifold Air Pressure:"},
        {5027, "Throttle Position Sensor:"},
        {5028, "Engine Coolant Temp.:"},
        {5029, "Intake Air Temp.:"},
        {5030, "Battery Voltage:"},
        {5020, "Injector Duty Cycle:"},
        {5024, "Timing Advance:"},
        {5031, "Barometer:"},
        {5021, "Injector #1 VE Adjustment:"},
        {5022, "Injector #2 VE Adjustment:"},
        {5023, "Timing Advance Adjustment:"},
        {5032, "Injector #1 Pulsewidth:"},
        {5033, "Injector #2 Pulsewidth:"},
        {5034, "Acceleration Enrichment:"},
        {5039, "Wheel Speed:"},
        {5038, "Lean VE:"},
        {5035, "Air Density:"},
        {5036, "Warmup Enrichment:"},
        {5037, "Afterstart Enrichment:"},
        {5040, "Prime Pulse:"},
        {5041, "Stepper Value:"},
    };
    // The squares by field, from the colour-square table of the playback display.
    const std::map<int, int> squares = {
        {5042, 9042}, {5045, 9043}, {5025, 9025}, {5026, 9026}, {5027, 9027}, {5028, 9028},
        {5029, 9029}, {5030, 9030}, {5020, 9020}, {5024, 9024}, {5031, 9031}, {5021, 9021},
        {5022, 9022}, {5023, 9023}, {5032, 9032}, {5033, 9033}, {5034, 9034}, {5039, 9039},
        {5038, 9038}, {5035, 9035}, {5036, 9036}, {5037, 9037}, {5040, 9040}, {5041, 9041},
    };
    Built b = build(ids::kTemplatePlayback);
    ASSERT_NE(nullptr, b.qt);
    // Each pair is read as (field, label), which is why the loop steps by two. Fields 5042 and
    // 5045 take labels 6044 and 6047. Every other field's label id is the field id plus 1000, for
    // example 5025 to 6025.
    const int labelOf[] = {5042, 6044, 5045, 6047};
    for (const auto& [field, text] : labels) {
        SCOPED_TRACE(field);
        int labelId = field + 1000;
        for (int i = 0; i < 4; i += 2)
            if (labelOf[i] == field) labelId = labelOf[i + 1];
        EXPECT_EQ(text, b.window->text(labelId));
        const QRect f = b.qt->control(field)->geometry();
        const QRect l = b.qt->control(labelId)->geometry();
        // squares.at throws std::out_of_range for a field without an entry. Both maps therefore
        // need the same keys.
        const QRect s = b.qt->control(squares.at(field))->geometry();
        // The label must end left of the field, and the field must end left of its colour square.
        EXPECT_LT(l.right(), f.left());
        EXPECT_LT(f.right(), s.left());
        // The centres of the square and of the label must fall within the field's vertical span.
        // This puts them on the field's row even when the three heights differ.
        EXPECT_TRUE(f.top() <= s.center().y() && s.center().y() <= f.bottom());
        EXPECT_TRUE(f.top() <= l.center().y() && l.center().y() <= f.bottom());
    }
}
