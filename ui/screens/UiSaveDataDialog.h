#pragma once
// The save and load screens' way to the platform's save-data dialog (kind 1
// saving, 2 loading), opened on a failure; its handler tells them to go on.
// The dialog is the UI layer's `UiCommonDialog_SaveDialog`, which has no
// platform overlay to show here and reports at its first update. Main
// thread; the dialog is owned by the UI system core, the opener keeps its
// weak handle.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/Object.h"

namespace ui {

struct SaveDataDialogRequest {
    int32_t kind = 1;      // 1 saving, 2 loading
    std::string folder;    // the failed job's folder (code page 932)
    uint64_t size = 0;     // what a save that ran out of space needed
    std::function<void()> handler;
};

// Empty (traced) without a UI system: the handler then runs at once.
xgs::ui::ObjectWeak OpenSaveDataDialog(SaveDataDialogRequest request);

}  // namespace ui
