/*
 * Converts the playback settings to and from the 92-byte settings file, and moves them between the
 * window's scale boxes, the shared plot table and the backup store. The file holds 23 words: the
 * four scale readings, then the source, minimum and maximum of each of the six plots, then the
 * scale plot. EncodeSettings writes these words in that order and DecodeSettings reads them back
 * in the same order. SaveSettings goes from the boxes to the file, and LoadSettings goes from the
 * file to the boxes and the plot table.
 */
#include "playback/PlaybackSettings.h"

#include "device/BackupStore.h"
#include "device/BigEndian.h"
#include "playback/DecimalText.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"

namespace dornick {

namespace {

// The value is cast to unsigned first so that the shifts are well defined for negative values; -1
// becomes four 0xFF bytes.
void PutWord(std::vector<unsigned char>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    out.push_back(static_cast<unsigned char>(u >> 24));
    out.push_back(static_cast<unsigned char>(u >> 16));
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u));
}

}  // namespace

std::vector<unsigned char> EncodeSettings(const PlaybackSettings& s) {
    std::vector<unsigned char> out;
    out.reserve(kSettingsFileSize);
    for (int32_t v : s.scale) PutWord(out, v);
    // Colours are skipped, so each plot takes three words.
    for (const PlotSlot& p : s.plots.plotSlots) {
        PutWord(out, p.source);
        PutWord(out, p.minimum);
        PutWord(out, p.maximum);
    }
    PutWord(out, s.plots.scalePlot);
    return out;
}

bool DecodeSettings(const std::vector<unsigned char>& bytes, PlaybackSettings& s) {
    // Any other length returns before `s` is touched, so a rejected file leaves the caller's
    // settings unchanged.
    if (bytes.size() != kSettingsFileSize) return false;
    const unsigned char* p = bytes.data();
    // Each call advances four bytes, so the 23 calls use exactly the 92 bytes checked above.
    auto word = [&p] {
        const int32_t v = static_cast<int32_t>(ReadBe32(p));
        p += 4;
        return v;
    };
    for (int32_t& v : s.scale) v = word();
    for (PlotSlot& slot : s.plots.plotSlots) {
        slot.source = word();
        if (slot.source < 0 || slot.source >= kChannelCount) slot.source = 0;
        slot.minimum = word();
        slot.maximum = word();
    }
    s.plots.scalePlot = word();
    // The upper bound is inclusive here because plots count from 1 and 0 means none. A stored 7
    // becomes 0.
    if (s.plots.scalePlot < 0 || s.plots.scalePlot > kPlotCount) s.plots.scalePlot = 0;
    return true;
}

int32_t ScaleTextToStored(const std::string& text) {
    return TruncateToInt32(ParseDecimal(text) * 100.0);
}

std::string StoredToScaleText(int32_t stored) {
    return FormatDecimal("%4.2f", static_cast<float>(stored) / 100.0);
}

namespace {
namespace pb = ids::playback;
// In the same order as PlaybackSettings::scale and g_analogScaleTexts.text.
constexpr int kScaleBoxes[4] = {pb::kAnalog1Zero, pb::kAnalog1Five, pb::kAnalog2Zero,
                                pb::kAnalog2Five};
}  // namespace

// The file is replaced whole (a new file renamed over the old one), so that a crash or a full
// disk leaves the previous settings, never a torn file.
bool CLivePlaybackDataDlg::SaveSettings() {
    // The texts converted below are the ones this call has just read from the boxes.
    ReadScaleBoxes();
    PlaybackSettings settings;
    for (size_t i = 0; i < 4; ++i)
        settings.scale[i] = ScaleTextToStored(g_analogScaleTexts.text[i]);
    settings.plots = g_plotTable;
    if (WriteBackupEntry(entry::kSettings, EncodeSettings(settings))) return true;
    MessageBox("Failed to save settings.", "Write error", ui::MB_ICONERROR);
    EndDialog(0);
    return false;
}

bool CLivePlaybackDataDlg::LoadSettings() {
    std::vector<unsigned char> bytes;
    PlaybackSettings settings;
    // The limit is above 92, so an oversized entry fails the size check rather than being cut to a
    // valid-looking length.
    if (!ReadBackupEntry(entry::kSettings, kSettingsReadLimit, bytes) ||
        !DecodeSettings(bytes, settings)) {
        // A missing or unreadable file is replaced by the current values. The boxes and the plot
        // table are left as they are.
        SaveSettings();
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        // Each box is cleared, given the one stored entry and set to show it.
        window().resetContent(kScaleBoxes[i]);
        window().addString(kScaleBoxes[i], StoredToScaleText(settings.scale[i]));
        window().setCurSel(kScaleBoxes[i], 0);
    }
    // Fields are copied one by one so that g_plotTable keeps its colours. Decoded slots have
    // colour 0.
    for (int k = 1; k <= kPlotCount; ++k) {
        PlotSlot& slot = g_plotTable.plot(k);
        slot.source = settings.plots.plot(k).source;
        slot.minimum = settings.plots.plot(k).minimum;
        slot.maximum = settings.plots.plot(k).maximum;
    }
    g_plotTable.scalePlot = settings.plots.scalePlot;
    return true;
}

}  // namespace dornick
