/*
 * Pairs each test screen class with the name by which the UI system creates it.
 */
#include "devtools/testscreens/TestScreenFactories.h"

#include "devtools/testscreens/Ui3DTest.h"
#include "devtools/testscreens/UiFadeScreenTest.h"
#include "devtools/testscreens/UiLoadingTest.h"
#include "devtools/testscreens/UiSoldierSelect.h"
#include "devtools/testscreens/UiTest.h"
#include "devtools/testscreens/UiWeaponSelect.h"
#include "ui/framework/UiObjectFactory.h"

namespace testscreens {

void ProvideTestScreenFactories() {
    ui::ProvideUiObjectFactory<UiTest>(u"ui_test");
    ui::ProvideUiObjectFactory<Ui3DTest>(u"ui_3dtest");
    // This class is declared in Ui3DTest.h together with Ui3DTest, so it has no include of its
    // own.
    ui::ProvideUiObjectFactory<UiModelFrameTest>(u"ui_model_frame_test");
    // This name and the next have no "ui_" prefix, and callers have to spell them that way.
    ui::ProvideUiObjectFactory<UiSoldierSelect>(u"soldierselect");
    ui::ProvideUiObjectFactory<UiWeaponSelect>(u"weaponselect");
    ui::ProvideUiObjectFactory<UiLoadingTest>(u"ui_loading_test");
    ui::ProvideUiObjectFactory<UiFadeScreenTest>(u"ui_fade_screen_test");
}

}  // namespace testscreens
