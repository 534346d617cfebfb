#include "game/objects/GamePhysicsLink.h"

#include "audio_media/sound/SePreset.h"
#include "audio_media/sound/SoundBank.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"

namespace {

const GameObjectBase* AsGameObject(const xgs::game::SceneObject* object) {
    return dynamic_cast<const GameObjectBase*>(object);
}

}  // namespace

bool GamePhysicsLink::IsGameObject(const xgs::game::SceneObject* object) const {
    return AsGameObject(object) != nullptr;
}

int32_t GamePhysicsLink::GetTeam(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    return game ? game->team : kNoTeam;
}

bool GamePhysicsLink::IsDead(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    return game && game->IsDead();
}

bool GamePhysicsLink::IsPlayer(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    return game && game->IsPlayer();
}

int32_t GamePhysicsLink::GetCaptureMode(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    return game ? game->captureState : 0;
}

bool GamePhysicsLink::IsRemote(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    return game && game->IsRemoteCopy();
}

xgs::havok::AttackTarget* GamePhysicsLink::AddAttackTarget(xgs::game::SceneObject* owner) {
    auto* game = dynamic_cast<GameObjectBase*>(owner);
    return game ? game->AddAttackTarget() : nullptr;
}

int32_t GamePhysicsLink::GetTeamRelation(int32_t from, int32_t to) const {
    const TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->GetRelation(from, to) : kTeamNeutral;
}

void GamePhysicsLink::PlaySe3D(const xgs::havok::SePreset& preset, const tpk::mt::Vector& position) {
    if (preset.cue == audio::kNoCue || !preset.bank) return;
    audio::SoundPosition at;
    at.x = position.x;
    at.y = position.y;
    at.z = position.z;
    at.interiorDistance = preset.interiorDistance;
    at.range = preset.range;
    at.cullFactor = preset.cullFactor;
    // The bank pointer is the one ProbeSound copied from a resolved preset.
    auto* bank = static_cast<audio::SoundBankData*>(const_cast<void*>(preset.bank));
    bank->Play3D(preset.cue, at, preset.volume, preset.pitch, nullptr);
}

bool GamePhysicsLink::IsOnlineMode() const { return ::IsOnlineMode(); }

int32_t GamePhysicsLink::GetObjectKey(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    return game ? GetGameNetwork().GetObjectKey(game) : -1;
}

xgs::game::SceneObject* GamePhysicsLink::FindObjectByKey(int32_t key) const {
    return GetGameNetwork().FindObjectByKey(key);
}

pal::physics::RigidBody* GamePhysicsLink::FindBodyByKey(const xgs::game::SceneObject* object, int32_t part) const {
    const GameObjectBase* game = AsGameObject(object);
    return game ? game->GetPartBody(part) : nullptr;
}

xgs::havok::SePreset GamePhysicsLink::ProbeSound(const audio::SePreset& preset) {
    xgs::havok::SePreset out;
    out.valid = preset.enabled;
    out.bank = preset.bank;
    out.cue = preset.bank ? preset.cueId : audio::kNoCue;
    out.pitch = preset.pitch;
    out.volume = preset.volume;
    out.position = {preset.position.x, preset.position.y, preset.position.z, preset.position.w};
    out.interiorDistance = preset.position.interiorDistance;
    out.range = preset.position.range;
    out.cullFactor = preset.position.cullFactor;
    return out;
}
