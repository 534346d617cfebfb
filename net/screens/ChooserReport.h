#pragma once
// How the settings screens' chooser dialogs answer: the result record to the
// opener's slot when it gave one, the callback with the record (valid for
// the call), then the dialog closes itself. Main thread, inside the dialog's
// Update.
#include "ui/framework/FrameBase.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace netscreens {

template <typename R>
void ReportToOpener(ui::FrameBase& dialog, const R& result, R* out, const ui::DialogCallback& callback,
                    void* context) {
    if (out) *out = result;
    if (callback) {
        const ui::Base::CommonCallbackResultImpl<R> record(&result);
        callback(record, context);
    }
    dialog.OnCloseRequest();
    dialog.RequestClose();
}

}  // namespace netscreens
