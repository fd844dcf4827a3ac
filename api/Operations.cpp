#include "api/Operations.h"

#include "api/ExportFrame.h"
#include "map/ProgramMapLiveTunerDlg.h"

namespace dornick::api {

int WriteMapToLiveTuner(CByteArray& map, CString name) {
    return RunInFrame(1, [&] {
        CProgramMapLiveTunerDlg dlg;
        dlg.SetMap(map, name);
        dlg.DoModal();
    });
}

}  // namespace dornick::api
