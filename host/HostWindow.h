#pragma once
// The stand-in for the tuning application: a button per operation the library offers, the
// three device lights, and a map file with its name for the two map writes.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "DornickLibrary.h"

namespace dornick::host {

class HostWindow final : public QWidget {
public:
    HostWindow(DornickLibrary& library, const QString& loadError, bool simulated);

    // Asks the library which devices are attached (when it can tell) and shows the answer.
    void refreshDevices();

private:
    struct Light {
        QLabel* lamp;
        QLabel* state;
    };
    QPushButton* operationButton(const QString& text, const char* exportName, bool present,
                                 std::function<void()> call);
    void runOperation(const char* exportName, const std::function<int()>& call);
    void writeMap(const char* exportName, decltype(&::WriteMapToPod) write);
    void chooseMapFile();
    void setLight(Light& light, int connected);
    void setBusy(bool busy);

    DornickLibrary& library_;
    bool busy_ = false;
    QLineEdit* mapPath_ = nullptr;
    QLineEdit* mapName_ = nullptr;
    QLabel* status_ = nullptr;
    Light pod_{}, liveTuner_{}, bootloader_{};
    std::vector<QPushButton*> buttons_;
    QTimer probeTimer_;
};

}  // namespace dornick::host
