/*
 * Opens the platform's save-data dialog through the UI system, or calls the handler itself when
 * there is no system, so that a caller waiting on it can go on.
 */
#include "ui/screens/UiSaveDataDialog.h"

#include "base/text/DebugPrint.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"

namespace ui {

xgs::ui::ObjectWeak OpenSaveDataDialog(SaveDataDialogRequest request) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("OpenSaveDataDialog( no UI system : kind %d answered at once )\n", request.kind);
        // Runs before the return, so the opener does not hold a handle yet.
        if (request.handler) request.handler();
        return {};
    }
    UiCommonDialog_SaveDialog::InitParam param;
    param.message = request.folder;
    param.platformMode = request.kind;
    param.callback = [handler = std::move(request.handler)](const Base::CommonCallbackResult&, void*) {
        if (handler) handler();
    };
    return system->Create<UiCommonDialog_SaveDialog>(param);
}

}  // namespace ui
