#include "HostWindow.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTime>
#include <QVBoxLayout>

#include "AnalysisWindow.h"
#include "DeviceExplanation.h"

namespace dornick::host {

namespace {

constexpr qint64 kMaxMapBytes = 2048;
// One plug-in brings several events (the USB device, its interfaces, the node).
constexpr int kSettleMs = 300;

QLabel* lamp() {
    auto* l = new QLabel;
    l->setFixedSize(16, 16);
    return l;
}

}  // namespace

HostWindow::HostWindow(DornickLibrary& library, const QString& loadError, bool simulated)
    : library_(library), simulated_(simulated) {
    setObjectName(QStringLiteral("dornick-host"));
    setWindowTitle(QStringLiteral("Dornick host"));
    auto* layout = new QVBoxLayout(this);

    // Without the library nothing below can run, nor be simulated: that is said first.
    if (simulated && library_.loaded()) {
        auto* banner = new QLabel(
            QStringLiteral("Demo mode: every device is simulated; nothing reaches real hardware."));
        banner->setObjectName(QStringLiteral("demoBanner"));
        banner->setWordWrap(true);
        banner->setStyleSheet(QStringLiteral(
            "QLabel { background: #fff3c4; color: #5a4500; border: 1px solid #d9b84a;"
            " padding: 6px; font-weight: bold; }"));
        layout->addWidget(banner);
    }

    auto* libraryLine = new QLabel;
    libraryLine->setObjectName(QStringLiteral("libraryLine"));
    libraryLine->setWordWrap(true);
    libraryLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (library_.loaded())
        libraryLine->setText(QStringLiteral("Library: %1 (%2 of 10 entry points)")
                                 .arg(QString::fromStdString(library_.path()))
                                 .arg(library_.entryPointCount()));
    else
        libraryLine->setText(QStringLiteral("The library could not be loaded: %1").arg(loadError));
    if (!library_.loaded()) libraryLine->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(libraryLine);

    // Device lights.
    auto* devices = new QGroupBox(QStringLiteral("Devices"));
    auto* grid = new QGridLayout(devices);
    auto addLight = [&](Light& light, const QString& name, int row) {
        light.lamp = lamp();
        light.state = new QLabel;
        light.state->setObjectName(QStringLiteral("light%1").arg(row));
        light.state->setWordWrap(true);
        light.state->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(light.lamp, row, 0, Qt::AlignTop);
        grid->addWidget(new QLabel(name), row, 1, Qt::AlignTop);
        grid->addWidget(light.state, row, 2);
    };
    addLight(pod_, QStringLiteral("USB Interface (pod)"), 0);
    addLight(liveTuner_, QStringLiteral("Live Tuner"), 1);
    addLight(bootloader_, QStringLiteral("Live Tuner bootloader"), 2);
    grid->setColumnStretch(2, 1);
    auto* check = new QPushButton(QStringLiteral("Check devices"));
    check->setObjectName(QStringLiteral("checkDevices"));
    check->setEnabled(library_.checkUSBConnected != nullptr);
    if (library_.checkUSBConnected) buttons_.push_back(check);
    connect(check, &QPushButton::clicked, this, [this] { refreshDevices(); });
    // A check that finds what the last one found changes no light: the time says it ran.
    checkedAt_ = new QLabel;
    checkedAt_->setObjectName(QStringLiteral("checkedAt"));
    // Beside the lights rather than under them: a row less, for a screen at twice the size.
    auto* checkColumn = new QVBoxLayout;
    checkColumn->addWidget(check, 0, Qt::AlignRight);
    checkColumn->addWidget(checkedAt_, 0, Qt::AlignRight);
    checkColumn->addStretch(1);
    grid->addLayout(checkColumn, 0, 3, 3, 1);
    layout->addWidget(devices);

    // The map and its name, for the two map writes.
    auto* map = new QGroupBox(QStringLiteral("ECU map"));
    auto* form = new QFormLayout(map);
    auto* pathRow = new QHBoxLayout;
    mapPath_ = new QLineEdit;
    mapPath_->setObjectName(QStringLiteral("mapPath"));
    mapPath_->setPlaceholderText(QStringLiteral("a map file of 1 to 2048 bytes"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    connect(browse, &QPushButton::clicked, this, [this] { chooseMapFile(); });
    pathRow->addWidget(mapPath_);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("Map file:"), pathRow);
    mapName_ = new QLineEdit;
    mapName_->setObjectName(QStringLiteral("mapName"));
    mapName_->setPlaceholderText(QStringLiteral("the name stored with the map"));
    form->addRow(QStringLiteral("Map name:"), mapName_);
    nameLength_ = new QLabel;
    nameLength_->setObjectName(QStringLiteral("nameLength"));
    nameLength_->setWordWrap(true);
    form->addRow(QString(), nameLength_);
    // Kept to the rows it needs: at twice the size the window must still fit a 1080-line screen.
    form->setVerticalSpacing(std::min(form->verticalSpacing(), 4));
    connect(mapName_, &QLineEdit::textChanged, this, [this] { showNameLength(); });
    showNameLength();
    auto* mapButtons = new QHBoxLayout;
    mapButtons->addWidget(operationButton(
        QStringLiteral("Write Map to USB Interface"), "WriteMapToPod", library_.writeMapToPod,
        Needs::Pod, [this] {
            writeMap(QStringLiteral("Write Map to USB Interface"), library_.writeMapToPod);
        }));
    mapButtons->addWidget(operationButton(
        QStringLiteral("Write Map to Live Tuner"), "WriteMapToLiveTuner",
        library_.writeMapToLiveTuner, Needs::LiveTuner, [this] {
            writeMap(QStringLiteral("Write Map to Live Tuner"), library_.writeMapToLiveTuner);
        }));
    form->addRow(mapButtons);
    layout->addWidget(map);

    // The other operations.
    auto* ops = new QGroupBox(QStringLiteral("Operations"));
    auto* opsGrid = new QGridLayout(ops);
    struct Op {
        const char* text;
        const char* exportName;
        int (*fn)();
        Needs needs;
    };
    const Op operations[] = {
        {"Flash ECU Firmware", "WriteFlash", library_.writeFlash, Needs::Pod},
        {"Copy ECU Firmware to Live Tuner", "WriteFlashLiveTuner", library_.writeFlashLiveTuner,
         Needs::LiveTuner},
        {"Update Live Tuner Firmware", "LiveUpdateFirmware", library_.liveUpdateFirmware,
         Needs::LiveTuner},
        {"Remote Access", "LiveRemoteAccess", library_.liveRemoteAccess, Needs::LiveTuner},
        {"Download Logs", "LiveDownloadLogs", library_.liveDownloadLogs, Needs::LiveTuner},
        {"Playback / Live Data", "LivePlaybackData", library_.livePlaybackData, Needs::File},
        {"Export Log as CSV", "ExportLiveTunerLog", library_.exportLiveTunerLog, Needs::File},
    };
    int i = 0;
    for (const Op& op : operations) {
        int (*fn)() = op.fn;
        const QString text = QString::fromLatin1(op.text);
        auto* b = operationButton(text, op.exportName, fn != nullptr, op.needs,
                                  [this, fn, text] { runOperation(text, fn); });
        // Three a row: a row less to fit a screen at twice the size.
        opsGrid->addWidget(b, i / 3, i % 3);
        ++i;
    }
    // Log analysis reads log files itself: it needs neither a device nor the library.
    auto* analyse = new QPushButton(QStringLiteral("Analyse Log"));
    analyse->setObjectName(QStringLiteral("analyseLog"));
    analyse->setToolTip(QStringLiteral(
        "Statistics, histogram, scatter, map cells and two runs compared, from a log file"));
    connect(analyse, &QPushButton::clicked, this, [this] { openAnalysis(); });
    opsGrid->addWidget(analyse, i / 3, i % 3);
    layout->addWidget(ops);

    status_ = new QLabel(library_.loaded()
                             ? QStringLiteral("Ready.")
                             : QStringLiteral("Nothing can run without the library: start the "
                                              "host with --library PATH."));
    status_->setObjectName(QStringLiteral("status"));
    // A longer outcome wraps: it never widens the window.
    status_->setWordWrap(true);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(status_);
    layout->addStretch(1);

    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { refreshDevices(); });
    monitor_.changed = [this] { devicesChanged(); };

    refreshDevices();
}

HostWindow::~HostWindow() = default;

void HostWindow::openAnalysis() {
    showAnalysis();
    analysis_->chooseFile();
}

void HostWindow::showAnalysis() {
    if (!analysis_) analysis_ = std::make_unique<AnalysisWindow>();
    analysis_->show();
    analysis_->raise();
}

void HostWindow::openGivenFile(const QString& path) {
    const QFileInfo file(path);
    const QString suffix = file.suffix().toLower();
    if (suffix == QLatin1String("ltl")) {
        showAnalysis();
        // The analysis window says itself when the file cannot be read.
        analysis_->openFile(file.absoluteFilePath());
        status_->setText(QStringLiteral("%1 is open in Analyse Log. Playback / Live Data and Export "
                                        "Log as CSV read it too: choose it in their file dialog.")
                             .arg(file.fileName()));
    } else if (suffix == QLatin1String("dud")) {
        status_->setText(QStringLiteral("%1 is a firmware file (in %2): Flash ECU Firmware or Copy "
                                        "ECU Firmware to Live Tuner for an ECU's, Update Live Tuner "
                                        "Firmware for the Live Tuner's own; each asks for it in "
                                        "its file dialog.")
                             .arg(file.fileName(), file.absolutePath()));
    } else {
        status_->setText(QStringLiteral("%1: the host opens .ltl log files and .dud firmware files.")
                             .arg(file.fileName()));
    }
}

void HostWindow::devicesChanged() {
    if (!library_.checkUSBConnected) return;
    settle_.start();
}

void HostWindow::refreshIfPending() {
    if (refreshPending_) devicesChanged();
}

QPushButton* HostWindow::operationButton(const QString& text, const char* exportName, bool present,
                                         Needs needs, std::function<void()> call) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(exportName));
    b->setEnabled(present);
    if (present) buttons_.push_back(b);
    explained_.push_back({b, needs, present});
    connect(b, &QPushButton::clicked, this, [call] { call(); });
    return b;
}

void HostWindow::explainButtons(int pod, int liveTuner) {
    for (const Explained& e : explained_) {
        QString tip;
        if (!e.present) {
            tip = QStringLiteral("Not in this library yet.");
        } else if (e.needs == Needs::File) {
            tip =
                QStringLiteral("Works on a log file; the Live Tuner is needed only for live data.");
        } else {
            const QString device = e.needs == Needs::Pod ? QStringLiteral("the USB Interface")
                                                         : QStringLiteral("the Live Tuner");
            const int attached = e.needs == Needs::Pod ? pod : liveTuner;
            if (attached > 0)
                tip = QStringLiteral("Needs %1, which is connected.").arg(device);
            else if (attached == 0)
                tip = QStringLiteral(
                          "Needs %1, which is not connected now: the operation will "
                          "say so.")
                          .arg(device);
            else
                tip = QStringLiteral("Needs %1.").arg(device);
        }
        e.button->setToolTip(tip);
    }
}

void HostWindow::showNameLength() {
    // A name block carries the block's data bytes: 512 with the Live Tuner's 528-byte blocks.
    const int length = mapName_->text().toLocal8Bit().size();
    // One line either way: at twice the size the window must still fit a 1080-line screen.
    const QString text =
        length > 512
            ? QStringLiteral("%1 characters: the Live Tuner keeps the first 512, the USB "
                             "Interface none.")
                  .arg(length)
            : QStringLiteral("%1 of the Live Tuner's 512 characters; the USB Interface keeps "
                             "no name.")
                  .arg(length);
    nameLength_->setText(text);
    nameLength_->setStyleSheet(length > 512 ? QStringLiteral("color: #b00000;") : QString());
}

void HostWindow::setBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* b : buttons_) b->setEnabled(!busy);
}

// Calls one export; the library shows its own dialog and outcome. Exports must not overlap, so
// the device probe waits meanwhile.
void HostWindow::runOperation(const QString& text, const std::function<int()>& call) {
    if (busy_ || !call) return;
    setBusy(true);
    status_->setText(QStringLiteral("%1 is running in the library's window ...").arg(text));
    // The entry points return a fixed value whatever happened: the outcome was the library's
    // to show, and it did, in its own window.
    (void)call();
    status_->setText(QStringLiteral("%1 ended at %2. Its outcome was shown in the library's own "
                                    "window.")
                         .arg(text, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    setBusy(false);
    // The devices may have changed with the operation: this also covers any refresh that
    // waited for it.
    refreshDevices();
}

void HostWindow::chooseMapFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Choose a map file"), mapPath_->text());
    if (path.isEmpty()) return;
    mapPath_->setText(path);
    if (mapName_->text().isEmpty()) mapName_->setText(QFileInfo(path).fileName());
}

void HostWindow::writeMap(const QString& text, decltype(&::WriteMapToPod) write) {
    if (busy_ || !write) return;
    const QString path = mapPath_->text().trimmed();
    if (path.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("No map file"),
                             QStringLiteral("Choose a map file first."));
        return;
    }
    QFile file(path);
    // Read at most one byte more than a map may hold: enough to know it is too large.
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(
            this, QStringLiteral("Map file"),
            QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.read(kMaxMapBytes + 1);
    const qint64 size = std::max<qint64>(file.size(), bytes.size());
    if (bytes.isEmpty() || bytes.size() > kMaxMapBytes) {
        QMessageBox::warning(this, QStringLiteral("Map file"),
                             QStringLiteral("\"%1\" holds %2 bytes; a map holds 1 to %3 bytes. "
                                            "Nothing was written.")
                                 .arg(path)
                                 .arg(size)
                                 .arg(kMaxMapBytes));
        return;
    }
    CByteArray map(bytes.begin(), bytes.end());
    QString name = mapName_->text();
    if (name.isEmpty()) name = QFileInfo(path).fileName();
    const std::string nameBytes = name.toLocal8Bit().toStdString();
    runOperation(text, [&] { return write(map, nameBytes); });
}

void HostWindow::setLight(Light& light, int connected, const QString& why, bool needsFirmware) {
    QString colour, text;
    if (connected > 0 && needsFirmware) {
        colour = QStringLiteral("#e0a030");
        text = QStringLiteral("in its bootloader: needs firmware");
    } else if (connected < 0) {
        colour = QStringLiteral("#b0b0b0");
        text = library_.loaded() ? QStringLiteral("unknown: this library cannot probe devices")
                                 : QStringLiteral("unknown: no library loaded");
    } else if (connected) {
        colour = QStringLiteral("#2fb344");
        text = QStringLiteral("connected");
    } else if (!why.isEmpty()) {
        colour = QStringLiteral("#e0a030");
        text = QStringLiteral("not connected: ") + why;
    } else {
        colour = QStringLiteral("#d8d8d8");
        text = QStringLiteral("not connected");
    }
    light.lamp->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid #707070; border-radius: 8px; }")
            .arg(colour));
    light.state->setText(text);
}

void HostWindow::refreshDevices() {
    if (!library_.checkUSBConnected) {
        setLight(pod_, -1);
        setLight(liveTuner_, -1);
        setLight(bootloader_, -1);
        explainButtons(-1, -1);
        return;
    }
    // Exports must not overlap; the question is asked again once the running one ended.
    if (busy_) {
        refreshPending_ = true;
        return;
    }
    refreshPending_ = false;
    settle_.stop();
    // The probe may run the Live Tuner's firmware update, a dialog of its own, during which
    // devices leave and arrive: what udev reports meanwhile is asked about afterwards.
    setBusy(true);
    int pod = 0, tuner = 0, boot = 0;
    library_.checkUSBConnected(&pod, &tuner, &boot);
    setBusy(false);
    checkedAt_->setText(QStringLiteral("Last checked at %1")
                            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    // A light that is off while its device is on the bus says why, rather than leave the user
    // guessing (no permission, another program holding it).
    std::vector<AttachedDevice> seen;
    if (!simulated_ && (pod == 0 || tuner == 0)) seen = ListAttachedDevices(Probe::kOpen);
    setLight(pod_, pod != 0, pod ? QString() : ExplainAbsent(DeviceKind::Pod, seen));
    setLight(liveTuner_, tuner != 0,
             tuner ? QString() : ExplainAbsent(DeviceKind::LiveTuner, seen));
    // A Live Tuner waiting in its bootloader has no firmware to run until it is given one.
    setLight(bootloader_, boot != 0,
             boot || tuner ? QString() : ExplainAbsent(DeviceKind::Bootloader, seen), true);
    explainButtons(pod, tuner);
    refreshIfPending();
}

}  // namespace dornick::host
