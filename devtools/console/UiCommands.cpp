/*
 * Answers the console rows that open UI screens, dialogs and overlays. A typical row makes sure
 * the UI system exists, checks its arguments, fills the init parameters and asks the system to
 * create the object; an empty handle makes the row fail. Texts given by key go through KeyText,
 * and screens with a fixed factory name go through CreateNamedScreen. The one thing remembered
 * between calls is a weak handle to the notice overlay.
 */
#include "devtools/console/UiCommands.h"

#include <utility>

#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/UiCursorTestScreen.h"
#include "devtools/console/UiTextWindow.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/framework/ControlDescription.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_MissionFailed.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/screens/UiLoading.h"
#include "ui/screens/UiNotice.h"
#include "ui/options/system/SystemOptionScreens.h"

namespace db {

bool UiDeleteAll(const xgs::debug::CommandArgs&) {
    // Without a UI system there is nothing to clear, so the row succeeds all the same.
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) system->Clear();
    return true;
}

bool UiCreate(const xgs::debug::CommandArgs& args) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    const char16_t* name = args.Count() > 0 ? args[0].text : nullptr;
    // One check serves both failures; the trace names the missing UI system first, even when the
    // name is missing too.
    if (!system || !name) {
        tpk::DebugPrint("ui_create : %s\n", system ? "no name" : "no UI system");
        return false;
    }
    xgs::ui::ObjectInitParamBase param;
    // The name is the developer's own input, so a name that makes nothing is refused with that
    // name in the message, unlike the fixed names of CreateNamedScreen.
    if (system->CreateObject(name, param).IsEmpty())
        return RefuseRow(std::u16string(u"no UI object is made by the name ") + name);
    return true;
}

namespace {

// The text of a key in the loaded tables; empty (refused) when they have
// none: a developer asking for a text means to see it.
bool KeyText(const char16_t* key, std::u16string* text) {
    // A missing resource manager is treated like a key without text: both leave an empty string,
    // which is refused. The caller's string is overwritten even then.
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    *text = resources ? resources->GetText(key) : u"";
    if (text->empty()) return RefuseRow(std::u16string(u"the text tables have no text for ") + key);
    return true;
}

// A screen of the factory table by its name; the console row's name traced
// when there is no UI system.
bool CreateNamedScreen(const char* row, const char16_t* name) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("%s : no UI system\n", row);
        return false;
    }
    xgs::ui::ObjectInitParamBase param;
    // The row name serves the trace alone; here the factory name decides, and a failed creation
    // returns false without a trace.
    return !system->CreateObject(name, param).IsEmpty();
}
}  // namespace

bool UiCreateRoom(const xgs::debug::CommandArgs&) { return CreateNamedScreen("ui_create_room", u"ui online_createroom"); }

bool UiOnlineLobby(const xgs::debug::CommandArgs&) { return CreateNamedScreen("ui_online_lobby", u"ui_online_lobby"); }

bool UiMessage(const xgs::debug::CommandArgs&) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("ui_message : no UI system\n");
        return false;
    }
    UiCommonDialog_Message::InitParam param;
    param.kind = ui::Base::kKindScreen;
    param.title = u"タイトル";
    // Three lines of 5, 38 and 18 full-width characters, so the dialog is shown with short and
    // long lines together under the width of 800 set below.
    param.message = u"メッセージ\n" + std::u16string(38, u'あ') + u"\n" + std::u16string(18, u'い');
    param.maxWidth = 800;
    // The dialog asks yes or no with no preselected. No callback is set here, so the row does not
    // trace the answer.
    param.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo;
    return !system->Create<UiCommonDialog_Message>(param).IsEmpty();
}

bool UiMissionFailedDialog(const xgs::debug::CommandArgs&) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("ui_mission_failed_dialog : no UI system\n");
        return false;
    }
    UiCommonDialog_MissionFailed::InitParam param;
    return !system->Create<UiCommonDialog_MissionFailed>(param).IsEmpty();
}

bool UiOptions(const xgs::debug::CommandArgs& args) {
    // Player 0 is the default. The range check comes before the look at the UI system, so a wrong
    // number is refused even without one.
    const int32_t player = args.Count() > 0 ? args[0].i : 0;
    if (!ArgumentInRange(player, 0, 1, u"player")) return false;
    if (!xgs::ui::System::GetInstance()) {
        tpk::DebugPrint("ui_options : no UI system\n");
        return false;
    }
    return !OpenPlayerOptions(player, true).IsEmpty();
}

bool UiSystemOptions(const xgs::debug::CommandArgs&) {
    if (!xgs::ui::System::GetInstance()) {
        tpk::DebugPrint("ui_system_options : no UI system\n");
        return false;
    }
    return !OpenSystemOptions().IsEmpty();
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

bool LoadingTips(const xgs::debug::CommandArgs& args) {
    if (!xgs::ui::System::GetInstance()) {
        tpk::DebugPrint("loading_tips : no UI system\n");
        return false;
    }
    const int32_t tip = args.Count() > 0 ? args[0].i : 1;
    // Tips count from 1 and the upper bound is read at each call. With 12 tips, 1 to 12 pass; with
    // none, even the default of 1 is refused.
    if (!ArgumentInRange(tip, 1, UiLoading_Main::ReadTipCount(), u"tip")) return false;
    return !ui::ShowLoadingTip(tip).IsEmpty();
}

bool UiMenuBars(const xgs::debug::CommandArgs& args) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("ui_menu_bars : no UI system\n");
        return false;
    }
    // The description type is the second argument, so choosing one means giving a title key first.
    // Types run from 0 to the count less one.
    const int32_t type = args.Count() > 1 ? args[1].i : 1;
    if (!ArgumentInRange(type, 0, ui::kControlDescriptionCount - 1, u"description type")) return false;
    std::u16string title, description;
    // Both texts are looked up before anything is created, so a missing key leaves no single bar
    // behind. The title is looked up first, and if it fails the description is not tried.
    if (!KeyText(args.Count() > 0 ? args[0].text : u"VexMenu_TitleBar", &title) ||
        !KeyText(ui::GetControlDescriptionKey(type), &description))
        return false;
    // Where the headquarters menu puts its bars and their texts.
    const auto place = [](UiMenuBarRecord& bar, std::u16string line, float barY, float centerX, float scale,
                          float x, float y) {
        bar.text = std::move(line);
        bar.barY = barY;
        bar.centerX = centerX;
        bar.textScale = scale;
        bar.textPos[0] = x;
        bar.textPos[1] = y;
    };
    UiFrame_MenuHeader::InitParam header;
    // The two bars sit at mirrored heights, -237 and 237, while each text has its own scale and
    // position.
    place(header, std::move(title), -237.0f, 284.0f, 1.0f, 64.0f, 24.0f);
    UiFrame_MenuFooter::InitParam footer;
    place(footer, std::move(description), 237.0f, 690.0f, 0.7f, 740.0f, 30.0f);
    // Each result is stored before they are combined. Joined directly by &&, a failed header would
    // keep the footer from being created.
    const bool madeHeader = !system->Create<UiFrame_MenuHeader>(header).IsEmpty();
    const bool madeFooter = !system->Create<UiFrame_MenuFooter>(footer).IsEmpty();
    return madeHeader && madeFooter;
}

bool UiTextWindowCommand(const xgs::debug::CommandArgs& args) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("ui_text_window : no UI system\n");
        return false;
    }
    UiTextWindow::InitParam param;
    // The text is written straight into the init parameters; a refused key returns before any
    // window is made.
    if (!KeyText(args.Count() > 0 ? args[0].text : u"Dev_TextWindow_Sample", &param.text)) return false;
    return !system->Create<UiTextWindow>(param).IsEmpty();
}

namespace {

void TraceSoftkeyboardAnswer(const ui::Base::CommonCallbackResult& answer, void*) {
    const auto* result = answer.GetResultAs<UiCommon_Softkeyboard::Result>();
    // An answer without a result of this type is traced as cancelled too. An empty text that was
    // confirmed still counts as confirmed.
    if (!result || result->cancelled) {
        tpk::DebugPrint("ui_softkeyboard : cancelled\n");
        return;
    }
    tpk::DebugPrint(u"ui_softkeyboard : confirmed \"%ls\"\n", result->text.c_str());
}

}  // namespace

bool UiSoftkeyboard(const xgs::debug::CommandArgs&) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("ui_softkeyboard : no UI system\n");
        return false;
    }
    UiCommon_Softkeyboard::InitParam param;
    param.kind = ui::Base::kKindScreen;
    param.title = u"test title";
    param.initialText = u"test text";
    // The initial text has 9 characters, which leaves room for 7 more.
    param.maxLength = 16;
    // The row returns once the keyboard is created; the text typed is reported later through this
    // callback.
    param.callback = &TraceSoftkeyboardAnswer;
    return !system->Create<UiCommon_Softkeyboard>(param).IsEmpty();
}

bool Notice(const xgs::debug::CommandArgs& args) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    const char16_t* text = args.Count() > 0 ? args[0].text : nullptr;
    if (!system || !text) {
        tpk::DebugPrint("notice : %s\n", system ? "no text" : "no UI system");
        return false;
    }
    // One overlay for the console's lines, made again once it has closed.
    static xgs::ui::ObjectWeak s_overlay;
    // The handle is weak, so it does not keep a closed overlay alive; Lock then comes back empty
    // and a new one is made. While the overlay lives, further notices reuse it.
    if (!s_overlay.Lock()) s_overlay = system->Create<UiNotice>();
    PostNotice(text);
    return true;
}

}  // namespace db
