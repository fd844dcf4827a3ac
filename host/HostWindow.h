#pragma once
// The stand-in for the tuning application: a button per operation the library offers, the
// three device lights, and a map file with its name for the two map writes. The lights come
// from the library's presence probe, asked at start, after every operation, on "Check
// devices", and when udev reports a device arriving or leaving; never on a timer, since the
// probe opens the devices.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "DeviceMonitor.h"
#include "DornickLibrary.h"

namespace dornick::host {

class AnalysisWindow;

class HostWindow final : public QWidget {
public:
    HostWindow(DornickLibrary& library, const QString& loadError, bool simulated);
    ~HostWindow() override;

    // Asks the library which devices are attached (when it can tell) and shows the answer.
    // While an operation or the probe itself runs, the question waits until it ended.
    void refreshDevices();

    // A file the host was started with (from the file manager): a log opens in the analysis
    // window; a firmware file is named with the operations that take it.
    void openGivenFile(const QString& path);

private:
    struct Light {
        QLabel* lamp;
        QLabel* state;
    };
    // The device an operation talks to, for the buttons' tooltips.
    enum class Needs { Pod, LiveTuner, File };
    QPushButton* operationButton(const QString& text, const char* exportName, bool present,
                                 Needs needs, std::function<void()> call);
    void runOperation(const QString& text, const std::function<int()>& call);
    void writeMap(const QString& text, decltype(&::WriteMapToPod) write);
    // Says on each button what it needs and whether that is attached now.
    void explainButtons(int pod, int liveTuner);
    void showNameLength();
    void chooseMapFile();
    // `why`: for a light that is off, why the device that is there cannot be used.
    // `needsFirmware`: the device, when there, waits for firmware (the bootloader).
    void setLight(Light& light, int connected, const QString& why = {}, bool needsFirmware = false);
    void setBusy(bool busy);
    // A device arrived or left: ask again once the events of one plug-in have settled.
    void devicesChanged();
    // Runs a refresh that had to wait, if any.
    void refreshIfPending();
    // "Analyse Log": the analysis window, asking for a log file.
    void openAnalysis();
    void showAnalysis();

    DornickLibrary& library_;
    // The library's devices are simulated: what is on this machine's bus says nothing of them.
    bool simulated_ = false;
    bool busy_ = false;
    bool refreshPending_ = false;
    QLineEdit* mapPath_ = nullptr;
    QLineEdit* mapName_ = nullptr;
    QLabel* status_ = nullptr;
    Light pod_{}, liveTuner_{}, bootloader_{};
    std::vector<QPushButton*> buttons_;
    struct Explained {
        QPushButton* button;
        Needs needs;
        bool present;
    };
    std::vector<Explained> explained_;
    QLabel* nameLength_ = nullptr;
    std::unique_ptr<AnalysisWindow> analysis_;
    QLabel* checkedAt_ = nullptr;
    DeviceMonitor monitor_;
    QTimer settle_;
};

}  // namespace dornick::host
