#pragma once
// The platform's save-data dialog (kind 1 saving, 2 loading), which the save
// and load screens open on a failure and whose handler tells them to go on.
// This build has no platform dialog: the stand-in is a UI object without
// drawing or input that calls the handler in its first update and closes, as
// the platform's dialog does where it has nothing to show. Main thread; the
// object is owned by the UI system core, the opener keeps its weak handle.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/Base.h"

namespace ui {

struct SaveDataDialogRequest {
    int32_t kind = 1;      // 1 saving, 2 loading
    std::string folder;    // the failed job's folder (code page 932)
    uint64_t size = 0;     // what a save that ran out of space needed
    std::function<void()> handler;
};

class UiSaveDataDialogStandIn final : public Base {
public:
    struct InitParam : InitParamBase {
        SaveDataDialogRequest request;
    };
    explicit UiSaveDataDialogStandIn(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }

private:
    SaveDataDialogRequest m_request;
    bool m_answered = false;
};

// Empty (traced) without a UI system: the handler then runs at once.
xgs::ui::ObjectWeak OpenSaveDataDialog(SaveDataDialogRequest request);

}  // namespace ui
