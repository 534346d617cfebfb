#include "game/objects/GameObjectStartup.h"

#include "animation_physics/physics/GameObjectLink.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/TeamManager.h"

namespace {

// What the physics layer's hit queries and probes read of game objects.
class GameObjectLinkImpl final : public xgs::havok::GameObjectLink {
public:
    bool IsGameObject(const xgs::game::SceneObject* object) const override { return As(object) != nullptr; }
    int32_t GetTeam(const xgs::game::SceneObject* object) const override {
        const GameObjectBase* game = As(object);
        return game ? game->team : kNoTeam;
    }
    bool IsDead(const xgs::game::SceneObject* object) const override {
        const GameObjectBase* game = As(object);
        return game && game->IsDead();
    }
    bool IsPlayer(const xgs::game::SceneObject* object) const override {
        const GameObjectBase* game = As(object);
        return game && game->IsPlayer();
    }
    int32_t GetCaptureMode(const xgs::game::SceneObject* object) const override {
        const GameObjectBase* game = As(object);
        return game ? game->captureState : 0;
    }
    int32_t GetTeamRelation(int32_t from, int32_t to) const override {
        const TeamManager* teams = TeamManager::GetInstance();
        return teams ? teams->GetRelation(from, to) : kTeamNeutral;
    }
    bool IsOnlineMode() const override { return ::IsOnlineMode(); }
    int32_t GetObjectKey(const xgs::game::SceneObject* object) const override {
        const GameObjectBase* game = As(object);
        return game ? GetGameNetwork().GetObjectKey(game) : -1;
    }
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override { return GetGameNetwork().FindObjectByKey(key); }
    xgs::havok::AttackTarget* AddAttackTarget(xgs::game::SceneObject* owner) override {
        auto* game = dynamic_cast<GameObjectBase*>(owner);
        return game ? game->AddAttackTarget() : nullptr;
    }

private:
    static const GameObjectBase* As(const xgs::game::SceneObject* object) {
        return dynamic_cast<const GameObjectBase*>(object);
    }
};

GameObjectLinkImpl g_link;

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
}

void UninstallGameObjects() {
    for (const char* row : {"TeamManager", "MoveAreaManager", "AttackTargetManager"}) xgs::Application::SetManagerHooks(row, {});
    xgs::havok::SetGameObjectLink(nullptr);
}
