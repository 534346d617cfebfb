// UfoMother401_GunBatteryBase: construction, strength and placement, the
// turret's aim, the countdown and the shot, damage, the destroyed and
// falling actions and the action events.
#include "game/enemies/motherships/UfoMother401_GunBatteryBase.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Builds and runs a small turret that rides a carrier. While attached, SetPlacement moves it and
// records its last step of travel as motion. Update eases the turret toward the target and steps
// the current action, and a kind's action calls CountDown and FireBullet. When durability runs
// out, OnDamageReaction starts the burn, the burn leads to the fall, and the fall ends in removal.
// From the fall on, detached hands the matrix from SetPlacement to Update. Action indices double
// as event heads, so their order must match on all peers.
UfoMother401_GunBatteryBase::UfoMother401_GunBatteryBase(xgs::game::SceneObject::InitParamBase& param)
    : GameObjectBase(param) {
    // No AI pass: the target comes from the game object's own search.
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    burnDuration = kBurnBase + tpk::mt::RandomInt(seed1, 0, kBurnBase);
    fallDuration = kFallBase + tpk::mt::RandomInt(seed1, 0, 120);

    const Matrix world = GetWorld();
    const tpk::TpoDocument document = GetParameterDocument();
    m_model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    // The root gets its world matrix before the locators below are looked up, so the nodes already
    // stand at the battery's place.
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = world;
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    // Without the node the index stays -1 and AimTurret does nothing.
    if (tpm::InstanceNode* node = m_model.Nodes().FindNode(kTurretNode)) m_turretNode = node->index;
    // A locator that fails either test is cleared, so later IsValid checks fall back to the
    // battery's origin. The trace is kept for a model that exists, since without one no locator
    // can be expected.
    if (!m_model.GetMabEntry(&m_muzzle, kMuzzleLocator) || !m_muzzle.IsValid()) {
        m_muzzle = {};
        if (m_model.IsCreated())
            tpk::DebugPrint(u"UfoMother401_GunBatteryBase( locator not found : %ls)\n", kMuzzleLocator);
    }
    // Hit volumes that follow the model; like every part of the grid they
    // would fall at a quarter of the world's pull once free.
    m_ragdoll.Initialize(&m_model, document.FindValue(kKeyRagdoll), RagdollController::kModeHitVolume, nullptr, this);
    {
        ModelLocatorSet locators(m_model);
        m_nodeTargets.Build(this, locators, 0);
    }

    // The muzzle glow: green-white sparks, emitting only while switched on.
    ParticleEmitterCore::InitParam glow;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) glow.m_texture = effects->GetTexture(u"Particle3_k.dds");
    glow.m_color_start_a = {0.8f, 1.0f, 0.8f, 1.0f};
    glow.m_color_end = {0.0f, 0.0f, 0.0f, 1.0f};
    glow.m_life_min = glow.m_life_max = 12;
    glow.m_speed_min = 0.0f;
    glow.m_size_min = glow.m_size_max = 3.0f;
    glow.m_emit_continuously = true;  // sized as a continuous emitter
    m_glow = std::make_unique<ParticleRender>();
    m_glow->Setup(glow, tpk::mt::kIdentityMatrix);
    // Switched off only after Setup, which needs the flag on to size the emitter.
    SetGlow(false);

    audio::SePresetList::LoadFromParameter(&m_sounds, document.FindValue(kKeySeTable));
    bulletRecord.m_custom_parameter = document.FindValue(kKeyBulletCustom);
    const char16_t* bulletName = document.GetString(kKeyBulletFactory, nullptr);
    xgs::game::System* system = xgs::game::System::GetInstance();
    m_bulletFactory = system && bulletName ? system->GetSceneObjectFactory(bulletName) : nullptr;
    // Traced here, once: the shots then simply make nothing.
    if (!m_bulletFactory)
        tpk::DebugPrint(u"UfoMother401_GunBatteryBase( bullet class not found : %ls)\n",
                        bulletName ? bulletName : u"(null)");

    m_action.Bind(&m_actionRecord, this);
    // The base's two actions must be added first: their places 0 and 1 are the values of
    // kActionDestroyed and kActionFalling. A kind's first action therefore gets index 2.
    m_actionRecord.table.AddMethods(this, {&UfoMother401_GunBatteryBase::ActionDestroyed,
                                           &UfoMother401_GunBatteryBase::ActionFalling});
    // Strength 10 gives a factor of 1. The OnStrengthSet reached from here is the base's empty
    // one, because the derived part does not exist yet; a kind gets its own values only from a
    // later SetStrength.
    SetStrength(10.0f);
}

UfoMother401_GunBatteryBase::~UfoMother401_GunBatteryBase() = default;

// ---- Strength, placement ----

void UfoMother401_GunBatteryBase::SetStrength(float strength) {
    if (strength <= 0.0f) {
        tpk::DebugPrint(u"UfoMother401_GunBatteryBase::SetStrength( %f counts as %f )\n", static_cast<double>(strength),
                        static_cast<double>(kMinStrength));
        strength = kMinStrength;
    }
    const GameDataLink& data = GetGameData();
    // Strength 20 doubles the file's durability, and the minimum of 0.1 leaves a hundredth of it,
    // before the two game factors.
    maxDurability =
        strength / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    // The battery is refilled as well, so a call on a damaged one wipes out its damage.
    durability = maxDurability;
    OnStrengthSet(strength);
}

float UfoMother401_GunBatteryBase::AttackScale() const {
    const GameDataLink& data = GetGameData();
    return data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
}

void UfoMother401_GunBatteryBase::SetPlacement(const Matrix& world) {
    if (detached) return;
    // The travel since the last placement has to be taken before SetWorld overwrites the old
    // position. It becomes the starting speed of the fall, so a battery whose panel moved 2 units
    // in its last step lets go at 2 units per step.
    motion = tpk::mt::Vec3Sub(world.GetRow(3), GetPosition());
    motion.w = 0.0f;
    SetWorld(world);
}

void UfoMother401_GunBatteryBase::RemoveRagdollFromWorld() {
    for (size_t i = 0; i < m_ragdoll.GetBodyCount(); ++i) {
        RagdollController::Body& body = m_ragdoll.GetBody(i);
        // Bodies already out are skipped, so a repeated call removes nothing twice.
        if (body.IsInWorld()) body.rigidBody->GetWorld()->RemoveEntity(body.rigidBody.Get());
    }
    // Hit volumes are in the world through their box alone: with every
    // shape switched off it leaves.
    HitVolume& volume = m_ragdoll.GetHitVolume();
    for (size_t i = 0; i < volume.GetElementCount(); ++i) volume.GetElement(i).enabled = false;
    volume.Update();
}

bool UfoMother401_GunBatteryBase::IsRagdollInWorld() const {
    // The ragdoll's accessors are not const; the cast only serves to reach them, and nothing is
    // changed here.
    RagdollController& ragdoll = const_cast<RagdollController&>(m_ragdoll);
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i)
        if (ragdoll.GetBody(i).IsInWorld()) return true;
    const pal::physics::AabbPhantom* box = ragdoll.GetHitVolume().GetBoxPhantom();
    return box && box->GetWorld() != nullptr;
}

// ---- Passes ----

void UfoMother401_GunBatteryBase::SafeUpdate() {
    // The model's transform comes first, because the glow's matrix is read from its muzzle just
    // below. Without a muzzle the glow sits at the battery's own matrix.
    m_model.UpdateTransform();
    if (m_glow) {
        Matrix at = GetWorld();
        if (m_muzzle.IsValid()) m_muzzle.GetWorldMatrix(at);
        m_glow->SetMatrix(at);
    }
}

void UfoMother401_GunBatteryBase::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    if (detached) {
        Matrix world = GetWorld();
        const Vector at = world.GetRow(3);
        // The position moves by the present speed before gravity adds to it. From rest, n steps
        // drop the battery by 0.001 x n x (n - 1) units: about 32 after 180 steps.
        world.SetRow(3, {at.x + motion.x, at.y + motion.y, at.z + motion.z, 1.0f});
        SetWorld(world);
        motion.y -= kFallPerStep;
    }
    // The pose is worked out only in a pass with no steps left, while the fall and the action run
    // in every pass. Inside, order matters: AimTurret writes a local matrix, UpdateWorldMatrices
    // spreads it to the nodes below, and only then can the hit volumes and node targets take up
    // the new pose.
    if (context.stepsLeft == 0) {
        m_ragdoll.Update();
        AimTurret();
        if (!m_model.Nodes().nodes.empty()) {
            m_model.Nodes().nodes[0].world = GetWorld();
            m_model.Nodes().UpdateWorldMatrices(0);
        }
        m_ragdoll.ApplyAnimationPose();
        m_nodeTargets.Update();
    }
    StateMachine::Step(m_actionRecord, context);
    if (m_glow) {
        ParticleEmitterCore& core = m_glow->GetCore();
        core.Param().m_position = MuzzlePoint();
        core.Update();
    }
}

void UfoMother401_GunBatteryBase::AimTurret() {
    // A destroyed battery keeps its last aim while it burns and falls.
    if (m_turretNode < 0 || destroyed) return;
    // The turret eases toward its aim (in the battery's frame) by a bounded
    // turn, so that a person sees it follow its target.
    Vector want;
    // The result can be ignored: without a target the direction is straight down, so the turret
    // eases back to rest.
    AimDirection(want);
    const Matrix& world = GetWorld();
    // Dot products with the three axis rows turn the world direction into the battery's frame.
    Vector local{tpk::mt::Vec3Dot(want, world.GetRow(0)), tpk::mt::Vec3Dot(want, world.GetRow(1)),
                 tpk::mt::Vec3Dot(want, world.GetRow(2)), 0.0f};
    // A turret under its plate cannot look up through it.
    local.y = std::min(local.y, -0.2f);
    // The limit above also rules out a zero length here. A level target at {1, 0, 0} becomes {1,
    // -0.2, 0}, about 11 degrees below level.
    tpk::mt::Vec3Normalize(local);
    Vector step = tpk::mt::Vec3Sub(local, m_turretAim);
    step.w = 0.0f;
    // Both vectors have unit length, so a step of 0.04 turns the aim by at most about 2.3 degrees.
    if (tpk::mt::Vec3Length(step) > kTurretTurn) tpk::mt::Vec3SetLength(step, kTurretTurn);
    m_turretAim = tpk::mt::Vec3Add(m_turretAim, step);
    m_turretAim.w = 0.0f;
    // The aim starts straight down and each wanted direction lies below level, so their blend
    // cannot shrink to zero before this.
    tpk::mt::Vec3Normalize(m_turretAim);
    // Rows (x', -d, y') of the frame that turns z into d: its -y looks along d.
    Matrix towards;
    Matrix::FromDirection(towards, m_turretAim);
    tpm::InstanceNode& node = m_model.Nodes().nodes[static_cast<size_t>(m_turretNode)];
    // The translation is kept and put back, so the turret turns about its own mounting point.
    const Vector t = node.local.GetRow(3);
    const Vector x = towards.GetRow(0), y = towards.GetRow(1);
    node.local.SetRow(0, {x.x, x.y, x.z, 0.0f});
    // With -d in the middle and y' last, the three rows keep the frame's handedness, so the model
    // is turned and not mirrored. Aiming straight down gives {0, 1, 0} here, the upright pose.
    node.local.SetRow(1, {-m_turretAim.x, -m_turretAim.y, -m_turretAim.z, 0.0f});
    node.local.SetRow(2, {y.x, y.y, y.z, 0.0f});
    node.local.SetRow(3, t);
}

// The aim, the shot and the glow all start from this point, so without a locator they share the
// battery's origin.
Vector UfoMother401_GunBatteryBase::MuzzlePoint() const {
    if (!m_muzzle.IsValid()) return GetPosition();
    Matrix at;
    m_muzzle.GetWorldMatrix(at);
    return at.GetRow(3);
}

bool UfoMother401_GunBatteryBase::AimDirection(Vector& out) const {
    const Vector up = GetWorld().GetRow(1);
    // Set before any return, so the caller gets a usable direction even when the result is false.
    out = {-up.x, -up.y, -up.z, 0.0f};
    const GameObjectBase* target = GetLiveTarget();
    if (!target) return false;
    Vector d = tpk::mt::Vec3Sub(target->GetPosition(), MuzzlePoint());
    d.w = 0.0f;
    // Within 0.001 units of the muzzle there is no meaningful direction, and the downward one
    // stands.
    if (tpk::mt::Vec3LengthSq(d) <= 1e-6f) return false;
    tpk::mt::Vec3Normalize(d);
    out = d;
    return true;
}

// ---- Attack ----

int32_t UfoMother401_GunBatteryBase::DrawInterval() { return intervalMin + tpk::mt::RandomInt(seed1, 0, intervalMax - intervalMin); }

// The countdown only pauses while fire is off or the target is missing or out of range; it resumes
// where it stopped. A value of 2 runs out on the third step in range: 1, 0, then -1. The initial 0
// runs out on the first.
bool UfoMother401_GunBatteryBase::CountDown() {
    if (!fireEnabled) return false;
    const GameObjectBase* target = GetLiveTarget();
    if (!target) return false;
    // A rider (a soldier in a vehicle) is where its carrier is.
    const xgs::game::SceneObject* carrier = target->GetCarrier();
    const Vector at = carrier ? carrier->GetWorld().GetRow(3) : target->GetPosition();
    Vector d = tpk::mt::Vec3Sub(at, GetPosition());
    d.w = 0.0f;
    // Squares are compared to spare the root. The distance is measured from the battery's origin,
    // not the muzzle, and a target exactly at range is outside it.
    if (tpk::mt::Vec3LengthSq(d) >= range * range) return false;
    --fireCountdown;
    if (fireCountdown >= 0) return false;
    fireCountdown = DrawInterval();
    return true;
}

// The record is a member reused for every shot: team, owner and hit sound are written anew, while
// all other fields keep what the kind last put there.
void UfoMother401_GunBatteryBase::FireBullet(const Vector& direction, int32_t soundEntry) {
    Matrix shot;
    Matrix::FromDirection(shot, direction);
    shot.SetRow(3, MuzzlePoint());
    bulletRecord.m_team = team;
    bulletRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    const bool sounded = soundEntry >= 0 && static_cast<size_t>(soundEntry) < m_sounds.presets.size();
    // An entry the table lacks gives an empty preset, so the sound of the previous shot does not
    // linger.
    bulletRecord.m_hit_se = sounded ? m_sounds.presets[static_cast<size_t>(soundEntry)] : audio::SePreset();
    ++bulletsFired;
    if (soundEntry >= 0) ++soundedBullets;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && m_bulletFactory) system->CreateSceneObject(&shot, m_bulletFactory, bulletRecord);
}

void UfoMother401_GunBatteryBase::ResetBulletRecord() {
    // Saved first, because the assignment below clears the whole record.
    const tpk::TpoValue* custom = bulletRecord.m_custom_parameter;
    bulletRecord = BulletBase::InitParam();
    bulletRecord.m_custom_parameter = custom;
}

// With a minimum of 60, a countdown of 75 travels as 15 and one of 10 as -50. Both peers need the
// same intervalMin to get the same countdown back.
void UfoMother401_GunBatteryBase::WriteCountdown(tpk::SerialStream& stream) const { stream.WriteInt(fireCountdown - intervalMin); }

void UfoMother401_GunBatteryBase::ReadCountdown(tpk::SerialStream& stream) {
    const int64_t value = stream.ReadInt();
    // A failed read leaves the running countdown alone.
    if (!stream.IsFailed()) fireCountdown = static_cast<int32_t>(value) + intervalMin;
}

void UfoMother401_GunBatteryBase::SetGlow(bool on) {
    glowOn = on ? 1 : 0;
    if (m_glow) m_glow->GetCore().Param().m_emit_continuously = on;
}

void UfoMother401_GunBatteryBase::PlaySound(int32_t entry) {
    // Counted before the checks below, so a request counts even when the table has no such entry
    // or no cue.
    if (entry >= 0 && entry < kSounds) ++m_soundCounts[static_cast<size_t>(entry)];
    if (entry < 0 || static_cast<size_t>(entry) >= m_sounds.presets.size()) return;
    const audio::SePreset& preset = m_sounds.presets[static_cast<size_t>(entry)];
    if (!preset.HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->Play3D(preset, GetPosition());
}

// Like PlaySound, but the caller gets the handle to control the sound later. It is empty when
// nothing could be started, so it has to be tested before use.
xgl::anm::SoundPlaybackHandle UfoMother401_GunBatteryBase::StartSound(int32_t entry) {
    if (entry >= 0 && entry < kSounds) ++m_soundCounts[static_cast<size_t>(entry)];
    if (entry < 0 || static_cast<size_t>(entry) >= m_sounds.presets.size()) return {};
    const audio::SePreset& preset = m_sounds.presets[static_cast<size_t>(entry)];
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (!preset.HasCue() || !player) return {};
    return player->Play3D(preset, GetPosition());
}

int32_t UfoMother401_GunBatteryBase::SoundCount(int32_t entry) const {
    if (entry < 0 || entry >= kSounds) return 0;
    return m_soundCounts[static_cast<size_t>(entry)];
}

// ---- Damage and destruction ----

void UfoMother401_GunBatteryBase::OnDamageReaction(DamageInfo&) {
    // Durability already includes this hit when the reaction runs, so a value above 0 means the
    // battery survived.
    if (durability > 0.0f) {
        PlaySound(kSoundHit);
        return;
    }
    // Hits on a burning or falling battery end here; otherwise each would restart the burn.
    if (deathHandled) return;
    deathHandled = 1;
    if (destroyed) return;
    destroyed = 1;
    ChangeAction(kActionDestroyed);
}

// Phase 0 is the entry and phase 1 each running step.
void UfoMother401_GunBatteryBase::ActionDestroyed(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlaySound(kSoundDestroyed);
        return;
    }
    if (phase != 1) return;
    const int32_t steps = m_actionRecord.steps;
    // Flames start on multiples of 16 below 180, the last at 176. A burn of 120 steps ends sooner,
    // with its last flame at 112.
    if (steps < kFireSteps && steps % kFireEvery == 0 && m_ragdoll.GetBodyCount() > 0) {
        Vector point{0.0f, 0.0f, 0.0f, 1.0f}, normal{0.0f, 1.0f, 0.0f, 0.0f};
        if (m_ragdoll.FindRandomSurfacePoint(point, normal)) {
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnFire(point, normal, kFireSize);
            ++fires;
        }
    }
    // The comparison is strict: a burn of 120 steps lets go at step 121.
    if (steps > burnDuration) ChangeAction(kActionFalling);
}

void UfoMother401_GunBatteryBase::ActionFalling(int32_t phase, void*, void*) {
    if (phase == 0) {
        // From here on SetPlacement is ignored and Update moves the battery, starting with the
        // motion last recorded.
        detached = 1;
        return;
    }
    if (phase != 1) return;
    const int32_t steps = m_actionRecord.steps;
    // Equality makes the blast go off once. With a fall of 180 steps it comes at step 120, and the
    // battery is removed at 181.
    if (steps == fallDuration - kBlastLead) {
        PlaySound(kSoundExplosion);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion(GetPosition(), {0.0f, -1.0f, 0.0f, 0.0f}, kBlastSize, 1.0f);
        ++blasts;
    }
    if (steps > fallDuration) Remove();
}

// ---- Network ----

void UfoMother401_GunBatteryBase::SendActionEvent() {
    // Copies must not announce, or an action would be echoed between peers. A battery that cannot
    // lock itself has no owner to send for yet.
    if (!IsOnlineMode() || IsRemoteCopy() || !LockSelf()) return;
    const uint8_t index = CurrentActionIndex();
    if (index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(index + kActionEventBase));
    // The payload follows the head directly, so ReadActionPayload must read the same fields in the
    // same order.
    WriteActionPayload(stream, index);
    SendEvent(stream, true);
}

void UfoMother401_GunBatteryBase::ReceiveEvent(tpk::SerialStream& stream) {
    const int64_t head = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoMother401_GunBatteryBase::ReceiveEvent( event cut short )\n");
        ++eventsDropped;
        return;
    }
    if (head < kActionEventBase) {
        tpk::DebugPrint(u"UfoMother401_GunBatteryBase::ReceiveEvent( head %d is no action )\n", static_cast<int32_t>(head));
        ++eventsDropped;
        // Heads below 5 go to the kind even after the battery is destroyed, as the test for that
        // comes later.
        OnOtherEvent(static_cast<int32_t>(head), stream);
        return;
    }
    // A late action event must not pull a dying battery out of its burn or fall.
    if (durability <= 0.0f || destroyed) return;
    // The head is at least 5 here, so the difference cannot be negative: head 7 gives index 2, the
    // first action of a kind.
    const uint64_t index = static_cast<uint64_t>(head - kActionEventBase);
    if (index >= m_actionRecord.table.Count()) {
        tpk::DebugPrint(u"UfoMother401_GunBatteryBase::ReceiveEvent( no action %u of %u )\n", static_cast<uint32_t>(index),
                        static_cast<uint32_t>(m_actionRecord.table.Count()));
        ++eventsDropped;
        return;
    }
    // Read before the change, so the new action starts with the sender's values. When the action
    // is already running, only the values are refreshed and it does not restart.
    ReadActionPayload(stream, static_cast<uint32_t>(index));
    if (index != CurrentActionIndex()) ChangeAction(static_cast<uint32_t>(index));
}
