/*
 * Steps a table of five actions and turns the barrel node towards a world-space aim point. The
 * actions set spinSpeed and aimPoint; Update runs them first, poses the node from the spin angle
 * and aimDirection, refreshes the world matrices and only then moves aimDirection, so a change of
 * aim shows one step later. The spin-up places the two sweep ends, and the fire action lets them
 * drift after the target while the aim runs from one to the other. Action events carry the index
 * and the target's key, so that a copy enters the same action against the same object.
 */
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Gatling.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// These index the "se_table" list from the parameter file, so their order must match it; PlaySe
// ignores an index the list does not reach.
constexpr int32_t kGatlingSeSpinUp = 0;
constexpr int32_t kGatlingSeSpinDown = 1;
constexpr int32_t kGatlingSeDeath = 2;
constexpr int32_t kGatlingSeExplosion = 3;
constexpr int32_t kGatlingSeShot = 4;
constexpr const char16_t* kGatlingImpactSound = u"４足歩行メカ砲弾爆発";

// rand(n) of the object's random state: (n x (state >> 32)) >> 32 after a step.
int32_t GatlingRand(uint64_t& state, int32_t n) {
    // The high half of the product scales the top 32 bits onto 0 to n - 1: with n = 600, a top
    // half of 0x80000000 gives 300. n must not be negative, as the cast would make it huge.
    const uint64_t s = tpk::mt::RandomStep(state);
    return static_cast<int32_t>((static_cast<uint64_t>(n) * (s >> 32)) >> 32);
}

}  // namespace

Alien4LegTank_Gatling::Alien4LegTank_Gatling(InitParam& param) : Alien4LegTank_PartsBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const Matrix& world = GetWorld();
    const tpk::TpoDocument document = GetParameterDocument();
    model.CreateFromParameter(world, document, u"animation_model", AnimationModel::kFlagOcclusion);
    // Every node keeps its offset but loses its rotation and scale, so the nodes line up with the
    // part's own axes. Update relies on this when it writes a rotation made from aimDirection,
    // which is in the part's frame, straight into the aim node.
    for (tpm::InstanceNode& node : model.Nodes().nodes) {
        const Vector t = node.local.GetRow(3);
        node.local = tpk::mt::kIdentityMatrix;
        node.local.SetRow(3, t);
    }
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = world;
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.Initialize(&model, document.FindValue(u"ragdoll"), RagdollController::kModeHitVolume, nullptr, this);
    // Without the node aimNode stays -1: Pivot falls back to the part's position and Update leaves
    // the barrel unturned, while the firing cycle still runs.
    if (tpm::InstanceNode* node = model.Nodes().FindNode(u"aim")) aimNode = node->index;
    else if (model.IsCreated()) tpk::DebugPrint(u"Alien4LegTank_Gatling::Alien4LegTank_Gatling( node not found : aim)\n");
    model.GetMabEntry(&barrel, u"銃身");
    audio::SePresetList::LoadFromParameter(&sounds, document.FindValue(u"se_table"));
    bullet.m_custom_parameter = document.FindValue(u"bullet_custom_param");
    aimPoint = GetPosition();
    agent.Bind(&table, this);
    // The order must match the Action enum, since ChangeAction and the network events both address
    // these methods by that number.
    table.table.AddMethods(this, {&Alien4LegTank_Gatling::Gatling_Idle, &Alien4LegTank_Gatling::Gatling_SpinUp,
                                  &Alien4LegTank_Gatling::Gatling_Fire, &Alien4LegTank_Gatling::Gatling_SpinDown,
                                  &Alien4LegTank_Gatling::Gatling_Dead});
    agent.ChangeAction(kIdle);
    // Level 10 makes x = 1, so durability and the bullet record hold reference values until
    // another level is set.
    SetLevel(10.0f);
}

Alien4LegTank_Gatling::~Alien4LegTank_Gatling() = default;

void Alien4LegTank_Gatling::SetLevel(float level) {
    Alien4LegTank_PartsBase::SetLevel(level);
    const float x = level / 10.0f;
    // Besides returning the attack scale this refills durability to its new maximum, so a level
    // change also restores a damaged part.
    const float attack = ScaleDurability(x);
    bullet.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    bullet.m_speed = 3.0f;
    bullet.m_alive_time = 180;
    bullet.m_damage = x * 50.0f * attack;
    bullet.m_size = 3.0f;
    // Level 10 gives 8 and level 20 gives 8.32; the cap of 15 is reached a little below level 229.
    bullet.m_explosion = std::min((x - 1.0f) * 0.04f * 8.0f + 8.0f, 15.0f);
    bullet.m_color = {1.5f, 1.0f, 0.25f, 1.0f};
    if (xgl::anm::SoundPresetPlayer* players3d = xgl::anm::GetSoundPresetPlayer())
        players3d->GetSePreset(kGatlingImpactSound, &bullet.m_hit_se);
}

void Alien4LegTank_Gatling::SafeUpdate() { model.UpdateTransform(); }

// Reads the node's stored world matrix, so the result is as recent as the last UpdateWorldMatrices
// call.
Vector Alien4LegTank_Gatling::Pivot() const {
    const std::vector<tpm::InstanceNode>& nodes = const_cast<AnimationModel&>(model).Nodes().nodes;
    if (aimNode >= 0 && static_cast<size_t>(aimNode) < nodes.size()) return nodes[static_cast<size_t>(aimNode)].world.GetRow(3);
    return GetPosition();
}

void Alien4LegTank_Gatling::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // The actions must run before the rest, as they set the spinSpeed and aimPoint used below.
    StateMachine::Step(table, context);
    spin += spinSpeed;
    std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    if (aimNode >= 0 && static_cast<size_t>(aimNode) < nodes.size()) {
        // The barrel points along the node's -z: turned to the aim direction
        // and spun about it.
        Matrix spinMatrix = tpk::mt::kIdentityMatrix;
        const float c = std::cos(spin), s = std::sin(spin);
        spinMatrix.SetRow(0, {c, s, 0.0f, 0.0f});
        spinMatrix.SetRow(1, {-s, c, 0.0f, 0.0f});
        Matrix towards;
        Matrix::FromDirection(towards, {-aimDirection.x, -aimDirection.y, -aimDirection.z, 0.0f});
        tpm::InstanceNode& node = nodes[static_cast<size_t>(aimNode)];
        const Vector t = node.local.GetRow(3);
        // With row vectors the left factor acts first, so the barrel rolls about its own axis and
        // is then turned. Swapped, it would roll about the part's z axis instead.
        tpk::mt::Mat33Multiply(node.local, spinMatrix, towards);
        node.local.SetRow(3, t);
    }
    ragdoll.Update();
    const Matrix& world = GetWorld();
    // Follows the change to the aim node's local matrix, so that Pivot below sees this step's
    // turn.
    if (!nodes.empty()) {
        nodes[0].world = world;
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
    // When not aiming, the point lies 100 units along the part's -z, which eases the barrel back
    // to straight ahead.
    if (!aiming) aimPoint = tpk::mt::Vec3Sub(GetPosition(), tpk::mt::Vec3Scale(world.GetRow(2), 100.0f));
    Vector w = tpk::mt::Vec3Sub(aimPoint, Pivot());
    // The dot products with the world rows bring the offset into the part's frame, where
    // aimDirection is kept.
    const Vector local{tpk::mt::Vec3Dot(w, world.GetRow(0)), tpk::mt::Vec3Dot(w, world.GetRow(1)),
                       tpk::mt::Vec3Dot(w, world.GetRow(2)), 0.0f};
    Vector step = tpk::mt::Vec3Sub(local, aimDirection);
    step.w = 0.0f;
    // The limit 1e-4 is kTurnStep squared, so a smaller difference is taken whole and a larger one
    // is cut to 0.01. With the target 300 units off along x and the barrel at -z, the step is
    // about (0.01, 0, 0); after normalising, the barrel has turned by about 0.01 radians.
    if (tpk::mt::Vec3LengthSq(step) > 1e-4f) tpk::mt::Vec3SetLength(step, kTurnStep);
    aimDirection = tpk::mt::Vec3Add(aimDirection, step);
    tpk::mt::Vec3SetLength(aimDirection, 1.0f);
    aimDirection.w = 1.0f;
    if (IsOnlineMode() && damageCooldown > 0) --damageCooldown;
}

// Moves both sweep ends by the given share of their remaining distance: 1 places them outright,
// 0.01 lets them trail a moving target. From a pivot at the origin, a target at (400, 10, 0) wants
// the ends at (150, 10, 0) and (650, 10, 0). Without a live target they stay where they are.
void Alien4LegTank_Gatling::UpdateSweep(float rate) {
    const GameObjectBase* target = GetLiveTarget();
    if (!target) return;
    const Vector p = target->GetReferencePoint();
    const Vector a = Pivot();
    Vector u{p.x - a.x, 0.0f, p.z - a.z, 0.0f};
    // Straight above or below: both ends track the target itself.
    if (tpk::mt::Vec3LengthSq(u) > 1e-12f)
        tpk::mt::Vec3SetLength(u, kSweepReach);
    else
        u = {0.0f, 0.0f, 0.0f, 0.0f};
    const Vector short_ = tpk::mt::Vec3Sub(p, u), beyond = tpk::mt::Vec3Add(p, u);
    sweepStart = tpk::mt::Vec3Add(sweepStart, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(short_, sweepStart), rate));
    sweepEnd = tpk::mt::Vec3Add(sweepEnd, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(beyond, sweepEnd), rate));
    sweepStart.w = sweepEnd.w = 1.0f;
}

void Alien4LegTank_Gatling::Gatling_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Drawn anew at each entry, giving 600 to 1199 steps, so several gatlings need not fire
        // together.
        idleWait = kCycleSteps + GatlingRand(seed1, kCycleSteps);
    } else if (phase == 1 && table.steps > idleWait && active) {
        agent.ChangeAction(kSpinUp);
    }
}

void Alien4LegTank_Gatling::Gatling_SpinUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        // With nothing to shoot at, the action returns to idle, which draws a new wait before the
        // next try.
        if (!GetLiveTarget()) {
            agent.ChangeAction(kIdle);
            return;
        }
        aiming = 1;
        // The ends still hold the last cycle's values, so the rate of 1 replaces them before the
        // aim starts at the near one.
        UpdateSweep(1.0f);
        aimPoint = sweepStart;
        PlaySe(sounds, kGatlingSeSpinUp, GetPosition());
        return;
    }
    if (phase != 1) return;
    const int32_t n = table.steps;
    // Rises in a straight line: step 300 gives half of kMaxSpin, about 0.313 radians a step.
    spinSpeed = static_cast<float>(n) / kCycleSteps * kMaxSpin;
    // A copy does not leave by its own count; the owner's fire event moves it on.
    if (!IsRemoteCopy() && n > kCycleSteps) agent.ChangeAction(kFire);
}

void Alien4LegTank_Gatling::Gatling_Fire(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        return;
    }
    if (phase != 1) return;
    const int32_t n = table.steps;
    UpdateSweep(0.01f);
    // At step 300 the aim is halfway between the ends, which is the target itself once the ends
    // have caught up with it.
    aimPoint = tpk::mt::Vec3Add(sweepStart, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(sweepEnd, sweepStart),
                                                               static_cast<float>(n) / kCycleSteps));
    aimPoint.w = 1.0f;
    if (n % kShotEvery == 0) {
        bullet.m_team = team;
        Matrix muzzle = GetWorld();
        // An invalid locator leaves the part's own matrix as the muzzle.
        if (barrel.IsValid()) barrel.GetWorldMatrix(muzzle);
        ++shots;
        if (xgs::game::System* system = xgs::game::System::GetInstance()) {
            if (xgs::game::SceneObject::FactoryBase* beam = system->GetSceneObjectFactory(u"BeamBullet01"))
                system->CreateSceneObject(&muzzle, beam, bullet);
        }
        PlaySe(sounds, kGatlingSeShot, GetPosition());
    }
    // The spin-down sends no event, so a copy also leaves the fire action by its own count.
    if (n > kCycleSteps) agent.ChangeAction(kSpinDown);
}

void Alien4LegTank_Gatling::Gatling_SpinDown(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlaySe(sounds, kGatlingSeSpinDown, GetPosition());
    } else if (phase == 1) {
        const int32_t n = table.steps;
        spinSpeed = (1.0f - static_cast<float>(n) / kCycleSteps) * kMaxSpin;
        if (n >= kCycleSteps + 1) agent.ChangeAction(kIdle);
    } else if (phase == 2) {
        aiming = 0;
        spinSpeed = 0.0f;
    }
}

void Alien4LegTank_Gatling::Gatling_Dead(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlaySe(sounds, kGatlingSeDeath, GetPosition());
    } else if (phase == 1) {
        const Vector up = GetWorld().GetRow(1);
        BreakUp(table.steps, sounds, kGatlingSeExplosion, {-up.x, -up.y, -up.z, 0.0f});
    }
}

void Alien4LegTank_Gatling::OnDamageReaction(DamageInfo&) {
    if (durability > 0.0f) {
        SendDamageEvent();
        return;
    }
    // Later hits on the wreck must not enter kDead again, since that would restart the step count
    // BreakUp works by.
    if (dead) return;
    dead = 1;
    agent.ChangeAction(kDead);
}

void Alien4LegTank_Gatling::SendActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !LockSelf()) return;
    const uint8_t index = agent.GetCurrentActionIndex();
    if (index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    // The index is shifted past the lower kinds, so spin-up goes out as 4 and fire as 5. The
    // target's key follows, with -1 for none.
    stream.WriteInt8(static_cast<int8_t>(index + kFirstActionEvent));
    const GameObjectBase* target = GetLiveTarget();
    stream.WriteInt(target ? GetGameNetwork().GetObjectKey(target) : -1);
    SendEvent(stream, false);
    ++actionEvents;
}

void Alien4LegTank_Gatling::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Alien4LegTank_Gatling::ReceiveEvent( broken event )\n");
        return;
    }
    // Rewound first, because ReceiveDamageEvent reads the kind itself.
    if (kind < kFirstActionEvent) {
        stream.Seek(start);
        ReceiveDamageEvent(stream);
        return;
    }
    // Only the five actions are kinds: anything beyond them is a broken
    // event, not an index into the table.
    if (durability <= 0.0f || kind >= kFirstActionEvent + static_cast<int64_t>(kActionCount)) {
        if (durability > 0.0f) tpk::DebugPrint("Alien4LegTank_Gatling::ReceiveEvent( unknown kind %lld )\n", static_cast<long long>(kind));
        stream.Seek(start);
        return;
    }
    const int64_t key = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Alien4LegTank_Gatling::ReceiveEvent( broken action )\n");
        stream.Seek(start);
        return;
    }
    // The target must be in place before the action changes, since entering the spin-up without a
    // live target falls back to idle.
    SetTarget(key >= 0 ? GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key)) : nullptr);
    agent.ChangeAction(static_cast<uint32_t>(kind - kFirstActionEvent));
}
