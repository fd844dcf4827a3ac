/*
 * A Qt window that loads a log file, decodes every log in it into columns, and shows the chosen
 * logs in five tabs: statistics, histogram, scatter, cells and a two-run comparison. openFile and
 * openSecondFile load through read and decode into local copies, and keep them in file_/logs_ or
 * second_/secondLogs_ only when both steps succeed. Each change of a control calls refresh, which
 * rebuilds only the visible tab from the combo boxes' current texts and then saves those texts to
 * QSettings. Derived-channel definitions are evaluated over both runs' columns, and the previous
 * derived columns come back if any evaluation fails. restoreSettings sets restoring_ so that the
 * signals it fires neither refresh nor save.
 */
#include "AnalysisWindow.h"

#include <algorithm>
#include <utility>

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/ChannelCatalogue.h"
#include "analysis/CsvTables.h"
#include "analysis/Statistics.h"
#include "analysis/draw/FigurePainter.h"
#include "analysis/LogNumbers.h"
#include "device/BackupStore.h"
#include "platform/posix/FileIo.h"

namespace dornick::host {

using namespace dornick::analysis;

namespace {

// Room left around the window for a window manager's frame and title bar.
constexpr int kFrameAllowance = 60;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The object name is also the key under which saveSettings and restoreSettings keep the box's
// text, so no two saved boxes may share one.
QComboBox* Choice(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    // Filled after the window is first shown (a file opened on a view of logs): as wide as its
    // widest item then, not as it was empty.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Values below 100 in magnitude keep one decimal and larger ones none: 12.34 gives "12.3" and
// 123.4 gives "123".
QString CellText(double v) {
    return QString::number(v, 'f', std::abs(v) < 100 ? 1 : 0);
}

// A cells table as a grid: the highest row first, as a map reads; unvisited cells empty.
void FillCells(QTableWidget* table, const CellTable& t, bool difference) {
    table->clear();
    table->setColumnCount(static_cast<int>(t.columns()));
    table->setRowCount(static_cast<int>(t.rows()));
    QStringList columns, rows;
    for (std::size_t c = 0; c < t.columns(); ++c) columns << QString::number(t.xEdges[c]);
    // Row labels run from the last row index down to 0, so the first header label is the highest
    // row's lower edge.
    for (std::size_t r = t.rows(); r-- > 0;) rows << QString::number(t.yEdges[r]);
    table->setHorizontalHeaderLabels(columns);
    table->setVerticalHeaderLabels(rows);
    // With a value channel, a cell shows that channel's chosen statistic, and a visited cell with
    // no samples of it stays empty. Without one, the cell shows seconds.
    const bool byValue = !t.value.empty();
    double low = 0, high = 0;
    ShadedRange(t, difference, low, high);
    for (std::size_t r = 0; r < t.rows(); ++r) {
        for (std::size_t c = 0; c < t.columns(); ++c) {
            const Cell& cell = t.at(r, c);
            if (!cell.visited() || (byValue && cell.samples == 0)) continue;
            const double v = byValue ? cell.value(t.which) : cell.seconds;
            auto* item = new QTableWidgetItem(CellText(v));
            // f places v within low..high. With low 10, high 30 and v 25, f is 0.75; for a
            // difference this becomes DivergingColour(0.5). Equal bounds give every cell the
            // middle, 0.5.
            const double f = high > low ? (v - low) / (high - low) : 0.5;
            const QColor colour = difference ? DivergingColour(f * 2 - 1) : SequentialColour(f);
            item->setBackground(colour);
            // The text colour follows the background's lightness so that the number stays readable
            // on dark and light shades.
            item->setForeground(colour.lightnessF() < 0.5 ? Qt::white : Qt::black);
            item->setTextAlignment(Qt::AlignCenter);
            item->setToolTip(QStringLiteral("%1 %2 to %3, %4 %5 to %6: %7 s, %8 samples")
                                 .arg(Q(t.x)).arg(t.xEdges[c]).arg(t.xEdges[c + 1])
                                 .arg(Q(t.y)).arg(t.yEdges[r]).arg(t.yEdges[r + 1])
                                 .arg(cell.seconds, 0, 'f', 1).arg(cell.hits));
            // Row r goes to table row rows-1-r, so with 4 rows, r = 0 lands at the bottom,
            // matching the reversed labels above.
            table->setItem(static_cast<int>(t.rows() - 1 - r), static_cast<int>(c), item);
        }
    }
    table->resizeColumnsToContents();
}

// Any of the open, write or commit steps failing reports the path with the system text for errno
// as it stands after that step.
bool WriteText(const QString& path, const std::string& text, QString& error) {
    ReplacementFile file;
    if (!file.open(path.toStdString()) || !file.write(text.data(), text.size()) || !file.commit()) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace

// Closing hides the window instead of deleting it, so the open file and views survive a reopen.
// build must run before restoreSettings, which sets the widgets it creates.
AnalysisWindow::AnalysisWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("analysis"));
    setWindowTitle(QStringLiteral("Analyse Log"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    build();
    restoreSettings();
}

// Saves the current choices once more; this does nothing while restoring_ is set.
AnalysisWindow::~AnalysisWindow() {
    saveSettings();
}

void AnalysisWindow::build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Open Log File..."));
    open->setObjectName(QStringLiteral("openLog"));
    connect(open, &QPushButton::clicked, this, [this] { chooseFile(); });
    fileLine_ = new QLabel(QStringLiteral("No log file open."));
    fileLine_->setObjectName(QStringLiteral("fileLine"));
    logChooser_ = Choice("logChooser");
    // Keeps room for 28 characters while the chooser is still empty before a file is opened.
    logChooser_->setMinimumContentsLength(28);
    connect(logChooser_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    auto* exportButton = new QPushButton(QStringLiteral("Export View..."));
    exportButton->setObjectName(QStringLiteral("export"));
    connect(exportButton, &QPushButton::clicked, this, [this] { chooseExport(); });
    top->addWidget(open);
    top->addWidget(fileLine_, 1);
    top->addWidget(new QLabel(QStringLiteral("Log:")));
    top->addWidget(logChooser_);
    top->addWidget(exportButton);
    layout->addLayout(top);

    auto* defs = new QHBoxLayout;
    definitions_ = new QLineEdit;
    definitions_->setObjectName(QStringLiteral("definitions"));
    definitions_->setPlaceholderText(
        QStringLiteral("Derived channels, separated by \";\": lambda = analog1 / 14.7; "
                       "load = map * tps / 100"));
    // editingFinished also fires when focus leaves the field. Comparing with the last accepted
    // text keeps an unchanged entry from evaluating every derived column again, while a refused
    // text is tried again each time.
    connect(definitions_, &QLineEdit::editingFinished, this, [this] {
        if (definitions_->text() != definitionsText_) setDefinitions(definitions_->text());
    });
    defs->addWidget(new QLabel(QStringLiteral("Derived:")));
    defs->addWidget(definitions_, 1);
    layout->addLayout(defs);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("views"));
    layout->addWidget(tabs_, 1);

    statistics_ = new QTableWidget;
    statistics_->setObjectName(QStringLiteral("statistics"));
    statistics_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statistics_->verticalHeader()->hide();  // the rows are told apart by log and channel
    tabs_->addTab(statistics_, QStringLiteral("Statistics"));

    // Tabs are added in the order of these calls: Statistics 0, Histogram 1, Scatter 2, Cells 3,
    // Compare 4. refresh and exportTo switch on these indices, so reordering the pages must change
    // both.
    auto page = [this](const QString& title, QWidget* controls, QWidget* view, QWidget* below = nullptr) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->addWidget(controls);
        v->addWidget(view, 1);
        if (below) v->addWidget(below);
        tabs_->addTab(w, title);
    };
    // A null label puts the widget in with no caption, and the closing stretch keeps the controls
    // packed to the left.
    auto row = [](std::initializer_list<std::pair<const char*, QWidget*>> items) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (const auto& [label, widget] : items) {
            if (label) h->addWidget(new QLabel(QString::fromLatin1(label)));
            h->addWidget(widget);
        }
        h->addStretch(1);
        return w;
    };

    histogramChannel_ = Choice("histogramChannel");
    bins_ = new QSpinBox;
    bins_->setObjectName(QStringLiteral("bins"));
    // Zero is displayed as "auto" and is passed to MakeHistogram as it stands.
    bins_->setRange(0, 1000);
    bins_->setSpecialValueText(QStringLiteral("auto"));
    histogram_ = new FigureView(false);
    histogram_->setObjectName(QStringLiteral("histogram"));
    page(QStringLiteral("Histogram"),
         row({{"Channel:", histogramChannel_}, {"Bins:", bins_}}), histogram_);

    scatterX_ = Choice("scatterX");
    scatterY_ = Choice("scatterY");
    scatterColour_ = Choice("scatterColour");
    scatter_ = new FigureView(true);
    scatter_->setObjectName(QStringLiteral("scatter"));
    auto* reset = new QPushButton(QStringLiteral("Show All"));
    connect(reset, &QPushButton::clicked, scatter_, [this] { scatter_->resetZoom(); });
    page(QStringLiteral("Scatter"),
         row({{"X:", scatterX_}, {"Y:", scatterY_}, {"Colour by:", scatterColour_}, {nullptr, reset}}),
         scatter_);

    cellsX_ = Choice("cellsX");
    cellsY_ = Choice("cellsY");
    cellsValue_ = Choice("cellsValue");
    cellsStat_ = Choice("cellsStat");
    // refreshCells casts this box's index to CellValue, so the order of these items is read as
    // that enum's order.
    cellsStat_->addItems({QStringLiteral("mean"), QStringLiteral("min"), QStringLiteral("max")});
    cells_ = new QTableWidget;
    cells_->setObjectName(QStringLiteral("cells"));
    cells_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page(QStringLiteral("Cells"),
         row({{"Columns:", cellsX_}, {"Rows:", cellsY_}, {"Value:", cellsValue_}, {nullptr, cellsStat_}}),
         cells_);

    auto* openSecond = new QPushButton(QStringLiteral("Other File..."));
    connect(openSecond, &QPushButton::clicked, this, [this] {
        // The dialog starts in the first file's folder; an empty path (no file open yet) leaves
        // the start folder to the dialog.
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Second run"), QFileInfo(Q(file_.path)).path(),
            QStringLiteral("Live Tuner Log files (*.ltl);;All Files (*)"), nullptr,
            QFileDialog::DontUseNativeDialog);
        if (!path.isEmpty()) openSecondFile(path);
    });
    // Until a second file is opened, second_.path stays empty and secondRun picks its log from the
    // first file's logs.
    secondLine_ = new QLabel(QStringLiteral("the same file"));
    secondLog_ = Choice("secondLog");
    align_ = new QLineEdit(QStringLiteral("first"));
    align_->setObjectName(QStringLiteral("align"));
    align_->setToolTip(QStringLiteral("first, a time (t=12.5) or an event (tps>90)"));
    compareChannels_ = new QLineEdit(QStringLiteral("rpm,timing"));
    compareChannels_->setObjectName(QStringLiteral("compareChannels"));
    compareValue_ = Choice("compareValue");
    compare_ = new FigureView(false);
    compare_->setObjectName(QStringLiteral("compare"));
    difference_ = new QTableWidget;
    difference_->setObjectName(QStringLiteral("difference"));
    difference_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    difference_->setMaximumHeight(220);
    auto* controls = new QWidget;
    auto* cv = new QVBoxLayout(controls);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(row({{"Second run:", secondLine_}, {nullptr, openSecond}, {"Log:", secondLog_}}));
    cv->addWidget(row({{"Align at:", align_}, {"Channels:", compareChannels_},
                       {"Cells difference of:", compareValue_}}));
    page(QStringLiteral("Compare"), controls, compare_, difference_);

    // A change in any of these refreshes the visible tab. The signal blockers in fillLogChooser
    // and fillChannelChoices keep a refill from firing this once per item.
    for (QComboBox* box : {histogramChannel_, scatterX_, scatterY_, scatterColour_, cellsX_,
                           cellsY_, cellsValue_, cellsStat_, secondLog_, compareValue_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(bins_, &QSpinBox::valueChanged, this, [this] { refresh(); });
    for (QLineEdit* e : {align_, compareChannels_})
        connect(e, &QLineEdit::editingFinished, this, [this] { refresh(); });
    // Another view: the words of the last one go (the compare tab has its own to say).
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        // A tab change puts back the file's summary over any message from the previous view;
        // before a file is open there is none.
        if (!fileSummary_.isEmpty()) say(fileSummary_);
        refresh();
    });

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("analysisStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    // Room for the views, within the screen's free area with a frame around (a laptop's 768
    // lines keep the status line in view).
    const QRect area = screen()->availableGeometry();
    // With a free area of 1366 by 728, the bound is 1306 by 668, so the window opens at 1100 by
    // 668.
    resize(QSize(1100, 780).boundedTo(area.size() - QSize(kFrameAllowance, kFrameAllowance)));
}

void AnalysisWindow::say(const QString& text, bool problem) {
    status_->setText(text);
    // A plain message clears the red style left by an earlier problem.
    status_->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
}

void AnalysisWindow::chooseFile() {
    std::string folder;
    // The last folder is stored before the file is opened, so it is remembered even when the file
    // is then rejected.
    LoadLastFolder(folder, entry::kLog);
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Analyse Log"), Q(folder),
        QStringLiteral("Live Tuner Log files (*.ltl);;All Files (*)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
    StoreLastFolder(path.toStdString(), entry::kLog);
    openFile(path);
}

bool AnalysisWindow::decode(const LoadedLogFile& file, std::vector<LogColumns>& logs) {
    // Every channel: the statistics show them all.
    AnalysisRequest request;
    request.derived = derived_;
    // Progress is counted in thousandths: 250 of 1000 records done shows 250. The dialog appears
    // only when reading lasts over 400 ms, and the empty cancel text gives it no cancel button.
    QProgressDialog progress(QStringLiteral("Reading the log file..."), QString(), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    std::string error;
    // A total of zero shows 0 instead of dividing by zero. Derived channels already defined are
    // computed along with the decoded ones.
    const bool ok = DecodeForAnalysis(file, request, logs, error, [&](std::size_t done, std::size_t total) {
        progress.setValue(total ? static_cast<int>(done * 1000 / total) : 0);
    });
    if (!ok) say(Q(error), true);
    return ok;
}

// Each item carries the log's number, and the "Every log" entry carries -1. chosenLogs and
// secondRun match these numbers against LogColumns::logNumber.
void AnalysisWindow::fillLogChooser(QComboBox* box, const LoadedLogFile& file, bool every) {
    const QSignalBlocker block(box);
    box->clear();
    if (every) box->addItem(QStringLiteral("Every log"), -1);
    for (int n : file.logs) {
        const LogDirectoryEntry& e = file.directory.entries[static_cast<std::size_t>(n)];
        // Logs with 55-byte records are labelled full; any other record size is labelled short.
        box->addItem(QStringLiteral("Log %1: %2 %3 records").arg(ShownLogNumber(n)).arg(e.recordCount)
                         .arg(e.recordSize == 55 ? QStringLiteral("full") : QStringLiteral("short")),
                     n);
    }
}

bool AnalysisWindow::read(const QString& path, LoadedLogFile& file, std::vector<LogColumns>& logs) {
    if (!LoadLogFile(path.toStdString(), file)) {
        // Only a load failure is reported here; decode reports its own error.
        say(QStringLiteral("%1: %2").arg(path, QString::fromLatin1(kLogFileRejected)), true);
        return false;
    }
    return decode(file, logs);
}

bool AnalysisWindow::openFile(const QString& path) {
    LoadedLogFile file;
    std::vector<LogColumns> logs;
    // Both steps fill locals, so a rejected file leaves the file already open, and its views, as
    // they were.
    if (!read(path, file, logs)) return false;
    file_ = std::move(file);
    logs_ = std::move(logs);
    fileLine_->setText(QFileInfo(path).fileName());
    fileLine_->setToolTip(path);
    fillLogChooser(logChooser_, file_, true);
    {
        const QSignalBlocker block(logChooser_);
        // A file with one decoded log opens on that log's own entry; otherwise it opens on "Every
        // log".
        logChooser_->setCurrentIndex(logs_.size() == 1 ? 1 : 0);
    }
    // A new first file drops any second run, so the comparison starts within the same file.
    secondLogs_.clear();
    second_ = LoadedLogFile{};
    secondLine_->setText(QStringLiteral("the same file"));
    fillLogChooser(secondLog_, file_, false);
    {
        const QSignalBlocker block(secondLog_);
        // The second chooser starts on the file's second log when there is one. With "Every log"
        // chosen, run A is the first log and run B the second.
        secondLog_->setCurrentIndex(secondLog_->count() > 1 ? 1 : 0);
    }
    std::size_t records = 0;
    // Counts decoded rows, the valid records, across all logs.
    for (const LogColumns& l : logs_) records += l.size();
    fileSummary_ = QStringLiteral("%1: %2 logs, %3 valid records.").arg(path).arg(logs_.size()).arg(records);
    say(fileSummary_);
    refresh();
    return true;
}

bool AnalysisWindow::openSecondFile(const QString& path) {
    LoadedLogFile file;
    std::vector<LogColumns> logs;
    if (!read(path, file, logs)) return false;
    second_ = std::move(file);
    secondLogs_ = std::move(logs);
    secondLine_->setText(QFileInfo(path).fileName());
    fillLogChooser(secondLog_, second_, false);
    refresh();
    return true;
}

bool AnalysisWindow::setDefinitions(const QString& text) {
    std::vector<DerivedChannel> defs;
    // Each definition is parsed against those accepted before it, so a later one may use an
    // earlier one's name. The first refused part stops everything and leaves the old definitions
    // in force.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty()) continue;
        DerivedChannel d;
        DefinitionError e;
        if (!ParseDerivedChannel(part.toStdString(), defs, d, e)) {
            say(QStringLiteral("\"%1\": %2").arg(part.trimmed(), Q(e.message())), true);
            return false;
        }
        defs.push_back(d);
    }
    // Every channel is decoded already: only the derived ones are computed again, and the
    // old ones stay where a new one cannot be computed.
    std::vector<std::vector<std::pair<std::string, std::vector<float>>>> kept;
    // The old derived columns are set aside in the order logs_ then secondLogs_; the restore loop
    // below walks the same order so that k matches each log.
    for (auto* logs : {&logs_, &secondLogs_})
        for (LogColumns& l : *logs) kept.push_back(std::exchange(l.derived, {}));
    std::string error;
    bool computed = true;
    for (auto* logs : {&logs_, &secondLogs_})
        for (LogColumns& l : *logs) computed = computed && EvaluateDerived(defs, l, error);
    if (!computed) {
        std::size_t k = 0;
        for (auto* logs : {&logs_, &secondLogs_})
            for (LogColumns& l : *logs) l.derived = std::move(kept[k++]);
        say(Q(error), true);
        return false;
    }
    derived_ = defs;
    definitionsText_ = text;
    // The field is updated only when the accepted text differs from it, as when the call did not
    // come from the field.
    if (definitions_->text() != text) definitions_->setText(text);
    // The channel boxes are refilled so new names appear; each box keeps its current choice by
    // text where that name still exists.
    fillChannelChoices();
    say(defs.empty() ? QStringLiteral("No derived channels.")
                     : QStringLiteral("%1 derived channel(s) defined.").arg(defs.size()));
    refresh();
    return true;
}

void AnalysisWindow::fillChannelChoices() {
    QStringList names;
    for (const ChannelInfo& c : DecodedChannels()) names << QString::fromLatin1(c.name);
    for (const DerivedChannel& d : derived_) names << Q(d.name);
    auto fill = [&names](QComboBox* box, const QString& none, const QString& fallback) {
        // An empty box, as on the first fill, takes the fallback name. A name that no longer
        // exists, such as a removed derived channel, falls to index 0.
        const QString keep = box->currentText().isEmpty() ? fallback : box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        // The optional first entry means no channel. The refresh methods test currentIndex() > 0
        // and treat index 0 as none.
        if (!none.isEmpty()) box->addItem(none);
        for (const QString& n : names) {
            const std::string label = ColumnLabel(n.toStdString());
            box->addItem(n);
            box->setItemData(box->count() - 1, Q(label), Qt::ToolTipRole);
        }
        const int at = box->findText(keep);
        box->setCurrentIndex(at >= 0 ? at : 0);
    };
    fill(histogramChannel_, {}, QStringLiteral("rpm"));
    fill(scatterX_, {}, QStringLiteral("rpm"));
    fill(scatterY_, {}, QStringLiteral("tps"));
    fill(scatterColour_, QStringLiteral("(density)"), QStringLiteral("(density)"));
    fill(cellsX_, {}, QStringLiteral("rpm"));
    fill(cellsY_, {}, QStringLiteral("tps"));
    fill(cellsValue_, QStringLiteral("(time only)"), QStringLiteral("lean-ve"));
    fill(compareValue_, QStringLiteral("(none)"), QStringLiteral("(none)"));
}

std::vector<const LogColumns*> AnalysisWindow::chosenLogs() const {
    std::vector<const LogColumns*> out;
    // An empty chooser (no valid data) or "Every log" (-1) selects every decoded log.
    const int chosen = logChooser_->currentData().isValid() ? logChooser_->currentData().toInt() : -1;
    for (const LogColumns& l : logs_)
        if (chosen < 0 || l.logNumber == chosen) out.push_back(&l);
    return out;
}

const LogColumns* AnalysisWindow::secondRun() const {
    // An empty second path means both runs come from the first file. The result is null when no
    // log carries the chosen number.
    const std::vector<LogColumns>& logs = second_.path.empty() ? logs_ : secondLogs_;
    const int chosen = secondLog_->currentData().toInt();
    for (const LogColumns& l : logs)
        if (l.logNumber == chosen) return &l;
    return nullptr;
}

void AnalysisWindow::refresh() {
    // Skipped while settings are being restored and before any file is decoded. Only the visible
    // tab is computed; the others are rebuilt when they are shown.
    if (restoring_ || logs_.empty()) return;
    switch (tabs_->currentIndex()) {
        case 0: refreshStatistics(); break;
        case 1: refreshHistogram(); break;
        case 2: refreshScatter(); break;
        case 3: refreshCells(); break;
        case 4: refreshCompare(); break;
        default: break;
    }
    saveSettings();
}

void AnalysisWindow::refreshStatistics() {
    const QStringList headers{QStringLiteral("Log"), QStringLiteral("Channel"), QStringLiteral("Unit"),
                              QStringLiteral("Count"), QStringLiteral("Min"), QStringLiteral("Max"),
                              QStringLiteral("Mean"), QStringLiteral("Std. dev."),
                              QStringLiteral("Time-weighted mean"), QStringLiteral("Seconds in bands")};
    statistics_->clear();
    statistics_->setColumnCount(static_cast<int>(headers.size()));
    statistics_->setHorizontalHeaderLabels(headers);
    statistics_->setRowCount(0);
    auto add = [this](const QStringList& cells) {
        const int r = statistics_->rowCount();
        statistics_->insertRow(r);
        for (int c = 0; c < cells.size(); ++c) statistics_->setItem(r, c, new QTableWidgetItem(cells[c]));
    };
    // One row per channel for each chosen log, then one row per ECU error code seen in that log.
    for (const LogColumns* log : chosenLogs()) {
        const LogStatistics s = ComputeStatistics(*log);
        for (const ChannelStatistics& c : s.channels) {
            const ChannelInfo* info = FindDecodedChannel(c.name);
            // Channels missing from the catalogue, such as derived ones, show their own name and
            // no unit.
            QString label = info ? QString::fromLatin1(info->label) : Q(c.name);
            QStringList bands;
            // An infinite band edge is left blank: a band from -inf to 1000 holding 3.2 s reads
            // "..1000: 3.2".
            for (const BandTime& b : c.bands)
                bands << QStringLiteral("%1..%2: %3")
                             .arg(std::isfinite(b.low) ? QString::number(b.low) : QString())
                             .arg(std::isfinite(b.high) ? QString::number(b.high) : QString())
                             .arg(b.seconds, 0, 'f', 1);
            // A channel with no samples shows its count of 0 and leaves the numeric cells empty.
            const bool any = c.count > 0;
            add({QString::number(ShownLogNumber(s.logNumber)), label, info ? QString::fromUtf8(info->unit) : QString(),
                 QString::number(c.count), any ? QString::number(c.min, 'f', 2) : QString(),
                 any ? QString::number(c.max, 'f', 2) : QString(),
                 any ? QString::number(c.mean, 'f', 2) : QString(),
                 any ? QString::number(c.stddev, 'f', 2) : QString(),
                 any ? QString::number(c.timeMean, 'f', 2) : QString(), bands.join(QStringLiteral("  "))});
        }
        for (const ErrorCodeSeen& e : s.errors)
            add({QString::number(ShownLogNumber(s.logNumber)), QStringLiteral("ECU error code %1").arg(e.code), {},
                 QString::number(e.samples), {}, {}, {}, {}, {},
                 QStringLiteral("first at %1 s, last at %2 s").arg(e.firstMs / 1000.0, 0, 'f', 3)
                     .arg(e.lastMs / 1000.0, 0, 'f', 3)});
    }
    statistics_->resizeColumnsToContents();
}

void AnalysisWindow::refreshHistogram() {
    const std::string channel = histogramChannel_->currentText().toStdString();
    const ChannelInfo* info = FindDecodedChannel(channel);
    HistogramFigure f;
    // Only a catalogued channel marked integral is binned as integral; a derived channel never is.
    f.histogram = MakeHistogram(chosenLogs(), channel, bins_->value(), info && info->integral);
    f.title = "Histogram of " + channel;
    f.xLabel = ColumnLabel(channel);
    histogram_->setFigure(f);
}

void AnalysisWindow::refreshScatter() {
    const std::string x = scatterX_->currentText().toStdString();
    const std::string y = scatterY_->currentText().toStdString();
    // Index 0 is "(density)", so no colour channel is passed.
    const std::string colour = scatterColour_->currentIndex() > 0 ? scatterColour_->currentText().toStdString() : "";
    ScatterFigure f;
    f.columns = ScatterOf(chosenLogs(), x, y, colour);
    f.window = WindowAround(f.columns);
    f.title = y + " against " + x + (colour.empty() ? "" : ", coloured by " + colour);
    f.xLabel = ColumnLabel(x);
    f.yLabel = ColumnLabel(y);
    f.colourLabel = colour.empty() ? "" : ColumnLabel(colour);
    scatter_->setFigure(f);
}

void AnalysisWindow::refreshCells() {
    const std::vector<const LogColumns*> logs = chosenLogs();
    const std::string x = cellsX_->currentText().toStdString(), y = cellsY_->currentText().toStdString();
    const std::string value = cellsValue_->currentIndex() > 0 ? cellsValue_->currentText().toStdString() : "";
    // An empty box gives index -1, which is raised to 0, the first statistic.
    const CellValue which = static_cast<CellValue>(std::max(0, cellsStat_->currentIndex()));
    // The table is kept in cellTable_ so that export writes exactly what is shown.
    cellTable_ = ComputeCells(logs, x, y, value, which, DefaultCellEdges(logs, x), DefaultCellEdges(logs, y));
    FillCells(cells_, cellTable_, false);
}

void AnalysisWindow::refreshCompare() {
    const std::vector<const LogColumns*> chosen = chosenLogs();
    // Run A is the first chosen log, so with "Every log" it is the file's first decoded log.
    const LogColumns* a = chosen.empty() ? nullptr : chosen.front();
    const LogColumns* b = secondRun();
    if (!a || !b) {
        say(QStringLiteral("Choose a log of each run to compare."), true);
        return;
    }
    Alignment align;
    std::string error;
    double atA = 0, atB = 0;
    // Any alignment error stops here, before the chart or difference table is touched, so they
    // keep their previous content.
    if (!ParseAlignment(align_->text().toStdString(), align, error) ||
        !AlignmentTime(*a, align, atA, error) || !AlignmentTime(*b, align, atB, error)) {
        say(Q(error), true);
        return;
    }
    const std::string fileA = QFileInfo(Q(file_.path)).fileName().toStdString();
    const std::string fileB = second_.path.empty() ? fileA : QFileInfo(Q(second_.path)).fileName().toStdString();
    CompareFigure f;
    f.title = "Two runs aligned at " + align.text();
    f.runLabels = {fileA + " log " + std::to_string(ShownLogNumber(a->logNumber)),
                   fileB + " log " + std::to_string(ShownLogNumber(b->logNumber))};
    for (const QString& name : compareChannels_->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::string ch = name.trimmed().toStdString();
        ComparePanel panel{ColumnLabel(ch), {}};
        // Each trace carries its run's alignment time as its offset, along with the time column,
        // the values and the run's label. A channel found in neither run adds no panel.
        const double offsets[] = {atA, atB};
        int run = 0;
        for (const LogColumns* log : {a, b}) {
            if (const std::vector<float>* v = log->find(ch))
                panel.traces.push_back({run, f.runLabels[static_cast<std::size_t>(run)], log->find(kTimeColumnName), v, offsets[run]});
            ++run;
        }
        if (!panel.traces.empty()) f.panels.push_back(panel);
    }
    f.time = CompareTimeRange(f);
    compare_->setFigure(f);

    difference_->clear();
    difference_->setRowCount(0);
    // The difference table is reset on every compare refresh, so an export never writes a stale
    // one.
    differenceTable_ = CellTable{};
    // No difference asked for: the chart takes the table's room.
    difference_->setVisible(compareValue_->currentIndex() > 0);
    if (compareValue_->currentIndex() > 0) {
        const std::string value = compareValue_->currentText().toStdString();
        const std::vector<const LogColumns*> both{a, b};
        // Edges are taken over both runs so the two tables share cells for CellDifference. The
        // axes are always rpm against tps.
        const std::vector<double> x = DefaultCellEdges(both, "rpm"), y = DefaultCellEdges(both, "tps");
        differenceTable_ = CellDifference(ComputeCells({a}, "rpm", "tps", value, CellValue::Mean, x, y),
                                          ComputeCells({b}, "rpm", "tps", value, CellValue::Mean, x, y));
        FillCells(difference_, differenceTable_, true);
    }
    QString said = QStringLiteral("Aligned at %1: run A at %2 s, run B at %3 s.")
                       .arg(Q(align.text())).arg(atA).arg(atB);
    // An empty difference table says why: a run without the channel, or no cell both visited.
    if (compareValue_->currentIndex() > 0) {
        const std::string value = compareValue_->currentText().toStdString();
        const bool any = std::any_of(differenceTable_.cells.begin(), differenceTable_.cells.end(),
                                     [](const Cell& c) { return c.samples > 0; });
        const char* runNames[] = {"A", "B"};
        int run = 0;
        for (const LogColumns* log : {a, b}) {
            // With no cell holding samples, each run missing the channel is named, and a
            // short-record log is pointed out as such.
            if (!any && !log->find(value))
                said += QStringLiteral(" No difference of %1: run %2 (%3) has no %1%4.")
                            .arg(Q(value), QLatin1String(runNames[run]), Q(f.runLabels[static_cast<std::size_t>(run)]),
                                 log->full() ? QString() : QStringLiteral(", a log of short records"));
            ++run;
        }
        // Both runs have the channel yet no cell holds samples: their rpm and tps never met in the
        // same cell.
        if (!any && a->find(value) && b->find(value))
            said += QStringLiteral(" No difference of %1: the runs were in no cell together.").arg(Q(value));
    }
    say(said);
}

bool AnalysisWindow::exportTo(const QString& path, QString& error) {
    // A ".csv" suffix, in any case, writes the view's table; any other suffix is handed to
    // SaveFigure with the view's figure.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const int tab = tabs_->currentIndex();
    if (suffix == QLatin1String("csv")) {
        std::string text;
        const std::vector<const LogColumns*> logs = chosenLogs();
        switch (tab) {
            case 0: {
                std::vector<LogStatistics> all;
                // Statistics are computed again for the chosen logs instead of being read back
                // from the table.
                for (const LogColumns* l : logs) all.push_back(ComputeStatistics(*l));
                text = StatisticsCsv(all);
                break;
            }
            case 1: {
                const auto* f = std::get_if<HistogramFigure>(&histogram_->figure());
                // Writes empty text when the histogram view holds no histogram figure.
                text = f ? HistogramCsv(f->histogram, histogramChannel_->currentText().toStdString()) : "";
                break;
            }
            case 2: {
                std::vector<std::string> cols{scatterX_->currentText().toStdString(), scatterY_->currentText().toStdString()};
                if (scatterColour_->currentIndex() > 0) cols.push_back(scatterColour_->currentText().toStdString());
                text = SamplesCsv(logs, cols);
                break;
            }
            case 3: text = CellsCsv(cellTable_); break;
            // Tab 4 and any other index write the compare tab's difference table, which is empty
            // when no difference was asked for.
            default: text = CellsCsv(differenceTable_); break;
        }
        return WriteText(path, text, error);
    }
    Figure figure;
    switch (tab) {
        case 1: figure = histogram_->figure(); break;
        case 2: figure = scatter_->figure(); break;
        // The cells figure is built from the table as last refreshed, not from the current
        // choices.
        case 3: figure = CellsFigure{cellTable_, "Time in cells", ColumnLabel(cellTable_.x), ColumnLabel(cellTable_.y), ColumnLabel(cellTable_.value), false}; break;
        case 4: figure = compare_->figure(); break;
        default:
            error = QStringLiteral("The statistics are a table: export them as .csv.");
            return false;
    }
    std::string why;
    if (!SaveFigure(figure, path.toStdString(), 1000, 700, why)) {
        error = Q(why);
        return false;
    }
    return true;
}

void AnalysisWindow::chooseExport() {
    // With no file open, there is nothing to export and no dialog opens.
    if (logs_.empty()) {
        say(QStringLiteral("Open a log file first."), true);
        return;
    }
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export View"), QFileInfo(Q(file_.path)).path(),
        QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;CSV table (*.csv)"), &filter,
        QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
    QString error;
    if (exportTo(path, error))
        say(QStringLiteral("Exported: %1").arg(path));
    else
        say(error, true);
}

void AnalysisWindow::saveSettings() const {
    if (restoring_) return;
    QSettings s(QStringLiteral("Dornick"), QStringLiteral("dornick-host"));
    s.beginGroup(QStringLiteral("analysis"));
    s.setValue(QStringLiteral("view"), tabs_->currentIndex());
    s.setValue(QStringLiteral("definitions"), definitionsText_);
    // Each box's text is stored under its object name. The log choosers are not stored, since
    // their items come from the file.
    for (QComboBox* box : {histogramChannel_, scatterX_, scatterY_, scatterColour_, cellsX_, cellsY_,
                           cellsValue_, cellsStat_, compareValue_})
        s.setValue(box->objectName(), box->currentText());
    s.setValue(QStringLiteral("bins"), bins_->value());
    s.setValue(QStringLiteral("align"), align_->text());
    s.setValue(QStringLiteral("compareChannels"), compareChannels_->text());
}

void AnalysisWindow::restoreSettings() {
    // restoring_ keeps the signals fired by the changes below from refreshing or saving halfway
    // through. It is cleared only at the end.
    restoring_ = true;
    QSettings s(QStringLiteral("Dornick"), QStringLiteral("dornick-host"));
    s.beginGroup(QStringLiteral("analysis"));
    // A refused definition is not kept: the settings hold accepted ones only.
    const QString defs = s.value(QStringLiteral("definitions")).toString();
    std::vector<DerivedChannel> accepted;
    // Parts that parse go into derived_, each checked against those before it; the field and
    // definitionsText_ take the stored text whole.
    for (const QString& part : defs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        DerivedChannel d;
        DefinitionError e;
        if (ParseDerivedChannel(part.toStdString(), accepted, d, e)) accepted.push_back(d);
    }
    derived_ = accepted;
    definitionsText_ = defs;
    definitions_->setText(defs);
    // The boxes are filled before the saved names are looked up. A name not found leaves the
    // fallback chosen by fillChannelChoices.
    fillChannelChoices();
    for (QComboBox* box : {histogramChannel_, scatterX_, scatterY_, scatterColour_, cellsX_, cellsY_,
                           cellsValue_, cellsStat_, compareValue_}) {
        const int at = box->findText(s.value(box->objectName()).toString());
        if (at >= 0) box->setCurrentIndex(at);
    }
    bins_->setValue(s.value(QStringLiteral("bins"), 0).toInt());
    align_->setText(s.value(QStringLiteral("align"), QStringLiteral("first")).toString());
    compareChannels_->setText(s.value(QStringLiteral("compareChannels"), QStringLiteral("rpm,timing")).toString());
    // The tab is set last while restoring_ is still true, so its currentChanged signal does not
    // refresh.
    tabs_->setCurrentIndex(s.value(QStringLiteral("view"), 0).toInt());
    restoring_ = false;
}

}  // namespace dornick::host
