/*
 * Connects the UI system to the application by filling named rows of hooks. InstallUiSystem
 * creates nothing of System or UiResource itself: it stores function pointers that Application
 * calls later, and has the screens provide their factories ahead of that. CreateSystem has to run
 * before RegisterFactories, which needs System's factory map, while the frame hooks do nothing
 * when System is absent. UninstallUiSystem puts the rows back and deletes whatever instances
 * remain.
 */
#include "ui/framework/UiStartup.h"

#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/ui/ScreenService.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/UiSafeArea.h"
#include "ui/screens/UiLoading.h"
#include "ui/screens/UiInvitation.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiPause.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"
#include "ui/screens/UiVersus_Main.h"
#include "ui/framework/dialogs/UiScreenService.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/framework/scenes/UiCommon_ModelRoot.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_3DModelView.h"
#include "ui/hq/UiHQEquipment_SelectSoldier.h"
#include "ui/hq/UiHQ_GameStatus.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/system/SystemOptionScreens.h"
#include "ui/hud/SoldierHud.h"

namespace xgs::ui {

namespace {

// Install and uninstall address the rows through these same constants, so that the rows emptied
// are the ones that were filled.
constexpr const char* kSystemRow = "UI layer 3";
constexpr const char* kFactoriesRow = "scene-object factories, then UI-screen factories";
constexpr const char* kShutdownRow = "xgs::ui::System";
constexpr const char* kResourceRow = "UiResource";
constexpr int32_t kMenuLayer = 3;

// What the factories row ran before the UI layer joined it.
Application::ManagerHooks g_factoriesRow;

// Without a System it fails before the screen service is registered, so a failed start leaves no
// service behind.
bool CreateSystem() {
    System* system = System::CreateInstance();
    if (!system) return false;
    system->SetDefaultLayer(kMenuLayer);
    SetScreenService(&::ui::GetUiScreenService());
    return true;
}

// The service is withdrawn first, so it is no longer registered while System is being deleted.
void DestroySystem() {
    SetScreenService(nullptr);
    System::DestroyInstance();
}

// A menu font that cannot be made is traced and stands in empty: start-up
// goes on.
bool CreateResource() {
    UiResource::CreateInstance();
    return true;
}

void DestroyResource() { UiResource::DestroyInstance(); }

void UpdateSystem(UiInput* input, float elapsed) {
    if (System* system = System::GetInstance()) system->Update(input, elapsed);
}

void ClearSystem() {
    if (System* system = System::GetInstance()) system->Clear();
}

bool RegisterFactories() {
    // The hook that held this row before runs first, and its failure ends the row before any
    // screen factory is added.
    if (g_factoriesRow.create && !g_factoriesRow.create()) return false;
    System* system = System::GetInstance();
    // A missing System is only traced: the row still reports success, since the earlier factories
    // were made.
    if (!system) {
        tpk::DebugPrint("xgs::ui::RegisterUiScreenFactories( no UI system )\n");
        return true;
    }
    RegisterUiScreenFactories(system->Factories());
    return true;
}

}  // namespace

void InstallUiSystem() {
    Application::ManagerHooks system;
    system.create = &CreateSystem;
    system.uiFrame = &UpdateSystem;
    system.loopEnd = &ClearSystem;
    Application::SetManagerHooks(kSystemRow, system);
    Application::ManagerHooks shutdown;
    shutdown.destroy = &DestroySystem;
    Application::SetManagerHooks(kShutdownRow, shutdown);
    Application::ManagerHooks resource;
    resource.create = &CreateResource;
    resource.destroy = &DestroyResource;
    Application::SetManagerHooks(kResourceRow, resource);
    // The row's hooks are copied whole and only create is replaced, so its other hooks keep
    // working. Install must not run twice without an uninstall between: the second run would save
    // RegisterFactories as the earlier hook, and it would then call itself.
    g_factoriesRow = Application::GetManagerHooks(kFactoriesRow);
    Application::ManagerHooks factories = g_factoriesRow;
    factories.create = &RegisterFactories;
    Application::SetManagerHooks(kFactoriesRow, factories);
    ::ui::ProvideSafeAreaFactory();
    ::ui::ProvideMenuSceneFactories();
    hq::ProvideHqFactories();
    hq::ProvideModelRootChildren();
    hq::ProvideSoldierSelect();
    hq::ProvideStatusColourArmourScreens();
    ::ProvidePlayerOptionScreens();
    ::ProvideSystemOptionScreens();
    ::InstallSoldierHud();
    ::ui::ProvideMissionResultFactory();
    ::ui::ProvideSlotSelectFactory();
    ::ui::ProvideLoadingFactory();
    ::ui::InstallPauseMenu();
    ::ui::ProvideTitleFactories();
    ::ui::ProvideModeSelectFactories();
    ::ui::ProvideInvitationJoinFactory();
    versus::ProvideVersusFactories();
}

void UninstallUiSystem() {
    ::ui::UninstallPauseMenu();
    ::UninstallSoldierHud();
    ::ui::SetModelRootChildFactories(nullptr, nullptr);
    // Repeated from DestroySystem for a program whose shutdown row never ran.
    SetScreenService(nullptr);
    // Gives the row back its earlier hooks before the saved copy is cleared; the other way round
    // would write back an empty row.
    Application::SetManagerHooks(kFactoriesRow, g_factoriesRow);
    g_factoriesRow = {};
    Application::SetManagerHooks(kResourceRow, {});
    Application::SetManagerHooks(kShutdownRow, {});
    Application::SetManagerHooks(kSystemRow, {});
    // A program that never reached its shutdown rows leaves none behind.
    UiResource::DestroyInstance();
    System::DestroyInstance();
}

}  // namespace xgs::ui
