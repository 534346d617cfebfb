#include "ui/screens/UiSaveDataDialog.h"

#include "base/text/DebugPrint.h"
#include "ui/framework/SystemCore.h"

namespace ui {

UiSaveDataDialogStandIn::UiSaveDataDialogStandIn(InitParamBase& param) : Base(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_request = std::move(record->request);
}

void UiSaveDataDialogStandIn::Update(const UpdateParam&) {
    if (m_answered) return;
    m_answered = true;
    RequestClose();
    std::function<void()> handler = std::move(m_request.handler);
    if (handler) handler();
}

xgs::ui::ObjectWeak OpenSaveDataDialog(SaveDataDialogRequest request) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("OpenSaveDataDialog( no UI system : kind %d answered at once )\n", request.kind);
        if (request.handler) request.handler();
        return {};
    }
    UiSaveDataDialogStandIn::InitParam param;
    param.request = std::move(request);
    return system->Create<UiSaveDataDialogStandIn>(param);
}

}  // namespace ui
