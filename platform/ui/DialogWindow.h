#pragma once
// What a user-interface backend provides for one open dialog: its controls by id, its timers,
// and the modal loop.
#include <cstdint>
#include <string>

#include "platform/ui/ControlState.h"

namespace dornick::ui {

class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    virtual void setText(int id, const std::string& text) = 0;
    virtual std::string text(int id) = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) = 0;
    virtual void setCheck(int id, int state) = 0;
    virtual int check(int id) = 0;
    // Progress bars and scroll bars.
    virtual void setRange(int id, int minimum, int maximum) = 0;
    virtual void setPage(int id, int page) = 0;
    virtual void setPos(int id, int pos) = 0;
    virtual int pos(int id) = 0;
    virtual void range(int id, int& minimum, int& maximum, int& page) = 0;
    // Combo boxes and lists.
    virtual void resetContent(int id) = 0;
    virtual int addString(int id, const std::string& text) = 0;
    virtual void setCurSel(int id, int index) = 0;
    virtual int curSel(int id) = 0;
    virtual int itemCount(int id) = 0;
    // Fill of a swatch or bar, 0x00BBGGRR.
    virtual void setColour(int id, uint32_t colour) = 0;

    virtual void setTimer(int timerId, unsigned periodMs) = 0;
    virtual void killTimer(int timerId) = 0;
    virtual void endDialog(int result) = 0;
    virtual bool ended() const = 0;
    // Runs the dialog's initialisation and its modal loop; returns the EndDialog result.
    virtual int runModal() = 0;
};

// A window that only keeps its controls' state: dialogs that are never shown, and the
// headless backend.
class ModelWindow : public DialogWindow {
public:
    explicit ModelWindow(const DialogTemplate* tpl) : model_(tpl) {}

    void setText(int id, const std::string& text) override { model_.at(id).text = text; }
    std::string text(int id) override { return model_.at(id).text; }
    void setEnabled(int id, bool enabled) override { model_.at(id).enabled = enabled; }
    bool isEnabled(int id) override { return model_.at(id).enabled; }
    void setCheck(int id, int state) override { model_.at(id).check = state; }
    int check(int id) override { return model_.at(id).check; }
    void setRange(int id, int minimum, int maximum) override;
    void setPage(int id, int page) override;
    void setPos(int id, int pos) override;
    int pos(int id) override { return model_.at(id).pos; }
    void range(int id, int& minimum, int& maximum, int& page) override;
    void resetContent(int id) override;
    int addString(int id, const std::string& text) override;
    void setCurSel(int id, int index) override;
    int curSel(int id) override { return model_.at(id).curSel; }
    int itemCount(int id) override { return static_cast<int>(model_.at(id).items.size()); }
    void setColour(int id, uint32_t colour) override { model_.at(id).colour = colour; }

    void setTimer(int, unsigned) override {}
    void killTimer(int) override {}
    void endDialog(int result) override {
        ended_ = true;
        result_ = result;
    }
    bool ended() const override { return ended_; }
    int runModal() override { return result_; }

    ControlModel& model() { return model_; }
    int result() const { return result_; }

protected:
    ControlModel model_;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace dornick::ui
