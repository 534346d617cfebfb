// Nephila: the body (construction, the web step, actions, damage and death).
#include "game/enemies/insects/Nephila.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/CASMtCalculate.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/bullets/SpiderStringBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/enemies/insects/SpiderNet.h"
#include "platform/physics/GroupFilter.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

// The order must match the Clip enum in the header, because LookupAnimations stores the index
// found for kClipNames[i] in clipIndex[i]. Inserting a name here without its enumerator would
// shift every later clip.
const char16_t* const Nephila::kClipNames[kClipCount] = {
    u"stand",    u"turn_l",   u"turn_r",   u"fall",         u"walk_f", u"walk_b",     u"walk_l", u"walk_r",
    u"damage_1", u"damage_2", u"damage_3", u"damage_large", u"dead",   u"attack_far", u"roll_up"};

namespace {

// Same order as the Variable enum. PreUpdate writes these controller variables by that index.
const char16_t* const kNephilaVariables[Nephila::kVariableCount] = {u"v_angle", u"v_turn_speed", u"v_move_x",
                                                                    u"v_move_z"};

// v turned by q (row vectors).
Vector NephilaRotate(const Quaternion& q, const Vector& v) {
    Matrix m;
    Matrix::FromQuaternion(m, q);
    // The w of the result is 0 whatever v.w holds, so a turned velocity stays a direction.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

// Without a preset player the default-constructed preset is returned. PlayAt later checks HasCue,
// so the caller needs no check of its own.
audio::SePreset NephilaPreset(const char16_t* name) {
    audio::SePreset preset;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->GetSePreset(name, &preset);
    return preset;
}

// Collects the live webs of team 6 (durability above 0).
class NephilaWebs : public TeamManager::EnumCallback {
public:
    // Objects of another class in the team fail the cast and are skipped, as are webs already
    // being removed. The pointers gathered are plain ones, which is why AttachToNearestWeb
    // compares them while it still holds the team lock.
    void Invoke(GameObjectBase* object) override {
        auto* net = dynamic_cast<SpiderNet*>(object);
        if (net && net->durability > 0.0f && !net->IsRemoving()) webs.push_back(net);
    }
    std::vector<SpiderNet*> webs;
};

}  // namespace

Nephila::Nephila(InitParam& param) : GameObjectBase(param) {
    // clipIndex has no initialiser in the class, and LookupAnimations returns early when the
    // controller is not initialised. Play relies on a negative index to mean that there is no
    // clip.
    for (int32_t& index : clipIndex) index = -1;
    input.Clear();
    actionFlags = kAllActions;
    bloodScale = kBloodScale;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    m_document = GetParameterDocument();

    model.CreateFromParameter(GetWorld(), m_document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    LookupAnimations();
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    xgl::anm::CASController& controller = model.Controller();
    using Callback = xgl::anm::CASController::Event::Callback<Nephila>;
    // The attack clip launches nothing through ActionAttack itself. This event, raised while the
    // controller dispatches, is what calls OnFireEvent.
    controller.SetEventCallback(kEventFire, tpk::ut::MakeShared<Callback>(this, &Nephila::OnFireEvent));
    if (controller.IsInitialized() && mainLayer >= 0) {
        // One standing pose is evaluated at once and the node matrices are brought into world
        // space below, so the nodes already hold a valid pose when the ragdoll is initialised from
        // the model.
        controller.PlayIndex(mainLayer, clipIndex[kStand], 0);
        controller.Update(0.0f);
        controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    model.GetMabEntry(&fire.muzzle, kMuzzle);

    CollisionFilter* filter = CollisionFilter::GetInstance();
    const uint32_t group = filter ? filter->GetNewSystemGroup() : 0;
    cling.Create(xgs::game::PhysicsWorld::GetScene(), GetWorld(), kRadius, kProbeReach,
                 pal::physics::GroupFilter::CalcFilterInfo(2, group, 0, 0), 18);
    if (cling.world) {
        const pal::physics::Vector4 g = cling.world->GetGravity();
        // Twice the gravity of the physics world, so a fall from the web is faster than that of
        // bodies under plain world gravity.
        cling.gravity = {g.x * 2.0f, g.y * 2.0f, g.z * 2.0f, 1.0f};
    }
    bounds.Init(GetPosition(), 5, 0.0f, -1000.0f, 1000.0f);

    // The contact sound is set up only when the ragdoll could be built, since it is tied to that
    // ragdoll's address.
    if (ragdoll.Initialize(&model, m_document.FindValue(kKeyRagdoll), RagdollController::kModeHitVolume, nullptr, this))
        RagdollController::SetupContactSound(&contactSound, &ragdoll, m_document.FindValue(kKeyRagdollContact));
    damageSoundCooldown = 0;

    damageSe = NephilaPreset(kSeDamage);
    hitSe = NephilaPreset(kSeHit);
    deathSe = NephilaPreset(kSeDeath);
    launchSe = NephilaPreset(kSeLaunch);
    bloodSe = NephilaPreset(kSeBlood);

    agent.Bind(&stateRecord, this);
    // The actions must be in the table before the first ChangeAction below.
    stateRecord.table.AddMethods<Nephila>(this, {&Nephila::ActionStand, &Nephila::ActionWalk, &Nephila::ActionFall,
                                                 &Nephila::ActionAttack, &Nephila::ActionRollUp,
                                                 &Nephila::ActionDamage, &Nephila::ActionDead});
    agent.ChangeAction(&Nephila::ActionStand);

    // Without a live web onWeb stays 0, and standing turns into falling on the first step unless
    // the clinging body has found a surface.
    AttachToNearestWeb();
    SetLevel(10.0f);
    if (const tpk::TpoValue* colours = m_document.FindValue(kKeyChangeColor)) model.ApplyMaterialSettings(colours);
    drawnTransform = GetWorld();
    if (IsOnlineMode()) InitWalkSync();
}

// The strings are let go while the members they are listed in still exist.
Nephila::~Nephila() {
    ReleaseStrings();
    cling.callback = nullptr;
}

void Nephila::LookupAnimations() {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized()) return;
    mainLayer = controller.FindLayer(u"main");
    // A clip that cannot be looked up because the main layer is missing gets -1, which makes Play
    // do nothing for it.
    for (int32_t i = 0; i < kClipCount; ++i)
        clipIndex[i] = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, kClipNames[i], false) : -1;
    for (int32_t i = 0; i < kVariableCount; ++i) variableIndex[i] = controller.FindVariable(kNephilaVariables[i]);
    InsectBase::ReadClipSpeeds(controller, &walkAnimationSpeed, &turnAnimationSpeed);
}

// ---- The web ----

SpiderNet* Nephila::GetWeb() const {
    // The web is held weakly, so it may vanish at any time. A web that is being removed counts as
    // gone even though the pointer still locks. Callers must accept null, also while onWeb is
    // still 1.
    const xgs::game::SceneObjectHandle held = web.Lock();
    auto* net = held ? dynamic_cast<SpiderNet*>(held.Get()) : nullptr;
    return net && !net->IsRemoving() ? net : nullptr;
}

void Nephila::AttachToNearestWeb() {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return;
    SpiderNet* nearest = nullptr;
    {
        // Held for both the enumeration and the distance comparison, and released before the
        // message goes to the web.
        std::lock_guard<pal::os::CriticalSection> hold(teams->Lock());
        NephilaWebs webs;
        teams->EnumerateTeam(SpiderNet::kTeam, webs);
        float best = 0.0f;
        const Vector at = GetPosition();
        for (SpiderNet* net : webs.webs) {
            const float d = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(net->GetPosition(), at));
            // Squared distances are enough for comparing. The first web is taken whatever its
            // distance, and on a tie the earlier one stays.
            if (!nearest || d < best) {
                nearest = net;
                best = d;
            }
        }
    }
    if (!nearest) return;
    onWeb = 1;
    // On a web the sphere is moved by PreUpdate and StepOnWeb, so manual motion is switched on
    // here and off again in OnMessage when the web goes.
    cling.manualMotion = 1;
    web = tpk::ut::WeakPtr<xgs::game::SceneObject>(nearest->LockSelf());
    // The record lives on this stack frame, so its address is good only for the duration of the
    // DeliverMessage call.
    AttachRecord record;
    record.spider = this;
    nearest->DeliverMessage(SpiderNet::kMessageAddSpider, &record);
}

bool Nephila::OnMessage(uint32_t code, void* payload) {
    if (code != SpiderNet::kMessageWebGone) return GameObjectBase::OnMessage(code, payload);
    // A dead spider swallows the message, because entering the fall action would pull it out of
    // ActionDead and stop the removal timer.
    if (durability <= 0.0f) return true;
    // OnSupport reads onWeb and not the weak pointer, so it must be cleared here or the spider
    // would go on standing in the air. ActionFall then waits until the clinging body finds a
    // surface.
    onWeb = 0;
    cling.manualMotion = 0;
    web.Reset();
    ChangeAction(&Nephila::ActionFall);
    return true;
}

// ---- Passes ----

void Nephila::SafeUpdate() { model.UpdateTransform(); }

void Nephila::ReadPad() {
    if (playerInput) {
        const auto& axes = playerInput->axes;
        Vector move{axes[0].value, 0.0f, axes[1].value, 0.0f};
        // Only lengths above 1 are shortened, so a half-pushed stick still walks slowly. Axes of
        // (1, 1) become about (0.71, 0.71), and a full push along one axis gives about 60 units
        // per second after scaling.
        if (tpk::mt::Vec3LengthSq(move) > 1.0f) tpk::mt::Vec3Normalize(move);
        input.move = {move.x * kPadMoveScale, 0.0f, move.z * kPadMoveScale, 1.0f};
        // A full push gives 0.05 radians per step, with the sign reversed.
        input.turn = axes[2].value * kPadTurnScale;
        for (int i = 0; i < 2; ++i) input.commands[i] = playerInput->buttons[i].held;
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        // With neither a pad nor an active AI the input is emptied, so the last order does not
        // keep the spider walking. While the AI runs, the input is left alone because the AI
        // writes it.
        input.Clear();
    }
}

// One simulation step: input is read first, the clinging body is advanced and turned, the object's
// transform follows it, then velocity, web, action and animation are handled in that order. The
// actions only choose clips and set actionFlags; the movement itself happens here, governed by
// those flags from the previous step.
void Nephila::PreUpdate(const xgs::game::UpdateContext& context) {
    const bool online = IsOnlineMode();
    if (online) OnlinePreStep();
    --damageSoundCooldown;
    --contactSound.cooldown;
    ReadPad();
    const float turn = input.turn;
    cling.Update(context.elapsed);
    if (online) OnlinePostStep();
    if (actionFlags & kTurnAllowed) cling.Turn(turn);

    Matrix world;
    Matrix::FromQuaternion(world, cling.orientation);
    world.SetRow(3, {cling.position.x, cling.position.y, cling.position.z, 1.0f});
    SetWorld(world);
    drawnTransform = world;
    const Vector up = world.GetRow(1);
    // The sphere's centre rides one radius above the surface, so the drawn model is lowered by the
    // same radius along its own up axis to put its feet on the ground, wall or web.
    drawnTransform.SetRow(3, {cling.position.x - up.x * cling.radius, cling.position.y - up.y * cling.radius,
                              cling.position.z - up.z * cling.radius, 1.0f});

    // Actions that withhold kMoveAllowed, such as attack and damage, give zero movement here while
    // the input itself is kept.
    const Vector local = (actionFlags & kMoveAllowed) ? Vector{input.move.x, input.move.y, input.move.z, 0.0f}
                                                       : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    Vector velocity = NephilaRotate(cling.orientation, local);
    // A copy moves as its owner was seen to move.
    if (IsRemoteCopy()) {
        const Vector& remote = sync.remoteVelocity;
        // With the override set the received velocity replaces the local one; otherwise it is
        // added on top as a correction.
        velocity = sync.remoteOverride ? Vector{remote.x, remote.y, remote.z, 0.0f}
                                       : Vector{velocity.x + remote.x, velocity.y + remote.y, velocity.z + remote.z, 0.0f};
    }
    pal::physics::RigidBody* body = cling.GetBody();
    // In free fall neither flag is set, and the body keeps the velocity that gravity has built up.
    // Writing to it here would cancel the fall.
    if (body && (cling.manualMotion || cling.clinging)) {
        body->Activate();
        body->SetLinearVelocity({velocity.x, velocity.y, velocity.z, 0.0f});
    }

    // Entering the attack leaves only kTurnAllowed set, so a command that stays held does not
    // start the attack again on the next step.
    if ((actionFlags & kAttackAllowed) && input.commands[0]) {
        ChangeAction(&Nephila::ActionAttack);
        return;
    }
    StepOnWeb(velocity);
    StateMachine::Step(stateRecord, context);

    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized()) return;
    auto setVariable = [&](Variable v, float value) {
        if (xgl::anm::CASController::Variable* variable =
                variableIndex[v] >= 0 ? controller.GetVariable(variableIndex[v]) : nullptr)
            variable->floatValue = value;
    };
    setVariable(kVarAngle, 0.5f);
    // Maps a turn of -0.05 to 0.05 onto 0 to 1 with 0.5 as rest: 0.05 * 20 * 0.5 + 0.5 = 1.
    setVariable(kVarTurnSpeed, turn * 20.0f * 0.5f + 0.5f);
    const Vector shown = IsRemoteCopy() && sync.receivedMoveValid ? sync.receivedMove : local;
    // Maps -60 to 60 units per second onto 0 to 1. A move of 30 gives 30 / 60 * 0.5 + 0.5 = 0.75,
    // and standing still gives 0.5.
    setVariable(kVarMoveX, shown.x / 60.0f * 0.5f + 0.5f);
    setVariable(kVarMoveZ, shown.z / 60.0f * 0.5f + 0.5f);
    controller.Update(1.0f);
    UpdatePose(context);
}

void Nephila::StepOnWeb(const Vector& velocity) {
    SpiderNet* net = GetWeb();
    if (!net) return;
    // The velocity is per second and becomes a displacement for one step, so 60 moves the point by
    // 1 unit. The knock-back is already a displacement and is added unscaled, then cleared so that
    // one hit pushes once.
    const Vector pull{velocity.x / 60.0f + knockBack.x, velocity.y / 60.0f + knockBack.y,
                      velocity.z / 60.0f + knockBack.z, 0.0f};
    knockBack = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector point, normal;
    net->ConstrainToSurface(&point, &normal, cling.position, &pull);
    // A web has two sides. The normal is turned to the side the spider is already on, otherwise it
    // could flip through the web from one step to the next.
    if (tpk::mt::Vec3Dot(normal, cling.up) < 0.0f) normal = {-normal.x, -normal.y, -normal.z, 0.0f};
    const float lift = cling.radius;
    cling.position = {point.x + normal.x * lift, point.y + normal.y * lift, point.z + normal.z * lift, 1.0f};
    // The body is moved along with the control's position, so that physics continues from the
    // constrained point.
    if (pal::physics::RigidBody* body = cling.GetBody()) body->SetPosition(xgs::havok::ToPhysics(cling.position));
    cling.up = {normal.x, normal.y, normal.z, 1.0f};
}

void Nephila::UpdatePose(const xgs::game::UpdateContext& context) {
    // A frame may run several steps, but the pose is needed only once, after the last of them.
    if (context.stepsLeft != 0 || mainLayer < 0) return;
    xgl::anm::CASController& controller = model.Controller();
    xgl::anm::CASMtCalculate* pool = xgl::anm::CASMtCalculate::GetInstance();
    // When the pool accepts the layer, the pose and its events are left to it. Computing them here
    // too would do the work twice.
    if (pool && pool->Add(&controller, static_cast<uint32_t>(mainLayer))) return;
    // Without the worker pool (tools, tests) the pose is computed here.
    controller.ComputePose(mainLayer);
    controller.DispatchEvents();
}

void Nephila::RefreshMuzzle() {
    // The body's own transform is the fallback when the model has no muzzle locator.
    fire.muzzleMatrix = GetWorld();
    if (fire.muzzle.locator) fire.muzzle.GetWorldMatrix(fire.muzzleMatrix);
}

void Nephila::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    const bool lastStep = context.stepsLeft == 0;
    if (lastStep) {
        // The node matrices are refreshed from drawnTransform before ApplyAnimationPose, so the
        // ragdoll gets this frame's place and not the last one's.
        ragdoll.Update();
        if (!model.Nodes().nodes.empty()) {
            model.Nodes().nodes[0].world = drawnTransform;
            model.Nodes().UpdateWorldMatrices(0);
        }
        ragdoll.ApplyAnimationPose();
        nodeTargets.Update();
    }
    RefreshMuzzle();
    HandStringCaptures();
    if (durability > 0.0f &&
        (bounds.flags & (MoveBounds::kClampSides | MoveBounds::kClampTop | MoveBounds::kLiftFromBelow)) &&
        (lastStep || (bounds.flags & 0x8))) {
        Vector corrected = GetPosition();
        // The correction goes through the clinging control because PreUpdate rebuilds the world
        // matrix from it. A change to the world matrix alone would be lost on the next step.
        if (bounds.Extend(corrected, GetPosition()) != 0) cling.SetPosition(corrected);
    }
}

void Nephila::HandStringCaptures() {
    for (auto it = fire.strings.begin(); it != fire.strings.end();) {
        if (!it->string || it->string->IsRemoving()) {
            // erase returns the next element, so the loop must not advance again, hence the
            // continue.
            it = fire.strings.erase(it);
            continue;
        }
        // A capture is taken from the string before the web is looked up. handedToWeb counts only
        // those that a live web received.
        if (GameObjectBase* caught = it->string->TakeArrivedCapture()) {
            if (SpiderNet* net = GetWeb()) {
                net->Capture(caught, caught->GetPosition(), caught->GetReferencePoint(), 0);
                ++handedToWeb;
            }
        }
        ++it;
    }
}

// ---- Actions ----

void Nephila::Play(Clip clip, float speed) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0 || clipIndex[clip] < 0) return;
    controller.PlayIndex(mainLayer, clipIndex[clip], 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = speed;
}

bool Nephila::ClipEnded() {
    xgl::anm::CASController& controller = model.Controller();
    // Reports the end when there is no usable animation, so that the damage action, which waits
    // for its clip, can still finish.
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

bool Nephila::SupportedStep(int32_t phase) {
    if (phase == 0) {
        // Entering stand or walk gives back the permissions that fall, attack, roll-up, damage and
        // dead had taken away.
        actionFlags = kAllActions;
        // Construction enters standing before the body exists.
        if (cling.GetBody() && !OnSupport()) ChangeAction(&Nephila::ActionFall);
        return false;
    }
    if (phase != 1) return false;
    // A catch is tested before support, so reeling in wins when both apply in the same step.
    if (HasCaughtString()) {
        ChangeAction(&Nephila::ActionRollUp);
        return false;
    }
    if (!OnSupport()) {
        ChangeAction(&Nephila::ActionFall);
        return false;
    }
    return true;
}

void Nephila::ActionStand(int32_t phase, void*, void*) {
    if (!SupportedStep(phase)) return;
    // The squared length is compared, so walking starts above 0.5 units per second. ActionWalk
    // leaves only below the same value, so at exactly 0.5 neither action hands over to the other.
    if (tpk::mt::Vec3LengthSq(ShownMove()) > kWalkThreshold) {
        ChangeAction(&Nephila::ActionWalk);
    } else if (input.turn < -kTurnThreshold) {
        // The turn is negative here, so it is negated to give the clip a positive speed: a turn of
        // -0.05 plays at 0.05 * turnAnimationSpeed.
        Play(kTurnR, -input.turn * turnAnimationSpeed);
    } else if (input.turn > kTurnThreshold) {
        Play(kTurnL, input.turn * turnAnimationSpeed);
    } else {
        Play(kStand, 1.0f);
    }
}

void Nephila::ActionWalk(int32_t phase, void*, void*) {
    if (!SupportedStep(phase)) return;
    const Vector& move = ShownMove();
    if (tpk::mt::Vec3LengthSq(move) < kWalkThreshold) {
        ChangeAction(&Nephila::ActionStand);
        return;
    }
    Clip clip;
    // The larger component picks the clip, and a tie goes to the forward and backward clips: a
    // move of (30, 0, 30) plays kWalkF.
    if (std::fabs(move.x) > std::fabs(move.z))
        clip = move.x > 0.0f ? kWalkL : kWalkR;
    else
        clip = move.z > 0.0f ? kWalkF : kWalkB;
    // Playback follows the real speed to keep the steps matched to the ground. A move of (3, 0, 4)
    // has length 5 and plays at 5 * walkAnimationSpeed.
    Play(clip, tpk::mt::Vec3Length(move) * walkAnimationSpeed);
}

void Nephila::ActionFall(int32_t phase, void*, void*) {
    if (phase == 0) {
        // No steering and no attack while falling. ActionStand restores the flags on landing.
        actionFlags = 0;
        return;
    }
    if (phase != 1) return;
    if (OnSupport())
        ChangeAction(&Nephila::ActionStand);
    else
        Play(kFall, 1.0f);
}

void Nephila::ActionAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kTurnAllowed;
        Play(kAttackFar, 1.0f);
        return;
    }
    if (phase != 1 || !ClipEnded()) return;
    // After the clip ends the spider waits here while strings are out but have caught nothing. It
    // leaves for stand once the list is empty, or for roll-up on a catch.
    if (fire.strings.empty())
        ChangeAction(&Nephila::ActionStand);
    else if (HasCaughtString())
        ChangeAction(&Nephila::ActionRollUp);
}

void Nephila::ActionRollUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = kTurnAllowed;
        Play(kRollUp, 1.0f);
        return;
    }
    // Roll-up lasts as long as some string holds a catch, not as long as its clip.
    if (phase == 1 && !HasCaughtString()) ChangeAction(&Nephila::ActionStand);
}

void Nephila::ActionDamage(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = 0;
        // PreUpdate lowers the countdown once per step, so under rapid hits the cry is heard at
        // most once in 8 steps, though the flinch still plays.
        if (damageSoundCooldown <= 0) {
            damageSoundCooldown = kDamageSoundCooldown;
            ++damageSounds;
            PlayAt(damageSe, tpk::mt::Vec3Add(GetPosition(), GetWorld().GetRow(2)));
        }
        const int32_t pick = tpk::mt::RandomIntOf(NextObjectRandom(), 0, 3);
        // The pick is added to kDamage1, so kDamage1 to kDamage3 must stay next to each other in
        // the Clip enum.
        Play(static_cast<Clip>(kDamage1 + pick), 1.0f);
        return;
    }
    if (phase == 1 && ClipEnded()) ChangeAction(&Nephila::ActionStand);
}

void Nephila::ActionDead(int32_t phase, void*, void*) {
    if (phase == 0) {
        actionFlags = 0;
        if (ragdoll.GetBodyCount() > 0) ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(0), 0);
        const Vector front = tpk::mt::Vec3Add(GetPosition(), GetWorld().GetRow(2));
        PlayAt(deathSe, front);
        PlayAt(bloodSe, front);
        // Freezes the last animation pose, so the dead body does not go on playing the clip it
        // died in.
        if (model.Controller().IsInitialized() && mainLayer >= 0)
            if (xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer)) layer->speed = 0.0f;
        return;
    }
    if (phase != 1) return;
    // Repeated on each step because strings may still be added after the release made at the
    // moment of death.
    if (!fire.strings.empty()) ReleaseStrings();
    if (stateRecord.time > kRemoveAfter) Remove();
}

// ---- Damage and death ----

void Nephila::PlayAt(const audio::SePreset& preset, const Vector& position) const {
    if (!preset.HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->Play3D(preset, position);
}

void Nephila::OnDamageReaction(DamageInfo& damage) {
    const bool blast = damage.radius > 1e-6f;
    if (durability <= 0.0f) {
        // Death is handled once, but a corpse can be hit again. Later hits skip the blood and the
        // action change and go straight to PushCorpse.
        if (!deathHandled) {
            deathHandled = 1;
            // The walking body leaves the world to the ragdoll.
            if (pal::physics::RigidBody* body = cling.GetBody(); body && body->GetWorld())
                body->GetWorld()->RemoveEntity(body);
            ChangeAction(&Nephila::ActionDead, &damage);
            SprayHitBlood(damage);
            SprayDeathBlood();
            ReleaseStrings();
        }
        // Runs for the killing hit as well, after ActionDead has activated the ragdoll, so that
        // blow already throws the corpse.
        PushCorpse(damage);
        if (blast) {
            for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
                const pal::physics::WorldObject* hit = damage.parts[i].body.Get();
                // Each part struck by a blast is drawn for separately, and only a draw of 0 goes
                // on to the matching ragdoll body.
                if (!hit || tpk::mt::RandomIntOf(NextObjectRandom(), 0, kLoosenOneIn) != 0) continue;
                for (size_t b = 0; b < ragdoll.GetBodyCount(); ++b)
                    if (ragdoll.GetBody(b).rigidBody.Get() == hit)
                        ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(b), 1);
            }
        }
        return;
    }
    ChangeAction(&Nephila::ActionDamage, &damage);
    SprayHitBlood(damage);
    // The cone's angle runs from 0 to pi, so the push may point in any direction, independent of
    // where the hit came from.
    Vector push = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 3.14159265f, seed1);
    push = tpk::mt::Vec3Scale(push, damage.amount * kKnockBackPerDamage);
    // Damage 10 gives a push of 3. Damage 20 would give 6 and is shortened to 5.
    if (tpk::mt::Vec3Length(push) > kMostKnockBack) tpk::mt::Vec3SetLength(push, kMostKnockBack);
    knockBack = {push.x, push.y, push.z, 0.0f};
    float taken = 0.0f;
    bool cut = false;
    // Strings already cut have no durability left and skip this, so they are not released a second
    // time. A blast counts double: 10 points take 20.
    if (fire.durability > 0.0f) {
        taken = blast ? damage.amount * 2.0f : damage.amount;
        fire.durability -= taken;
        if (fire.durability <= 0.0f) {
            ReleaseStrings();
            cut = true;
        }
    }
    // Only the owner reports the hit. A copy that reported too would send the same knock-back and
    // string damage back.
    if (IsOnlineMode() && !IsRemoteCopy()) NoteDamage(knockBack, taken, cut);
}

void Nephila::PushCorpse(const DamageInfo& damage) {
    if (damage.radius > 1e-6f) {
        // The impulse grows with the blast: a radius of 8 gives 10 * 8 = 80.
        ragdoll.ApplySphereImpulse(damage.position, damage.radius, kBlastPushPerRadius * damage.radius);
        return;
    }
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& part = damage.parts[i];
        for (size_t b = 0; b < ragdoll.GetBodyCount(); ++b) {
            RagdollController::Body& body = ragdoll.GetBody(b);
            // Hit parts are matched to ragdoll bodies by pointer. The null test comes first, so an
            // empty part cannot match an empty body.
            if (!body.rigidBody || body.rigidBody.Get() != part.body.Get() || !body.IsInWorld()) continue;
            const Vector impulse = tpk::mt::Vec3Scale(damage.direction, kCorpseHitImpulse);
            body.rigidBody->Activate();
            body.rigidBody->ApplyPointImpulse({impulse.x, impulse.y, impulse.z, 0.0f},
                                              {part.position.x, part.position.y, part.position.z, 0.0f});
        }
    }
}

void Nephila::SprayHitBlood(const DamageInfo& damage) {
    const uint64_t count = damage.parts.Count();
    if (count == 0) return;
    // This draw uses the global seed and not seed1, so choosing a blood spot does not shift the
    // object's own random sequence.
    const int32_t pick = tpk::mt::RandomInt(xgs::GlobalRandomSeed(), 0, static_cast<int32_t>(count));
    const RefPair& part = damage.parts[static_cast<uint64_t>(pick)];
    SpawnHitEffect(part.position, part.normal, damage.amount);
    // The chosen index is recorded so that the copies can show the blood at the same part. The
    // killing hit is left out, as durability is no longer above 0 by then.
    if (IsOnlineMode() && !(damage.flags & DamageFlags::Forced) && durability > 0.0f)
        sync.hits.AddHit(damage, pick, GetWorld(), maxDurability, kHitMerge, 0);
}

void Nephila::SpawnHitEffect(const Vector& position, const Vector& normal, float amount) {
    const float size = std::min(amount * hitEffectFactor * bloodScale, kMostHitBlood);
    // Written as a negated comparison so that a NaN size is rejected too. Tiny hits make neither
    // splash nor sound.
    if (!(size >= kLeastHitBlood)) return;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnBloodSplash(position, normal, {1.0f, 0.0f, 0.0f, 1.0f}, size, 1.0f);
    PlayAt(hitSe, position);
}

void Nephila::SprayDeathBlood() {
    const std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    if (nodes.empty()) return;
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    const Vector at = GetPosition();
    for (int i = 0; i < 3; ++i) {
        // The draws are made even when there is no effect generator, so seed1 advances by the same
        // number of steps either way.
        const int32_t pick = tpk::mt::RandomIntOf(NextObjectRandom(), 0, static_cast<int32_t>(nodes.size()));
        const Vector node = nodes[static_cast<size_t>(pick)].world.GetRow(3);
        Vector direction = tpk::mt::Vec3Sub(node, at);
        // A node exactly at the body's centre has no direction, and normalising a zero vector
        // would divide by zero.
        if (tpk::mt::Vec3LengthSq(direction) > 0.0f) tpk::mt::Vec3Normalize(direction);
        if (effects) effects->SpawnBloodSpray(node, direction, {1.0f, 0.0f, 0.0f, 0.5f}, bloodScale);
    }
}
