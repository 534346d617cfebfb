// UfoMother401_PanelBase: construction, strength, the attachment, the
// approach into the cell and the ride in the mothership's frame, the weak
// point, the life actions and the action events.
#include "game/enemies/motherships/UfoMother401_PanelBase.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/CASMtCalculate.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/DamageHits.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/motherships/UfoMother401.h"
#include "game/objects/GameDataLink.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kPanelPi = 3.14159265f;
// Floor for the scale factors, so that the dissolve never gives the root matrix an axis of zero
// length.
constexpr float kMinScale = 1e-5f;

}  // namespace

// Order matters here: the world matrix is raised before the model is created from it, and the node
// matrices are updated before anything reads locators, including the constructors of derived
// kinds.
UfoMother401_PanelBase::UfoMother401_PanelBase(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {
    // Every peer gives the panel of a cell the same seed: it draws alike.
    if (const auto* init = dynamic_cast<const InitParam*>(&param))
        seed1 = static_cast<uint64_t>(static_cast<int64_t>(init->seed));
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    // The three draws share seed1, so their order is part of the result. Adding or swapping one
    // changes the later values, and peers running different orders would disagree.
    burnTime = 180 + tpk::mt::RandomInt(seed1, 0, 240);
    fallTime = 180 + tpk::mt::RandomInt(seed1, 0, 120);
    // Whole steps of 60 degrees, which map a hexagonal cell onto itself: a draw of 2 gives 2 * pi
    // / 3, or 120 degrees.
    yawInFrame = static_cast<float>(tpk::mt::RandomInt(seed1, 0, 6)) * kPanelPi / 3.0f;
    Matrix world = GetWorld();
    Vector at = world.GetRow(3);
    at.y += kHangHeight;
    world.SetRow(3, at);
    SetWorld(world);

    const tpk::TpoDocument document = GetParameterDocument();
    m_model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = world;
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    ShowModel(false);
    if (m_model.Controller().IsInitialized()) m_mainLayer = m_model.Controller().FindLayer(kMainLayer);
    {
        ModelLocatorSet locators(m_model);
        m_nodeTargets.Build(this, locators, 0);
    }
    audio::SePresetList::LoadFromParameter(&m_sounds, document.FindValue(kKeySeTable));
    m_action.Bind(&m_actionRecord, this);
    // The order must match ActionIndex, because the position in this table is the index that
    // SendActionEvent sends to the copies. Kinds append theirs after these six.
    m_actionRecord.table.AddMethods(this, {&UfoMother401_PanelBase::ActionReleased, &UfoMother401_PanelBase::ActionDissolve,
                                           &UfoMother401_PanelBase::ActionDestroyWait,
                                           &UfoMother401_PanelBase::ActionBurning,
                                           &UfoMother401_PanelBase::ActionFalling,
                                           &UfoMother401_PanelBase::ActionFlyAway});
    // Strength 10 is the neutral value, a factor of 1. During construction the virtual
    // OnStrengthSet resolves to the base's empty hook, so a kind hears only later calls.
    SetStrength(10.0f);
}

UfoMother401_PanelBase::~UfoMother401_PanelBase() = default;

// ---- Strength, attachment, flags ----

void UfoMother401_PanelBase::SetStrength(float strength) {
    const GameDataLink& data = GetGameData();
    // Strength 20 on a base durability of 100 gives 200 before the two game factors.
    maxDurability =
        strength / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    // Refills the panel, so calling this on a damaged one also heals it.
    durability = maxDurability;
    OnStrengthSet(strength);
}

// Called by PreUpdate when the activation countdown runs out. Until then there are no ragdoll
// bodies and m_weakpointBody is -1, so IsDamageable refuses every hit.
void UfoMother401_PanelBase::Attach() {
    if (attached) return;
    attached = 1;
    const tpk::TpoDocument document = GetParameterDocument();
    if (const tpk::TpoValue* value = document.FindValue(kKeyRagdoll)) {
        const bool keyframed = document.GetInt(kKeyKeyframeRagdoll, 0) != 0;
        const int32_t mode = keyframed ? RagdollController::kModeKeyframed : RagdollController::kModeHitVolume;
        if (m_ragdoll.Initialize(&m_model, value, mode, nullptr, this)) {
            // Hit volumes keep their own layer; the keyframed bodies take the panels' filter.
            if (keyframed) m_ragdoll.SetCollisionFilterInfo(kKeyframeFilter);
            ApplyRagdollFields(keyframed);
            if (const char16_t* name = document.GetString(kKeyWeakpoint, nullptr))
                m_weakpointBody = m_ragdoll.FindBodyByName(name);
        }
    }
    if (m_weakpointBody < 0) tpk::DebugPrint(u"UfoMother401_PanelBase::Attach( no weak point: hits do nothing )\n");
    // The model is shown even if no ragdoll could be built; such a panel is visible but can't be
    // damaged.
    ShowModel(true);
    OnAttached();
}

void UfoMother401_PanelBase::SetArmed(uint8_t value) {
    if (armed == value) return;
    armed = value;
    OnArmedChanged(value);
}

bool UfoMother401_PanelBase::OnTeamChange(TeamID, bool) { return true; }

// Shares its guard with Destroy, so whichever comes first decides how the panel ends. The delay is
// in seconds and must be stored before the action that compares against it starts.
void UfoMother401_PanelBase::Release(float delaySeconds) {
    if (releasedOrDestroyed) return;
    releasedOrDestroyed = 1;
    LeaveTeam();
    // Gives 0 for a normal positive maximum and keeps a maximum that is already negative.
    durability = std::min(0.0f, maxDurability);
    OnReleased(maxDurability);
    releaseDelay = delaySeconds;
    released = 1;
    ChangeAction(&UfoMother401_PanelBase::ActionReleased);
}

// Unlike Release, this counts its delay in steps, leaves `released` unset and doesn't call
// OnReleased.
void UfoMother401_PanelBase::Destroy(int32_t delaySteps) {
    if (releasedOrDestroyed) return;
    releasedOrDestroyed = 1;
    LeaveTeam();
    durability = std::min(0.0f, maxDurability);
    destroyDelay = delaySteps;
    ChangeAction(&UfoMother401_PanelBase::ActionDestroyWait);
}

void UfoMother401_PanelBase::FlyAway() { ChangeAction(&UfoMother401_PanelBase::ActionFlyAway); }

void UfoMother401_PanelBase::PlaySound(int32_t entry) { PlayHeldSound(entry); }

xgl::anm::SoundPlaybackHandle UfoMother401_PanelBase::PlayHeldSound(int32_t entry) {
    // Counted before the preset is looked up, so the count rises even when the entry has no cue or
    // there is no player. Entries past the array still play but aren't counted.
    if (entry >= 0 && entry < static_cast<int32_t>(m_soundCounts.size())) ++m_soundCounts[static_cast<size_t>(entry)];
    if (entry < 0 || static_cast<size_t>(entry) >= m_sounds.presets.size()) return {};
    const audio::SePreset& preset = m_sounds.presets[static_cast<size_t>(entry)];
    if (!preset.HasCue()) return {};
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    return player ? player->Play3D(preset, GetPosition()) : xgl::anm::SoundPlaybackHandle();
}

int32_t UfoMother401_PanelBase::SoundCount(int32_t entry) const {
    if (entry < 0 || entry >= static_cast<int32_t>(m_soundCounts.size())) return 0;
    return m_soundCounts[static_cast<size_t>(entry)];
}

void UfoMother401_PanelBase::SetLayerSpeed(float speed) {
    if (m_mainLayer < 0) return;
    if (xgl::anm::CASController::Layer* layer = m_model.Controller().GetLayer(m_mainLayer)) layer->speed = speed;
}

// The bodies stay in m_ragdoll and only leave the world. The IsInWorld test makes a second call do
// nothing.
void UfoMother401_PanelBase::RemoveRagdollFromWorld() {
    for (size_t i = 0; i < m_ragdoll.GetBodyCount(); ++i) {
        RagdollController::Body& body = m_ragdoll.GetBody(i);
        if (body.IsInWorld()) body.rigidBody->GetWorld()->RemoveEntity(body.rigidBody.Get());
    }
}

// ---- Passes ----

void UfoMother401_PanelBase::PlaceInFrame() {
    // Builds a yaw about the vertical axis with rows as axes: at 90 degrees the first row becomes
    // (0, 0, -1).
    const float c = std::cos(yawInFrame), s = std::sin(yawInFrame);
    Matrix local;
    local.SetRow(0, {c, 0.0f, -s, 0.0f});
    local.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    local.SetRow(2, {s, 0.0f, c, 0.0f});
    local.SetRow(3, {localPosition.x, localPosition.y, localPosition.z, 1.0f});
    Matrix world = local;
    // Local comes first, then the owner's world matrix. Without an owner the local matrix is used
    // as the world matrix.
    if (owner) Matrix::Multiply(world, local, owner->GetWorld());
    const Vector before = GetPosition();
    SetWorld(world);
    // The distance covered this step, including the mothership's own movement. kFall starts from
    // it, so a panel breaking off keeps the motion it had.
    worldVelocity = tpk::mt::Vec3Sub(GetPosition(), before);
}

void UfoMother401_PanelBase::PreUpdate(const xgs::game::UpdateContext& context) {
    if (!activated) return;
    if (activationCountdown > 0) {
        // A countdown of 3 returns at 2 and at 1; the third step reaches 0, attaches and starts
        // moving in the same pass.
        if (--activationCountdown > 0) return;
        // The limiter belongs to the owner and is shared by its panels, so neighbours activated
        // while it is running attach silently.
        if (owner && owner->activationSoundLimiter == 0) {
            owner->activationSoundLimiter = kSoundHold;
            PlaySound(kSoundActivate);
        }
        Attach();
    }
    switch (motion) {
        case kApproach: {
            Vector d = tpk::mt::Vec3Sub(targetLocalPosition, localPosition);
            // Moves 2% of the remaining distance per step. At the default limit of 0.5, a panel
            // 1000 units away would step 20 and is capped to 0.5; the cap holds down to 25 units,
            // below which it eases in.
            if (tpk::mt::Vec3LengthSq(d) > kArrivedSquared) {
                Vector v = tpk::mt::Vec3Scale(d, kApproachShare);
                if (tpk::mt::Vec3Length(v) > approachLimit) tpk::mt::Vec3SetLength(v, approachLimit);
                const float squared = tpk::mt::Vec3LengthSq(v);
                // Under 0.5 units the 2% share falls below 0.01. The minimum step keeps the panel
                // from creeping ever more slowly towards its target.
                if (squared != 0.0f && squared < kArrivedSquared) tpk::mt::Vec3SetLength(v, kMinApproachStep);
                localVelocity = {v.x, v.y, v.z, 1.0f};
                localPosition = {localPosition.x + v.x, localPosition.y + v.y, localPosition.z + v.z, 1.0f};
            } else {
                localVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
                localPosition = targetLocalPosition;
                // The approach mode stays active after docking, so this branch runs every step;
                // the flag limits the sound to the first arrival.
                if (!docked) PlaySound(kSoundDocked);
                docked = 1;
            }
            // Needed after docking too, since this is what carries the panel along with the
            // mothership.
            PlaceInFrame();
            break;
        }
        // Works in world space and no longer follows the owner. The position moves before gravity
        // is added, so the first step uses the inherited velocity unchanged.
        case kFall: {
            Matrix world = GetWorld();
            const Vector at = world.GetRow(3);
            world.SetRow(3, {at.x + worldVelocity.x, at.y + worldVelocity.y, at.z + worldVelocity.z, 1.0f});
            SetWorld(world);
            worldVelocity.y -= kFallPerStep;
            break;
        }
        // Handles kRise. It accelerates from the last approach velocity, which is zero for a
        // docked panel, and still rides in the owner's frame.
        default:
            localVelocity.y += kRisePerStep;
            localPosition = {localPosition.x + localVelocity.x, localPosition.y + localVelocity.y,
                             localPosition.z + localVelocity.z, 1.0f};
            PlaceInFrame();
            break;
    }
    xgl::anm::CASController& controller = m_model.Controller();
    // The animation advances only on the step with no steps left after it, while the movement
    // above runs on every step.
    if (context.stepsLeft == 0 && controller.IsInitialized()) {
        controller.Update(1.0f);
        if (m_mainLayer >= 0) {
            xgl::anm::CASMtCalculate* pool = xgl::anm::CASMtCalculate::GetInstance();
            if (!pool || !pool->Add(&controller, static_cast<uint32_t>(m_mainLayer))) {
                // Without the worker pool (tools, tests) the pose is computed here.
                controller.ComputePose(m_mainLayer);
                controller.DispatchEvents();
            }
        }
    }
}

void UfoMother401_PanelBase::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // Our kit's hard keyframe sets a velocity for one physics step: the
    // keyframed bodies are driven every step, or they overshoot on a
    // frame of several steps.
    {
        m_ragdoll.Update();
        if (!m_model.Nodes().nodes.empty()) {
            Matrix root = GetWorld();
            // Scales the three axis rows but not the position row, so the panel shrinks or
            // stretches in place along its own axes.
            const float factors[3] = {std::max(scale.x, kMinScale), std::max(scale.y, kMinScale),
                                      std::max(scale.z, kMinScale)};
            for (int32_t axis = 0; axis < 3; ++axis)
                root.SetRow(axis, tpk::mt::Vec3Scale(root.GetRow(axis), factors[axis]));
            m_model.Nodes().nodes[0].world = root;
            m_model.Nodes().UpdateWorldMatrices(0);
        }
        // Runs after UpdateWorldMatrices so that the pose given to the bodies comes from this
        // step's nodes.
        m_ragdoll.ApplyAnimationPose();
        m_nodeTargets.Update();
    }
    // Actions run last, so a scale they set reaches the root matrix on the next Update, and a new
    // motion mode takes effect in the next PreUpdate.
    StateMachine::Step(m_actionRecord, context);
}

void UfoMother401_PanelBase::SafeUpdate() { m_model.UpdateTransform(); }

void UfoMother401_PanelBase::StepHitCooldown() {
    if (IsOnlineMode() && durability > 0.0f && hitCooldown > 0) --hitCooldown;
}

// ---- Damage ----

bool UfoMother401_PanelBase::IsDamageable(const DamageInfo& damage) {
    // Destroy doesn't set `released`, so a burning panel still passes this test; OnDamageReaction
    // then keeps its destruction from being handled twice.
    if (released || m_weakpointBody < 0) return false;
    const pal::physics::WorldObject* struck = NearestHitBody(damage);
    return struck && m_ragdoll.FindBodyIndex(struck) == m_weakpointBody;
}

void UfoMother401_PanelBase::OnDamageReaction(DamageInfo& damage) {
    if (durability > 0.0f) {
        PlaySound(kSoundHit);
        return;
    }
    // Online, the owner's destroy reaches the copy by itself.
    if (IsOnlineMode() && releasedOrDestroyed) return;
    if (destroyedHandled) return;
    // Set before the hook runs, so another hit reported from inside OnDestroyed can't start the
    // destruction again.
    destroyedHandled = 1;
    OnDestroyed(damage);
    Destroy(0);
}

// ---- Life actions ----

void UfoMother401_PanelBase::ActionReleased(int32_t phase, void*, void*) {
    if (phase == 0) SetLayerSpeed(0.0f);
    // Both values are in seconds. The animation has been frozen since phase 0.
    if (phase == 1 && m_actionRecord.time >= releaseDelay) ChangeAction(&UfoMother401_PanelBase::ActionDissolve);
}

void UfoMother401_PanelBase::ActionDissolve(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The bodies leave physics before the scale starts to change, so the shrinking model
        // doesn't drive them.
        RemoveRagdollFromWorld();
        PlaySound(kSoundRelease);
        return;
    }
    if (phase != 1) return;
    // Flattens to nothing while stretching to three times its height.
    const float x = 2.0f * m_actionRecord.time;
    // At 0.25 s x is 0.5 and the scale is (0.5, 2, 0.5). At 0.5 s x is 1, the width and depth sit
    // on the floor value and the height is 3.
    scale = {std::max(1.0f - x, kMinScale), 1.0f + 2.0f * x, std::max(1.0f - x, kMinScale), 0.0f};
    if (m_actionRecord.time > kDissolveSeconds) Remove();
}

void UfoMother401_PanelBase::ActionDestroyWait(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // Compares the value before the decrement: a delay of 0 moves on at the first step, a delay of
    // 2 at the third.
    const int32_t before = destroyDelay--;
    if (before <= 0) ChangeAction(&UfoMother401_PanelBase::ActionBurning);
}

void UfoMother401_PanelBase::ActionBurning(int32_t phase, void*, void*) {
    if (phase == 0) {
        SetLayerSpeed(0.0f);
        PlaySound(kSoundBurn);
        return;
    }
    if (phase != 1) return;
    const int32_t steps = m_actionRecord.steps;
    // Fires come every 8 steps, the last at step 176. burnTime is at least 180, so they end before
    // the fall. Without a body in the world there is no surface to place them on.
    if (steps % kFireEvery == 0 && steps < kFireSteps && m_ragdoll.GetBodyCount() > 0 &&
        m_ragdoll.GetBody(0).IsInWorld()) {
        Vector point{0.0f, 0.0f, 0.0f, 1.0f}, normal{0.0f, 1.0f, 0.0f, 0.0f};
        if (m_ragdoll.FindRandomSurfacePoint(point, normal)) {
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnLargeFire(point, normal, kFireSize);
            ++fireBursts;
        }
    }
    if (steps > burnTime) ChangeAction(&UfoMother401_PanelBase::ActionFalling);
}

void UfoMother401_PanelBase::ActionFalling(int32_t phase, void*, void*) {
    if (phase == 0) {
        // From the next PreUpdate the panel falls with the worldVelocity left by its last
        // PlaceInFrame.
        motion = kFall;
        return;
    }
    if (phase != 1) return;
    const int32_t steps = m_actionRecord.steps;
    // With a fallTime of 200 the blast comes at step 140 and the removal at step 201. fallTime is
    // at least 180, so the blast step is never negative, and the equality lets it go off once.
    if (steps + kFinalBlastLead == fallTime) {
        PlaySound(kSoundBlast);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnLargeExplosion(GetPosition(), {0.0f, -1.0f, 0.0f, 0.0f}, 1.5f, 0.5f);
        ++blasts;
    }
    if (steps > fallTime) Remove();
}

void UfoMother401_PanelBase::ActionFlyAway(int32_t phase, void*, void*) {
    if (phase == 0) {
        motion = kRise;
        return;
    }
    // A docked panel starting at local height 0 gains 0.004 per step and passes 1000 units after
    // about 707 steps, nearly 12 seconds.
    if (phase == 1 && localPosition.y > kHangHeight) Remove();
}

// ---- Network ----

void UfoMother401_PanelBase::SendActionEvent(int32_t index) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    // A kind's first action, index 6, is sent as 22. Only indices up to 15 fit below
    // kActionEventEnd; 16 would read as the hit event.
    stream.WriteInt(kActionEventBase + index);
    SendEvent(stream, false);
}

bool UfoMother401_PanelBase::SendHitEvent() {
    // A kind that uses this has to run StepHitCooldown every step, since that is what counts the
    // 40 steps back down.
    if (!IsOnlineMode() || hitCooldown >= 1) return false;
    tpk::SerialStream stream;
    stream.WriteInt(kHitEvent);
    SendEvent(stream, true);
    hitCooldown = kHitCooldown;
    return true;
}

// Reads the code first and rewinds if it lies outside 16 to 31, so GameObjectBase sees the event
// from its start. The hit code 32 also takes that path, so a kind that wants it must read it
// before calling this.
void UfoMother401_PanelBase::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoMother401_PanelBase::ReceiveEvent( event cut short )\n");
        return;
    }
    if (code < kActionEventBase || code >= kActionEventEnd) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    // Actions are followed only by remote copies that are still alive; a copy already at 0
    // durability carries on with its own ending.
    if (!IsRemoteCopy() || durability <= 0.0f) return;
    const uint32_t index = static_cast<uint32_t>(code - kActionEventBase);
    // The index comes from the network and is checked against this panel's own table, whose size
    // depends on its kind.
    if (index >= m_actionRecord.table.Count()) {
        tpk::DebugPrint(u"UfoMother401_PanelBase::ReceiveEvent( no action %u of %u )\n", index,
                        static_cast<uint32_t>(m_actionRecord.table.Count()));
        return;
    }
    // An action that is already current isn't changed to again.
    if (index != CurrentActionIndex()) ChangeAction(index);
}

void UfoMother401_PanelBase::ApplyRagdollFields(bool keyframed) {
    for (size_t i = 0; i < m_ragdoll.GetBodyCount(); ++i)
        if (pal::physics::RigidBody* body = m_ragdoll.GetBody(i).rigidBody.Get()) body->SetGravityFactor(kRagdollGravity);
    if (!keyframed) m_ragdoll.GetHitVolume().SetFixedLayer();
}

void UfoMother401_PanelBase::ShowModel(bool shown) {
    // A model without an occlusion object is left as it is.
    if (xgl::anm::ModelOcclusion* occlusion = m_model.GetOcclusion()) occlusion->SetShown(shown);
}
