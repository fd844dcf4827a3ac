#pragma once
// "Analyse Log": a log file's statistics, histogram, scatter, map cells and two runs side by
// side, each exported as PNG, SVG or CSV. It reads log files with the playback window's loader
// (a damaged file as far as it is there) and remembers the views chosen last.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <vector>

#include "FigureView.h"
#include "analysis/AnalysisData.h"

namespace dornick::host {

class AnalysisWindow final : public QWidget {
public:
    explicit AnalysisWindow(QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    // Asks for a log file (starting where the playback window opened one last) and reads it.
    void chooseFile();
    // Reads `path`; false (and says why in the window) when the log readers reject it.
    bool openFile(const QString& path);
    // Reads the second run's file for the comparison.
    bool openSecondFile(const QString& path);
    // Writes the current view: .png or .svg draws it, .csv writes its numbers.
    bool exportTo(const QString& path, QString& error);
    // Sets the derived channels ("name = expression", one a line); false, with the reason shown,
    // when one is refused.
    bool setDefinitions(const QString& text);

private:
    void build();
    void chooseExport();
    void refresh();
    void refreshStatistics();
    void refreshHistogram();
    void refreshScatter();
    void refreshCells();
    void refreshCompare();
    void fillChannelChoices();
    bool decode(const analysis::LoadedLogFile& file, std::vector<analysis::LogColumns>& logs);
    // Loads and decodes `path`; false, said in the status line, when it cannot.
    bool read(const QString& path, analysis::LoadedLogFile& file,
              std::vector<analysis::LogColumns>& logs);
    std::vector<const analysis::LogColumns*> chosenLogs() const;
    const analysis::LogColumns* secondRun() const;
    void fillLogChooser(QComboBox* box, const analysis::LoadedLogFile& file, bool every);
    void say(const QString& text, bool problem = false);
    void saveSettings() const;
    void restoreSettings();

    analysis::LoadedLogFile file_, second_;
    std::vector<analysis::LogColumns> logs_, secondLogs_;
    std::vector<analysis::DerivedChannel> derived_;
    QString definitionsText_;
    QString fileSummary_;  // what the status line says of the file open, between views' words

    QLabel* fileLine_ = nullptr;
    QComboBox* logChooser_ = nullptr;
    QLineEdit* definitions_ = nullptr;
    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* statistics_ = nullptr;
    QComboBox* histogramChannel_ = nullptr;
    QSpinBox* bins_ = nullptr;
    FigureView* histogram_ = nullptr;
    QComboBox *scatterX_ = nullptr, *scatterY_ = nullptr, *scatterColour_ = nullptr;
    FigureView* scatter_ = nullptr;
    QComboBox *cellsX_ = nullptr, *cellsY_ = nullptr, *cellsValue_ = nullptr, *cellsStat_ = nullptr;
    QTableWidget* cells_ = nullptr;
    analysis::CellTable cellTable_;
    QLabel* secondLine_ = nullptr;
    QComboBox* secondLog_ = nullptr;
    QLineEdit *align_ = nullptr, *compareChannels_ = nullptr;
    QComboBox* compareValue_ = nullptr;
    FigureView* compare_ = nullptr;
    QTableWidget* difference_ = nullptr;
    analysis::CellTable differenceTable_;
    bool restoring_ = false;
};

}  // namespace dornick::host
