/*
 * Registers the two option panels with the UI layer by factory name and connects the headquarters
 * menu's option action to them, through ProvidePlayerOptionScreens. OpenPlayerOptions makes a
 * panel directly by type, without a name lookup. The chat shortcut screen is reached through one
 * opener held for the whole program: SetChatShortcutOpener replaces it and
 * OpenChatShortCutCustomize calls it.
 */
#include "ui/options/player/PlayerOptionScreens.h"

#include <new>

#include "base/text/DebugPrint.h"
#include "framework/input/InputSettings.h"
#include "framework/ui/UiScreenFactories.h"
#include "ui/framework/SystemCore.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/options/keyconfig/KeyConfigScreens.h"
#include "ui/options/player/UiHQ_Option.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"

namespace {

ChatShortcutOpener g_chatShortcutOpener;

template <typename Panel>
class PlayerOptionFactory final : public xgs::ui::ObjectFactoryBase {
public:
    explicit PlayerOptionFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    // The nothrow form yields null when memory runs out, so a failed creation reaches the caller
    // as a null object and not as an exception.
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return new (std::nothrow) Panel(param); }

private:
    const char16_t* m_name;
};

}  // namespace

void SetChatShortcutOpener(ChatShortcutOpener opener) { g_chatShortcutOpener = std::move(opener); }

void OpenChatShortCutCustomize(int32_t player) {
    if (!g_chatShortcutOpener) {
        tpk::DebugPrint("OpenChatShortCutCustomize( player %d : no chat shortcut screen )\n", player);
        return;
    }
    ChatShortcutRequest request;
    request.player = player;
    g_chatShortcutOpener(request);
}

const char16_t* OptionControlHelpKey() {
    return xgs::controller::UsePadScheme ? u"Sys_Control_Description" : u"Sys_Control_KeyboardDescription";
}

// This asks for the pad panel whoever the player is. When that panel hands over to the keyboard
// panel, the handle returned is still the pad panel's, and GetHandedOver on it gives the other.
xgs::ui::ObjectWeak OpenPlayerOptions(int32_t player, bool header) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiHQ_Option::InitParam record;
    record.player = player;
    record.header = header;
    return system->Create<UiHQ_Option>(record);
}

void ProvidePlayerOptionScreens() {
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<PlayerOptionFactory<UiHQ_Option>>(kOptionScreen));
    xgs::ui::ProvideUiScreenFactory(
        tpk::ut::MakeShared<PlayerOptionFactory<UiHQ_OptionForKeyboard>>(kOptionForKeyboardScreen));
    ProvideKeyConfigScreens();
    // The set of openers is copied, changed in one entry and stored again, so openers registered
    // earlier for other actions survive.
    hq::ScreenOpeners openers = hq::GetHqScreenOpeners();
    openers.option = [](int32_t player) { return OpenPlayerOptions(player, true); };
    hq::SetHqScreenOpeners(std::move(openers));
}
