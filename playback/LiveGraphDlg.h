#pragma once
// "Select items to graph": for each of the six plots its source channel, the values at the
// bottom and top of the chart, and which plot's limits label the vertical scale. Edits the
// shared plot table when OK is pressed; Escape leaves it as it was.
#include <string>

#include "platform/ui/Dialog.h"

namespace dornick {

class CLiveGraphDlg : public ui::Dialog {
public:
    explicit CLiveGraphDlg(ui::Dialog* parent = nullptr);

    static constexpr int TimerSwatches = 9995;
    // The limit boxes are read up to this many characters.
    static constexpr size_t kLimitTextLength = 20;

protected:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnCommand(int controlId) override;
    void OnOK() override;
    void OnSelChange(int controlId) override;
    void OnKillFocus(int controlId) override;
    void OnActivate() override;

private:
    // Refills plot k's limit boxes with its source's defaults; a source another plot has
    // already falls back to none.
    void ApplySourceDefaults(int k);
    void RefreshPlotSwatches();
    // Warns when plot k's maximum is below its minimum.
    void CheckPlotLimits(int k);
    int SelectedSource(int k);
    int32_t LimitOf(int boxId);
};

// The texts a plot's limit boxes get when `source` is chosen; false for no source.
bool DefaultLimitTexts(int source, std::string& minimum, std::string& maximum);

}  // namespace dornick
