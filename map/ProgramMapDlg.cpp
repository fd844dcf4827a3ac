/*
 * Runs a map write to the pod as timer steps. OnInitDialog checks the size and opens the link.
 * Each PairStep writes the pair at offset_ through the PodMapWriter, and Retry reschedules a
 * failed pair until kRetryLimit is reached.
 */
#include "map/ProgramMapDlg.h"

#include <algorithm>

#include "device/DeviceInventory.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kWrittenText = "Map file successfully written to pod";
}

CProgramMapDlg::CProgramMapDlg(ui::Dialog* parent)
    : CTransferDlg(ids::kTemplateProgramMap, parent) {}

bool CProgramMapDlg::OnInitDialog() {
    const size_t n = map_.size();
    // A map of the wrong size writes nothing; the empty dialog waits for Esc or Enter.
    if (n > kPodMapCapacity) {
        MessageBox("Map file is too large for pod, aborting...", "Error", MB_ICONERROR);
        return true;
    }
    if (n == 0) {
        MessageBox("No data to write to pod, aborting...", "Error", MB_ICONERROR);
        return true;
    }
    SetProgressRange(static_cast<int>(n));
    SetProgress(0);
    offset_ = 0;
    ShowStatusLines();
    if (OpenPod(link_) != kOpened) {
        Fail("USB Interface Not Connected.", "Unable to Connect ...", MB_ICONERROR,
             NotConnectedDetail(DeviceKind::Pod));
        return true;
    }
    writer_ = std::make_unique<PodMapWriter>(link_, map_);
    retries_ = 0;
    BeginTransfer();
    StartStep(kTimerPair, 1);
    return true;
}

void CProgramMapDlg::OnStep(int timerId) {
    if (timerId == kTimerPair) PairStep();
}

void CProgramMapDlg::PairStep() {
    SetLine1("Writing map to the pod ...");
    const int32_t size = static_cast<int32_t>(map_.size());
    // The last pair of an odd-sized map is one byte. A 5-byte map is written at offsets 0, 2 and
    // 4, and the last step adds min(1, 2) = 1.
    const int32_t n = std::min(size - offset_, 2);
    // A pair that did not read back as written (a missing pod among the reasons) is tried again.
    if (!writer_->WritePair(offset_)) {
        Retry();
        return;
    }
    offset_ += n;
    // Retries are counted per pair: each success starts the count again.
    retries_ = 0;
    SetProgress(offset_);
    if (offset_ >= size) {
        SetLine1(kWrittenText);
        Succeed(kWrittenText);
        return;
    }
    StartStep(kTimerPair, 1);
    ShowStatusLines();
}

void CProgramMapDlg::Retry() {
    ShowStatusLines();
    // The count rises before the test, so the fifth consecutive failure of one pair aborts the
    // transfer instead of rescheduling it.
    if (++retries_ >= kRetryLimit) {
        Fail("Retry count exceeded, aborting transfer.", "Write error", MB_ICONERROR);
        return;
    }
    StartStep(kTimerPair, kRetryPeriodMs);
}

}  // namespace dornick
