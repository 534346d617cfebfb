#include "framework/ui/ScreenService.h"

#include "base/text/DebugPrint.h"

namespace xgs::ui {

namespace {

ScreenService g_standIn;
ScreenService* g_service = nullptr;

// Until the UI system exists a dialog is decided at once as its first
// button, so that scripts waiting on it go on.
void DecideAtOnce(DialogResult* result, const char* dialog) {
    tpk::DebugPrint("ScreenService( no UI system : %s decided with code 1 )\n", dialog);
    if (!result) return;
    result->decided = 1;
    result->code = 1;
}

}  // namespace

tpk::ut::SmartPtr<ScreenObject> ScreenService::Create(const char16_t* factoryName) {
    tpk::DebugPrint(u"ScreenService( no UI system : no screen %ls )\n", factoryName ? factoryName : u"");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateBackground(const char16_t* factoryName,
                                                                const BackgroundRecord& record) {
    tpk::DebugPrint(u"ScreenService( no UI system : no screen %ls for %ls )\n", factoryName ? factoryName : u"",
                    record.sceneFile.c_str());
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateLoading() {
    tpk::DebugPrint("ScreenService( no UI system : no loading screen )\n");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateMessageDialog(const MessageDialogRecord& record) {
    DecideAtOnce(record.result, "message dialog");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateMissionFailed(bool client, DialogResult* result) {
    DecideAtOnce(result, client ? "mission-failed dialog (client)" : "mission-failed dialog");
    return {};
}

bool ScreenService::SendMessage(int32_t type, int32_t value) {
    (void)type;
    (void)value;
    return false;
}

void SetScreenService(ScreenService* service) { g_service = service; }
ScreenService& GetScreenService() { return g_service ? *g_service : g_standIn; }

}  // namespace xgs::ui
