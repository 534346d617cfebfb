/*
 * Carries out what missions ask of the game: it creates and changes objects, counts teams, casts
 * placement rays, and drives sound, cameras and steering. The link keeps no state of its own here;
 * most methods fetch the singleton they need at each call and do nothing, or answer 0, false or
 * null, when it does not exist. Calls can therefore come before a layer is up or after it is gone.
 * Object types are tested with dynamic_cast, so a wrong kind of object is turned down rather than
 * misread.
 */
#include "flow/host/GameMissionLink.h"

#include <mutex>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/HitQuery.h"
#include "audio_media/sound/SoundController.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "framework/input/ControllerSystem.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/cameras/CameraMessage.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/objects/cameras/DemoAnimationCamera.h"
#include "game/objects/cameras/SoldierHudHook.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"

#include "game/enemies/nests/AntHill.h"
#include "game/enemies/nests/BigNest.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/people/PeopleGenerator.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/vehicles/DummyVehicleRider.h"
#include "game/vehicles/SupportCraft.h"
#include "game/vehicles/VehicleBase.h"
#include "script/mission/MissionCast.h"

// Gives null for a scene object of another type, and for a null pointer as well.
GameObjectBase* GameMissionLink::AsGameObject(xgs::game::SceneObject* object) const {
    return dynamic_cast<GameObjectBase*>(object);
}

VehicleBase* GameMissionLink::AsVehicle(xgs::game::SceneObject* object) const {
    return dynamic_cast<VehicleBase*>(object);
}

// Fills a copy of the values at the time of the call; later changes to the object do not reach it.
// Moving on a route means that a route explorer exists, and following means that a formation
// leader is set, whatever the object's actual speed.
MissionGameLink::ObjectState GameMissionLink::ReadObject(const GameObjectBase& object) const {
    ObjectState state;
    state.durability = object.durability;
    state.maxDurability = object.maxDurability;
    state.encountered = object.encountered;
    state.routeMoving = static_cast<bool>(object.GetRouteExplorer());
    state.following = object.GetFormationLeader() != nullptr;
    state.position = object.GetPosition();
    return state;
}

int32_t GameMissionLink::CountAlive(int32_t team, bool skipUncounted) const {
    TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->CountAlive(team, skipUncounted) : 0;
}

int32_t GameMissionLink::CountBigAlive(int32_t team) const {
    TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->CountBigAlive(team) : 0;
}

int32_t GameMissionLink::CountRegistered(int32_t team) const {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return 0;
    // GetObjectCount is read under the team lock, so the number is not taken in the middle of a
    // change made under the same lock.
    std::lock_guard guard(teams->Lock());
    return static_cast<int32_t>(teams->GetObjectCount(team));
}

void GameMissionLink::ForEachTeamObject(int32_t team, const std::function<void(GameObjectBase&)>& visit) const {
    TeamManager* teams = TeamManager::GetInstance();
    // The team number is checked before the walk, so an invalid team visits nothing.
    if (!teams || !TeamManager::IsValidTeam(team)) return;
    // The walk runs with the team lock held, so the set cannot change under it.
    struct Callback : TeamManager::EnumCallback {
        explicit Callback(const std::function<void(GameObjectBase&)>& v) : body(v) {}
        void Invoke(GameObjectBase* object) override {
            if (object) body(*object);
        }
        // Held by reference without a copy, which works because the callback object lives only as
        // long as this call, and the caller's function outlives it.
        const std::function<void(GameObjectBase&)>& body;
    } callback(visit);
    teams->EnumerateTeam(team, callback);
}

bool GameMissionLink::IsGenerator(const GameObjectBase& object) const {
    // Generators are the two nest types and whatever derives from them; a new kind of nest outside
    // these classes has to be added here.
    return dynamic_cast<const AntHill*>(&object) || dynamic_cast<const BigNest*>(&object);
}

int32_t GameMissionLink::GetDifficulty() const { return GetGameData().GetDifficulty(); }

// ---- the cast ----

namespace {

// Ground placement hits: the closest, passing through mesh triangles that
// face away from the ray (the inside of a roof seen from under it).
using ObjectCreatePosCollector = hit_query::FrontClosestRayHitCollector;
constexpr uint32_t kPlacementRayFilter = 19;

}  // namespace

xgs::game::SceneObject* GameMissionLink::CreateObject(const tpk::mt::Matrix& world, const char16_t* classFile) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene || !classFile) return nullptr;
    // The object starts from a default parameter record; only its place and class file come from
    // the mission.
    xgs::game::SceneObject::InitParamBase record;
    return scene->CreateSceneObjectFromParameters(&world, classFile, record);
}

xgs::game::SceneObject* GameMissionLink::CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world) {
    // The leading :: picks the free function. Without it the name would find this method, which
    // would call itself without end.
    return ::CreatePlayerSoldier(player, world);
}

void GameMissionLink::BindController(GameObjectBase& object, int32_t pad) {
    // A pad of 0 or more binds. A negative one takes the player's control away: the index goes to
    // -1, the input pointer to null, and the listener is unregistered.
    if (pad >= 0) {
        object.BindController(pad);
        return;
    }
    object.playerIndex = -1;
    object.playerInput = nullptr;
    if (xgs::controller::System* input = xgs::controller::System::GetInstance()) input->Unregister(&object.inputListener);
    // Cleared even when there is no controller system, so the listener does not go on counting as
    // registered.
    object.inputListener.registered = 0;
}

void GameMissionLink::SetTeam(GameObjectBase& object, int32_t team, bool registerTeam) {
    object.SetTeam(team, registerTeam);
}

void GameMissionLink::SetAiLevel(GameObjectBase& object, float level) { object.SetAiLevel(level); }
void GameMissionLink::Encount(GameObjectBase& object) { object.Encount(); }

// Writes both values as given, with no clamp between them, so the caller must choose a current
// value that fits the maximum.
void GameMissionLink::SetDurability(GameObjectBase& object, float maximum, float current) {
    object.maxDurability = maximum;
    object.durability = current;
}

void GameMissionLink::ChangeFlags(GameObjectBase& object, uint32_t set, uint32_t clear) {
    // Bits are set first and cleared last, so a bit named in both ends up clear: flags 0x1 with
    // set 0x6 and clear 0x2 become 0x7, then 0x5.
    object.flags = (object.flags | set) & ~clear;
}

// A friend with the squad flag joins a player it finds near.
void GameMissionLink::SetSquadFlag(GameObjectBase& object, bool on) { object.autoJoin = on; }

// An object that is not a remote copy belongs to this machine, so offline objects count as local
// too.
bool GameMissionLink::HasLocalAuthority(const GameObjectBase& object) const { return !object.IsRemoteCopy(); }

bool GameMissionLink::SendMessage(xgs::game::SceneObject& object, uint32_t code, void* payload) {
    return object.DeliverMessage(code, payload);
}

void GameMissionLink::SetMinDurability(GameObjectBase& object, float minimum, bool sendNote) {
    // Stored before the note goes out, since SendMinDurabilityNote is handed no value of its own.
    object.minDurability = minimum;
    if (sendNote) object.SendMinDurabilityNote();
}

bool GameMissionLink::ForceEncount(GameObjectBase& object) {
    if (object.encountered) return false;
    // Set before OnEncount runs, so a nested call from there returns false instead of starting the
    // encounter twice. The result is true only for the call that made the change.
    object.encountered = true;
    object.OnEncount();
    object.SendEncountNote();
    return true;
}

void GameMissionLink::SetTeamRelations(bool allHostile) {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return;
    if (allHostile) teams->SetVersusRelations();
    else teams->SetDefaultRelations();
}

void GameMissionLink::SetupMissionVehicle(VehicleBase& vehicle, float level) {
    // The scale is written even for a vehicle without a set-up, and it is already in place when
    // ApplyMissionSetup runs.
    vehicle.durabilityScale = level;
    // A vehicle without a mission set-up keeps what it was built with.
    if (const tpk::TpoValue* setup = vehicle.GetMissionSetup()) vehicle.ApplyMissionSetup(setup);
}

void GameMissionLink::SeatDummyRider(VehicleBase& vehicle) {
    // The mount marks are cleared before the rider takes its seat; the rider joins the friends'
    // team.
    vehicle.ClearWeaponMountMarks();
    DummyVehicleRider::SeatIn(vehicle, mission_cast::kFriends);
}

void GameMissionLink::RefillWeapons(GameObjectBase& object) {
    // Objects other than soldiers are left alone, and empty weapon places are passed over.
    auto* soldier = dynamic_cast<SoldierBase*>(&object);
    if (!soldier) return;
    for (WeaponBase* weapon : soldier->GetWeapons())
        if (weapon) weapon->FinishReload();
}

void GameMissionLink::FollowWithCamera(xgs::game::SceneObject& object, int32_t slot) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // The cast also catches negative slots: -1 becomes 4294967295, which is far beyond the view
    // count.
    if (!scene || static_cast<uint32_t>(slot) >= xgs::game::SceneCamera::kViewCount) return;
    CharacterGhostCamera::InitParam param;
    param.cell = scene->GetCell();
    param.viewIndex = static_cast<uint32_t>(slot);
    param.rect = scene->GetView(static_cast<uint32_t>(slot)).requested;
    // The camera's parameters hold the followed object weakly, so they do not keep it alive.
    param.object = tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
    // The raw pointer is not kept; the rest works through param.self. If that is empty, the call
    // ends before a view is registered or a HUD is built.
    new CharacterGhostCamera(param);
    if (!param.self) return;
    scene->RegisterView(param.self);
    BuildSoldierHudFor(*param.self, object);
}

bool GameMissionLink::CastPlacementRay(const tpk::mt::Vector& from, const tpk::mt::Vector& to, float* fraction) const {
    const xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    const pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    // The caller's fraction is written only on a hit, so it must not be read after a false result.
    if (!world) return false;
    ObjectCreatePosCollector collector;
    world->CastRay({xgs::havok::ToPhysics(from), xgs::havok::ToPhysics(to), kPlacementRayFilter}, collector);
    if (!collector.HasHit()) return false;
    *fraction = collector.GetHit().fraction;
    return true;
}

int32_t GameMissionLink::GetPlayerCount() const { return GetGameData().GetLocalPlayerCount(); }
float GameMissionLink::ScaleByDifficulty(float value) const { return GetGameData().ScaleByDifficulty(value); }
void GameMissionLink::PreloadPlayer(int32_t player) { PreloadPlayerSoldier(player); }

// ---- the world, sound and cameras ----

namespace {

// The query value of the mission's sphere damage: every object, map
// objects and characters alike.
constexpr uint32_t kSphereQueryFilter = 11;

}  // namespace

void GameMissionLink::DamageSphere(const tpk::mt::Vector& centre, float radius, float amount, uint32_t flags) {
    DamageInfo record;
    // Reset comes first because only the position, amount and flags are filled in afterwards.
    record.Reset();
    record.position = {centre.x, centre.y, centre.z, 1.0f};
    record.amount = amount;
    // The record's flags are 16 bits wide, so only the low half is passed on: 0x12345 becomes
    // 0x2345.
    record.flags = static_cast<uint16_t>(flags);
    uint8_t result = 0;
    hit_query::SphereDamage(record, &result, nullptr, radius, kSphereQueryFilter);
}

void GameMissionLink::SpawnExplosion(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                                     float shake) {
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) {
        effects->SpawnExplosion(position, direction, size, shake);
        return;
    }
    // Without the effect layer the view still shakes.
    EffectGenUtil::ShakeCameras(position, size * 0.15f * shake, 1.0f);
}

void GameMissionLink::PlayBgm(const char* cue) {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlayBgm(cue);
}

void GameMissionLink::PlayBgmFade(const char* cue, int32_t frames) {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlayBgmFade(cue, frames);
}

bool GameMissionLink::StopBgm(int32_t frames) {
    audio::SoundController* sound = audio::SoundController::GetInstance();
    // False tells the caller that there was no music handle to stop.
    if (!sound || !sound->bgm) return false;
    // Stop goes through the handle, so it has to come before the release.
    sound->bgm->Stop(frames);
    audio::ReleaseSoundPlaybackHandle(sound->bgm);
    return true;
}

void GameMissionLink::PlayPresetSe(const char16_t* preset) {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlayPresetSe(preset);
}

void GameMissionLink::PlaySurroundSe(const tpk::mt::Vector& position, const char16_t* preset) {
    audio::SoundController* sound = audio::SoundController::GetInstance();
    if (!sound) return;
    const float at[4] = {position.x, position.y, position.z, 1.0f};
    sound->PlaySurroundPresetSe(at, preset, nullptr);
}

bool GameMissionLink::StartDemoCamera(const char16_t* path) { return ::StartDemoCamera(path) != nullptr; }

bool GameMissionLink::IsDemoCameraPlaying() const {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return false;
    // Only view 0 is asked. The smart pointer holds the camera while its type and its end are
    // tested; an empty view or another kind of camera answers false.
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    const auto* demo = dynamic_cast<const DemoAnimationCamera*>(camera.Get());
    return demo && !demo->IsFinished();
}

void GameMissionLink::SendCameraOverride(xgs::game::SceneObject& object, const tpk::mt::Vector& point, float priority,
                                         float value, int32_t frames) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    // Lives on the stack and is passed by address, so a camera that needs the request after this
    // call must copy it.
    CameraOverrideRequest request;
    request.target = tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
    request.point = point;
    request.priority = priority;
    // The mission's value arrives as the subject size, and its frame count as steps.
    request.subjectSize = value;
    request.steps = frames;
    scene->SendMessageToCameras(CameraMessage::Override, &request);
}

void GameMissionLink::SetWeaponCondition(int32_t value) { ::SetWeaponCondition(value); }

// ---- steering ----

void GameMissionLink::SetRouteExplorer(GameObjectBase& object, Explorer kind, const rmpa::Route& route, int32_t first,
                                       int32_t second) {
    // The two numbers mean something only for some kinds: the simple explorer takes the first, the
    // rough one both, and the mesh one neither.
    switch (kind) {
    case Explorer::kSimple:
        CreateSimpleRouteExplorer(&object, route, first);
        break;
    case Explorer::kMesh:
        CreateMeshRouteExplorer(&object, route);
        break;
    case Explorer::kRough:
        CreateRoughRouteExplorer(&object, route, first, second);
        break;
    }
}

void GameMissionLink::JoinFormation(GameObjectBase& follower, GameObjectBase& leader, bool sendNote) {
    // The follower joins here first, and the network call repeats the same join for the peers only
    // when a note is wanted.
    follower.JoinFormation(&leader, false);
    if (sendNote) follower.SyncJoinFormation(&leader, false);
}

void GameMissionLink::BroadcastEncountCheck(int32_t team, const tpk::mt::Vector& position, float radius) {
    TeamManager* teams = TeamManager::GetInstance();
    // An invalid team is dropped here, before it can reach the broadcast.
    if (!teams || !TeamManager::IsValidTeam(team)) return;
    EncountCheckInfo check;
    check.position = position;
    check.radius = radius;
    teams->BroadcastEncountCheck(team, check);
}

void GameMissionLink::SetVehicleAiActive(VehicleBase& vehicle, bool on) {
    // Switching on also forces the encounter, with its note if it is the first. Switching off sets
    // the activity to 0 but does not take the encounter back.
    if (on) ForceEncount(vehicle);
    vehicle.aiActivity = on ? 1.0f : 0.0f;
}

void GameMissionLink::SetValue(GameObjectBase& object, Value value, float amount) {
    switch (value) {
    case Value::kMoveSpeedFactor:
        object.routeSpeed = amount;
        break;
    case Value::kRouteDistance:
        // The route distance is kept in the object's second way-point value, so other code that
        // writes that field changes it too.
        object.wayPointValue2 = amount;
        break;
    case Value::kAlertRadius:
        object.alertRadius = amount;
        break;
    case Value::kEncountDistance:
        object.encounterRadius = amount;
        break;
    }
}

xgs::game::SceneObject* GameMissionLink::CreatePeopleGenerator(const PeopleGeneratorParam& param) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return nullptr;
    PeopleGenerator::InitParam record;
    record.route = param.route;
    record.startPoint = param.point;
    record.activationRadius = param.activationDistance;
    record.lifetime = param.personSteps;
    record.spawnsLeft = param.count;
    record.interval = param.intervalSteps;
    for (const auto& [file, weight] : param.classes) {
        (void)weight;
        record.classFiles.emplace_back(file, 0);
    }
    const GameNetworkLink& net = GetGameNetwork();
    // True only for a peer that is in a game session without being its host; offline and on the
    // host the generator is a local one.
    record.remoteCopy = net.HasGameSession() && !net.IsHost();
    return ::CreatePeopleGenerator(*scene, record);
}

bool GameMissionLink::StartTransporter(xgs::game::SceneObject& object, const TransporterOrder& order) {
    // An object that is not a transporter gets no order, and the caller learns it from the false
    // result.
    auto* ship = dynamic_cast<TransporterBase*>(&object);
    if (!ship) return false;
    // A mission's ship answers to nobody: no owner to hand the cargo to.
    ship->StartCarrier({}, order.target, order.heading, order.containerFile, order.cargoFile, nullptr, order.followUp,
                       order.value);
    // Registered after the carrier has started, with the three notice values of the same order.
    ship->RegisterNetwork({order.noticeKind, order.noticeOffset, order.noticeIndex});
    return true;
}
