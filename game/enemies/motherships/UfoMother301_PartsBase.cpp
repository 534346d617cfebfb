// UfoMother301_PartsBase: construction, the attachment, the per-step
// matrix and fall, the lights and the mother-death reaction.
#include "game/enemies/motherships/UfoMother301_PartsBase.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/CASMtCalculate.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/StateMachine.h"
#include "game/enemies/motherships/UfoMother301.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Gives every breakable part of the mothership its model, ragdoll, placement, lights and sounds.
// While attached, a part is placed anew each step in PreUpdate from its own matrices and the
// mother's node, and the velocity measured there carries it on once falling is set. Update then
// passes the placement to the model nodes and ragdoll and refreshes the aim targets, and
// SafeUpdate hands the blended light values to the model. The damage, sound and action-index
// helpers further down are shared by the derived parts, which decide when to call them.
UfoMother301_PartsBase::UfoMother301_PartsBase(InitParam& param, bool low) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    lowDetail = low ? 1 : 0;
    const tpk::TpoDocument document = GetParameterDocument();
    if (!document.FindValue(kKeyAnimationModel) || !document.FindValue(kKeyRagdoll))
        tpk::DebugPrint(u"UfoMother301_PartsBase::UfoMother301_PartsBase( model or ragdoll key missing )\n");
    model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    // If the controller did not initialise, mainLayer keeps its default; PreUpdate tests the
    // controller again before using the layer.
    if (model.Controller().IsInitialized()) mainLayer = model.Controller().FindLayer(UfoMother301::kMainLayer);
    {
        ModelLocatorSet locators(model);
        nodeTargets.Build(this, locators, 0);
    }
    lightColourParameter.Bind(model, "light0_color");
    scrollParameter.Bind(model, "scroll_light0");
    // Low-detail parts get only a hit volume and therefore no ragdoll collision layer below.
    const int32_t mode = lowDetail ? RagdollController::kModeHitVolume : RagdollController::kModeKeyframed;
    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), mode, nullptr, this) && !lowDetail)
        ragdoll.SetCollisionFilterInfo(UfoMother301::kRagdollLayer);
    // A broken-off part smokes where it touches things.
    m_collector = tpk::ut::SmartPtr<RagdollController::ContactCollectorBase>(
        new RagdollController::ContactCollector<UfoMother301_PartsBase>(&ragdoll, this, &UfoMother301_PartsBase::OnContacts));
    ragdoll.AddCollector(m_collector);
    // The physics kit's motion field of the bodies is left at its default:
    // our kit has no such field.
}

UfoMother301_PartsBase::~UfoMother301_PartsBase() = default;

void UfoMother301_PartsBase::Attach(UfoMother301_PartsBase* part, UfoMother301* mother, int32_t node,
                                    const Vector& degrees, const Vector& offset) {
    if (!part || !mother) return;
    // Row vectors: about X first, then Y, then Z.
    Matrix attach = tpk::mt::kIdentityMatrix;
    Matrix::RotateX(attach, degrees.x * kDegrees);
    Matrix::RotateY(attach, degrees.y * kDegrees);
    Matrix::RotateZ(attach, degrees.z * kDegrees);
    // Written after the rotations, so the offset is not turned by them and stays in the axes of
    // the carrier node.
    attach.SetRow(3, {offset.x, offset.y, offset.z, 1.0f});
    part->attachMatrix = attach;
    // The link goes both ways: the mother lists the part as a rider, and the part finds its
    // carrier through mother and node. A part without a mother is placed by its own matrices
    // alone.
    mother->AddRider(part);
    part->mother = mother;
    part->node = node;
}

bool UfoMother301_PartsBase::OnTeamChange(TeamID, bool registerTeam) {
    if (registerTeam)
        flags |= GameObjectFlags::AlertsAllies;
    else
        flags &= ~GameObjectFlags::AlertsAllies;
    return true;
}

void UfoMother301_PartsBase::PreUpdate(const xgs::game::UpdateContext& context) {
    // The latch makes this run once. Without it the lights would jump back to 100 on every step
    // and never fade.
    if (mother && !motherDeathSeen && mother->durability <= 0.0f) {
        motherDeathSeen = 1;
        lightColour = {100.0f, 100.0f, 100.0f, 1.0f};
        targetLightColour = {0.0f, 0.0f, 0.0f, 1.0f};
        lightBlend = kDeathBlend;
    }
    if (!falling) {
        const Matrix* carrier = mother ? mother->NodeMatrix(node) : nullptr;
        const Vector previous = worldMatrix.GetRow(3);
        Matrix world;
        Matrix::Multiply(world, localMatrix, attachMatrix);
        // With row vectors the leftmost matrix acts first, so the spin comes after the attachment
        // and turns the part, offset included, about the origin of the carrier node.
        Matrix::Multiply(world, world, spinMatrix);
        if (carrier) Matrix::Multiply(world, world, *carrier);
        worldMatrix = world;
        const Vector now = worldMatrix.GetRow(3);
        // The first placement has no previous step to move from.
        velocity = attachedOnce ? tpk::mt::Vec3Sub(now, previous) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
        attachedOnce = 1;
    } else {
        Vector at = worldMatrix.GetRow(3);
        // Moves first and applies gravity afterwards. A part that starts level keeps its height in
        // the first falling step and drops by kFallPerStep in the second.
        at = {at.x + velocity.x, at.y + velocity.y, at.z + velocity.z, 1.0f};
        worldMatrix.SetRow(3, at);
        velocity.y -= kFallPerStep;
    }
    SetWorld(worldMatrix);
    if (aimPointPosition && !nodeTargets.entries.empty() && nodeTargets.entries[0].target) {
        // Only the object's world gets the aim position. worldMatrix stays as it was, because the
        // model, the next velocity and the fall are computed from it.
        Matrix placed = worldMatrix;
        placed.SetRow(3, nodeTargets.entries[0].target->position);
        SetWorld(placed);
    }
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) {
        controller.Update(1.0f);
        // The clip time advances on every step, but a low-detail part computes its pose only when
        // no further steps are left in the frame.
        if (mainLayer >= 0 && (!lowDetail || context.stepsLeft == 0)) {
            xgl::anm::CASMtCalculate* pool = xgl::anm::CASMtCalculate::GetInstance();
            // The worker pool may be absent or refuse the entry; both cases lead to the direct
            // computation.
            if (!pool || !pool->Add(&controller, static_cast<uint32_t>(mainLayer))) {
                // Without the worker pool (tools, tests) the pose is computed here.
                controller.ComputePose(mainLayer);
                controller.DispatchEvents();
            }
        }
    }
}

void UfoMother301_PartsBase::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // The same condition as for the pose in PreUpdate, so bodies and nodes are refreshed on the
    // steps that have a new pose.
    if (!lowDetail || context.stepsLeft == 0) {
        ++poseRefreshes;
        ragdoll.Update();
        if (!model.Nodes().nodes.empty()) {
            // The root node gets the placement before the child matrices are rebuilt. The ragdoll
            // pose and the node targets then read those matrices, so this order must stay.
            model.Nodes().nodes[0].world = worldMatrix;
            model.Nodes().UpdateWorldMatrices(0);
        }
        ragdoll.ApplyAnimationPose();
        nodeTargets.Update();
    }
    BlendLights();
}

// Runs on every step, also for low detail, so fades last equally long for all parts. Only the
// three colour channels blend; w keeps the value last assigned.
void UfoMother301_PartsBase::BlendLights() {
    scroll.y += UfoMother301::kScrollPerStep;
    lightColour.x += (targetLightColour.x - lightColour.x) * lightBlend;
    lightColour.y += (targetLightColour.y - lightColour.y) * lightBlend;
    lightColour.z += (targetLightColour.z - lightColour.z) * lightBlend;
}

// Colour and scroll only change member values during the steps and reach the model here.
void UfoMother301_PartsBase::SafeUpdate() {
    scrollParameter.Apply(scroll);
    lightColourParameter.Apply(lightColour);
    model.UpdateTransform();
}

// ---- Shared by the part kinds ----

float UfoMother301_PartsBase::LevelDurability(float strength) const {
    // Strength 10 gives the base durability times the two factors, and strength 25 gives 2.5 times
    // that.
    const GameDataLink& data = GetGameData();
    return strength / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
}

// Returns false without changing the layer if the controller, the layer or the clip is missing.
bool UfoMother301_PartsBase::PlayMainClip(AnimationModel& model, int32_t layer, const char16_t* clip) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || layer < 0) return false;
    const int32_t index = controller.GetAnimationIndex(layer, clip, false);
    if (index < 0 || !controller.PlayIndex(layer, index, 0)) return false;
    // Set after the clip has started, so a speed left on the layer by earlier use does not carry
    // over.
    if (xgl::anm::CASController::Layer* playing = controller.GetLayer(layer)) playing->speed = 1.0f;
    return true;
}

bool UfoMother301_PartsBase::IsMainClipAtEnd(const AnimationModel& model, int32_t layer) {
    const xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    // A part with no usable animation reports the end at once, so an action waiting for its clip
    // is not held up for ever.
    if (!controller.IsInitialized() || layer < 0) return true;
    return controller.IsFinished(layer);
}

void UfoMother301_PartsBase::PlayPreset(const char16_t* name, const Vector& at) { (void)PlayPresetHeld(name, at); }

tpk::ut::SmartPtr<xgl::anm::SoundPlayback> UfoMother301_PartsBase::PlayPresetHeld(const char16_t* name,
                                                                                 const Vector& at) {
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    // A missing player, an unknown name or a preset without a cue gives an empty handle and no
    // sound, so callers need no check of their own.
    if (!sounds || !sounds->GetSePreset(name, &preset) || !preset.HasCue()) return {};
    return sounds->Play3D(preset, at);
}

void UfoMother301_PartsBase::PlayThrottled(int32_t entry, const char16_t* name, const Vector& at) {
    // The throttle belongs to the mother, so parts using the same entry share it. A part without a
    // mother is not throttled.
    if (mother && !mother->Throttle().Take(entry)) return;
    ++soundsPlayed;
    PlayPreset(name, at);
}

void UfoMother301_PartsBase::DamageSound(const char16_t* name, const Vector& at) {
    // While the hold is running further hits are silent, which keeps rapid fire from stacking the
    // same sound.
    if (damageSoundCooldown >= 1) return;
    damageSoundCooldown = kDamageSoundHold;
    ++soundsPlayed;
    PlayPreset(name, at);
}

// Starts a white flash that fades by a tenth each step: 100, 90, 81, and below 1 after about 44
// steps.
void UfoMother301_PartsBase::StartDestroyedLights() {
    targetLightColour = {0.0f, 0.0f, 0.0f, 1.0f};
    lightBlend = 0.1f;
    lightColour = {100.0f, 100.0f, 100.0f, 1.0f};
}

void UfoMother301_PartsBase::PlaySelf(const char16_t* name) {
    PlayPreset(name, GetPosition());
    ++soundsPlayed;
}

// Takes no durability away itself; it reacts to the value already left. The result is true only
// for the first call at zero or below, which callers use to enter their destroyed state once.
bool UfoMother301_PartsBase::TakeDamage(const DamageInfo& damage, const char16_t* hitSound) {
    if (durability <= 0.0f) {
        if (destroyed) return false;
        destroyed = 1;
        return true;
    }
    if (!hitSound) return false;
    // The first damaged part gives the more exact place for the sound; without one the overall
    // damage position serves.
    Vector at = damage.parts.Count() > 0 ? damage.parts[0].position : damage.position;
    at.w = 1.0f;
    DamageSound(hitSound, at);
    return false;
}

// Starts lights and sound only. The part stays attached until falling is set separately.
void UfoMother301_PartsBase::EnterDestroyed(const char16_t* sound) {
    StartDestroyedLights();
    PlaySelf(sound);
}

void UfoMother301_PartsBase::EnterFall(const char16_t* sound) {
    PlaySelf(sound);
    falling = 1;
}

// Meant to be called once per step with a rising count; the result turns true on the first step
// past kDestroyedSteps.
bool UfoMother301_PartsBase::StepDestroyed(int32_t step) {
    DestroyedSmoke(step, 0.25f);
    return step > kDestroyedSteps;
}

void UfoMother301_PartsBase::SendActionIndex(uint8_t index, bool reliable) {
    // A machine with no current action has nothing a receiver could look up in its table, so
    // nothing is sent.
    if (!IsOnlineMode() || IsRemoteCopy() || index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(index));
    SendEvent(stream, reliable);
}

bool UfoMother301_PartsBase::ReadActionIndex(tpk::SerialStream& stream, int32_t count, const char16_t* who,
                                             uint32_t* index) {
    const int64_t read = stream.ReadInt();
    if (stream.IsFailed()) return false;
    // The index goes straight to a table lookup in the caller. With a count of 5 the values 0 to 4
    // pass, and the output is written only then.
    if (read < 0 || read >= count) {
        tpk::DebugPrint(u"%ls::ReceiveEvent( action %d outside the table )\n", who, static_cast<int32_t>(read));
        return false;
    }
    *index = static_cast<uint32_t>(read);
    return true;
}

void UfoMother301_PartsBase::DestroyedSmoke(int32_t step, float size) {
    // Allows a puff on steps 0, 8, 16 and so on up to 176. Other steps return before the contact
    // is touched, so it waits for the next allowed one.
    if (step >= 180 || step % 8 != 0) return;
    if (!m_hasContact) return;
    // Each contact is used up by one puff, so a part that no longer touches anything stops
    // smoking.
    m_hasContact = 0;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnSmoke(m_contact.position, m_contact.normal, size);
}

void UfoMother301_PartsBase::OnContacts(const std::vector<RagdollController::Contact>& contacts) {
    if (contacts.empty()) return;
    // Keeps only the newest contact, overwriting one that has not been used yet.
    m_contact = contacts.back();
    m_hasContact = 1;
}

// Without a live target it returns false and leaves the output unwritten, so the result must be
// tested before the point is used.
bool UfoMother301_PartsBase::AimPoint(Vector* at) const {
    GameObjectBase* target = GetLiveTarget();
    if (!target) return false;
    *at = target->GetReferencePoint();
    return true;
}

audio::SePreset UfoMother301_PartsBase::HitSound(const char16_t* name) {
    audio::SePreset preset;
    // If the player or the name is missing, a default preset is returned.
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer()) sounds->GetSePreset(name, &preset);
    return preset;
}

Matrix UfoMother301_PartsBase::NodeWorld(int32_t index) {
    auto& nodes = model.Nodes().nodes;
    // An index outside the model, including a negative one for a node not found, falls back to the
    // part's own placement.
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return worldMatrix;
    return nodes[static_cast<size_t>(index)].world;
}

Vector UfoMother301_PartsBase::ReadOffset(const tpk::TpoValue* value) {
    Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
    float* parts[4] = {&offset.x, &offset.y, &offset.z, &offset.w};
    // Elements beyond the fourth are ignored and missing ones keep their defaults: an array of 1
    // and 2 gives (1, 2, 0, 1), and a null value gives the origin.
    const int32_t count = value ? std::min(value->GetArrayCount(), 4) : 0;
    for (int32_t i = 0; i < count; ++i) *parts[i] = ParameterFloat(value->GetElement(i), *parts[i], u"offset");
    return offset;
}
