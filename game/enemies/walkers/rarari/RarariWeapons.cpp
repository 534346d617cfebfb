/*
 * Aims, animates and fires the weapons that ride the walker. PreUpdate moves a weapon onto its
 * mount and turns a fire request into a trigger; Update then poses the model, refreshes the
 * muzzle, eases the aim and steps the state machine, in that order, so a shot leaves from the
 * current muzzle. The states use phase 0 for entry, 1 for the running steps and 2 for leaving, and
 * steer the shared aiming code through aiming, ballistic and aimLocked. SetStrength fills a bullet
 * template, and Shot copies it for each bullet. Attach has to run before a weapon can follow the
 * walker or aim at its target.
 */
#include "game/enemies/walkers/rarari/RarariWeapons.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace rarari_weapon {

// Pi in radians. Wrap keeps angles between minus and plus this value.
constexpr float kHalfTurn = 3.14159265f;

// The weapons' shared generator: seeds of new weapons and the shots' spread.
uint64_t& SharedSeed() {
    // The start value is fixed, so the same order of draws gives the same numbers in each run.
    // Creating one more weapon or firing one more spread shot shifts what later callers get.
    static uint64_t state = 0x5EED0301u;
    return state;
}

// Brings an angle into the range from minus pi to pi. 4.0 stays 4.0 after fmod, is above pi and
// becomes -2.283; -4.0 is first raised by a full turn to 2.283 and stays there. Angles already in
// range return untouched, with no rounding from fmod.
float Wrap(float a) {
    if (a >= -kHalfTurn && a <= kHalfTurn) return a;
    a = std::fmod(a, 2.0f * kHalfTurn);
    if (a < 0.0f) a += 2.0f * kHalfTurn;
    if (a > kHalfTurn) a -= 2.0f * kHalfTurn;
    return a;
}

// Rows are the axes here. A positive angle tips the forward row to (0, -sin a, cos a), so positive
// pitch points down; ComputeAimAngles negates its pitch to match.
Matrix AboutX(float a) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[1][1] = std::cos(a), m.m[1][2] = std::sin(a), m.m[2][1] = -std::sin(a), m.m[2][2] = std::cos(a);
    return m;
}
// A positive angle turns the forward row to (sin a, 0, cos a), towards +X, which agrees with the
// atan2(x, z) used for yaw.
Matrix AboutY(float a) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
    return m;
}
// Roll leaves the forward row alone: it turns the right row towards the up row and does not move
// the line of fire.
Matrix AboutZ(float a) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[0][0] = std::cos(a), m.m[0][1] = std::sin(a), m.m[1][0] = -std::sin(a), m.m[1][1] = std::cos(a);
    return m;
}

// A vector too short to normalise becomes +Z instead of dividing by zero, so callers get a unit
// direction even when the target sits exactly on the muzzle.
Vector Unit(const Vector& v) {
    const float l = tpk::mt::Vec3Length(v);
    return l > 1e-12f ? tpk::mt::Vec3Scale(v, 1.0f / l) : Vector{0.0f, 0.0f, 1.0f, 0.0f};
}

// A world matrix whose forward row is `z` at `at`.
Matrix Facing(const Vector& z, const Vector& at) {
    const Vector f = Unit(z);
    // World up cannot serve as helper when the forward row is nearly vertical, since the cross
    // product would shrink towards zero and leave the right row undefined. Above 0.99 the X axis
    // takes over, so the roll of the result jumps at that point.
    const Vector helper = std::fabs(f.y) < 0.99f ? Vector{0.0f, 1.0f, 0.0f, 0.0f} : Vector{1.0f, 0.0f, 0.0f, 0.0f};
    const Vector right = Unit(tpk::mt::Vec3Cross(helper, f));
    const Vector up = tpk::mt::Vec3Cross(f, right);
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(0, right), m.SetRow(1, up), m.SetRow(2, f), m.SetRow(3, {at.x, at.y, at.z, 1.0f});
    return m;
}

}  // namespace rarari_weapon
using namespace rarari_weapon;

Rarari_WeaponBase::Rarari_WeaponBase(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    // The weapon's own generator starts from the top 16 bits of one shared draw, so weapons made
    // one after another get different streams.
    seed = tpk::mt::RandomStep(SharedSeed()) >> 48;
    muzzleMatrix = GetWorld();
    const tpk::TpoDocument document = GetParameterDocument();
    range = document.GetFloat(u"rarari_weapon_range", 0.0f);
    if (!model.CreateFromParameter(GetWorld(), document, u"animation_model", 0))
        tpk::DebugPrint("Rarari_WeaponBase( no model )\n");
    if (!model.Nodes().nodes.empty()) {
        // The node matrices are brought to the spawn position now, because the first Update that
        // would do it comes later.
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    if (model.Controller().IsInitialized()) mainLayer = model.Controller().FindLayer(u"main");
    materials.SetInstance(&model.Draw());
    if (const tpk::TpoValue* list = document.FindValue(u"material_animation")) {
        const int32_t first = materials.Load(list);
        // Slots without a track hold -1. The states address tracks by slot 0 to 2, not by the
        // index that Load returned.
        for (int32_t i = 0; i < 3; ++i) tracks[i] = materials.GetTrack(first + i) ? first + i : -1;
        materials.Play(tracks[0], 2);
    }
    if (!model.GetMabEntry(&muzzle, u"muzzle")) tpk::DebugPrint("Rarari_WeaponBase( no muzzle )\n");
    const char16_t* flashClass = document.GetString(u"muzzle_flash_class", u"");
    if (flashClass && *flashClass) {
        xgs::game::System* system = xgs::game::System::GetInstance();
        // A class name that cannot be found leaves the factory null, and Shot then skips the flash
        // but still fires the bullet.
        flashFactory = system ? system->GetSceneObjectFactory(flashClass) : nullptr;
        if (!flashFactory) tpk::DebugPrint(u"Rarari_WeaponBase( no muzzle flash class : %ls)\n", flashClass);
        flash.weapon = this;
        flash.customParameter = document.FindValue(u"muzzle_flash_param");
    }
}

Rarari_WeaponBase::~Rarari_WeaponBase() {
    DestroyBulletInitParam(bullet);
    ragdoll.Release();
}

xgl::anm::SoundPlaybackHandle Rarari_WeaponBase::PlayAt(const char16_t* name, const Vector& at) {
    // Counts requests, not audible sounds: the number rises even when there is no player or no
    // such preset. The returned handle may be empty, so test it before use.
    ++soundsPlayed;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    if (!player || !player->GetSePreset(name, &preset)) return {};
    return player->Play3D(preset, {at.x, at.y, at.z, 1.0f});
}

bool Rarari_WeaponBase::PlayClip(const char16_t* name) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return false;
    const int32_t index = controller.GetAnimationIndex(mainLayer, name, false);
    return index >= 0 && controller.PlayIndex(mainLayer, index, 0);
}

// A model without a working animation controller counts as finished. Otherwise the states that
// wait for an open or close clip would never move on.
bool Rarari_WeaponBase::ClipFinished() {
    xgl::anm::CASController& controller = model.Controller();
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

void Rarari_WeaponBase::PlayTrack(int32_t i, int32_t mode) {
    if (i < 0 || i > 2) return;
    if (tpm::MaterialAnimation::Track* t = materials.GetTrack(tracks[i])) {
        // Clearing the state makes a track that has already run start from its beginning again.
        t->state = tpm::MaterialAnimationState{};
        materials.Play(tracks[i], mode);
    }
}

void Rarari_WeaponBase::StopTrack(int32_t i) {
    if (i < 0 || i > 2) return;
    if (tpm::MaterialAnimation::Track* t = materials.GetTrack(tracks[i])) t->playing = false;
}

void Rarari_WeaponBase::StopTracks() {
    for (int32_t i = 0; i < 3; ++i) StopTrack(i);
}

void Rarari_WeaponBase::Attach(Rarari* walker, const Matrix* mountMatrix, int32_t mountSide) {
    owner = walker;
    mount = mountMatrix;
    side = mountSide;
    if (walker) {
        // Removing first keeps a weapon that is attached twice from riding the walker twice.
        walker->RemoveRider(this);
        walker->AddRider(this);
        const tpk::TpoValue* bodies = GetParameterDocument().FindValue(u"ragdoll");
        if (bodies && ragdoll.Initialize(&model, bodies, RagdollController::kModeKeyframed, nullptr, walker)) {
            if (pal::physics::RigidBody* own = walker->Walk().body.GetRigidBody()) ragdoll.KeepApartFrom(own);
            // The team property (a pointer to the weapon's team, copied from
            // the walker every step): the walker refuses hits on such bodies.
            team = walker->team;
            // The property holds the address of the team member, not its value, so the refresh in
            // PreUpdate reaches the bodies without setting the property again. tagBodies has to be
            // set before Attach for this to happen, as the shield does in its constructor.
            if (tagBodies) ragdoll.SetProperty(xgs::havok::kPropertyTeam, xgs::havok::PointerProperty(&team));
        } else if (bodies) {
            tpk::DebugPrint("Rarari_WeaponBase::Attach( no ragdoll )\n");
        }
    }
    // Comes after owner is set, because SetBullet stores a weak reference to the owner only when
    // there is one. Strength 10 is the base level: the kinds divide by 10 and get a factor of 1.
    SetStrength(10.0f);
}

// Takes the team tag off the bodies, once. Clearing tagBodies makes a second call do nothing and
// also stops a later Attach from tagging again.
void Rarari_WeaponBase::ReleaseBodies() {
    if (!tagBodies) return;
    ragdoll.RemoveProperty(xgs::havok::kPropertyTeam);
    tagBodies = 0;
}

void Rarari_WeaponBase::SafeUpdate() { model.UpdateTransform(); }

void Rarari_WeaponBase::PreUpdate(const xgs::game::UpdateContext&) {
    if (owner) team = owner->team;
    // The mount matrix is read through its pointer on each pass, so it must outlive the
    // attachment.
    if (mount) SetWorld(*mount);
    // The request becomes a trigger that lasts until the next PreUpdate. Since just the idle
    // states look at it, a request made while the weapon is charging, firing or closing is dropped
    // and not queued.
    fireTrigger = fireRequest;
    fireRequest = 0;
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) {
        controller.Update(1.0f);
        controller.ComputePose(mainLayer);
    }
}

void Rarari_WeaponBase::Update(const xgs::game::UpdateContext& context) {
    ragdoll.Update();
    if (!model.Nodes().nodes.empty()) {
        // The root must carry the new world matrix before the children are computed, and
        // ApplyAnimationPose comes after both so that the bodies follow the finished pose.
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
    materials.Update(context.stepsLeft, 1.0f);
}

// The muzzle is refreshed first because both the aim and a shot fired by the state read it. A
// model without a muzzle entry fires from the weapon's own matrix.
void Rarari_WeaponBase::StepKind(const xgs::game::UpdateContext& context) {
    if (muzzle.locator)
        muzzle.GetWorldMatrix(muzzleMatrix);
    else
        muzzleMatrix = GetWorld();
    UpdateAim(muzzleMatrix);
    StateMachine::Step(record, context);
}

// Shared firing state of both gatlings; returns true once the burst has lasted more than 10
// seconds, and the caller then changes state. Phase 0 starts the loop sound, phase 2 stops it and
// empties the handle.
bool Rarari_WeaponBase::GatlingFireStep(int32_t phase, int32_t& countdown, int32_t interval, xgl::anm::SoundPlaybackHandle& loop,
                                        const char16_t* loopSound) {
    if (phase == 0) {
        countdown = 0;
        loop = PlayAt(loopSound, muzzleMatrix.GetRow(3));
        return false;
    }
    if (phase == 2) {
        if (loop) loop->Stop();
        loop = {};
        return false;
    }
    if (phase != 1) return false;
    // The test reads the value before the decrement, so the first running step fires at once. With
    // an interval of 3 the countdown then reads 3, 2, 1, 0, and the next shot falls on the fourth
    // step after the last one.
    if (countdown-- == 0) {
        countdown = interval;
        Shot();
    }
    return record.time > 10.0f;
}

// Refreshes aimPoint and returns it. It does not look at aimLocked: calling it while the point is
// locked would overwrite the locked point, so callers test the flag first. Without a live target
// the point lies 300 units ahead of the walker; without an owner the last point stands.
Vector Rarari_WeaponBase::GetAimPoint() {
    if (!owner) return aimPoint;
    if (GameObjectBase* target = owner->GetLiveTarget())
        aimPoint = target->GetReferencePoint();
    else
        aimPoint = tpk::mt::Vec3Add(owner->GetPosition(), tpk::mt::Vec3Scale(owner->GetForward(), 300.0f));
    aimPoint.w = 1.0f;
    return aimPoint;
}

// Gives the turn still needed from the weapon's present heading, not an absolute angle, which is
// why UpdateAim adds the current pitch and yaw. Both results are zero without an owner or a live
// target.
void Rarari_WeaponBase::ComputeAimAngles(const Matrix& muzzleAt, float& pitchDelta, float& yawDelta) {
    pitchDelta = yawDelta = 0.0f;
    if (!owner || !owner->GetLiveTarget()) return;
    const Vector p = aimLocked ? aimPoint : GetAimPoint();
    Vector d = tpk::mt::Vec3Sub(p, GetWorld().GetRow(3));
    if (ballistic) {
        Vector from = muzzleAt.GetRow(3);
        // If the target lies behind the muzzle's plane, the arc is computed from the weapon's
        // origin instead. This can happen when the target stands beside or under a long barrel.
        if (tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(p, from), muzzleAt.GetRow(2)) < 0.0f) from = GetWorld().GetRow(3);
        bullet.AimAtKeepSpeed(&d, p, from, aimSpeed);
    }
    // Into the walker's swaying frame (rows as vectors), then the weapon's.
    const Matrix& m = owner->reaction.matrix;
    const Vector v{d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                   d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2], 0.0f};
    // Built from the forward row alone, so the weapon's own roll drops out and cannot mix pitch
    // into yaw.
    const Matrix f = Facing(GetWorld().GetRow(2), {0.0f, 0.0f, 0.0f, 1.0f});
    const float x = tpk::mt::Vec3Dot(f.GetRow(0), v), y = tpk::mt::Vec3Dot(f.GetRow(1), v), z = tpk::mt::Vec3Dot(f.GetRow(2), v);
    // In this frame z is ahead, x right and y up. A target at (1, 0, 1) gives a yaw of 0.785 and
    // no pitch; one at (0, 1, 1) gives no yaw and a pitch of -0.785, which is upwards.
    yawDelta = std::atan2(x, z);
    pitchDelta = -std::atan2(y, std::sqrt(x * x + z * z));
}

// Eases pitch, yaw and roll towards the target by a tenth of the remaining error per step and
// leaves the result in aimRotation. Side 1 swings towards positive yaw, the other side towards
// negative yaw, so the two branches mirror each other's yaw limits.
void Rarari_WeaponBase::UpdateAim(const Matrix& muzzleAt) {
    if (owner && owner->GetLiveTarget() && aiming && owner->durability > 0.0f) {
        float pitchDelta = 0.0f, yawDelta = 0.0f;
        ComputeAimAngles(muzzleAt, pitchDelta, yawDelta);
        // The limits apply to the whole pitch, not to this step's change, so the weapon stops at
        // its end position however far off the target is.
        const float p = std::clamp(Wrap(pitchDelta) + pitch, kPitchLeast, kPitchMost);
        float dp = Wrap(p) - pitch;
        const float w = Wrap(Wrap(yawDelta) + yaw);
        // The difference is not wrapped, so a weapon turned far to one side comes back through
        // straight ahead and does not swing across the rear.
        float dy = w - yaw;
        float r = -0.6f * w;
        if (side == 1) {
            // A target too far over to the wrong side sends pitch and yaw back to rest. One too
            // far out on the proper side just holds the yaw at its limit, so the weapon keeps
            // pointing as near as it can.
            if (w < -kGiveUp) {
                dy = -yaw, dp = -pitch;
            } else if (w > kYawMost) {
                dy = kYawMost - yaw;
            }
            // The roll follows the wanted yaw, even where the yaw itself is held at its limit.
            // With yaw and roll at 0 and a wanted yaw of 0.5, the roll goal is -0.3, and this step
            // gives a yaw of 0.05 and a roll of -0.03.
            r = std::clamp(r, -kHalfTurn / 2.0f, 0.0f);
        } else {
            if (w > kGiveUp) {
                dy = -yaw, dp = -pitch;
            } else if (w < -kYawMost) {
                dy = -kYawMost - yaw;
            }
            r = std::max(r, 0.0f);
        }
        pitch += 0.1f * dp;
        yaw += 0.1f * dy;
        roll += 0.1f * (r - roll);
    } else {
        // Without a target, or once aiming is off or the walker is dead, the angles fade by 5
        // percent per step and are about halved after 14 steps.
        pitch *= 0.95f, yaw *= 0.95f, roll *= 0.95f;
    }
    pitch = Wrap(pitch), yaw = Wrap(yaw), roll = Wrap(roll);
    Matrix zx;
    tpk::mt::Mat33Multiply(zx, AboutZ(roll), AboutX(pitch));
    tpk::mt::Mat33Multiply(aimRotation, zx, AboutY(yaw));
}

Vector Rarari_WeaponBase::ClampToBarrel(const Vector& wanted, const Vector& axis, float cone) {
    const Vector w = Unit(wanted), a = Unit(axis);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    const float angle = std::acos(std::clamp(tpk::mt::Vec3Dot(w, a), -1.0f, 1.0f));
    // Outside the cone the shot goes straight along the barrel, not along the cone's edge. With a
    // cone of 0.1, a target 0.05 off the axis is hit directly, while one 0.2 off is ignored.
    return angle > cone ? a : w;
}

void Rarari_WeaponBase::SetBullet(const char16_t* className, const char16_t* hitSound) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    // A null factory is kept, and Shot then returns false without counting a shot.
    bulletFactory = system ? system->GetSceneObjectFactory(className) : nullptr;
    if (!bulletFactory) tpk::DebugPrint(u"Rarari_WeaponBase::SetStrength( no bullet class : %ls)\n", className);
    if (owner) bullet.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
    bullet.m_custom_parameter = GetParameterDocument().FindValue(u"bullet_custom_param");
    // Emptied first, so a failed lookup does not leave the sound of an earlier call in the
    // template.
    bullet.m_hit_se = audio::SePreset{};
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->GetSePreset(hitSound, &bullet.m_hit_se);
}

// Fires one bullet at the aim point, limited by where the barrel really points. Returns true only
// if the bullet was created; the flash is made before that and does not depend on it.
bool Rarari_WeaponBase::Shot() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (flashFactory && scene) {
        flash.followMatrix = &muzzleMatrix;
        if (scene->CreateSceneObject(&muzzleMatrix, flashFactory, flash)) ++flashesMade;
        // The pointer is set only for the creation call, so the stored parameter does not keep an
        // address into the weapon.
        flash.followMatrix = nullptr;
    }
    // A copy, so this shot's team and random seed do not stay in the template that SetStrength
    // filled.
    BulletBase::InitParam shot = bullet;
    shot.m_team = owner ? owner->team : team;
    // The bullet's seed comes from the weapon's own generator, while the spread below draws from
    // the shared one.
    shot.m_random_seed = static_cast<uint32_t>(tpk::mt::RandomStep(seed) >> 48);
    const Vector target = aimLocked ? aimPoint : GetAimPoint();
    const Vector from = muzzleMatrix.GetRow(3), axis = muzzleMatrix.GetRow(2);
    Vector wanted;
    float cone = kBarrelCone;
    if (ballistic) {
        shot.AimAt(&wanted, target, from, bullet.m_speed);
        cone = kLobbedBarrelCone;
    } else {
        wanted = tpk::mt::Vec3Sub(target, from);
    }
    const Vector direction = ClampToBarrel(wanted, axis, cone);
    // ClampToBarrel hands back the unit axis itself when it rejects the wanted direction, so exact
    // comparison works here. A shot that happens to line up perfectly is counted too.
    if (direction.x == Unit(axis).x && direction.y == Unit(axis).y && direction.z == Unit(axis).z) ++shotsAlongAxis;
    const Vector spreadDirection = spread > 0.0f ? tpk::mt::RandomDirectionInCone(direction, 0.0f, spread, SharedSeed()) : direction;
    const Matrix at = Facing(spreadDirection, from);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system || !bulletFactory || !system->CreateSceneObject(&at, bulletFactory, shot)) return false;
    ++shotsFired;
    return true;
}

// ---- The first-generation cannon ----

Rarari301_Cannon::Rarari301_Cannon(InitParam& param) : Rarari_WeaponBase(param) {
    // The agent needs its record before the first ChangeState, so the binding comes first; the
    // other kinds keep the same order.
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari301_Cannon::State_Idle);
}

void Rarari301_Cannon::SetStrength(float strength) {
    const float s = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    SetBullet(u"PlasmaBullet01", u"varuキャノン着弾");
    // At strength 10, s is 1 and the speed is 0.3 * 0.0225 + 0.8 = 0.80675, so strength changes it
    // very little.
    bullet.m_speed = (s + 0.1f - 0.8f) * 0.0225f + 0.8f;
    bullet.m_alive_time = 1800;
    bullet.m_damage = 40.0f * s * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    // The blast is 8.45 at strength 10 and reaches its cap of 17 at strength 200.
    bullet.m_explosion = std::min(17.0f, 0.45f * s + 8.0f);
    bullet.m_size = 3.15f;
    bullet.m_hit_size_adjust = 1.0f;
    bullet.m_hit_impulse_adjust = 1.0f;
    bullet.m_color = {0.8f, 0.2f, 3.0f, 1.0f};
    bullet.m_gravity_factor = 0.5f;
    spread = 0.1f;
    // The aim has to work with the bullet's real speed, or the barrel would be raised for a
    // different arc than the shell flies.
    aimSpeed = bullet.m_speed;
}

void Rarari301_Cannon::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    StepKind(context);
}

void Rarari301_Cannon::State_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        aiming = 0, busy = 0;
        return;
    }
    if (phase == 1 && fireTrigger) agent.ChangeState(&Rarari301_Cannon::State_Charge);
}

// Aiming begins here and stays on through the 3 seconds of charging, which gives the barrel time
// to come round before the shot.
void Rarari301_Cannon::State_Charge(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 1, ballistic = true, aimSpeed = bullet.m_speed, aiming = 1;
        PlayAt(u"varuキャノンチャージ", GetWorld().GetRow(3));
        PlayTrack(1, 1);
        return;
    }
    // Stopping the glow on leaving, and not beside the change to State_Fire, keeps it tied to the
    // state itself.
    if (phase == 2) StopTrack(1);
    if (phase == 1 && record.time > 3.0f) agent.ChangeState(&Rarari301_Cannon::State_Fire);
}

void Rarari301_Cannon::State_Fire(int32_t phase, void*, void*) {
    if (phase == 0) {
        Shot();
        PlayAt(u"varuキャノン発射", GetWorld().GetRow(3));
        return;
    }
    if (phase == 1 && record.time > 1.0f) agent.ChangeState(&Rarari301_Cannon::State_Idle);
}

void Rarari301_Cannon::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    aiming = 0, busy = 0;
    StopTracks();
    PlayTrack(2, 1);
}

// ---- The first-generation gatling ----

Rarari301_Gatling::Rarari301_Gatling(InitParam& param) : Rarari_WeaponBase(param) {
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari301_Gatling::State_Idle);
}

void Rarari301_Gatling::SetStrength(float strength) {
    const float s = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    SetBullet(u"SolidBullet02", u"varuマシンガン着弾");
    // Reduces to 0.5 * s + 1.55: 2.05 at strength 10 and 2.55 at strength 20.
    bullet.m_speed = ((s + 0.1f) * 0.5f - 0.5f) * 0.25f * 4.0f + 2.0f;
    bullet.m_alive_time = 60;
    bullet.m_damage = 2.5f * s * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    bullet.m_explosion = 0.0f;
    bullet.m_size = 0.6f;
    bullet.m_hit_impulse_adjust = 0.2f;
    bullet.m_color = {0.5f, 0.5f, 2.0f, 1.0f};
    bullet.m_gravity_factor = 0.0f;
    spread = 0.1f;
    interval = 3;
}

void Rarari301_Gatling::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    StepKind(context);
    // Follows the step, because the firing state may just have started or dropped the loop and the
    // muzzle has just been refreshed.
    if (fireLoop) fireLoop->SetPosition(muzzleMatrix.GetRow(3));
}

void Rarari301_Gatling::State_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 0, aiming = 0;
        return;
    }
    if (phase == 1 && fireTrigger) agent.ChangeState(&Rarari301_Gatling::State_WindUp);
}

void Rarari301_Gatling::State_WindUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 1, aiming = 1, ballistic = false, aimSpeed = 0.0f;
        return;
    }
    if (phase == 1 && record.time > 3.0f) agent.ChangeState(&Rarari301_Gatling::State_Fire);
}

void Rarari301_Gatling::State_Fire(int32_t phase, void*, void*) {
    if (GatlingFireStep(phase, countdown, interval, fireLoop, u"varuマシンガン"))
        agent.ChangeState(&Rarari301_Gatling::State_CoolDown);
}

// Aiming ends after 3 seconds, and the weapon then drifts back to rest. It stays busy until
// State_Idle is entered after 5 seconds.
void Rarari301_Gatling::State_CoolDown(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (record.time > 3.0f) aiming = 0;
    if (record.time > 5.0f) agent.ChangeState(&Rarari301_Gatling::State_Idle);
}

void Rarari301_Gatling::State_Dead(int32_t phase, void*, void*) {
    if (phase == 0) aiming = 0, busy = 0;
}


// ---- The launchers' shared numbers ----

namespace rarari_weapon {

// Rockets: speed, blast, size, colour and spread grow with strength; the
// interval between rockets shrinks to 4 steps. `damageGrowth` is 0.25 for
// the first generation, 0.3 for the second.
void SetRocketStrength(BulletBase::InitParam& bullet, float s, float damageGrowth, float& spread, int32_t& interval) {
    const GameDataLink& data = GetGameData();
    bullet.m_speed = 0.1f * s + 0.5f;
    bullet.m_alive_time = 300;
    // damageGrowth counts from s = 1, where both generations deal 20. At s = 3 the first
    // generation deals 30 and the second 32.
    bullet.m_damage = ((s - 1.0f) * damageGrowth * 20.0f + 20.0f) * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    bullet.m_explosion = 0.3f * s + 5.0f;
    bullet.m_size = std::min(2.0f, 1.0f + 0.04f * s) * 5.0f;
    bullet.m_hit_size_adjust = 1.0f;
    bullet.m_hit_impulse_adjust = 1.0f;
    const float g = std::min(3.0f, 1.0f + 0.03f * s);
    bullet.m_color = {g * 1.0f, g * 0.25f, g * 0.25f, g * 1.0f};
    bullet.m_gravity_factor = 0.0f;
    spread = std::max(0.1f, 0.5f - 0.2f * s);
    // A runaway strength must not make the interval overflow.
    const float whole = std::floor(std::clamp(s, -1.0e6f, 1.0e6f));
    // Only whole steps of s count: 1.0 and 1.9 both give 30, and from s = 27 on the result stays
    // at 4.
    interval = std::max(4, 31 - static_cast<int32_t>(whole));
}

// One step of a burst: a rocket when the countdown was below 1 before it
// counted down. The countdown is never reset between bursts.
bool RocketStep(int32_t& countdown, int32_t interval) {
    // With an interval of 30, a rocket leaves on one call and the next on the 31st call after it.
    // Whatever is left at the end of a burst delays the first rocket of the next one.
    if (countdown-- < 1) {
        countdown = interval;
        return true;
    }
    return false;
}

}  // namespace rarari_weapon

// ---- The first-generation launcher ----

Rarari301_Launcher::Rarari301_Launcher(InitParam& param) : Rarari_WeaponBase(param) {
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari301_Launcher::State_Idle);
}

void Rarari301_Launcher::SetStrength(float strength) {
    SetBullet(u"RocketBullet01", u"varuビーム着弾");
    SetRocketStrength(bullet, strength / 10.0f, 0.25f, spread, interval);
}

void Rarari301_Launcher::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    StepKind(context);
}

void Rarari301_Launcher::State_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        aiming = 0, busy = 0;
        return;
    }
    if (phase == 1 && fireTrigger) agent.ChangeState(&Rarari301_Launcher::State_WindUp);
}

void Rarari301_Launcher::State_WindUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 1, aiming = 1, ballistic = false, aimSpeed = 0.0f;
        return;
    }
    if (phase == 1 && record.time > 3.0f) agent.ChangeState(&Rarari301_Launcher::State_Fire);
}

// Aiming stays on from State_WindUp, so the launcher tracks the target during the 4-second burst.
// Going back to State_Idle switches it off.
void Rarari301_Launcher::State_Fire(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (RocketStep(countdown, interval)) {
        Shot();
        PlayAt(u"varuビーム発射", muzzleMatrix.GetRow(3));
    }
    if (record.time > 4.0f) agent.ChangeState(&Rarari301_Launcher::State_Idle);
}

void Rarari301_Launcher::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    aiming = 0, busy = 0;
    StopTracks();
    // Slot 0 is the track the constructor started; it is restarted here in the other mode after
    // all three were stopped.
    PlayTrack(0, 1);
}

// ---- The second-generation cannon ----

Rarari401_Cannon::Rarari401_Cannon(InitParam& param) : Rarari_WeaponBase(param) {
    PlayClip(u"init");
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari401_Cannon::State_Idle);
}

void Rarari401_Cannon::SetStrength(float strength) {
    const float s = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    SetBullet(u"RocketBullet01", u"varuカノン着弾");
    bullet.m_speed = 10.0f;
    bullet.m_alive_time = 120;
    // Damage is the one value here that grows with strength; speed, blast, size and spread are
    // fixed.
    bullet.m_damage = 40.0f * s * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    bullet.m_explosion = 30.0f;
    bullet.m_size = 50.0f;
    bullet.m_hit_size_adjust = 0.1f;
    bullet.m_hit_impulse_adjust = 1.0f;
    bullet.m_color = {2.0f, 1.0f, 4.0f, 1.0f};
    bullet.m_gravity_factor = 0.0f;
    spread = 0.01f;
}

void Rarari401_Cannon::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    StepKind(context);
}

// Leaves aiming alone: State_Close has already switched it off together with the lock.
void Rarari401_Cannon::State_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 0;
        return;
    }
    if (phase == 1 && fireTrigger) agent.ChangeState(&Rarari401_Cannon::State_Open);
}

void Rarari401_Cannon::State_Open(int32_t phase, void*, void*) {
    if (phase == 0) {
        aimSpeed = 0.0f, busy = 1, ballistic = false, aiming = 1;
        aimLocked = 0;
        // The target is sampled once, raised by 5 units and locked, so a reference point at height
        // 2 is aimed at height 7. From here to the shot the cannon ignores where the target moves.
        // UpdateAim still wants a live target, though; without one the barrel drifts to rest.
        aimPoint = GetAimPoint();
        aimPoint.y += 5.0f;
        aimLocked = 1;
        PlayClip(u"open");
        return;
    }
    if (phase == 1 && ClipFinished()) agent.ChangeState(&Rarari401_Cannon::State_Charge);
}

void Rarari401_Cannon::State_Charge(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayAt(u"varuキャノンチャージ", muzzleMatrix.GetRow(3));
        return;
    }
    if (phase == 1 && record.time > 5.0f) agent.ChangeState(&Rarari401_Cannon::State_Fire);
}

void Rarari401_Cannon::State_Fire(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayAt(u"varuカノン発射", muzzleMatrix.GetRow(3));
        // Fired on entry, so each visit to this state gives one shot; the running phase only waits
        // a second.
        Shot();
        return;
    }
    if (phase == 1 && record.time > 1.0f) agent.ChangeState(&Rarari401_Cannon::State_Close);
}

void Rarari401_Cannon::State_Close(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayClip(u"close");
        return;
    }
    if (phase == 1 && ClipFinished()) {
        agent.ChangeState(&Rarari401_Cannon::State_Idle);
        aiming = 0, aimLocked = 0;
        // Called for its side effect: it replaces the locked point in aimPoint with a current one.
        GetAimPoint();
    }
}

void Rarari401_Cannon::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    aiming = 0, busy = 0;
    PlayTrack(1, 1);
}

// ---- The second-generation gatling ----

Rarari401_Gatling::Rarari401_Gatling(InitParam& param) : Rarari_WeaponBase(param) {
    PlayClip(u"init");
    if (model.Controller().IsInitialized()) rollSpeedVariable = model.Controller().FindVariable(u"v_roll_speed");
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari401_Gatling::State_Idle);
}

Rarari401_Gatling::~Rarari401_Gatling() {
    // Both loops are faded out over 0.25 instead of being left playing when the weapon goes away.
    if (fireLoop) fireLoop->FadeOut(0.25f);
    if (drive) drive->FadeOut(0.25f);
}

void Rarari401_Gatling::SetStrength(float strength) {
    const float s = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    SetBullet(u"SolidBullet02", u"varuガトリング着弾");
    bullet.m_speed = ((s + 0.1f) * 0.5f - 0.5f) * 0.25f * 4.0f + 2.0f;
    bullet.m_alive_time = 60;
    bullet.m_damage = s * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    bullet.m_explosion = 0.0f;
    bullet.m_size = 1.6f;
    bullet.m_hit_size_adjust = 1.0f;
    bullet.m_hit_impulse_adjust = 0.2f;
    bullet.m_color = {0.5f, 0.5f, 2.0f, 1.0f};
    bullet.m_gravity_factor = 0.0f;
    // The spread is 0.1 at s = 1 and narrows to its floor of 0.05 at s = 2.5.
    spread = std::max(0.05f, 0.1f - (s - 1.0f) / 30.0f);
    interval = 3;
}

void Rarari401_Gatling::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    StepKind(context);
    if (xgl::anm::CASController::Variable* v =
            model.Controller().IsInitialized() && rollSpeedVariable >= 0 ? model.Controller().GetVariable(rollSpeedVariable) : nullptr)
        v->floatValue = spin;
    if (fireLoop) fireLoop->SetPosition(muzzleMatrix.GetRow(3));
    const Vector at = GetWorld().GetRow(3);
    // Close to 1 counts as standing still. The handle is emptied after the fade starts, so the
    // fade is asked for once and a new spin-up starts a new sound.
    if (spin < 1.01f) {
        if (drive) drive->FadeOut(0.25f);
        drive = {};
        return;
    }
    if (!drive || !drive->IsPlaying()) drive = PlayAt(u"varuガトリング駆動", at);
    if (drive) {
        drive->SetPosition({at.x, at.y, at.z, 1.0f});
        // The control value follows the spin: 0 at a spin of 1 and 0.5 at a spin of 3.
        drive->SetControl((spin - 1.0f) * 0.25f);
    }
}

void Rarari401_Gatling::State_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 0;
        PlayClip(u"standby");
        return;
    }
    if (phase == 1 && fireTrigger) agent.ChangeState(&Rarari401_Gatling::State_SpinUp);
}

void Rarari401_Gatling::State_SpinUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 1, aiming = 1, ballistic = false, aimSpeed = 0.0f;
        return;
    }
    if (phase != 1) return;
    spin = std::min(kSpinMost, spin + kSpinStep);
    // The change depends on time, not on the spin reached, so State_Fire sets the full spin itself
    // on entry.
    if (record.time > kSpinUpTime) agent.ChangeState(&Rarari401_Gatling::State_Fire);
}

void Rarari401_Gatling::State_Fire(int32_t phase, void*, void*) {
    if (phase == 0) spin = kSpinMost;
    if (GatlingFireStep(phase, countdown, interval, fireLoop, u"varuガトリング発射"))
        agent.ChangeState(&Rarari401_Gatling::State_SpinDown);
}

// Ends by spin, not by time. Aiming stops once the spin is below 3, so the weapon already returns
// to rest while the barrels run down.
void Rarari401_Gatling::State_SpinDown(int32_t phase, void*, void*) {
    if (phase != 1) return;
    spin -= kSpinStep;
    if (aiming && spin < 3.0f) aiming = 0;
    if (spin < kSpinRest) {
        spin = kSpinRest;
        agent.ChangeState(&Rarari401_Gatling::State_Idle);
    }
}

void Rarari401_Gatling::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    aiming = 0, busy = 0;
    PlayTrack(1, 1);
}

// ---- The second-generation launcher ----

Rarari401_Launcher::Rarari401_Launcher(InitParam& param) : Rarari_WeaponBase(param) {
    PlayClip(u"init");
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari401_Launcher::State_Idle);
}

void Rarari401_Launcher::SetStrength(float strength) {
    SetBullet(u"RocketBullet01", u"varuビーム着弾");
    SetRocketStrength(bullet, strength / 10.0f, 0.3f, spread, interval);
}

void Rarari401_Launcher::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    StepKind(context);
}

void Rarari401_Launcher::State_Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        busy = 0;
        return;
    }
    if (phase == 1 && fireTrigger) agent.ChangeState(&Rarari401_Launcher::State_Open);
}

void Rarari401_Launcher::State_Open(int32_t phase, void*, void*) {
    if (phase == 0) {
        aimSpeed = 0.0f, busy = 1, ballistic = false, aiming = 1;
        PlayClip(u"open");
        return;
    }
    if (phase == 1 && ClipFinished()) agent.ChangeState(&Rarari401_Launcher::State_Aim);
}

// A second's pause between the open clip and the first rocket, during which the aim set up in
// State_Open keeps closing in.
void Rarari401_Launcher::State_Aim(int32_t phase, void*, void*) {
    if (phase == 1 && record.time > 1.0f) agent.ChangeState(&Rarari401_Launcher::State_Fire);
}

void Rarari401_Launcher::State_Fire(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (RocketStep(countdown, interval)) {
        Shot();
        PlayAt(u"varuビーム発射", muzzleMatrix.GetRow(3));
    }
    if (record.time > 4.0f) agent.ChangeState(&Rarari401_Launcher::State_Close);
}

void Rarari401_Launcher::State_Close(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayClip(u"close");
        return;
    }
    // Aiming holds until the close clip has ended, and the weapon turns back to rest only after
    // that.
    if (phase == 1 && ClipFinished()) {
        agent.ChangeState(&Rarari401_Launcher::State_Idle);
        aiming = 0;
    }
}

void Rarari401_Launcher::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    aiming = 0, busy = 0;
    PlayTrack(1, 1);
}

// ---- The shield ----

Rarari401_Shield::Rarari401_Shield(InitParam& param) : Rarari_WeaponBase(param) {
    // Has to be set before Attach, which reads it when it tags the bodies.
    tagBodies = 1;
    PlayClip(u"init");
    agent.Bind(this, &record);
    agent.ChangeState(&Rarari401_Shield::State_Waiting);
}

void Rarari401_Shield::Update(const xgs::game::UpdateContext& context) {
    Rarari_WeaponBase::Update(context);
    // The shield has no muzzle: it aims with its own frame.
    muzzleMatrix = GetWorld();
    UpdateAim(muzzleMatrix);
    StateMachine::Step(record, context);
}

// The shield waits for the walker's encounter and does not look at the fire trigger, so fire
// requests have no effect on it.
void Rarari401_Shield::State_Waiting(int32_t phase, void*, void*) {
    if (phase == 1 && owner && owner->encountered) agent.ChangeState(&Rarari401_Shield::State_Raised);
}

// Once raised, the shield keeps turning towards the target; there is no way back to State_Waiting
// from here.
void Rarari401_Shield::State_Raised(int32_t phase, void*, void*) {
    if (phase == 0) aiming = 1, ballistic = false, aimSpeed = 0.0f;
}

void Rarari401_Shield::State_Dead(int32_t phase, void*, void*) {
    if (phase != 0) return;
    // With aiming off, UpdateAim lets the shield sink back to its rest angles over the following
    // steps.
    aiming = 0, busy = 0;
    PlayTrack(1, 1);
}
