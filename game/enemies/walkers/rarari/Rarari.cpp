/*
 * Runs a legged walker that is steered by move and turn inputs, set from a player's controls or
 * left as they stand under AI updates. PreUpdate eases those inputs into angles and a velocity,
 * hands the velocity to the physics walk body, steps separate walk and head state machines and
 * computes the animation pose. Update then bends the pose at the chest and weapon nodes, rebuilds
 * the world matrices and goes on to ragdoll and leg IK. The physics body owns the position:
 * PreUpdate rebuilds the object's matrix from it, and Update's bounds correction goes to the body.
 * Damage ends in Die, which puts the walk machine into State_Dead until the object is removed.
 */
#include "game/enemies/walkers/rarari/Rarari.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace rarari_body {

constexpr uint32_t kRagdollFilter = 8;
// Order matters twice. LookupClips stores the index of name i in clips[i], so this list must
// follow the clip enum, and everything from kOpen onward is searched in the head layer, so
// main-layer clips have to come before "open".
const char16_t* const kClipNames[Rarari::kClipCount] = {u"sleep",  u"wakeup", u"stand",  u"walk_f",
                                                        u"walk_b", u"walk_l", u"walk_r", u"turn_l",
                                                        u"turn_r", u"open",   u"close"};

// Falls back to an empty string when the array, the element or its string is missing, so callers
// can pass the result straight to node lookups and %ls prints without a null check.
const char16_t* ElementString(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    const char16_t* s = e ? e->GetString(u"") : nullptr;
    return s ? s : u"";
}

}  // namespace rarari_body
using namespace rarari_body;

Rarari::Rarari(InitParam& param) : GameObjectBase(param) {
    // -1 marks a clip as absent. PlayMain and PlayHead ignore negative indices, so an early return
    // from LookupClips leaves a walker that still moves but plays nothing.
    for (int32_t& c : clips) c = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Big;
    const tpk::TpoDocument document = GetParameterDocument();
    if (!model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"Rarari::Rarari( no model : %ls)\n", kKeyAnimationModel);
    // World matrices have to be valid from here on, because CreateWeapons spawns each weapon at
    // the world matrix of its mount node, long before the first Update would have computed it.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this))
        ragdoll.SetCollisionFilterInfo(kRagdollFilter);
    else
        tpk::DebugPrint(u"Rarari::Rarari( no ragdoll : %ls)\n", kKeyRagdoll);

    // With end points at heights 10 and 25 and a radius of 10, the capsule reaches from 0 to 35,
    // so its lowest point sits at the object's origin.
    xgs::havok::CharacterControl_Walk::Capsule capsule;
    capsule.vertexA = {0.0f, 10.0f, 0.0f, 0.0f};
    capsule.vertexB = {0.0f, 25.0f, 0.0f, 0.0f};
    capsule.radius = 10.0f;
    if (!walkers::CreateWalkBody(*this, walk, ragdoll, contactDamage, capsule, 1.0995574f))
        tpk::DebugPrint("Rarari::Rarari( no walking body )\n");
    bounds.Init(GetPosition(), 5, 100.0f, -1000.0f, 1000.0f);

    LookupClips();
    materials.SetInstance(&model.Draw());
    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = materials.Load(tracks);
        // The tracks are expected in consecutive slots: the first runs while the walker lives, the
        // second is started by State_Dead. A track that does not exist is stored as -1.
        for (int32_t i = 0; i < 2; ++i) materialTracks[i] = materials.GetTrack(first + i) ? first + i : -1;
        materials.Play(materialTracks[0], 2);
    }
    // PreUpdate rebuilds the world matrix from angles.y alone, so the starting heading must be
    // recovered here or the walker would snap to yaw 0. Row 2 is (sin, 0, cos) of the yaw, hence
    // atan2(x, z); a forward of (1, 0, 0) gives a quarter turn. Copying the result to targetAngles
    // keeps it from turning on its own at the start.
    const Vector forward = GetWorld().GetRow(2);
    angles.y = (forward.x == 0.0f && forward.z == 0.0f) ? 0.0f : std::atan2(forward.x, forward.z);
    targetAngles = angles;
    chestNode = model.Nodes().FindNodeIndex(u"chest");
    if (chestNode < 0) tpk::DebugPrint("Rarari::Rarari( no chest node )\n");
    SetupIk();

    // One array carries the death effects: element 0 names the model entry where the blast
    // happens, element 1 sizes the explosions and element 2 the small fires. Without a usable
    // entry, State_Dead uses the object's position.
    const tpk::TpoValue* explosion = document.FindValue(kKeyExplosion);
    if (!explosion || !model.GetMabEntry(&explosionEntry, ElementString(explosion, 0)))
        tpk::DebugPrint(u"Rarari::Rarari( no explosion entry : %ls)\n", ElementString(explosion, 0));
    explosionSize = GameObjectBase::ParameterFloat(explosion ? explosion->GetElement(1) : nullptr, 10.0f, kKeyExplosion);
    fireSize = GameObjectBase::ParameterFloat(explosion ? explosion->GetElement(2) : nullptr, 2.0f, kKeyExplosion);
    if (const tpk::TpoValue* heads = document.FindValue(kKeyHeadParts))
        for (int32_t i = 0; i < heads->GetArrayCount(); ++i) headParts.emplace_back(ElementString(heads, i));

    CreateWeapons(document);
    nodeTargets.Build(this, ModelLocatorSet(model), 0);
    beepTimer = 120 + tpk::mt::RandomIntOf(tpk::mt::RandomStep(seed1), 0, 120);
    walking = 1;
    walkAgent.Bind(this, &walkRecord);
    headAgent.Bind(this, &headRecord);
    // The starting states need what was set up before them: State_Sleep plays a clip found by
    // LookupClips, and both records must already be bound. Sleep's entry phase also sets walking
    // back to 0, overriding the 1 assigned above.
    ChangeWalk(&Rarari::State_Sleep);
    ChangeHead(&Rarari::State_HeadClosed);
    reaction.matrix = tpk::mt::kIdentityMatrix;
    if (IsOnlineMode()) {
        sendsTargetEvents = true;
        InitSyncState();
    }
}

// Members are destroyed only after this body has run, so the weapon entries, node targets and
// ragdoll, which were set up on the model's nodes, are let go while the model still exists.
Rarari::~Rarari() {
    weapons.clear();
    nodeTargets.entries.clear();
    contactDamage.hits.Clear();
    walk.body.Release();
    ragdoll.Release();
}

void Rarari::LookupClips() {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized()) {
        tpk::DebugPrint("Rarari::LookupClips( no controller )\n");
        return;
    }
    mainLayer = controller.FindLayer(u"main");
    headLayer = controller.FindLayer(u"head");
    for (int32_t i = 0; i < kClipCount; ++i) {
        const int32_t layer = i >= kOpen ? headLayer : mainLayer;
        clips[i] = layer >= 0 ? controller.GetAnimationIndex(layer, kClipNames[i], false) : -1;
    }
    // A missing variable yields 0. State_Walk multiplies by these values, so without them the walk
    // and turn clips are selected but play at speed 0.
    auto named = [&](const char16_t* name) {
        const int32_t index = controller.FindVariable(name);
        const xgl::anm::CASController::Variable* v = index >= 0 ? controller.GetVariable(index) : nullptr;
        return v ? v->floatValue : 0.0f;
    };
    walkAnimationSpeed = named(u"v_walk_animation_speed");
    turnAnimationSpeed = named(u"v_turn_animation_speed");
}

void Rarari::CreateWeapons(const tpk::TpoDocument& document) {
    const tpk::TpoValue* list = document.FindValue(kKeyWeapon);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!list || !system) return;
    tpm::ModelGpuData& nodes = model.Nodes();
    // A walker holds its two arms' weapons; more entries than that would
    // never be fired, and a runaway list must not make runaway objects.
    const int32_t count = std::min(list->GetArrayCount(), 4);
    // Each entry is an array of mount node, aim node, side and weapon parameter name. Entries that
    // fail are skipped, not stored as gaps, so later ones move up: if entry 0 fails, entry 1
    // becomes weapons[0] and answers to fireLeft.
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        WeaponEntry w;
        w.mountNode = nodes.FindNodeIndex(ElementString(entry, 0));
        w.aimNode = nodes.FindNodeIndex(ElementString(entry, 1));
        const tpk::TpoValue* sideValue = entry ? entry->GetElement(2) : nullptr;
        const int32_t side = sideValue ? sideValue->GetInt(0) : 0;
        if (w.mountNode < 0 || w.aimNode < 0) {
            tpk::DebugPrint(u"Rarari::CreateWeapons( node not found : %ls %ls)\n", ElementString(entry, 0),
                            ElementString(entry, 1));
            continue;
        }
        const Matrix& at = nodes.nodes[static_cast<size_t>(w.mountNode)].world;
        Rarari_WeaponBase::InitParam param;
        xgs::game::SceneObject* made = system->CreateSceneObjectFromParameters(&at, ElementString(entry, 3), param);
        // The name in the data may create some other kind of object. The cast then gives null and
        // the object is removed again, so that no stray is left in the scene.
        w.weapon = dynamic_cast<Rarari_WeaponBase*>(made);
        if (!w.weapon) {
            tpk::DebugPrint(u"Rarari::CreateWeapons( no walker weapon : %ls)\n", ElementString(entry, 3));
            if (made) made->Remove();
            continue;
        }
        // The weapon gets the address of a matrix inside the node array, not a copy of it.
        // Resizing that array afterwards would invalidate the address.
        w.weapon->Attach(this, &nodes.nodes[static_cast<size_t>(w.mountNode)].world, side);
        w.className = w.weapon->GetParameterDocument().GetString(u"xgs_scene_object_class", u"");
        weapons.push_back(std::move(w));
    }
}

void Rarari::PlaySound(const char16_t* name, const Vector& position) {
    // Counted before the player and preset are looked up, so this is the number of sounds
    // requested, not of sounds heard.
    ++soundsPlayed;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    if (player && player->GetSePreset(name, &preset)) player->Play3D(preset, position);
}

void Rarari::SafeUpdate() { model.UpdateTransform(); }

// There are three cases: a player's axes and buttons overwrite the inputs; without a player they
// are cleared; under AiUpdate they are left untouched, so values set elsewhere survive.
void Rarari::ReadInput() {
    if (playerInput) {
        const auto& axes = playerInput->axes;
        Vector move{-axes[0].value, 0.0f, -axes[1].value, 1.0f};
        // Only inputs longer than 1 are shortened, so a diagonal (1, 1) becomes about (0.71, 0.71)
        // and is no faster than a straight push, while a half push stays half.
        if (tpk::mt::Vec3LengthSq(move) > 1.0f) tpk::mt::Vec3Normalize(move);
        moveInput = {move.x, 0.0f, move.z, 1.0f};
        turnInput = {0.0f, -axes[2].value, 0.0f, 1.0f};
        fireLeft = playerInput->buttons[0].held ? 1 : 0;
        fireRight = playerInput->buttons[1].held ? 1 : 0;
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        moveInput = {0.0f, 0.0f, 0.0f, 1.0f};
        turnInput = {0.0f, 0.0f, 0.0f, 1.0f};
        fireLeft = fireRight = 0;
    }
}

// Chooses between stand, walk and turn from this step's yaw change and the current and wanted
// velocity. Standing also requires a wanted velocity of almost zero, so the walk clip starts as
// soon as movement is asked for, before any speed has built up.
int32_t Rarari::ClassifyMovement(float yawStep, const Vector& v, const Vector& target) {
    const float speedSq = tpk::mt::Vec3LengthSq(v), targetSq = tpk::mt::Vec3LengthSq(target);
    const float turn = std::fabs(yawStep);
    if (turn < 1e-4f && speedSq < 1e-4f && targetSq < 1e-8f) return kStand;
    if (!(turn > 1e-4f)) return kWalk;
    if (targetSq < 1e-8f) return kTurn;
    // When moving and turning at once, the turn wins only if it is large for the speed. At speed
    // 0.5 the limit is 0.2: a yaw step of 0.3 counts as turning, one of 0.1 as walking.
    return turn > 0.4f * std::sqrt(speedSq) ? kTurn : kWalk;
}

void Rarari::PreUpdate(const xgs::game::UpdateContext& context) {
    ReadInput();
    // With walking at 0 the targets are frozen, not cleared, which is why State_Dead zeroes the
    // velocities itself. ReadInput still runs, so State_Sleep can see an input and wake up.
    if (walking) {
        targetVelocity = {kVelocityFactor * moveInput.x, kVelocityFactor * moveInput.y, kVelocityFactor * moveInput.z, 0.0f};
        targetAngles.x += kTurnFactor * turnInput.x;
        targetAngles.y += kTurnFactor * turnInput.y;
        targetAngles.z += kTurnFactor * turnInput.z;
    }
    // Each step covers a tenth of the remaining gap: a gap of 1 shrinks to 0.9, 0.81, 0.729.
    // Neither angle is wrapped here, so passing half a turn causes no jump. The step is kept
    // because State_Walk picks and paces the turn clips by it.
    angleStep = {0.1f * (targetAngles.x - angles.x), 0.1f * (targetAngles.y - angles.y), 0.1f * (targetAngles.z - angles.z), 0.0f};
    angles.x += angleStep.x;
    angles.y += angleStep.y;
    angles.z += angleStep.z;

    pal::physics::RigidBody* rigid = walk.body.GetRigidBody();
    // The body was moved by physics since the last step, so its position is taken over here. Only
    // yaw enters the matrix, which keeps the walker upright.
    Vector position = rigid ? xgs::havok::FromPhysics(rigid->GetPosition()) : GetPosition();
    position.w = 1.0f;
    const float c = std::cos(angles.y), s = std::sin(angles.y);
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, position);
    SetWorld(world);

    velocity.x += 0.1f * (targetVelocity.x - velocity.x);
    velocity.z += 0.1f * (targetVelocity.z - velocity.z);
    // velocity is relative to the walker and the body wants world axes, so x is taken along row 0
    // and z along row 2. At a quarter turn (c = 0, s = 1) a forward velocity of 1 comes out as 60
    // along world x.
    walk.moveVelocity = {(velocity.x * c + velocity.z * s) * 60.0f, velocity.y * 60.0f,
                         (-velocity.x * s + velocity.z * c) * 60.0f, 1.0f};
    if (IsOnlineMode()) NetworkStep();
    walk.Update();

    // The machines run after the easing so that State_Walk classifies this step's movement, and
    // before the controller update so that a newly chosen clip is already in this step's pose.
    StateMachine::Step(walkRecord, context);
    StateMachine::Step(headRecord, context);
    if (!weapons.empty() && weapons[0].weapon && fireLeft) weapons[0].weapon->fireRequest = 1;
    if (weapons.size() > 1 && weapons[1].weapon && fireRight) weapons[1].weapon->fireRequest = 1;

    materials.Update(context.stepsLeft, 1.0f);
    xgl::anm::CASController& controller = model.Controller();
    // Without a main layer the controller is not advanced at all, head included.
    if (controller.IsInitialized() && mainLayer >= 0) {
        controller.Update(1.0f);
        controller.ComputePose(mainLayer);
        if (headLayer >= 0) controller.ComputePose(headLayer);
        controller.DispatchEvents();
    }
}

void Rarari::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    StepReaction();
    ragdoll.Update();
    AimChest();
    tpm::ModelGpuData& nodes = model.Nodes();
    const int32_t count = static_cast<int32_t>(nodes.nodes.size());
    for (const WeaponEntry& w : weapons) {
        if (!w.weapon || w.aimNode < 0 || w.aimNode >= count) continue;
        // Only the 3x3 part is replaced, so the node keeps its offset from its parent. This must
        // happen before UpdateWorldMatrices, or the weapon's turn would not reach the world
        // matrices computed below.
        Matrix& local = nodes.nodes[static_cast<size_t>(w.aimNode)].local;
        Matrix turned;
        tpk::mt::Mat33Multiply(turned, w.weapon->aimRotation, local);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) local.m[r][k] = turned.m[r][k];
    }
    if (!nodes.nodes.empty()) {
        nodes.nodes[0].world = GetWorld();
        nodes.UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
    SolveLegIk();
    nodeTargets.Update();
    contactDamage.hits.SendDamage(nullptr, nullptr);
    // Applies only while durability remains, and only once stepsLeft is 0 unless bit 0x8 is set.
    // The corrected position goes to the body; the object's own matrix picks it up in the next
    // PreUpdate.
    if (durability > 0.0f && (bounds.flags & 0x7) && (context.stepsLeft == 0 || (bounds.flags & 0x8))) {
        Vector corrected;
        if (bounds.Extend(corrected, GetPosition()) != 0)
            if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) rigid->SetPosition(xgs::havok::ToPhysics(corrected));
    }
}

void Rarari::AimChest() {
    bool wanted = false;
    for (const WeaponEntry& w : weapons) wanted = wanted || (w.weapon && w.weapon->aiming);
    GameObjectBase* target = wanted ? GetLiveTarget() : nullptr;
    tpm::ModelGpuData& nodes = model.Nodes();
    const bool hasChest = chestNode >= 0 && chestNode < static_cast<int32_t>(nodes.nodes.size());
    if (target && hasChest) {
        const Vector d = tpk::mt::Vec3Sub(target->GetReferencePoint(), nodes.nodes[static_cast<size_t>(chestNode)].world.GetRow(3));
        const Matrix& m = GetWorld();
        // The dot products give the target's bearing relative to the walker's own axes, and the
        // chest takes half of it. A target straight along row 0 has a bearing of 90 degrees, so
        // the chest aims for 45.
        chestTargetYaw = 0.5f * std::atan2(tpk::mt::Vec3Dot(m.GetRow(0), d), tpk::mt::Vec3Dot(m.GetRow(2), d));
        chestHold = kChestHold;
    } else {
        // After the target is lost the chest keeps its last yaw until the hold runs out, then
        // eases back to centre. This avoids swinging back when aiming breaks off briefly; at zero
        // durability the hold ends at once.
        if (chestHold > 0) chestHold = durability <= 0.0f ? 0 : chestHold - 1;
        if (chestHold == 0) chestTargetYaw = 0.0f;
    }
    chestYaw += 0.1f * (chestTargetYaw - chestYaw);
    if (!hasChest) return;
    Matrix& local = nodes.nodes[static_cast<size_t>(chestNode)].local;
    // chestYaw is the whole angle, not an increment, so local has to hold the plain animation pose
    // at this point or the turn would add up from step to step.
    Matrix turn = tpk::mt::kIdentityMatrix;
    const float c = std::cos(chestYaw), s = std::sin(chestYaw);
    turn.m[0][0] = c, turn.m[0][2] = -s, turn.m[2][0] = s, turn.m[2][2] = c;
    Matrix turned;
    tpk::mt::Mat33Multiply(turned, turn, local);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) local.m[r][k] = turned.m[r][k];
}

int32_t Rarari::CurrentMainClip() const {
    const xgl::anm::CASController::Layer* layer = const_cast<AnimationModel&>(model).Controller().GetLayer(mainLayer);
    return layer ? layer->animation : -1;
}

void Rarari::PlayMain(int32_t index, float speed) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0 || index < 0) return;
    // State_Walk calls this on every step, so a clip that is already playing must not be
    // restarted; only its speed is refreshed.
    if (CurrentMainClip() != index) controller.PlayIndex(mainLayer, index, 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = speed;
}

void Rarari::PlayHead(int32_t index, float speed) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || headLayer < 0 || index < 0) return;
    // Restarts the clip unconditionally, unlike PlayMain, so it belongs in a state's entry phase
    // and not in its per-step phase.
    controller.PlayIndex(headLayer, index, 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(headLayer)) layer->speed = speed;
}

bool Rarari::Finished(int32_t layer) const {
    xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    // A missing controller or layer counts as finished. Otherwise State_WakeUp and the head's
    // opening and closing states would wait forever on a model without those animations.
    return !controller.IsInitialized() || layer < 0 || controller.IsFinished(layer);
}

// ---- Walk machine ----

void Rarari::State_Sleep(int32_t phase, void*, void*) {
    if (phase == 0) {
        walking = 0;
        PlayMain(clips[kSleep], 1.0f);
        return;
    }
    if (phase != 1) return;
    if (encountered) {
        // An encounter within kWakeWithin of falling asleep skips the wake-up clip and goes
        // straight to walking; a later one plays it first.
        ChangeWalk(walkRecord.time < kWakeWithin ? &Rarari::State_Walk : &Rarari::State_WakeUp);
    } else if (tpk::mt::Vec3LengthSq(moveInput) > kInputWake || tpk::mt::Vec3LengthSq(turnInput) > kInputWake) {
        ChangeWalk(&Rarari::State_WakeUp);
    }
}

void Rarari::State_WakeUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        walking = 0;
        PlayMain(clips[kWakeUp], 1.0f);
        return;
    }
    if (phase == 1 && Finished(mainLayer)) ChangeWalk(&Rarari::State_Walk);
}

void Rarari::State_Walk(int32_t phase, void*, void*) {
    if (phase == 0) {
        walking = 1;
        return;
    }
    if (phase != 1) return;
    switch (ClassifyMovement(angleStep.y, velocity, targetVelocity)) {
        case kStand:
            PlayMain(clips[kStandClip], 1.0f);
            break;
        case kWalk: {
            const float speed = tpk::mt::Vec3Length(velocity) * walkAnimationSpeed;
            // The larger component decides the clip, and a tie goes to forward or back. Positive x
            // is left: velocity (0.3, 0, -0.5) plays walk_b, (0.5, 0, 0.3) plays walk_l.
            if (std::fabs(velocity.x) > std::fabs(velocity.z))
                PlayMain(clips[velocity.x > 0.0f ? kWalkL : kWalkR], speed);
            else
                PlayMain(clips[velocity.z > 0.0f ? kWalkF : kWalkB], speed);
            break;
        }
        default:
            PlayMain(clips[angleStep.y > 0.0f ? kTurnL : kTurnR], std::fabs(angleStep.y) * turnAnimationSpeed);
            break;
    }
}

void Rarari::State_HeadClosed(int32_t phase, void*, void*) {
    if (phase == 0) {
        headTimer = 300 + tpk::mt::RandomIntOf(tpk::mt::RandomStep(seed1), 0, 900);
        return;
    }
    // The test comes before the decrement, so the change happens when the timer reads -1: a start
    // value of 300 opens the head on the 302nd step. State_HeadOpen counts the same way.
    if (phase == 1 && headTimer-- < 0) ChangeHead(&Rarari::State_HeadOpening);
}

void Rarari::State_HeadOpening(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayHead(clips[kOpen], 1.0f);
        return;
    }
    if (phase == 1 && Finished(headLayer)) ChangeHead(&Rarari::State_HeadOpen);
}

void Rarari::State_HeadOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        headTimer = 300 + tpk::mt::RandomIntOf(tpk::mt::RandomStep(seed1), 0, 900);
        return;
    }
    if (phase == 1 && headTimer-- < 0) ChangeHead(&Rarari::State_HeadClosing);
}

void Rarari::State_HeadClosing(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayHead(clips[kClose], 1.0f);
        return;
    }
    if (phase == 1 && Finished(headLayer)) ChangeHead(&Rarari::State_HeadClosed);
}

// ---- Damage and death ----

bool Rarari::IsDamageable(const DamageInfo& damage) {
    // A shield's bodies carry property 2: hits on them are refused.
    const RefPair* nearest = nullptr;
    float best = 0.0f;
    // The contact closest to the damage position decides for the whole hit. With a shield contact
    // at distance 3 and a hull contact at 5, the squares 9 and 25 pick the shield and the hit is
    // refused. On a tie the earlier contact stays.
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& p = damage.parts[i];
        const float d = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(p.position, damage.position));
        if (!nearest || d < best) nearest = &p, best = d;
    }
    // With no contact, or one whose body is gone, there is nothing to test for the property, so
    // the base class decides alone.
    if (!nearest || !nearest->body.Get()) return GameObjectBase::IsDamageable(damage);
    if (nearest->body.Get()->HasProperty(2)) return false;
    return GameObjectBase::IsDamageable(damage);
}

void Rarari::OnDamageReaction(DamageInfo& damage) {
    if (durability > 0.0f) {
        const bool splash = damage.radius > 1e-6f;
        bool sound = splash;
        if (!splash) {
            const float size = sparkScale * damage.amount * 0.7f;
            // Weak direct hits give neither sparks nor sound. At a sparkScale of 1, an amount of
            // 0.3 gives 0.21 and stays silent, while 1 gives 0.7. Splash hits skip the sparks but
            // always request the sound.
            if (size >= 0.25f && damage.parts.Count() > 0) {
                const RefPair& first = damage.parts[0];
                if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
                    effects->SpawnMetalSparks(first.position, first.normal, damage.direction, size);
                ++sparksSpawned;
                sound = true;
            }
        }
        if (sound)
            PlaySound(u"varu被弾", damage.position);
        // Copied before ApplyHitReaction changes the rates, since the online part below needs the
        // difference this one hit made.
        const Reaction before = reaction;
        ApplyHitReaction(damage);
        if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord)) {
            if (!splash && damage.parts.Count() > 0 && std::isfinite(damage.amount)) online.hits.AddHit(damage, 0, GetWorld(), maxDurability, 2.0f, 0);
            const Vector dOffset = tpk::mt::Vec3Sub(reaction.offsetRate, before.offsetRate);
            const Vector dUp = tpk::mt::Vec3Sub(reaction.upRate, before.upRate);
            const float dWobble = reaction.wobbleRate - before.wobbleRate;
            if (tpk::mt::Vec3LengthSq(dOffset) > 0.0f || tpk::mt::Vec3LengthSq(dUp) > 0.0f || dWobble != 0.0f) {
                // Kicks are summed, not overwritten, so several hits add up in the online state.
                // Splash damage contributes here as well, although it is left out of online.hits.
                online.offsetKick = tpk::mt::Vec3Add(online.offsetKick, dOffset);
                online.upKick = tpk::mt::Vec3Add(online.upKick, dUp);
                online.wobbleKick += dWobble;
                online.offsetKick.w = online.upKick.w = 1.0f;
                online.reactionChanged = 1;
            }
        }
        return;
    }
    // Further hits on a wreck arrive here too; the dead flag lets Die run only once, so the death
    // sequence is not restarted.
    if (!dead) Die(damage);
}

void Rarari::Die(const DamageInfo& damage) {
    dead = 1;
    ChangeWalk(&Rarari::State_Dead);
    const bool splash = damage.radius > 1e-6f;
    // A direct hit brings no blast impulse. The last argument grows with the radius: a radius of
    // 10 passes 30.
    if (splash) ragdoll.ApplyBlastImpulse(damage.position, damage.radius, 3.0f * damage.radius);
}

void Rarari::State_Dead(int32_t phase, void*, void*) {
    if (phase == 0) {
        walking = 0;
        targetVelocity = velocity = {0.0f, 0.0f, 0.0f, 0.0f};
        if (explosionEntry.locator) {
            Matrix at;
            explosionEntry.GetWorldMatrix(at);
            // Stored once on entry because the final explosion reuses it, so both blasts share one
            // spot even if the wreck has moved in between. The small fires follow the current
            // position instead.
            explosionCentre = at.GetRow(3);
        } else {
            explosionCentre = GetPosition();
        }
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion(explosionCentre, tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 3.1415927f, seed1),
                                    explosionSize, 1.0f);
        PlaySound(u"varu死亡", GetPosition());
        for (const std::u16string& name : headParts) ragdoll.ActivateNode(name.c_str(), 0);
        for (const WeaponEntry& w : weapons) {
            if (!w.weapon) continue;
            w.weapon->ReleaseBodies();
            w.weapon->OnOwnerDead();
        }
        xgl::anm::CASController& controller = model.Controller();
        for (int32_t layer : {mainLayer, headLayer})
            if (xgl::anm::CASController::Layer* l = controller.IsInitialized() ? controller.GetLayer(layer) : nullptr) l->speed = 0.0f;
        if (tpm::MaterialAnimation::Track* t = materials.GetTrack(materialTracks[0])) t->playing = false;
        materials.Play(materialTracks[1], 1);
        return;
    }
    if (phase != 1) return;
    const int32_t steps = walkRecord.steps;
    // Step 0 satisfies the modulo test as well, so fires do not have to wait for a first full
    // kFireEvery interval.
    if (steps < kFiresUntil && steps % kFireEvery == 0) {
        const Vector at = tpk::mt::Vec3Add(GetPosition(), {tpk::mt::RandomFloat(seed1) * 20.0f - 10.0f, 10.0f + 20.0f * tpk::mt::RandomFloat(seed1),
                                                           tpk::mt::RandomFloat(seed1) * 20.0f - 10.0f, 0.0f});
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnFire(at, {0.0f, 1.0f, 0.0f, 0.0f}, fireSize);
        PlaySound(u"varu爆発小", at);
        ++smallFires;
    }
    // The last explosion is three times the size of the first. Its effect and sound are requested
    // before Remove, while the object's data is still certain to be usable.
    if (steps > kRemoveAfter) {
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion(explosionCentre, {0.0f, 1.0f, 0.0f, 0.0f}, 3.0f * explosionSize, 1.0f);
        PlaySound(u"varu爆発", explosionCentre);
        Remove();
    }
}
