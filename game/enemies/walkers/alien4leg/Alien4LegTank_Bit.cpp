/*
 * Runs a small gun part as a state machine that waits until it is active, picks a direction near
 * its target, steers and fires for a fixed time, then waits again. Update steps the machine first
 * and then derives the model's frame and the muzzle from the new aim, so a shot leaves from the
 * muzzle of the previous update. SetLevel fills the bullet record and the steering values that the
 * attack uses. Running out of durability leads from any state to the dead state, which has no way
 * back.
 */
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Bit.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Positions in the sound list loaded from se_table, so the table's order must match them.
constexpr int32_t kBitSeShot = 0;
constexpr int32_t kBitSeDeath = 1;
constexpr int32_t kBitSeExplosion = 2;

Vector BitUnitTowards(const Vector& from, const Vector& to, const Vector& fallback) {
    Vector d = tpk::mt::Vec3Sub(to, from);
    d.w = 0.0f;
    // Points closer than about 1e-6 units give no usable direction, and normalizing would divide
    // by almost zero.
    if (tpk::mt::Vec3LengthSq(d) < 1e-12f) return fallback;
    tpk::mt::Vec3Normalize(d);
    return d;
}

}  // namespace

Alien4LegTank_Bit::Alien4LegTank_Bit(InitParam& param) : Alien4LegTank_PartsBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const Matrix& world = GetWorld();
    aim = world.GetRow(2);
    aim.w = 0.0f;
    const tpk::TpoDocument document = GetParameterDocument();
    model.CreateFromParameter(world, document, u"animation_model", AnimationModel::kFlagOcclusion);
    // The root gets its place before the ragdoll is set up on this model.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = world;
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.Initialize(&model, document.FindValue(u"ragdoll"), RagdollController::kModeHitVolume, nullptr, this);
    audio::SePresetList::LoadFromParameter(&sounds, document.FindValue(u"se_table"));
    bullet.m_custom_parameter = document.FindValue(u"bullet_custom_param");
    agent.Bind(this, &record);
    agent.ChangeState(&Alien4LegTank_Bit::Bit_Wait);
    // In a constructor this runs this class's own SetLevel, which fills the bullet record before
    // any state can fire.
    SetLevel(10.0f);
}

Alien4LegTank_Bit::~Alien4LegTank_Bit() = default;

void Alien4LegTank_Bit::SetLevel(float level) {
    Alien4LegTank_PartsBase::SetLevel(level);
    // Level 10 gives x = 1: agility 1, damping 1 and damage 2 times attack. Level 100 gives x =
    // 10: agility 4.6, damping 0.92 and 38 times attack. Damping stays at 1 up to level 20 because
    // of the clamp.
    const float x = level / 10.0f;
    const float attack = ScaleDurability(x);
    agility = (x - 1.0f) * 0.4f + 1.0f;
    damping = std::clamp(1.0f + (2.0f - x) * 0.01f, 0.0f, 1.0f);
    bullet.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    bullet.m_speed = 15.0f;
    bullet.m_alive_time = 30;
    bullet.m_damage = ((x - 1.0f) * 4.0f + 2.0f) * attack;
    bullet.m_explosion = 0.0f;
    bullet.m_size = 1.0f;
    bullet.m_color = {2.0f, 0.3f, 0.3f, 1.0f};
}

void Alien4LegTank_Bit::SafeUpdate() { model.UpdateTransform(); }

void Alien4LegTank_Bit::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    StateMachine::Step(record, context);
    // The model turns to the aim: its frame from the aim direction at the
    // pod's place; the muzzle 2 units along it.
    const Matrix& world = GetWorld();
    // Only the model's root turns; the object's own world matrix keeps its rotation, and Target
    // takes its forward direction from there.
    Matrix frame;
    Matrix::FromDirection(frame, aim);
    frame.SetRow(3, world.GetRow(3));
    muzzle = tpk::mt::Vec3Add(world.GetRow(3), tpk::mt::Vec3Scale(aim, kMuzzleReach));
    muzzle.w = 1.0f;
    ragdoll.Update();
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = frame;
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
    if (IsOnlineMode() && damageCooldown > 0) --damageCooldown;
}

Vector Alien4LegTank_Bit::Target() const {
    const Matrix& world = GetWorld();
    Vector ahead = world.GetRow(2);
    return TargetPoint(tpk::mt::Vec3Add(world.GetRow(3), tpk::mt::Vec3Scale(ahead, kFallbackReach)));
}

void Alien4LegTank_Bit::Bit_Wait(int32_t phase, void*, void*) {
    // active is looked at only here, so a pod left on starts a new round after each attack.
    if (phase == 1 && active) agent.ChangeState(&Alien4LegTank_Bit::Bit_Aim);
}

void Alien4LegTank_Bit::Bit_Aim(int32_t phase, void*, void*) {
    if (phase == 0) {
        target = Target();
        const Vector towards = BitUnitTowards(muzzle, target, aim);
        // The aim jumps to this direction instead of turning there; the attack then starts off
        // target and has to steer in.
        aim = tpk::mt::RandomDirectionInCone(towards, 0.0f, kConeAngle, seed1);
        aim.w = 0.0f;
    } else if (phase == 1) {
        agent.ChangeState(&Alien4LegTank_Bit::Bit_Attack);
    }
}

void Alien4LegTank_Bit::Bit_Attack(int32_t phase, void*, void*) {
    if (phase == 0) {
        // A small push in any direction, so the aim drifts at first instead of going straight for
        // the target.
        aimRate = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 3.1415927f, seed1);
        tpk::mt::Vec3SetLength(aimRate, kAimRate);
        aimRate.w = 0.0f;
        return;
    }
    if (phase != 1) return;
    target = Target();
    aim = tpk::mt::Vec3Add(aim, aimRate);
    aim.w = 0.0f;
    aimRate = tpk::mt::Vec3Scale(aimRate, damping);
    Vector s = tpk::mt::Vec3Sub(BitUnitTowards(muzzle, target, aim), aim);
    s.w = 0.0f;
    if (tpk::mt::Vec3LengthSq(s) > 0.0f) {
        // The push has the same length however large the error is, so the aim can swing past the
        // target. At level 10 it is 0.0005 a step, half the starting drift. A zero difference is
        // skipped, having no direction to scale.
        tpk::mt::Vec3SetLength(s, std::max(agility * kSteering, 0.0f));
        aimRate = tpk::mt::Vec3Add(aimRate, s);
        aimRate.w = 0.0f;
    }
    const int32_t n = record.steps;
    // Shots fall on multiples of 16; the last one before the end at 301 is step 288.
    if (n % kShotEvery == 0) {
        lastShotStep = n;
        Fire();
    }
    // Switched off or not, the running attack ends here.
    if (n >= kAttackSteps) agent.ChangeState(&Alien4LegTank_Bit::Bit_Wait);
}

void Alien4LegTank_Bit::Fire() {
    Matrix launch;
    // Works on a copy: the attack adds to aim without normalizing it, so its length may differ
    // from 1 and the launch matrix needs a unit direction.
    Vector direction = aim;
    if (tpk::mt::Vec3LengthSq(direction) < 1e-12f) direction = {0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vec3Normalize(direction);
    Matrix::FromDirection(launch, direction);
    launch.SetRow(3, muzzle);
    // Taken at each shot, so a change of team since SetLevel reaches the bullet.
    bullet.m_team = team;
    ++shots;
    if (xgs::game::System* system = xgs::game::System::GetInstance()) system->CreateLaserBullet02(&launch, bullet);
    PlaySe(sounds, kBitSeShot, muzzle);
}

void Alien4LegTank_Bit::Bit_Dead(int32_t phase, void*, void*) {
    if (phase == 0)
        PlaySe(sounds, kBitSeDeath, GetPosition());
    else if (phase == 1)
        BreakUp(record.steps, sounds, kBitSeExplosion, GetWorld().GetRow(1));
}

void Alien4LegTank_Bit::OnDamageReaction(DamageInfo&) {
    if (durability > 0.0f) {
        SendDamageEvent();
        return;
    }
    // Further hits on a dead pod must not enter Bit_Dead again, which would restart its step count
    // and sound.
    if (dead) return;
    dead = 1;
    agent.ChangeState(&Alien4LegTank_Bit::Bit_Dead);
}

void Alien4LegTank_Bit::ReceiveEvent(tpk::SerialStream& stream) { ReceiveDamageEvent(stream); }
