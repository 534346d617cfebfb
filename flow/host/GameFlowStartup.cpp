/*
 * Connects the mission manager, the game-flow script and the mission and save links to the
 * application through hooks. The create and destroy hooks hang on named rows of the application's
 * start-up and shutdown, and GameFlowWorldStep does the work between them, resuming the script
 * before it updates the mission. Both link objects are statics here, so they outlive the time
 * between InstallGameFlow and UninstallGameFlow.
 */
#include "flow/host/GameFlowStartup.h"

#include "framework/app/Application.h"
#include "framework/app/PhysicsServices.h"
#include "framework/scene/SceneHooks.h"
#include "framework/input/ControllerManager.h"
#include "flow/host/GameMissionLink.h"
#include "flow/host/MainScript.h"
#include "flow/host/SaveFilesLink.h"
#include "game/objects/cameras/DemoAnimationCamera.h"
#include "script/mission/MissionMgr.h"

namespace {

constexpr const char* kMissionRow = "MissionMgr";
constexpr const char* kMainScriptStartRow = "MainScript with \"app:/MainScript/MainScript.as\"";
constexpr const char* kMainScriptEndRow = "MainScript";

GameMissionLink g_gameMissionLink;
SaveFilesLink g_saveFilesLink;

// The cut-scene cameras play the camera paths of the mission manager's data.
bool CreateMissionManager() {
    MissionMgr* manager = MissionMgr::CreateInstance();
    // The cameras get the address of data inside the manager, so a new manager needs this call
    // again.
    if (manager) SetCameraPathSource(&manager->GetMaps());
    return manager != nullptr;
}
void DeleteMissionManager() {
    // Cleared first, so the cameras hold no address into a manager that is being destroyed.
    SetCameraPathSource(nullptr);
    MissionMgr::DestroyInstance();
}

// A missing or broken script is traced by Load; the program then starts
// without a game flow (the start scene stands in).
bool CreateMainScript() {
    MainScript* host = MainScript::CreateInstance();
    if (!host) return false;
    // The host is kept even when the script does not load; StartMainScript then finds no module
    // and returns false.
    host->Load(MainScript::kScriptPath);
    return true;
}
void DeleteMainScript() { MainScript::DestroyInstance(); }

bool StartGameFlowDefault() {
    StartMainScript(nullptr);
    return true;
}

}  // namespace

void GameFlowWorldStep() {
    if (MainScript* host = MainScript::GetInstance()) {
        host->UpdateStandIns();
        // Script contexts resume before UpdateMissionStep, so what a script changes here is in
        // place for the mission's update in the same step.
        host->GetEngine().GetContextManager().ResumeAll();
    }
    const xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    // Without a controller manager there is no skip input, but the mission is still updated.
    const bool skip = controllers && (controllers->GetStateWord() & xgs::ControllerManager::kStateSkip) != 0;
    UpdateMissionStep(skip);
}

void RecreatePhysicsWorld() {
    xgs::PhysicsServices* physics = xgs::GetPhysicsServices();
    xgs::game::PhysicsWorldHooks* world = physics ? physics->GetWorldHooks() : nullptr;
    if (!world) return;
    world->ReleaseWorld();
    world->CreateWorld();
}

void RecreateMissionManager() {
    if (!MissionMgr::GetInstance()) return;
    // Goes through the two helpers rather than MissionMgr alone, because they also move the camera
    // path source over to the new manager.
    DeleteMissionManager();
    CreateMissionManager();
}

bool StartMainScript(const char16_t* routine) {
    MainScript* host = MainScript::GetInstance();
    if (!host || !host->HasModule()) return false;
    return host->Run(routine);
}

void InstallGameFlow() {
    xgs::Application::ManagerHooks missions;
    missions.create = &CreateMissionManager;
    missions.destroy = &DeleteMissionManager;
    xgs::Application::SetManagerHooks(kMissionRow, missions);
    // Creation and destruction of the script host belong to two differently named rows, so each
    // hook set fills one side only.
    xgs::Application::ManagerHooks start;
    start.create = &CreateMainScript;
    xgs::Application::SetManagerHooks(kMainScriptStartRow, start);
    xgs::Application::ManagerHooks end;
    end.destroy = &DeleteMainScript;
    xgs::Application::SetManagerHooks(kMainScriptEndRow, end);
    xgs::Application::SetWorldStepHook(&GameFlowWorldStep);
    xgs::Application::SetGameFlowStart(&StartGameFlowDefault);
    SetMissionGameLink(&g_gameMissionLink);
    SetFlowSaveLink(&g_saveFilesLink);
}

void UninstallGameFlow() {
    xgs::Application::SetManagerHooks(kMissionRow, {});
    xgs::Application::SetManagerHooks(kMainScriptStartRow, {});
    xgs::Application::SetManagerHooks(kMainScriptEndRow, {});
    xgs::Application::SetWorldStepHook(nullptr);
    xgs::Application::SetGameFlowStart(nullptr);
    SetMissionGameLink(nullptr);
    SetFlowSaveLink(nullptr);
}
