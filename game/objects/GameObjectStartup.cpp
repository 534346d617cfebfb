/*
 * Fills the application's manager rows with hooks that make and delete singletons, so the managers
 * are made when a create hook runs and not by the install call itself. A template supplies the
 * usual create and destroy pair; the team and talk rows then replace parts of it with their own.
 * The physics, camera and weapon links are file-level objects handed out by address. Uninstalling
 * empties the same rows and takes the links back, while the weapon link comes and goes with the
 * talk manager.
 */
#include "game/objects/GameObjectStartup.h"

#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "game/bullets/BulletControl.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/CharacterCounter.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GamePhysicsLink.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TalkManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/SoldierCameraLink.h"
#include "game/soldiers/weapons/WeaponLinks.h"

namespace {

// The link objects live at file level because they are registered by address and must stay valid
// until another link or null takes their place.
GamePhysicsLink g_link;
SoldierCameraLink g_cameraLink;

// The weapons' equip and reload lines go to the talk manager while one exists.
class TalkWeaponLink final : public WeaponLink {
public:
    bool IsTalkEnabled() const override {
        const TalkManager* talk = TalkManager::GetInstance();
        return talk && talk->enabled;
    }
    bool RandomTalk(GameObjectBase* speaker, const char16_t* name) override {
        // Without a talk manager the line is simply not spoken and the caller gets false.
        TalkManager* talk = TalkManager::GetInstance();
        return talk && talk->RandomTalk(speaker, name);
    }
    // A weapon's name in the language the texts are shown in.
    int32_t GetLanguageIndex() const override {
        const int32_t language = GetGameData().GetTextLanguage();
        // Indices 0 to 2 pass through; anything else, such as -1 or 5, falls back to 0.
        return language >= 0 && language <= 2 ? language : 0;
    }
};
TalkWeaponLink g_talkLink;

// Builds the hooks for one singleton type. The lambdas capture nothing and reach the manager
// through T, and a caller may overwrite single hooks in the returned value before registering it.
template <typename T>
xgs::Application::ManagerHooks SingletonHooks(const char* failure) {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        // A failed creation returns before the journal note, so the journal lists only managers
        // that really exist.
        if (!T::CreateInstance()) return false;
        xgs::NoteManager(true, T::kJournalName);
        return true;
    };
    hooks.destroy = [] {
        // Checking first keeps a destroy without an earlier successful create from noting a
        // removal that never happened.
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
    xgs::Application::ManagerHooks teams = SingletonHooks<TeamManager>("Out of memory for the team manager.");
    // Only create is replaced; the destroy hook and the failure text stay those of the template.
    teams.create = [] {
        // A program's characters number from 0, as its scene's steps do:
        // their pose steps fall alike however many programs ran before.
        characters::CharacterCounter() = 0;
        if (!TeamManager::CreateInstance()) return false;
        xgs::NoteManager(true, TeamManager::kJournalName);
        return true;
    };
    xgs::Application::SetManagerHooks("TeamManager", teams);
    xgs::Application::SetManagerHooks(
        "MoveAreaManager", SingletonHooks<MoveAreaManager>("Out of memory for the move-area manager."));
    xgs::Application::SetManagerHooks(
        "AttackTargetManager",
        SingletonHooks<AttackTargetManager>("Out of memory for the attack-target manager."));
    xgs::Application::SetManagerHooks(
        "DropItemManager", SingletonHooks<DropItemManager>("Out of memory for the drop-item manager."));
    xgs::Application::ManagerHooks talk = SingletonHooks<TalkManager>("Out of memory for the talk manager.");
    talk.create = [] {
        if (!TalkManager::CreateInstance()) return false;
        xgs::NoteManager(true, TalkManager::kJournalName);
        // The link is set only after the manager exists, so a failed creation leaves the previous
        // weapon link in place.
        SetWeaponLink(&g_talkLink);
        return true;
    };
    talk.destroy = [] {
        if (!TalkManager::GetInstance()) return;
        // The link goes before the manager it forwards to, and only if it is still this one, so a
        // link set by someone else in the meantime survives.
        if (&GetWeaponLink() == &g_talkLink) SetWeaponLink(nullptr);
        TalkManager::DestroyInstance();
        xgs::NoteManager(false, TalkManager::kJournalName);
    };
    talk.frameUpdate = [] {
        // This and the following hooks fetch the instance on each call and do nothing while there
        // is none.
        if (TalkManager* manager = TalkManager::GetInstance()) manager->Update();
    };
    talk.stepEnd = [] {
        if (TalkManager* manager = TalkManager::GetInstance()) manager->StepTalk();
    };
    talk.sceneEnd = [] {
        if (TalkManager* manager = TalkManager::GetInstance()) manager->Reset();
    };
    talk.pauseChanged = [](bool paused) {
        if (TalkManager* manager = TalkManager::GetInstance()) manager->Pause(paused);
    };
    xgs::Application::SetManagerHooks("TalkManager", talk);
    InstallSceneObjectFactories();
    BulletControl::SetHumanTest(&IsHumanObject);
    SetCameraSubjectLink(&g_cameraLink);
}

void UninstallGameObjects() {
    // The camera link is cleared only while it is still ours, so a later replacement is left
    // alone.
    if (&GetCameraSubjectLink() == &g_cameraLink) SetCameraSubjectLink(nullptr);
    BulletControl::SetHumanTest(nullptr);
    UninstallSceneObjectFactories();
    // These names must match the rows filled by InstallGameObjects; a row left out here would keep
    // its hooks. Empty hooks replace the old ones.
    for (const char* row : {"TeamManager", "MoveAreaManager", "AttackTargetManager", "DropItemManager", "TalkManager"})
        xgs::Application::SetManagerHooks(row, {});
    xgs::havok::SetGameObjectLink(nullptr);
}
