/*
 * Ties each scene class to the factory name it is created by, so a screen can be asked for by name
 * without its caller knowing the type.
 */
#include "ui/framework/UiObjectFactory.h"
#include "ui/framework/scenes/Ui3DModelView.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/framework/scenes/UiCommon_ModelRoot.h"

namespace ui {

void ProvideMenuSceneFactories() {
    // UiBG_Ending gets no name here; this one makes the plain UiBG_Main.
    ProvideUiObjectFactory<UiBG_Main>(u"ui_bg");
    ProvideUiObjectFactory<UiBG_MissionClear>(u"ui_missionclear");
    ProvideUiObjectFactory<UiBG_FinalMissionClear>(u"ui_finalmissionclear");
    ProvideUiObjectFactory<UiBG_MissionFailed>(u"ui_missionfailed");
    ProvideUiObjectFactory<UiBG_VersusPlayer1Win>(u"ui_versus_1p_win");
    ProvideUiObjectFactory<UiBG_VersusPlayer2Win>(u"ui_versus_2p_win");
    ProvideUiObjectFactory<UiBG_VersusDraw>(u"ui_versus_draw");
    ProvideUiObjectFactory<Ui3DModelView>(u"ui_3dmodel");
    ProvideUiObjectFactory<UiCommon_ModelRoot>(u"ui_modelroot");
}

}  // namespace ui
