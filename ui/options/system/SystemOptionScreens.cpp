/*
 * Opens the system options screens through one shared helper and registers the menu among the
 * headquarters openers.
 */
#include "ui/options/system/SystemOptionScreens.h"

#include "ui/framework/SystemCore.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/options/system/UiHQ_OptionExtra.h"
#include "ui/options/system/UiHQ_OptionLanguage.h"
#include "ui/options/system/UiHQ_OptionWindowMode.h"

namespace {

// The record stays at its defaults because these screens take no settings of their own from the
// caller.
template <typename Screen>
xgs::ui::ObjectWeak OpenSystemScreen() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    xgs::ui::ObjectInitParamBase record;
    return system->Create<Screen>(record);
}

}  // namespace

xgs::ui::ObjectWeak OpenSystemOptions() { return OpenSystemScreen<UiHQ_OptionExtra>(); }
xgs::ui::ObjectWeak OpenDisplaySettings() { return OpenSystemScreen<UiHQ_OptionWindowMode>(); }
xgs::ui::ObjectWeak OpenLanguageSettings() { return OpenSystemScreen<UiHQ_OptionLanguage>(); }

// The current set is copied, one entry replaced and the whole set written back, so openers
// installed earlier by others are kept.
void ProvideSystemOptionScreens() {
    hq::ScreenOpeners openers = hq::GetHqScreenOpeners();
    openers.systemOption = [] { return OpenSystemOptions(); };
    hq::SetHqScreenOpeners(std::move(openers));
}
