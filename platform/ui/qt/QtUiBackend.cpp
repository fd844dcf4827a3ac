#include "platform/ui/qt/QtUiBackend.h"

#include <locale.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/ui/qt/QtDialogWindow.h"

namespace dornick::ui {

namespace {

QString toQt(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}

// An application object sets the process locale from the environment (the host's or ours):
// under a German desktop printf would write "44,3". The library prints its numbers in the "C"
// locale, as its texts are written: the calling thread uses it for the call, and gets its own
// back after.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}
locale_t g_callerLocale = locale_t(nullptr);

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Qt's fallback that needs no display: reached only when no display we named would start.
constexpr const char* kNoDisplayPlatform = "offscreen";

// Room in a title bar beside the title: the window's icon and its buttons.
constexpr int kTitleBarAllowance = 140;

QMessageBox::Icon iconFor(unsigned flags) {
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = toQt(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty()) break;  // the closing "||"
        // The description's own "(*.x)" is dropped: Qt reads the patterns from the parentheses.
        const qsizetype paren = description.lastIndexOf(QLatin1Char('('));
        if (paren > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(paren).trimmed();
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // On this system "*.*" would miss names without a dot.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            if (!p.isEmpty()) patterns << p;
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QtUiBackend::QtUiBackend() = default;
QtUiBackend::~QtUiBackend() {
    // At process exit the application object is left to the system, with what it points at.
    (void)ownApp_.release();
    (void)args_.release();
}

std::string QtUiBackend::platformsToTry() {
    std::string platforms;
    if (envSet("QT_QPA_PLATFORM")) {
        platforms = std::getenv("QT_QPA_PLATFORM");
    } else {
        if (envSet("DISPLAY")) platforms = "xcb";
        if (envSet("WAYLAND_DISPLAY")) platforms += platforms.empty() ? "wayland" : ";wayland";
    }
    if (platforms.empty()) return platforms;
    // Qt aborts the process when none of the platforms it tries starts (a display named but
    // gone, an ended session), so the list ends with one that needs no display; landing there
    // means that no display answered.
    return platforms + ";" + kNoDisplayPlatform;
}

bool QtUiBackend::widgetsAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void QtUiBackend::beginCall() {
    if (depth_++ > 0) return;
    if (CLocale()) g_callerLocale = uselocale(CLocale());
    if (QCoreApplication::instance()) return;  // the host's: used as it is
    // Without a display that starts, no window is made.
    const std::string platforms = platformsToTry();
    if (platforms.empty()) return;
    // Qt takes "-platform" out of the arguments it is given, and keeps pointing at them.
    args_ = std::make_unique<Arguments>();
    args_->strings = {"dornick", "-platform", platforms};
    for (std::string& a : args_->strings) args_->argv.push_back(a.data());
    args_->argv.push_back(nullptr);
    args_->argc = int(args_->strings.size());
    ownApp_ = std::make_unique<QApplication>(args_->argc, args_->argv.data());
    const bool fallback = QGuiApplication::platformName() == QLatin1String(kNoDisplayPlatform);
    const std::string asked = platforms.substr(0, platforms.rfind(';'));
    if (fallback && asked.find(kNoDisplayPlatform) == std::string::npos) {
        ownApp_.reset();
        return;
    }
    ownApp_->setQuitOnLastWindowClosed(false);
}

void QtUiBackend::endCall() {
    if (depth_ == 0 || --depth_ > 0) return;
    ownApp_.reset();
    if (g_callerLocale) uselocale(std::exchange(g_callerLocale, locale_t(nullptr)));
}

QWidget* QtUiBackend::parentWidget(DialogWindow* parent) const {
    if (QtDialogWindow* w = QtDialogWindow::from(parent)) return w->dialog();
    return QApplication::activeWindow();
}

std::unique_ptr<DialogWindow> QtUiBackend::createWindow(Dialog& owner, const DialogTemplate& tpl,
                                                        DialogWindow* parent) {
    if (!widgetsAvailable()) {
        std::fprintf(stderr, "dornick: cannot show \"%s\": no display is available\n",
                     tpl.title.c_str());
        return nullptr;
    }
    return std::make_unique<QtDialogWindow>(owner, tpl, parentWidget(parent));
}

int QtUiBackend::showMessageBox(DialogWindow* parent, const std::string& text,
                                const std::string& title, unsigned flags,
                                const std::string& detail) {
    const unsigned buttons = flags & 0x0F;
    if (!widgetsAvailable()) {
        std::fprintf(stderr, "dornick: %s: %s%s%s\n", messageBoxTitle(title).c_str(), text.c_str(),
                     detail.empty() ? "" : "\n", detail.c_str());
        return buttons == MB_RETRYCANCEL ? IDCANCEL : IDNO;
    }
    QMessageBox::StandardButtons choices = QMessageBox::Ok;
    QMessageBox::StandardButton preferred = QMessageBox::Ok;
    if (buttons == MB_YESNO) {
        choices = QMessageBox::Yes | QMessageBox::No;
        preferred = (flags & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes;
    } else if (buttons == MB_RETRYCANCEL) {
        choices = QMessageBox::Retry | QMessageBox::Cancel;
        preferred = (flags & MB_DEFBUTTON2) ? QMessageBox::Cancel : QMessageBox::Retry;
    }
    QMessageBox box(iconFor(flags), toQt(messageBoxTitle(title)), toQt(text), choices,
                    parentWidget(parent));
    box.setObjectName(QStringLiteral("messagebox"));
    box.setDefaultButton(preferred);
    if (!detail.empty()) box.setInformativeText(toQt(detail));
    // The box is never narrower than its title needs, so that a window manager does not cut it
    // ("Unable to Load ..." must read whole). A message box sizes itself from its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int width =
            QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarAllowance;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Timers of the dialogs keep firing in this loop.
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (buttons == MB_YESNO) return clicked == box.button(QMessageBox::Yes) ? IDYES : IDNO;
    if (buttons == MB_RETRYCANCEL)
        return clicked == box.button(QMessageBox::Retry) ? IDRETRY : IDCANCEL;
    return IDOK;
}

void QtUiBackend::dismissPrompts(DialogWindow* parent) {
    QtDialogWindow* w = QtDialogWindow::from(parent);
    if (!w) return;
    // done() hides the box at once; its loop returns when control gets back to it.
    for (QMessageBox* box :
         w->dialog()->findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (box->isVisible()) box->done(QMessageBox::No);
}

std::optional<std::string> QtUiBackend::fileDialog(DialogWindow* parent,
                                                   const FileDialogRequest& request) {
    if (!widgetsAvailable()) {
        std::fprintf(stderr, "dornick: cannot ask for a file: no display is available\n");
        return std::nullopt;
    }
    QFileDialog dialog(parentWidget(parent));
    dialog.setObjectName(QStringLiteral("filedialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    const QString filter = QtFileFilter(request.filter);
    if (!filter.isEmpty()) dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    if (!request.initialFolder.empty()) dialog.setDirectory(toQt(request.initialFolder));
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    QString suffix = toQt(request.defaultExtension);
    while (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!request.initialName.empty()) dialog.selectFile(toQt(request.initialName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first().toLocal8Bit().toStdString();
}

UiBackend* qtUiBackend() {
    static QtUiBackend backend;
    return &backend;
}

}  // namespace dornick::ui
