// UfoMother301: construction and the parts table, the mission's commands
// and queries, the per-step movement, rotation, lights and animation, the
// parts' team and which hits may hurt the body.
#include "game/enemies/motherships/UfoMother301.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/DamageHits.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "script/mission/SpawnSetting.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kMotherTwoPi = 6.2831853f;

Vector Vector4Of(const tpk::TpoValue* value) {
    const tpk::TpoVector4 read = tpk::ReadTpoVector4(value);
    return {read.v[0], read.v[1], read.v[2], read.v[3]};
}

}  // namespace

// ---- Part handles and the sound throttle ----

void PartHandleList::Append(const xgs::game::SceneObjectHandle& part) {
    // Growth goes by m_capacity, not by the vector's own capacity, so the sizes do not depend on
    // the library: 0, 2, 6, 14, 30 and so on, the reserve coming just before the entry that needs
    // it.
    if (Count() >= m_capacity) {
        m_capacity = 2 * m_capacity + 2;
        m_handles.reserve(static_cast<size_t>(m_capacity));
    }
    m_handles.emplace_back(part);
}

xgs::game::SceneObjectHandle PartHandleList::Lock(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    return m_handles[static_cast<size_t>(index)].Lock();
}

UfoMother301_PartsBase* PartHandleList::Live(int32_t index) const {
    // The scene's lists own the part: a part that is gone reads as null.
    const xgs::game::SceneObjectHandle locked = Lock(index);
    // The strong handle ends with this call and the caller gets a bare pointer. Use it at once and
    // look it up again next step instead of storing it.
    return dynamic_cast<UfoMother301_PartsBase*>(locked.Get());
}

// Unlike Live, this does not test whether the part still exists: an index in range may give a
// handle that no longer locks.
tpk::ut::WeakPtr<xgs::game::SceneObject> PartHandleList::Weak(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    return m_handles[static_cast<size_t>(index)];
}

// Handles of parts that are gone stay in the list, so an index keeps naming the same part for
// good. Count() is therefore the number ever appended, and this is the number left.
int32_t PartHandleList::CountLive() const {
    int32_t live = 0;
    for (int32_t i = 0; i < Count(); ++i)
        if (Live(i)) ++live;
    return live;
}

// A refused request also restarts the hold. After a granted Take the entry is 16; asked again 10
// steps later it stands at 6, gives false and goes back to 16. The entry frees only after 16 steps
// without a request.
bool SoundThrottle::Take(int32_t entry) {
    if (entry < 0 || entry >= static_cast<int32_t>(m_counts.size())) return false;
    int32_t& count = m_counts[static_cast<size_t>(entry)];
    const bool free = count == 0;
    count = kHold;
    return free;
}

void SoundThrottle::Step() {
    for (int32_t& count : m_counts)
        if (count != 0) --count;
}

int32_t SoundThrottle::Get(int32_t entry) const {
    if (entry < 0 || entry >= static_cast<int32_t>(m_counts.size())) return 0;
    return m_counts[static_cast<size_t>(entry)];
}

// ---- Construction ----

bool UfoMother301::MissingKeys(const tpk::TpoDocument& document) const {
    // The loop does not stop at the first missing key, so one run logs all of them.
    bool missing = false;
    for (const char16_t* key : {kKeyAnimationModel, kKeyRagdoll, kKeyWeakpoint, kKeyHatchEmission, kKeyHatchLow,
                                kKeyHatchMiddle, kKeyPanel, kKeyCannon, kKeyBigCannon}) {
        if (document.FindValue(key)) continue;
        tpk::DebugPrint(u"UfoMother301::UfoMother301( key not found : %ls)\n", key);
        missing = true;
    }
    return missing;
}

// The order of construction matters: the nodes get their world matrices before the parts are
// placed on the waist node, and the ragdoll exists before the weak point looks up its body in it.
UfoMother301::UfoMother301(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const Matrix& world = GetWorld();
    movementTarget = GetPosition();
    // This is the inverse of RebuildWorld, which writes row 2 as (sin yaw, 0, cos yaw). A row 2 of
    // (1, 0, 0) gives atan2(1, 0), a quarter turn. Any tilt in the placement is lost at the first
    // RebuildWorld.
    yaw = std::atan2(world.m[2][0], world.m[2][2]);
    yawRate = targetYawRate = kInitialYawRate;
    m_throttle.Resize(SoundThrottle::kEntries);
    const tpk::TpoDocument document = GetParameterDocument();
    // The behaviour's table is bound first: a broken mothership still runs
    // its passes until it has removed itself.
    m_action.Bind(&m_actionRecord, this);
    // Keep this in the order of the header's declarations: ActionIndex and DeathRank work with the
    // position in this table, so moving an entry changes what an index means.
    m_actionRecord.table.AddMethods(this, {&UfoMother301::ActionLightsOff, &UfoMother301::ActionFlash,
                                           &UfoMother301::ActionCruise, &UfoMother301::ActionDying,
                                           &UfoMother301::ActionFalling, &UfoMother301::ActionCrashed});
    m_hull.Bind(this, &m_hullRecord);
    if (MissingKeys(document)) {
        m_broken = 1;
        return;
    }

    m_model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    // The root is placed by hand and the children derived from it, so that the ragdoll and the
    // parts created below start from the spawn position.
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = world;
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    if (m_ragdoll.Initialize(&m_model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr,
                             this))
        m_ragdoll.SetCollisionFilterInfo(kRagdollLayer);
    {
        ModelLocatorSet locators(m_model);
        m_nodeTargets.Build(this, locators, 0);
    }
    // Without a controller or a layer of this name the index is negative, and Update then skips
    // ComputePose.
    if (m_model.Controller().IsInitialized()) m_mainLayer = m_model.Controller().FindLayer(kMainLayer);
    ReadWeakpoint(document.FindValue(kKeyWeakpoint));
    m_lightColourParameter.Bind(m_model, "light0_color");
    m_scrollParameter.Bind(m_model, "scroll_light0");

    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer()) {
        audio::SePreset preset;
        if (sounds->GetSePreset(kFlightSound, &preset) && preset.HasCue())
            m_flightSound = sounds->Play3D(preset, GetPosition());
    }

    // A model without this node still gets its parts: NodeMatrix gives null for -1 and CreateParts
    // uses the body's own matrix instead.
    m_waistNode = m_model.Nodes().FindNodeIndex(kWaistNode);
    if (m_waistNode < 0) tpk::DebugPrint(u"UfoMother301::CreateParts( node not found : %ls)\n", kWaistNode);
    // The order of these calls fixes the order of m_all, and so the child index that
    // GetChildObject and GetSubObject take. A call moved or inserted here shifts those indices and
    // must be the same on all peers.
    CreateParts(document.FindValue(kKeyHatchLow), &m_lowHatches, false);
    // With no list of their own the middle hatches are held in m_all alone: team, level and the
    // destructor reach them, but no part kind names them.
    CreateParts(document.FindValue(kKeyHatchMiddle), nullptr, false);
    const tpk::TpoValue* panels = document.FindValue(kKeyPanel);
    // The panel entry holds four groups in one list. Groups 0 and 1 are normal parts, 2 and 3 are
    // spares, which SyncPartsTeam never passes as registered.
    for (int32_t i = 0; i < 4; ++i) CreateParts(panels ? panels->GetElement(i) : nullptr, &m_panels, i >= 2);
    CreateParts(document.FindValue(kKeyCannon), &m_cannons, false);
    CreateParts(document.FindValue(kKeyBigCannon), &m_bigCannons, false);
    if (m_bigCannons.Count() == 0)
        tpk::DebugPrint(u"UfoMother301::UfoMother301( no big cannon: the body is open to hits )\n");

    m_hull.ChangeState(&UfoMother301::HullWait);
    CreateHatchEmitters(document.FindValue(kKeyHatchEmission));
    m_action.ChangeAction(&UfoMother301::ActionCruise);

    if (IsOnlineMode()) {
        networkFlags |= kNetworkSender;
        online = Online{};
        online.lastSentTarget = GetPosition();
        online.remotePosition = GetPosition();
        online.remoteYaw = yaw;
    }
}

UfoMother301::~UfoMother301() {
    DropFallPhantom();
    StopFlightSound();
    if (m_crashSound) m_crashSound->Stop();
    m_crashSound.Reset();
    // A part that outlives the body in the removal must not reach back into it.
    for (int32_t i = 0; i < m_all.Count(); ++i)
        if (UfoMother301_PartsBase* part = m_all.Live(i)) part->mother = nullptr;
}

// The value is a tuple: node name, offset in the node's frame, radius of the fire disc, burst
// value for the fire. The name is looked up twice, as a model node for the effects and as a
// ragdoll body for the hit test.
void UfoMother301::ReadWeakpoint(const tpk::TpoValue* value) {
    const tpk::TpoValue* name = value ? value->GetElement(0) : nullptr;
    const char16_t* node = name && name->Is(tpk::TpoValueType::String) ? name->GetString() : nullptr;
    if (node) {
        m_weakpointNode = m_model.Nodes().FindNodeIndex(node);
        m_weakpointBody = m_ragdoll.FindBodyByName(node);
    }
    if (m_weakpointNode < 0)
        tpk::DebugPrint(u"UfoMother301::UfoMother301( weak-point node not found : %ls)\n", node ? node : u"(null)");
    weakpointOffset = Vector4Of(value ? value->GetElement(1) : nullptr);
    weakpointRadius = ParameterFloat(value ? value->GetElement(2) : nullptr, 0.0f, kKeyWeakpoint);
    weakpointBurst = ParameterFloat(value ? value->GetElement(3) : nullptr, 0.0f, kKeyWeakpoint);
}

// The pointer goes into the model's node array and shows the node as last updated. Copy the matrix
// if it has to outlast a change to the nodes.
const Matrix* UfoMother301::NodeMatrix(int32_t node) const {
    auto& nodes = const_cast<AnimationModel&>(m_model).Nodes().nodes;
    if (node < 0 || static_cast<size_t>(node) >= nodes.size()) return nullptr;
    return &nodes[static_cast<size_t>(node)].world;
}

// Each entry is a parameter file path, a rotation and an offset. An entry that yields no part is
// skipped without leaving a gap: if the second of three fails, the third gets index 1, so list
// indices count created parts, not table rows.
void UfoMother301::CreateParts(const tpk::TpoValue* list, PartHandleList* kept, bool spare) {
    if (!list) return;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const Matrix* waist = NodeMatrix(m_waistNode);
    for (int32_t i = 0; i < list->GetArrayCount(); ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        const tpk::TpoValue* file = entry ? entry->GetElement(0) : nullptr;
        const char16_t* path = file && file->Is(tpk::TpoValueType::String) ? file->GetString() : nullptr;
        const Vector rotation = Vector4Of(entry ? entry->GetElement(1) : nullptr);
        Vector offset = Vector4Of(entry ? entry->GetElement(2) : nullptr);
        offset.w = 1.0f;
        Matrix at = waist ? *waist : GetWorld();
        xgs::game::SceneObject* made = nullptr;
        if (scene && path) {
            GameObjectBase::InitParam init;
            made = scene->CreateSceneObjectFromParameters(&at, path, init);
        }
        auto* part = dynamic_cast<UfoMother301_PartsBase*>(made);
        if (!part) {
            tpk::DebugPrint(u"UfoMother301::CreateParts( not a part : %ls)\n", path ? path : u"(null)");
            // The object was created but is of another type. It is removed here because neither
            // list will hold it.
            if (made) made->Remove();
            continue;
        }
        UfoMother301_PartsBase::Attach(part, this, m_waistNode, rotation, offset);
        if (spare) part->PartSpareFlag = 1;
        const xgs::game::SceneObjectHandle handle = part->LockSelf();
        if (kept) kept->Append(handle);
        m_all.Append(handle);
        if (IsOnlineMode()) {
            // Every peer builds the same table: the part draws the same numbers everywhere.
            part->SeedFromPlacement(offset, rotation);
            part->RerollUpdatePhase();
        }
    }
}

// ---- Parts, team, level ----

const PartHandleList& UfoMother301::PartsOfKind(int32_t kind) const {
    switch (kind) {
        case kKindBigCannon: return m_bigCannons;
        case kKindCannon: return m_cannons;
        case kKindPanel: return m_panels;
        case kKindLowHatch: return m_lowHatches;
        default: return m_none;
    }
}

void UfoMother301::SetPartsActive(int32_t kind, uint8_t value) {
    if (durability <= 0.0f) return;
    const PartHandleList& list = PartsOfKind(kind);
    for (int32_t i = 0; i < list.Count(); ++i)
        if (UfoMother301_PartsBase* part = list.Live(i)) part->PartActiveFlag = value;
}

int32_t UfoMother301::CountLiveParts(int32_t kind) const { return PartsOfKind(kind).CountLive(); }

namespace {

// The member pointer picks the flag, so one loop serves both auto-fire and fire-once. Unlike
// SetPartsActive it does not look at the durability.
void SetPartFlag(const PartHandleList& list, uint8_t UfoMother301_PartsBase::*flag, uint8_t value) {
    for (int32_t i = 0; i < list.Count(); ++i)
        if (UfoMother301_PartsBase* part = list.Live(i)) part->*flag = value;
}

}  // namespace

// Runs each step, so team, registration and the invulnerable bit follow the active flags, and a
// bit set elsewhere on a part lasts only until the next call. Example for team 3: an active cannon
// goes to team 1, unregistered and open to damage, while an active big cannon is invulnerable as
// well.
void UfoMother301::SyncPartsTeam() {
    const TeamID mine = team;
    const bool neutral = mine == kNoTeam || mine == 3;
    const TeamID partTeam = neutral ? 1 : mine;
    for (int32_t i = 0; i < m_all.Count(); ++i) {
        UfoMother301_PartsBase* part = m_all.Live(i);
        if (!part) continue;
        const bool registered = !neutral && part->PartActiveFlag && !part->PartSpareFlag;
        const bool invulnerable = !part->PartActiveFlag || (part->bigCannonMarker && mine == 3);
        part->SetTeam(partTeam, registered);
        if (invulnerable)
            part->flags |= GameObjectFlags::Invulnerable;
        else
            part->flags &= ~GameObjectFlags::Invulnerable;
    }
}

bool UfoMother301::OnAiActivate() {
    for (int32_t i = 0; i < m_all.Count(); ++i)
        if (UfoMother301_PartsBase* part = m_all.Live(i)) part->SetAiLevel(aiLevel);
    ApplyLevel(aiStrength);
    return true;
}

// Sets the maximum and also refills the durability, so a call in mid-fight heals the ship. With
// strength 5, a base of 1000, an enemy factor of 1 and a player factor of 2 the result is 0.5 *
// 1000 * 1 * 2 = 1000.
void UfoMother301::ApplyLevel(float strength) {
    const GameDataLink& data = GetGameData();
    maxDurability = strength / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    durability = maxDurability;
    for (int32_t i = 0; i < m_all.Count(); ++i)
        if (UfoMother301_PartsBase* part = m_all.Live(i)) part->SetAiLevel(aiLevel);
}

void UfoMother301::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // A copy leaves before the route is read, so its target is not overwritten by a local one.
    if (IsRemoteCopy()) return;
    if (GetRouteExplorer() && moving) {
        movementTarget = moveTarget;
        hasTarget = 1;
    } else {
        // movementTarget keeps its old value. Update goes on steering towards it, but with
        // hasTarget 0 it also damps the velocity each step.
        hasTarget = 0;
    }
}

// ---- Messages and damage ----

bool UfoMother301::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::MissionCommand) {
        if (!payload) return false;
        const int32_t command = *static_cast<const int32_t*>(payload);
        if (command >= 0 && command <= 2) {
            // The death sequence runs to its end: a preset no longer calls it back.
            if (dying) return true;
            static constexpr Action kPresets[] = {&UfoMother301::ActionLightsOff, &UfoMother301::ActionFlash,
                                                  &UfoMother301::ActionCruise};
            m_action.ChangeAction(kPresets[command]);
            return true;
        }
        if (command < 3 || command > 17) return false;
        // 3-7 big cannons, 8-12 cannons, 13-17 panels; within each: on,
        // off, auto-fire on, auto-fire off, fire once.
        const int32_t kind = (command - 3) / 5;
        const PartHandleList& list = PartsOfKind(kind);
        // Command 9 gives kind 6 / 5 = 1 and case 6 % 5 = 1: cannons off. Command 16 gives kind 2
        // and case 3: panels stop auto-fire. The division relies on kKindBigCannon, kKindCannon
        // and kKindPanel being 0, 1 and 2.
        switch ((command - 3) % 5) {
            case 0: SetPartsActive(kind, 1); break;
            case 1: SetPartsActive(kind, 0); break;
            case 2: SetPartFlag(list, &UfoMother301_PartsBase::PartAutoFireFlag, 1); break;
            case 3: SetPartFlag(list, &UfoMother301_PartsBase::PartAutoFireFlag, 0); break;
            default: SetPartFlag(list, &UfoMother301_PartsBase::PartFireOnceFlag, 1); break;
        }
        return true;
    }
    if (code == kPartQuery) {
        if (!payload) return false;
        auto* query = static_cast<PartQuery*>(payload);
        // The index is ignored for this kind. True means that such a part was once created; the
        // returned handle may already be dead, so the asker has to lock it.
        if (query->kind == kKindBigCannon) {
            if (m_bigCannons.Count() == 0) return false;
            query->part = m_bigCannons.Weak(0);
            return true;
        }
        if (query->kind == kKindCannon) {
            if (query->index < 0 || query->index >= m_cannons.Count()) return false;
            query->part = m_cannons.Weak(query->index);
            return true;
        }
        return false;
    }
    if (code == kCountQuery) {
        if (!payload) return false;
        auto* query = static_cast<CountQuery*>(payload);
        query->result = CountLiveParts(query->kind);
        return true;
    }
    if (code == kGeneratorSetting) {
        if (payload) {
            auto* setting = static_cast<SpawnSetting*>(payload);
            // Live covers both an index out of range and a destroyed hatch. The message counts as
            // handled even when no hatch receives it.
            if (UfoMother301_PartsBase* hatch = m_lowHatches.Live(setting->generator))
                hatch->DeliverMessage(kGeneratorSetting, setting);
        }
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}

bool UfoMother301::IsDamageable(const DamageInfo& damage) {
    const pal::physics::WorldObject* struck = NearestHitBody(damage);
    // What counts is that the cannon exists, not that it is active: a cannon switched off by the
    // mission still shields the body.
    if (BigCannon()) return false;
    const int32_t body = struck ? m_ragdoll.FindBodyIndex(struck) : -1;
    return body == m_weakpointBody;
}

// ---- Passes ----

void UfoMother301::SafeUpdate() {
    m_lightColourParameter.Apply(lightColour);
    m_scrollParameter.Apply(scroll);
    m_model.UpdateTransform();
    for (HatchEmitter& emitter : m_emitters)
        if (emitter.render) emitter.render->SetMatrix(tpk::mt::kIdentityMatrix);
}

void UfoMother301::RebuildWorld() {
    const Vector at = GetPosition();
    const float c = std::cos(yaw), s = std::sin(yaw);
    Matrix world;
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
}

void UfoMother301::Update(const xgs::game::UpdateContext& context) {
    // This test stands first because the constructor returned early: model, parts and sounds were
    // never set up.
    if (m_broken) {
        Remove();
        return;
    }
    GameObjectBase::Update(context);
    SyncPartsTeam();
    if (m_flightSound) m_flightSound->SetPosition(GetPosition());
    if (durability > 0.0f) {
        if (!hasTarget) velocity = tpk::mt::Vec3Scale(velocity, kVelocityDecay);
        wantedVelocity = tpk::mt::Vec3Sub(movementTarget, GetPosition());
        // The wanted speed is half the route speed and does not shrink near the target, so the
        // approach has no braking of its own.
        tpk::mt::Vec3SetLength(wantedVelocity, std::max(0.5f * routeSpeed, 0.0f));
    }
    // Tested before the durability, since a falling ship is dead too and would otherwise only be
    // damped. The fall has no drag: 600 steps add 0.18 units per step of downward speed.
    if (falling) {
        velocity.y -= kFallPerStep;
    } else if (durability <= 0.0f) {
        velocity = tpk::mt::Vec3Scale(velocity, kVelocityDecay);
    } else {
        // Closes a thousandth of the gap each step, so a change of course takes about 690 steps,
        // some 11 seconds, to get halfway.
        velocity = tpk::mt::Vec3Add(velocity,
                                    tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(wantedVelocity, velocity), kVelocityFollow));
    }
    yawRate += (targetYawRate - yawRate) * kYawRateFollow;
    // A copy scales its turn by its lag: a yawLag of 0.1 turns it at 90 percent of the rate, a
    // negative one speeds it up. The yaw is not wrapped here.
    yaw += IsRemoteCopy() ? yawRate * (1.0f - online.yawLag) : yawRate;
    // Placed after velocity and yaw are computed and before they reach the world matrix, so what
    // it changes in them shows in this same step.
    if (IsOnlineMode()) UpdateOnline();
    {
        Matrix world = GetWorld();
        const Vector at = GetPosition();
        // The move has to come before RebuildWorld, which takes the position from the object and
        // writes only the rotation anew.
        world.SetRow(3, {at.x + velocity.x, at.y + velocity.y, at.z + velocity.z, 1.0f});
        SetWorld(world);
    }
    RebuildWorld();
    SpawnWeakpointFire();

    StateMachine::Step(m_actionRecord, context);
    // The behaviour above steps after death too, as it plays the death sequence; the hull stops
    // with the last durability.
    if (durability > 0.0f) {
        StateMachine::Step(m_hullRecord, context);
        if (damagedWhileOpen && hideTimer > 0) --hideTimer;
    }

    xgl::anm::CASController& controller = m_model.Controller();
    if (controller.IsInitialized()) {
        controller.Update(1.0f);
        if (m_mainLayer >= 0) controller.ComputePose(m_mainLayer);
        controller.DispatchEvents();
    }
    m_ragdoll.Update();
    if (!m_model.Nodes().nodes.empty()) {
        // The root follows the new world matrix after the pose is computed and before the ragdoll
        // takes it over. Done earlier or later, the bodies and node targets would trail the ship
        // by a step.
        m_model.Nodes().nodes[0].world = GetWorld();
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    m_ragdoll.ApplyAnimationPose();
    m_nodeTargets.Update();

    scroll.y += kScrollPerStep;
    // Each step closes the share lightBlend of the gap; at 0.01 half of it is gone after about 69
    // steps. The fourth component is left alone, and SafeUpdate hands the result to the materials.
    lightColour.x += (targetLightColour.x - lightColour.x) * lightBlend;
    lightColour.y += (targetLightColour.y - lightColour.y) * lightBlend;
    lightColour.z += (targetLightColour.z - lightColour.z) * lightBlend;
    UpdateHatchEmitters();
    m_throttle.Step();
    ++effectSteps;
}

void UfoMother301::SpawnWeakpointFire() {
    if (weakpointCountdown == 0) return;
    // A countdown started at kWeakpointSteps bursts at 64, 56 and so on down to 8, eight times in
    // all. Zero has already returned above.
    if (weakpointCountdown % kWeakpointFireEvery == 0) {
        // Angle first, then the distance, from the object's own random state.
        const float theta = tpk::mt::RandomFloat(seed1) * kMotherTwoPi;
        // The distance is drawn evenly along the radius, not over the area, so bursts gather
        // towards the centre of the disc.
        const float r = tpk::mt::RandomFloat(seed1) * weakpointRadius;
        const Matrix* node = NodeMatrix(m_weakpointNode);
        // Called before this step's node update, so the fire starts where the node stood after the
        // last one. Without the node the offset counts from the body.
        const Matrix frame = node ? *node : GetWorld();
        const Vector local{weakpointOffset.x + r * std::sin(theta), weakpointOffset.y,
                           weakpointOffset.z + r * std::cos(theta), 1.0f};
        const Vector at = Vector::Transform(local, frame);
        const Vector up = frame.GetRow(1);
        // Both random numbers are already drawn here, so the random state advances equally whether
        // or not effects exist.
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnFire(at, {-up.x, -up.y, -up.z, 0.0f}, weakpointBurst);
        ++fireBursts;
    }
    --weakpointCountdown;
}

void UfoMother301::PlaySound(const char16_t* name, const Vector& at) const {
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    // The playback handle is dropped, so a sound started here cannot be moved or stopped later.
    // Sounds that need that keep a handle, as the flight sound does.
    if (sounds && sounds->GetSePreset(name, &preset) && preset.HasCue()) sounds->Play3D(preset, at);
}

void UfoMother301::StopFlightSound() {
    if (m_flightSound) m_flightSound->Stop();
    // Emptying the handle makes a second call harmless, such as the destructor's, and ends the
    // position updates in Update.
    m_flightSound.Reset();
}
