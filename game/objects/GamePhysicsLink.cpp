/*
 * Answers the physics layer by casting the scene object it passes to the game type that knows the
 * answer, then asking that object, the team manager, the network or the registered map query. A
 * null object or one of another type fails the cast and gets a neutral answer such as false, 0, -1
 * or null. Callers therefore need no type check of their own before asking.
 */
#include "game/objects/GamePhysicsLink.h"

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/ContactBreakable.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"

namespace {

// A dynamic_cast of null gives null, so the methods built on this handle a missing object and a
// foreign one in the same way.
const GameObjectBase* AsGameObject(const xgs::game::SceneObject* object) {
    return dynamic_cast<const GameObjectBase*>(object);
}

// Borrowed, not owned: whoever registers the query keeps it alive until it is replaced or set to
// null.
const MapObjectQuery* g_mapObjects = nullptr;

}  // namespace

void SetMapObjectQuery(const MapObjectQuery* query) { g_mapObjects = query; }

bool GamePhysicsLink::IsMapObject(const xgs::game::SceneObject* object) const {
    // This is also the guard for the other map questions: when it returns true, g_mapObjects is
    // known to be non-null.
    return object && g_mapObjects && g_mapObjects->IsMapObject(object);
}

int32_t GamePhysicsLink::GetCrashHolderType(const xgs::game::SceneObject* object) const {
    // 0 means the object is no map object; the query's own -1 for a missing class record passes
    // through unchanged.
    return IsMapObject(object) ? g_mapObjects->GetCrashHolderType(object) : 0;
}

bool GamePhysicsLink::IsBrokenByDamage(const xgs::game::SceneObject* object, const DamageInfo& damage) const {
    // The cast goes straight to ContactBreakable, so this works without a registered map query and
    // for objects that are not map objects.
    const auto* breakable = dynamic_cast<const ContactBreakable*>(object);
    return breakable && breakable->IsBrokenByDamage(damage);
}

bool GamePhysicsLink::IsNetworkDead(const xgs::game::SceneObject* object) const {
    return IsMapObject(object) && g_mapObjects->IsNetworkDead(object);
}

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
    // While no team manager exists, any two teams count as neutral, even a team compared with
    // itself.
    return teams ? teams->GetRelation(from, to) : kTeamNeutral;
}

void GamePhysicsLink::PlaySe3D(const audio::SePreset& preset, const tpk::mt::Vector& position) {
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    // The cue is tested before playing, so a preset without one costs no call to the player.
    if (!player || !preset.HasCue()) return;
    player->Play3D(preset, position);
}

// The leading colons pick the global function; without them the method would call itself without
// end.
bool GamePhysicsLink::IsOnlineMode() const { return ::IsOnlineMode(); }

int32_t GamePhysicsLink::GetObjectKey(const xgs::game::SceneObject* object) const {
    const GameObjectBase* game = AsGameObject(object);
    // -1 is the same value a network record holds before the session has posted its object.
    return game ? GetGameNetwork().GetObjectKey(game) : -1;
}

xgs::game::SceneObject* GamePhysicsLink::FindObjectByKey(int32_t key) const {
    return GetGameNetwork().FindObjectByKey(key);
}

pal::physics::RigidBody* GamePhysicsLink::FindBodyByKey(const xgs::game::SceneObject* object, int32_t part) const {
    const GameObjectBase* game = AsGameObject(object);
    // The part number is resolved by the object itself through GetPartBody; no network lookup
    // takes part in it.
    return game ? game->GetPartBody(part) : nullptr;
}
