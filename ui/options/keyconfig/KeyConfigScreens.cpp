/*
 * Registers one factory with the UI layer for each key-configuration screen, pairing a screen name
 * with a function that makes the screen. The UI layer sees only the factory interface; Create
 * forwards to the stored function, which allocates the screen from the caller's parameter.
 */
#include "ui/options/keyconfig/KeyConfigScreens.h"

#include <new>

#include "framework/ui/UiScreenFactories.h"
#include "ui/options/keyconfig/UiHQ_OptionClassKeyConfigForKeyboard.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfig.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"
#include "ui/options/keyconfig/UiHQ_OptionVehicleKeyConfigForKeyboard.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace {

using KeyScreenMaker = xgs::ui::Object* (*)(xgs::ui::ObjectInitParamBase& param);

// One class serves all the screens because what differs is held as data. It keeps the name pointer
// without copying the text, so the string must outlive the factory.
class KeyConfigFactory final : public xgs::ui::ObjectFactoryBase {
public:
    KeyConfigFactory(const char16_t* name, KeyScreenMaker make) : m_name(name), m_make(make) {}
    const char16_t* GetName() const override { return m_name; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return m_make(param); }

private:
    const char16_t* m_name;
    KeyScreenMaker m_make;
};

template <typename Screen>
xgs::ui::Object* MakeScreen(xgs::ui::ObjectInitParamBase& param) {
    // A failed allocation comes back as null instead of an exception, and Create passes that null
    // on to its caller.
    return new (std::nothrow) Screen(param);
}

// The vehicle is a template argument because KeyScreenMaker is a plain function pointer and cannot
// carry a value; each vehicle thus gets a function of its own with the same signature.
template <UiHQ_VehicleKeyConfigForKeyboard::Vehicle kVehicle>
xgs::ui::Object* MakeVehicleScreen(xgs::ui::ObjectInitParamBase& param) {
    return new (std::nothrow) UiHQ_VehicleKeyConfigForKeyboard(param, kVehicle);
}

}  // namespace

void ProvideKeyConfigScreens() {
    using Vehicle = UiHQ_VehicleKeyConfigForKeyboard::Vehicle;
    // A new screen needs one row here. The table may be a local because each factory copies the
    // two pointers out of its row.
    const struct {
        const char16_t* name;
        KeyScreenMaker make;
    } kScreens[] = {
        {kOptionKeyConfigScreen, MakeScreen<UiHQ_OptionKeyConfig>},
        {kOptionDorozoKeyConfigScreen, MakeScreen<UiHQ_OptionDorozoKeyConfig>},
        {kOptionKeyConfigForKeyboardScreen, MakeScreen<UiHQ_OptionKeyConfigForKeyboard>},
        {kOptionNormalKeyConfigForKeyboardScreen, MakeScreen<UiHQ_OptionNormalKeyConfigForKeyboard>},
        {kOptionDorozoKeyConfigForKeyboardScreen, MakeScreen<UiHQ_OptionDorozoKeyConfigForKeyboard>},
        {kOptionVehicleKeyConfigForKeyboardScreen, MakeScreen<UiHQ_OptionVehicleKeyConfigForKeyboard>},
        {kOptionDriveKeyConfigForKeyboardScreen, MakeVehicleScreen<Vehicle::kDrive>},
        {kOptionHeliKeyConfigForKeyboardScreen, MakeVehicleScreen<Vehicle::kHeli>},
        {kOptionWalkRoboKeyConfigForKeyboardScreen, MakeVehicleScreen<Vehicle::kWalkRobo>},
        {kOptionCrawlerKeyConfigForKeyboardScreen, MakeVehicleScreen<Vehicle::kCrawler>},
        {kOptionColossusKeyConfigForKeyboardScreen, MakeVehicleScreen<Vehicle::kColossus>},
    };
    for (const auto& screen : kScreens)
        xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<KeyConfigFactory>(screen.name, screen.make));
}
