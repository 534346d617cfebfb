#include "devtools/console/UiCommands.h"

#include "base/text/DebugPrint.h"
#include "devtools/testscene/UiCursorTestScreen.h"
#include "ui/framework/SystemCore.h"

namespace db {

bool UiDeleteAll(const xgs::debug::CommandArgs&) {
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) system->Clear();
    return true;
}

bool UiCreate(const xgs::debug::CommandArgs& args) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    const char16_t* name = args.Count() > 0 ? args[0].text : nullptr;
    if (!system || !name) {
        tpk::DebugPrint("ui_create : %s\n", system ? "no name" : "no UI system");
        return false;
    }
    xgs::ui::ObjectInitParamBase param;
    return !system->CreateObject(name, param).IsEmpty();
}

bool UiCursorTest(const xgs::debug::CommandArgs&) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("ui_cursor_test : no UI system\n");
        return false;
    }
    UiCursorTestScreen::InitParam param;
    return !system->Create<UiCursorTestScreen>(param).IsEmpty();
}

}  // namespace db
