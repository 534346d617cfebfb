#include <new>

#include "framework/ui/UiScreenFactories.h"
#include "ui/framework/scenes/Ui3DModelView.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/framework/scenes/UiCommon_ModelRoot.h"

namespace {

template <typename X>
class SceneFactory final : public xgs::ui::ObjectFactoryBase {
public:
    explicit SceneFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return new (std::nothrow) X(param); }

private:
    const char16_t* m_name;
};

template <typename X>
void Provide(const char16_t* name) {
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<SceneFactory<X>>(name));
}

}  // namespace

namespace ui {

void ProvideMenuSceneFactories() {
    Provide<UiBG_Main>(u"ui_bg");
    Provide<UiBG_MissionClear>(u"ui_missionclear");
    Provide<UiBG_FinalMissionClear>(u"ui_finalmissionclear");
    Provide<UiBG_MissionFailed>(u"ui_missionfailed");
    Provide<UiBG_VersusPlayer1Win>(u"ui_versus_1p_win");
    Provide<UiBG_VersusPlayer2Win>(u"ui_versus_2p_win");
    Provide<UiBG_VersusDraw>(u"ui_versus_draw");
    Provide<Ui3DModelView>(u"ui_3dmodel");
    Provide<UiCommon_ModelRoot>(u"ui_modelroot");
}

}  // namespace ui
