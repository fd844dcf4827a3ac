#pragma once
// For benchmarks of whole operations: real Qt windows and timers (offscreen unless a display is
// named), the file dialog and the message boxes answered at once, as a user in a hurry would,
// and a scratch folder that also holds the library's own folder.
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UiBackend.h"

namespace dornick::bench {

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The application object and the scratch folder of one benchmark, gone when it ends.
class QtBenchSession {
public:
    explicit QtBenchSession(const char* name) : name_(name) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        argv_[0] = name_.data();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        char pattern[] = "/tmp/dornick-bench-XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    }
    ~QtBenchSession() {
        ui::setUiBackend(nullptr);
        std::filesystem::remove_all(root_);
    }
    QtBenchSession(const QtBenchSession&) = delete;
    QtBenchSession& operator=(const QtBenchSession&) = delete;
    const std::string& root() const { return root_; }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app_;
    std::string root_;
};

class QtWindowsQuickAnswers final : public ui::UiBackend {
public:
    // The file dialogs are answered with `files` in turn (the last one again when they run out).
    explicit QtWindowsQuickAnswers(std::vector<std::string> files) : files_(std::move(files)) {}
    explicit QtWindowsQuickAnswers(std::string file)
        : QtWindowsQuickAnswers(std::vector<std::string>{std::move(file)}) {}
    std::unique_ptr<ui::DialogWindow> createWindow(ui::Dialog& owner, const DialogTemplate& tpl,
                                                   ui::DialogWindow* parent) override {
        return qt_.createWindow(owner, tpl, parent);
    }
    std::optional<std::string> fileDialog(ui::DialogWindow*,
                                          const ui::FileDialogRequest&) override {
        if (files_.empty()) return std::nullopt;
        const std::string file = files_[std::min(next_, files_.size() - 1)];
        ++next_;
        return file;
    }
    // The file dialogs start again from the first answer.
    void rewind() { next_ = 0; }
    void beginCall() override { qt_.beginCall(); }
    void endCall() override { qt_.endCall(); }
    // The text of the last box shown.
    std::string lastBox;

protected:
    int showMessageBox(ui::DialogWindow*, const std::string& text, const std::string&, unsigned,
                       const std::string&) override {
        lastBox = text;
        return ui::IDOK;
    }

private:
    ui::UiBackend& qt_ = *ui::qtUiBackend();
    std::vector<std::string> files_;
    size_t next_ = 0;
};

}  // namespace dornick::bench
