#include "game/objects/GameObjectStartup.h"

#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "game/bullets/BulletControl.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GamePhysicsLink.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"

namespace {

GamePhysicsLink g_link;

template <typename T>
xgs::Application::ManagerHooks SingletonHooks(const char* failure) {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        if (!T::CreateInstance()) return false;
        xgs::NoteManager(true, T::kJournalName);
        return true;
    };
    hooks.destroy = [] {
        if (!T::GetInstance()) return;
        T::DestroyInstance();
        xgs::NoteManager(false, T::kJournalName);
    };
    hooks.failure = failure;
    return hooks;
}

}  // namespace

void InstallGameObjects() {
    xgs::havok::SetGameObjectLink(&g_link);
    xgs::Application::SetManagerHooks("TeamManager", SingletonHooks<TeamManager>("Out of memory for the team manager."));
    xgs::Application::SetManagerHooks(
        "MoveAreaManager", SingletonHooks<MoveAreaManager>("Out of memory for the move-area manager."));
    xgs::Application::SetManagerHooks(
        "AttackTargetManager",
        SingletonHooks<AttackTargetManager>("Out of memory for the attack-target manager."));
    xgs::Application::SetManagerHooks(
        "DropItemManager", SingletonHooks<DropItemManager>("Out of memory for the drop-item manager."));
    InstallSceneObjectFactories();
    BulletControl::SetHumanTest(&IsHumanObject);
}

void UninstallGameObjects() {
    BulletControl::SetHumanTest(nullptr);
    UninstallSceneObjectFactories();
    for (const char* row : {"TeamManager", "MoveAreaManager", "AttackTargetManager", "DropItemManager"})
        xgs::Application::SetManagerHooks(row, {});
    xgs::havok::SetGameObjectLink(nullptr);
}
