/*
 * Spawns the items dropped in a mission, moves them with their physics bodies, applies pickups and
 * turns the collected boxes into the mission's result. BeginScene must run before items can have
 * bodies, since it builds the shape each kind shares; EndScene takes the items away before those
 * shapes. Pickups only mark an item as taken, and the next Update erases it. Online, a drop
 * travels as a seed with the credit and serial it started from, so that each machine replays the
 * same spawn, and items are named by serial in the pickup messages.
 */
#include "game/objects/DropItemManager.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/RigidBody.h"
#include "animation_physics/visibility/Object.h"
#include "animation_physics/visibility/System.h"
#include "audio_media/sound/SoundController.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/MoveAreaManager.h"
#include "graphics/model/ModelResource.h"
#include "platform/physics/World.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// An item in the occlusion system: its box follows the item, and each pass
// that sees it draws the kind's shared model posed at the item.
class DropItemVisibility final : public DropItemOcclusion, public xgs::umbra::Object {
public:
    // Keeps only a reference to the item, so it must not be drawn or moved after the item is gone;
    // the item's destructor drops its handle first.
    explicit DropItemVisibility(DropItemManager::Unit& unit) : m_unit(unit) {}
    void SetMatrix(const tpk::mt::Matrix& world) override {
        xgs::umbra::Object::SetMatrix(DropItemManager::OcclusionBox(m_unit.kind, world));
    }
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override {
        m_unit.Render(context, phase, setting.deferred == 0);
    }

private:
    DropItemManager::Unit& m_unit;
};

tpk::ut::SmartPtr<DropItemOcclusion> MakeVisibility(DropItemManager::Unit& unit, const tpk::mt::Matrix& world) {
    // An empty handle is a normal result: Update checks for it, and the item still falls and can
    // be picked up.
    if (!xgs::umbra::System::GetInstance()) return {};
    auto* object = new DropItemVisibility(unit);
    tpk::ut::SmartPtr<DropItemOcclusion> handle(object);
    const xgs::game::System* scene = xgs::game::System::GetInstance();
    // The mask is set only if the creation succeeds, but the handle is returned either way.
    // Without a scene an empty cell is passed.
    if (object->Create(scene ? scene->GetCell() : tpk::ut::SmartPtr<xgs::game::OcclusionCell>(),
                       DropItemManager::OcclusionBox(unit.kind, world)))
        object->SetBitmask(DropItemManager::kOcclusionMask);
    return handle;
}

DropItemManager::OcclusionFactory g_occlusionFactory = &MakeVisibility;

pal::physics::World* SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

bool IsValidKind(int32_t kind) { return kind >= 0 && kind < kDropKindCount; }

}  // namespace

void DropItemManager::SetOcclusionFactory(OcclusionFactory factory) {
    // Null brings back the default factory instead of turning visibility off.
    g_occlusionFactory = factory ? factory : &MakeVisibility;
}

// Scales the three axis rows by the half extents and leaves the position row alone, so one unit
// along an axis reaches the item's face. An up axis (0, 1, 0) with half extent 0.5 becomes (0,
// 0.5, 0). An unknown kind gets the matrix unscaled.
tpk::mt::Matrix DropItemManager::OcclusionBox(int32_t kind, const tpk::mt::Matrix& world) {
    tpk::mt::Matrix box = world;
    if (!IsValidKind(kind)) return box;
    for (int r = 0; r < 3; ++r) {
        tpk::mt::Vector axis = world.GetRow(r);
        const float h = kHalfExtents[kind][r];
        box.SetRow(r, {axis.x * h, axis.y * h, axis.z * h, axis.w});
    }
    return box;
}

// ---- Items ----

DropItemManager::Unit::Unit(DropItemManager& owner, int32_t itemKind, const tpk::mt::Matrix& pose, int32_t itemSerial)
    : kind(itemKind), serial(itemSerial), m_owner(owner) {
    world = pose;
    ItemModel& model = owner.m_models[kind];
    // A copy, because the kind's template is shared by its items and must not take on the pose of
    // one of them.
    pal::physics::RigidBodyInfo info = model.info;
    const pal::physics::Transform placed = xgs::havok::MatrixToTransform(pose);
    info.m_position[0] = placed.translation.x;
    info.m_position[1] = placed.translation.y;
    info.m_position[2] = placed.translation.z;
    info.m_rotation[0] = placed.rotation.x;
    info.m_rotation[1] = placed.rotation.y;
    info.m_rotation[2] = placed.rotation.z;
    info.m_rotation[3] = placed.rotation.w;
    // Outside a scene the template has no shape; the item then has no body and stays at the pose
    // it was given.
    if (info.m_shape) body = pal::physics::RigidBody::Create(info);
    if (body) {
        // The world test keeps a body that already belongs to a world from being added a second
        // time.
        if (pal::physics::World* scene = SceneWorld(); scene && body->GetWorld() == nullptr) scene->AddEntity(body.Get(), true);
        // Read back from the body, so that drawing and the occlusion box made below start from the
        // pose the physics really holds.
        xgs::havok::TransformToMatrix(world, body->GetTransform());
    }
    if (g_occlusionFactory) m_occlusion = g_occlusionFactory(*this, world);
}

DropItemManager::Unit::~Unit() {
    // Goes first, because the visibility object refers to this item.
    m_occlusion.Reset();
    if (body) {
        // Asks the body for its own world instead of taking the scene's, which may be another one
        // or gone by now. The body has to leave it before the handle lets go.
        if (pal::physics::World* bodyWorld = body->GetWorld()) bodyWorld->RemoveEntity(body.Get());
        body.Release();
    }
}

void DropItemManager::Unit::Render(xgl::gs::Context& context, int32_t phase, bool forward) {
    if (phase < 0 || phase > 3) return;
    ItemModel& model = m_owner.m_models[kind];
    // A kind whose model failed to load is not drawn, but its items still exist and can be picked
    // up.
    if (!model.ready) return;
    // Every item of a kind shares one instance: it is posed anew for each draw.
    model.data.SetWorldMatrix(world);
    model.data.CopyWorldMatricesToPalette();
    model.instance.Draw(context, phase, model.data, forward);
}

// ---- Manager ----

DropItemManager::DropItemManager() {
    // A fallback start value: if the archive does not open, Reseed does not run before BeginScene.
    generator = tpk::mt::kRandomDefaultSeed;
    if (m_archive.Open(kArchivePath)) {
        bool all = true;
        for (int32_t k = 0; k < kDropKindCount; ++k) {
            const auto* resource = dynamic_cast<const tpm::res::ModelResource*>(m_archive.FindResource(u"Model", kModelNames[k]));
            ItemModel& model = m_models[k];
            // Stops at the first stage that fails and leaves the kind not ready. The order
            // matters, since the instance is set up with the data whose nodes were just
            // initialized.
            model.ready = resource && model.data.InitializeNodes(resource) &&
                          model.instance.Setup(m_archive, resource, &model.data, nullptr);
            all = all && model.ready;
        }
        m_modelsReady = all;
        ClearResult();
        Reseed();
    }
    SetDropSink(this);
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        scene->AddCallback(this);
        m_callbackRegistered = true;
    }
}

DropItemManager::~DropItemManager() {
    if (m_callbackRegistered) {
        if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->RemoveCallback(this);
    }
    // Cleared only if it still points here, so that a sink set by someone else in the meantime
    // survives.
    if (GetDropSink() == this) SetDropSink(nullptr);
    RemoveItems();
}

// Steps the global generator and keeps its top 16 bits (0 to 65535) as the start of the manager's
// own sequence. The credit begins at a random value, so the first item does not come after a fixed
// amount, and serials start again at 0; existing items should be gone by then, or two could share
// a number.
void DropItemManager::Reseed() {
    uint64_t& global = xgs::GlobalRandomSeed();
    tpk::mt::RandomStep(global);
    generator = global >> 48;
    tpk::mt::RandomStep(generator);
    credit = tpk::mt::RandomUnitOf(generator);
    nextSerial = 0;
}

void DropItemManager::RemoveItems() { m_drops.clear(); }

void DropItemManager::BeginScene() {
    for (int32_t k = 0; k < kDropKindCount; ++k) {
        ItemModel& model = m_models[k];
        model.shape = pal::physics::CreateBoxShape({kHalfExtents[k][0], kHalfExtents[k][1], kHalfExtents[k][2], 0.0f});
        model.info = pal::physics::RigidBodyInfo{};
        // The template only borrows the shape that model.shape owns, so the two must be renewed
        // and cleared together.
        model.info.m_shape = model.shape.Get();
        model.info.m_collisionFilterInfo = kFilterInfo;
        xgs::havok::SetBoxMassProperties(model.info, kHalfExtents[k], 1.0f);
        model.info.m_friction = 0.8f;
        model.info.m_restitution = 0.2f;
        model.info.m_linearDamping = 0.0f;
        model.info.m_angularDamping = 0.0f;
        model.info.m_qualityType = pal::physics::kQualityMoving;
    }
    RemoveItems();
    acquiredCount = 0;
    weaponBoxes[0] = weaponBoxes[1] = 0;
    armourBoxes[0] = armourBoxes[1] = 0;
    m_acquired.clear();
    Reseed();
}

void DropItemManager::EndScene() {
    // The bodies use the shapes released below, so the items must go first.
    RemoveItems();
    for (ItemModel& model : m_models) {
        // A null shape also makes any item created before the next BeginScene go without a body.
        model.info.m_shape = nullptr;
        model.shape.Release();
    }
}

void DropItemManager::DropItems(const tpk::mt::Vector& position, float radius, float addedCredit) {
    // A NaN or infinity would stick in the running credit and spoil all later drops, as adding to
    // it never brings back a finite number.
    if (!std::isfinite(addedCredit) || addedCredit > kMaxAddedCredit) {
        tpk::DebugPrint("DropItemManager::DropItems( refused credit : %f)\n", static_cast<double>(addedCredit));
        return;
    }
    tpk::mt::RandomStep(generator);
    // Sixteen bits are all the randomness of a drop, so sending this one number lets a peer draw
    // the same sequence.
    const uint16_t seed = static_cast<uint16_t>(generator >> 48);
    // Both are saved before the spawn changes them, because peers have to replay it from the same
    // start.
    const float creditBefore = credit;
    const int32_t serialBefore = nextSerial;
    const int32_t made = SpawnItems(position, radius, addedCredit, seed, kLocalLimit);
    if (!IsOnlineMode()) return;
    tpk::SerialStream stream;
    stream.Reserve(96);
    stream.WriteInt8(kEventDrop);
    // ReceiveEvent reads these by position, credit at 0, the position at 1 to 3, radius at 4 and
    // added credit at 5, so the order is part of the message.
    for (float value : {creditBefore, position.x, position.y, position.z, radius, addedCredit}) stream.WriteFloat32(value);
    stream.WriteInt(seed);
    stream.WriteInt(made);
    stream.WriteInt(serialBefore);
    SendEvent(stream);
}

// Adds to the running credit and pays one step for each item: a credit of 2.5 steps makes two
// items and leaves half a step for the next drop, while exactly one step makes none. The random
// draws depend on the seed alone, so changing their number or order gives peers that do otherwise
// different items. The limit is the total length of the list, not the number of new items.
int32_t DropItemManager::SpawnItems(const tpk::mt::Vector& position, float radius, float addedCredit, uint16_t seed,
                                    int32_t limit) {
    credit += addedCredit;
    uint64_t s = seed;
    int32_t made = 0;
    limit = std::min(limit, kListLimit);
    while (credit > kCreditStep) {
        credit -= kCreditStep;
        if (static_cast<int32_t>(m_drops.size()) >= limit) {
            // A full list makes nothing for the rest of the credit: the whole
            // steps go at once (exactly, as one by one would leave it).
            if (credit > kCreditStep) {
                // With three whole steps left fmod gives 0, which is raised to one step, because
                // taking steps off one at a time also stops at exactly one.
                credit = std::fmod(credit, kCreditStep);
                if (credit <= 0.0f) credit += kCreditStep;
            }
            break;
        }
        tpk::mt::RandomStep(s);
        const float yaw = tpk::mt::RandomUnitOf(s) * kPi;
        // The yaw goes in without being halved, so the item turns by twice its value: pi / 2 gives
        // half a turn, and a range up to pi covers the full circle around the drop position.
        const tpk::mt::Quaternion turn{0.0f, std::sin(yaw), 0.0f, std::cos(yaw)};
        tpk::mt::Matrix turnMatrix = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::FromQuaternion(turnMatrix, turn);
        const tpk::mt::Vector offset = tpk::mt::Vector::Transform({0.0f, 0.0f, radius, 0.0f}, turnMatrix);
        tpk::mt::RandomStep(s);
        const float angle = tpk::mt::RandomUnitOf(s) * 2.0f * kPi;
        const tpk::mt::Vector axis = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kPi, s);
        tpk::mt::Matrix pose = tpk::mt::kIdentityMatrix;
        tpk::mt::Mat44FromAxisAngle(pose, axis, angle);
        pose.SetRow(3, {position.x + offset.x, position.y + offset.y, position.z + offset.z, position.w});
        tpk::mt::RandomStep(s);
        // Scales the upper 32 bits to 0 up to kWeightSum - 1 without a modulo. An upper half of
        // 0x80000000 with a sum of 100 would give 50.
        const int32_t r = static_cast<int32_t>(((s >> 32) * kWeightSum) >> 32);
        int32_t kind = kDropBigHeal;
        int32_t sum = 0;
        for (int32_t k = 0; k < kDropKindCount; ++k) {
            // The running sum cuts the range into stretches as wide as the weights: with weights 3
            // and 5, r from 0 to 2 picks the first kind and 3 to 7 the second.
            sum += kWeights[k];
            if (sum > r) {
                kind = k;
                break;
            }
        }
        m_drops.push_back(UnitHandle(new Unit(*this, kind, pose, nextSerial)));
        ++made;
        ++nextSerial;
    }
    return made;
}

// Works in three passes: keep the bodies inside the move area, erase what is taken, then copy the
// poses of the remaining items to drawing and occlusion. Without a physics world nothing happens,
// and taken items stay in the list.
void DropItemManager::Update() {
    if (!SceneWorld()) return;
    const MoveAreaManager* area = MoveAreaManager::GetInstance();
    for (const UnitHandle& unit : m_drops) {
        if (!unit->body) continue;
        pal::physics::Vector4 p = unit->body->GetPosition();
        if (area) {
            // Only x and z are held in the area, so items can still fall. std::clamp needs the box
            // minimum to be no greater than the maximum.
            const float x = std::clamp(p.x, area->boxMin.x, area->boxMax.x);
            const float z = std::clamp(p.z, area->boxMin.z, area->boxMax.z);
            // The body is written to only when it really left the area; otherwise its position is
            // left to the physics.
            if (x != p.x || z != p.z) {
                p.x = x;
                p.z = z;
                unit->body->SetPosition(p);
            }
        }
        // Fallen items use the same mark as picked up ones, so that one erase after the loop
        // removes both and the list does not change while it is walked.
        if (p.y < kVanishHeight) unit->taken = true;
    }
    std::erase_if(m_drops, [](const UnitHandle& unit) { return unit->taken; });
    for (const UnitHandle& unit : m_drops) {
        if (unit->body) xgs::havok::TransformToMatrix(unit->world, unit->body->GetTransform());
        if (unit->m_occlusion) unit->m_occlusion->SetMatrix(unit->world);
    }
}

void DropItemManager::CheckPickup(GameObjectBase* soldier, const tpk::mt::Vector& position, float radius,
                                  bool squadHeal) {
    if (!soldier || !soldier->IsPlayer()) return;
    for (const UnitHandle& unit : m_drops) {
        if (unit->taken) continue;
        // The body's position is newer than the matrix, which follows it only in Update.
        const tpk::mt::Vector at = unit->body ? xgs::havok::FromPhysics(unit->body->GetPosition()) : unit->world.GetRow(3);
        // Strict, so an item exactly at the radius stays on the ground.
        if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(at, position)) >= radius * radius) continue;
        if (IsOnlineMode()) SendPickup(unit->serial, unit->kind, soldier);
        // A remote copy gets no effect here, yet the item is marked taken below in either case.
        if (!soldier->IsRemoteCopy()) ApplyPickup(soldier, unit->kind, squadHeal);
        unit->taken = true;
    }
}

// Boxes are only counted for the result, while the other kinds heal at once by a share of the
// maximum: 0.3 of 200 adds 60. Only a soldier that is not a remote copy plays the sound.
void DropItemManager::ApplyPickup(GameObjectBase* soldier, int32_t kind, bool squadHeal) {
    if (!soldier || !IsValidKind(kind)) return;
    if (!soldier->IsRemoteCopy()) {
        if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlayPresetSe(kPickupSound);
    }
    if (kind == kDropWeapon || kind == kDropArmour) {
        const int32_t player = soldier->playerIndex;
        // The limit is shared by both players and both kinds of box; a box beyond it is used up
        // without being counted.
        if (soldier->IsPlayer() && acquiredCount < kAcquiredLimit && (player == 0 || player == 1)) {
            ++acquiredCount;
            ++(kind == kDropWeapon ? weaponBoxes : armourBoxes)[player];
        }
        return;
    }
    soldier->AddDurability(kHeal[kind] * soldier->maxDurability);
    if (squadHeal) soldier->HealFollowers(kSquadHeal[kind]);
}

DropItemManager::Unit* DropItemManager::FindLiveItem(int32_t serial) const {
    for (const UnitHandle& unit : m_drops) {
        // A taken item stays in the list until the next Update, so the mark has to be checked here
        // to keep it from being handed out twice. MarkTaken, by contrast, finds it again and still
        // answers true.
        if (unit->serial == serial && !unit->taken) return unit.Get();
    }
    return nullptr;
}

bool DropItemManager::MarkTaken(int32_t serial) {
    for (const UnitHandle& unit : m_drops) {
        if (unit->serial == serial) {
            unit->taken = true;
            return true;
        }
    }
    return false;
}

// ---- Results ----

void DropItemManager::ClearResult() {
    RemoveItems();
    acquiredCount = 0;
    weaponBoxes[0] = weaponBoxes[1] = 0;
    armourBoxes[0] = armourBoxes[1] = 0;
    m_acquired.clear();
}

// Draws count weapons in proportion to their weights. With weights 1 and 3 and a random value of
// 0.5, r starts at 2, drops to 1 after the first and to -2 at the second, which is chosen. Without
// candidates nothing is added and the random state does not move.
void DropItemManager::RollWeapons(float lo, float hi, int32_t soldierClass, int32_t count, uint64_t& state) {
    const std::vector<GameDataLink::WeaponCandidate> candidates =
        GetGameData().GetWeaponCandidates(lo, hi, soldierClass);
    if (candidates.empty()) return;
    float total = 0.0f;
    for (const auto& candidate : candidates) total += candidate.weight;
    for (int32_t n = 0; n < count; ++n) {
        tpk::mt::RandomStep(state);
        float r = tpk::mt::RandomUnitOf(state) * total;
        // Rounding can leave r slightly above 0 after the last subtraction; the last candidate is
        // then the choice.
        const GameDataLink::WeaponCandidate* chosen = &candidates.back();
        for (const auto& candidate : candidates) {
            r -= candidate.weight;
            if (r <= 0.0f) {
                chosen = &candidate;
                break;
            }
        }
        m_acquired.push_back({1, chosen->index});
    }
}

void DropItemManager::ResolveResult() {
    m_acquired.clear();
    const GameDataLink& data = GetGameData();
    const GameDataLink::DropLevels levels = data.GetDropLevels();
    const int32_t missions = data.GetMissionCount();
    // Runs from 0 at the first mission to 1 at the last, so index 5 of 11 missions gives 0.5; a
    // single mission gives 0 and avoids a division by zero. With levels from 0 to 80 and a width
    // of 15, that 0.5 makes the weapon range 25 to 40.
    const float progress =
        missions > 1 ? static_cast<float>(data.GetMissionIndex()) / static_cast<float>(missions - 1) : 0.0f;
    const float hi = levels.lowest + (levels.highest - levels.lowest) * progress;
    const float lo = std::max(0.0f, hi - levels.width);
    uint64_t& global = xgs::GlobalRandomSeed();
    tpk::mt::RandomStep(global);
    uint64_t s = global >> 48;
    const int32_t players = std::clamp(data.GetLocalPlayerCount(), 0, 2);
    if (!IsOnlineMode()) {
        // Both players draw from the same state one after the other, so the first player's box
        // count also shifts what the second one gets.
        for (int32_t i = 0; i < players; ++i) RollWeapons(lo, hi, data.GetSoldierClass(i), weaponBoxes[i], s);
        for (int32_t i = 0; i < players; ++i)
            for (int32_t n = 0; n < armourBoxes[i]; ++n) m_acquired.push_back({0, 0});
        return;
    }
    // Online every box anyone in the room found counts for every machine.
    int64_t weapons = 0;
    int64_t armour = 0;
    for (const GameDataLink::RoomTotal& total : data.GetRoomTotals()) {
        // Each total is limited before it is added, which bounds the number of rolls whatever a
        // room entry says.
        weapons += std::clamp(total.weaponBoxes, 0, kAcquiredLimit);
        armour += std::clamp(total.armourBoxes, 0, kAcquiredLimit);
    }
    if (players > 0) {
        // Division rounds down and the second player gets the rest: 7 boxes split into 3 and 4. A
        // single local player takes all of them.
        const int32_t first = static_cast<int32_t>(weapons / players);
        RollWeapons(lo, hi, data.GetSoldierClass(0), first, s);
        if (players > 1) RollWeapons(lo, hi, data.GetSoldierClass(1), static_cast<int32_t>(weapons - first), s);
    }
    for (int64_t n = 0; n < armour; ++n) m_acquired.push_back({0, 0});
}

// ---- Online ----

bool DropItemManager::IsItemAuthority() const {
    // Offline or without a session this machine decides for itself; otherwise only the host does.
    if (!IsOnlineMode() || !GetGameNetwork().HasGameSession()) return true;
    return GetGameNetwork().IsHost();
}

void DropItemManager::SendEvent(const tpk::SerialStream& stream) {
    GetGameNetwork().SendGameEvent(kEventCode, stream.Data(), stream.Size());
}

// The authority announces the result straight away with the soldier's user number. Other machines,
// and an authority that has no number for the soldier, send a request that names only the item.
// ReceiveEvent reads the fields in the order written here.
void DropItemManager::SendPickup(int32_t serial, int32_t kind, GameObjectBase* soldier) {
    tpk::SerialStream stream;
    stream.Reserve(96);
    const int32_t user = GetGameNetwork().GetUserNumber(soldier);
    if (IsItemAuthority() && user >= 0) {
        stream.WriteInt8(kEventPickupResult);
        stream.WriteInt(kind);
        stream.WriteInt(serial);
        stream.WriteInt(user);
    } else {
        stream.WriteInt8(kEventPickupRequest);
        stream.WriteInt(kind);
        stream.WriteInt(serial);
    }
    SendEvent(stream);
}

void DropItemManager::ReceiveEvent(int32_t sender, tpk::SerialStream& stream) {
    if (!SceneWorld()) return;
    switch (static_cast<int32_t>(stream.ReadInt())) {
        case kEventDrop: {
            float values[6];
            for (float& value : values) value = stream.ReadFloat();
            const int64_t seed = stream.ReadInt();
            const int64_t made = stream.ReadInt();
            const int64_t serial = stream.ReadInt();
            const tpk::mt::Vector position{values[1], values[2], values[3], 1.0f};
            const bool finite = std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
            // A sender never makes more than kLocalLimit items in one drop, so a larger count
            // cannot come from DropItems. The checks come before any state is changed, so a
            // refused drop leaves credit and serials alone.
            if (stream.IsFailed() || !finite || std::fabs(values[0]) > kMaxAddedCredit || values[5] > kMaxAddedCredit || made < 0 ||
                made > kLocalLimit) {
                tpk::DebugPrint("DropItemManager::ReceiveEvent( refused drop from %d )\n", sender);
                return;
            }
            // Taking over the sender's starting credit and serial makes the replay give its items
            // the same numbers.
            credit = values[0];
            nextSerial = static_cast<int32_t>(serial);
            // The sender's count is added to the length of the list here: with 10 items present
            // and 3 made, the limit is 13 and the spawn stops after three, unless kListLimit comes
            // first.
            SpawnItems(position, values[4], values[5], static_cast<uint16_t>(seed),
                       static_cast<int32_t>(m_drops.size()) + static_cast<int32_t>(made));
            return;
        }
        case kEventPickupRequest: {
            // The peer's kind is read past and never used: the item itself says
            // what it is, and only a live, untaken item can be picked up.
            const int32_t sentKind = static_cast<int32_t>(stream.ReadInt());
            const int32_t serial = static_cast<int32_t>(stream.ReadInt());
            if (stream.IsFailed()) {
                tpk::DebugPrint("DropItemManager::ReceiveEvent( broken pickup request from %d )\n", sender);
                return;
            }
            if (!IsItemAuthority()) return;
            Unit* item = FindLiveItem(serial);
            // The soldier is looked up from the sender of the message, so a request cannot name
            // somebody else's soldier.
            GameObjectBase* soldier = item ? GetGameNetwork().FindSoldierBySender(sender) : nullptr;
            const int32_t kind = item ? item->kind : sentKind;
            // Stays -1 when nobody gets the item; receivers then mark it as taken without applying
            // anything.
            int32_t user = -1;
            if (soldier) {
                ApplyPickup(soldier, kind, false);
                user = GetGameNetwork().GetUserNumber(soldier);
                MarkTaken(serial);
            } else if (!item) {
                tpk::DebugPrint("DropItemManager::ReceiveEvent( pickup of item %d refused: none on the ground )\n", serial);
            }
            tpk::SerialStream reply;
            reply.Reserve(96);
            reply.WriteInt8(kEventPickupResult);
            reply.WriteInt(kind);
            reply.WriteInt(serial);
            reply.WriteInt(user);
            SendEvent(reply);
            return;
        }
        case kEventPickupResult: {
            const int32_t kind = static_cast<int32_t>(stream.ReadInt());
            const int32_t serial = static_cast<int32_t>(stream.ReadInt());
            const int32_t user = static_cast<int32_t>(stream.ReadInt());
            if (stream.IsFailed()) {
                tpk::DebugPrint("DropItemManager::ReceiveEvent( broken pickup result from %d )\n", sender);
                return;
            }
            (void)kind;
            Unit* item = FindLiveItem(serial);
            // A result that arrives twice, or for an item already taken here, ends at this line,
            // so its effect is not applied again.
            if (!item) return;
            GameObjectBase* soldier = user >= 0 ? GetGameNetwork().FindSoldierByUserNumber(user) : nullptr;
            // Limited to remote copies because a soldier of this machine already got the effect in
            // CheckPickup. The kind comes from the item here, not from the message.
            if (soldier && soldier->IsRemoteCopy()) ApplyPickup(soldier, item->kind, false);
            MarkTaken(serial);
            return;
        }
        default:
            return;
    }
}
