#include "devtools/testscreens/TestScreenFactories.h"

#include <new>

#include "devtools/testscreens/Ui3DTest.h"
#include "devtools/testscreens/UiFadeScreenTest.h"
#include "devtools/testscreens/UiLoadingTest.h"
#include "devtools/testscreens/UiSoldierSelect.h"
#include "devtools/testscreens/UiTest.h"
#include "devtools/testscreens/UiWeaponSelect.h"
#include "framework/ui/UiScreenFactories.h"

namespace testscreens {

namespace {

template <typename X>
class TestScreenFactory final : public xgs::ui::ObjectFactoryBase {
public:
    explicit TestScreenFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return new (std::nothrow) X(param); }

private:
    const char16_t* m_name;
};

template <typename X>
void ProvideTestScreen(const char16_t* name) {
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<TestScreenFactory<X>>(name));
}

}  // namespace

void ProvideTestScreenFactories() {
    ProvideTestScreen<UiTest>(u"ui_test");
    ProvideTestScreen<Ui3DTest>(u"ui_3dtest");
    ProvideTestScreen<UiModelFrameTest>(u"ui_model_frame_test");
    ProvideTestScreen<UiSoldierSelect>(u"soldierselect");
    ProvideTestScreen<UiWeaponSelect>(u"weaponselect");
    ProvideTestScreen<UiLoadingTest>(u"ui_loading_test");
    ProvideTestScreen<UiFadeScreenTest>(u"ui_fade_screen_test");
}

}  // namespace testscreens
