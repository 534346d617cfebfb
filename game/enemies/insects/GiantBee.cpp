/*
 * Runs a flying insect from construction to ragdoll death. Update turns the control input into
 * action changes and, in flight, into a body velocity that drives a pendulum, whose swing tilts
 * the model and feeds the fly animation variables. The actions get phase 0 on entry and phase 1
 * while they run. They choose the clip and set locomotionFlags, which decide what Update lets the
 * input do, while needle fire and lift-off come from events inside the clips. Damage hooks pick a
 * flinch, the ragdoll or death, and in online mode leave records in beeNet. The flying and
 * ragdollStarted flags tie these paths together, so each way out of flight or limpness has to
 * clear its flag.
 */
#include "game/enemies/insects/GiantBee.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Rotation.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantBeeVolley.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/HumanBase.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

const Vector GiantBee::kBloodColour{0.75f, 1.5f, 0.25f, 0.75f};
const Vector GiantBee::kDeathBloodColour{0.75f, 1.5f, 0.25f, 0.5f};

// The order must match the BeeClip enum, because the enum value is the index here and in
// beeClipIndex. The damage, blow and fly-damage groups must also stay consecutive, since actions
// add a random offset to the first of a group: kFlyDamage1 + 2 is 16, "fly_damage_3".
const char16_t* const GiantBee::kBeeClipNames[kBeeClipCount] = {
    u"fly_begin",     u"fly",           u"fly_end",       u"attack_far",    u"fly_attack_far",
    u"damage_1",      u"damage_2",      u"damage_3",      u"damage_large",  u"dead",
    u"blow_damage_f", u"blow_damage_b", u"blow_damage_l", u"blow_damage_r", u"fly_damage_1",
    u"fly_damage_2",  u"fly_damage_3",  u"fly_damage_large", u"wakeup",    u"encount_angry"};
const char16_t* const GiantBee::kFlyVariableNames[kFlyVariableCount] = {u"v_fly_x", u"v_fly_y", u"v_fly_z"};
const char16_t* const GiantBee::kBlownNodes[3] = {u"kosi", u"siri1", u"siri2"};

namespace {

// One of three or four from one draw, by the top bits of the new state.
int32_t BeeChoice3(uint64_t r) { return static_cast<int32_t>(((r >> 32) * 3) >> 32); }
int32_t BeeChoice4(uint64_t r) { return static_cast<int32_t>(r >> 62); }

// v turned by the inverse of q.
Vector BeeUnrotate(const Quaternion& q, const Vector& v) {
    // For a unit quaternion the matrix rows are the turned axes, so the three dot products are v's
    // components along them. That equals multiplying by the transpose, which is the inverse of a
    // rotation.
    Matrix m;
    Matrix::FromQuaternion(m, q);
    return {tpk::mt::Vec3Dot(v, m.GetRow(0)), tpk::mt::Vec3Dot(v, m.GetRow(1)), tpk::mt::Vec3Dot(v, m.GetRow(2)), 0.0f};
}

}  // namespace

GiantBee::GiantBee(InitParam& param) : InsectBase(param) {
    // This comes before the early returns and the clip lookup, because the array has no
    // initializer of its own and PlayBee takes a negative index to mean a missing clip.
    for (int32_t& index : beeClipIndex) index = -1;
    m_document = GetParameterDocument();
    pendulum.push = {0.0f, kPendulumPull, 0.0f, 0.0f};
    pendulum.length = kPendulumLength;
    pendulum.inertia = kPendulumKeep;
    // The base removed itself when a key of its own was missing.
    if (IsRemoving()) return;
    // Everything below reads these keys, so a document lacking one ends the setup here, with no
    // actions registered and no level set.
    if (!ReadBeeParameters(m_document)) return;

    LookupBeeAnimations();
    reactions.Initialize(&Model().Controller(), u"random_reaction", m_document.FindValue(kKeyRandomReactionTable));
    beeAgent.Bind(&stateRecord, this);
    RegisterActions();

    damageSoundCooldown = 0;
    // The random start spreads the first wing sounds of bees created together.
    wingSoundTimer = tpk::mt::RandomIntOf(NextObjectRandom(), 0, 240);
    damageSe = PresetOf(m_document, kKeyDamageSe);
    damageEffectSe = PresetOf(m_document, kKeyDamageEffectSe);
    deadSe = PresetOf(m_document, kKeyDeadSe);
    deadBloodSe = PresetOf(m_document, kKeyDeadBloodSe);
    flySe = PresetOf(m_document, kKeyFlySe);
    needleRecord.m_hit_se = PresetOf(m_document, kKeyNeedleHitSe);

    FindWakeNode(m_document.GetString(kKeyWakeUpNode));
    Model().GetMabEntry(&muzzle, kLocatorMuzzle);

    bloodScale = m_document.GetFloat(kKeyBloodScale, 1.0f);
    levelBloodFactor = 1.0f;

    const Vector at = GetPosition();
    pendulum.anchor = at;
    // The bob starts at rest just below the anchor. EnterFlightMode places it again at the full
    // pendulum length before it is used for a pose.
    pendulum.current = pendulum.previous = {at.x, at.y - 1.0f, at.z, 1.0f};
    tiltBlend = 0.0f;

    ResetMoveBounds(kBoundsMarginBee);
    if (const tpk::TpoValue* settings = m_document.FindValue(kKeyChangeModelParam))
        Model().ApplyMaterialSettings(settings);
    // Needs m_document, since durability and the custom bullet settings are read from it.
    SetLevel(kReferenceLevel);
    if (IsOnlineMode()) InitSyncState();
}

GiantBee::~GiantBee() = default;

bool GiantBee::ReadBeeParameters(const tpk::TpoDocument& document) {
    // The flight AI's keys are checked here too, so a bee that gets through construction has them
    // all. The two optional keys are left out, and their users look them up with FindValue.
    return RequireKeys(document,
                       {kKeyDamageSe, kKeyDamageEffectSe, kKeyDeadSe, kKeyDeadBloodSe, kKeyFlySe, kKeyNeedleHitSe,
                        kKeyWakeUpNode, kKeyBloodScale, kKeyRandomReactionTable, kKeyMoveSpeedUp, kKeyAiSetting,
                        kKeyFlySpeedBase, kKeyFlySpeedUp, kKeyFlySpeedMax, kKeyFlySideMoveSpeed, kKeyFlyAngle},
                       u"GiantBee::GiantBee");
}

void GiantBee::LookupBeeAnimations() {
    xgl::anm::CASController& controller = Model().Controller();
    using Callback = xgl::anm::CASController::Event::Callback<GiantBee>;
    controller.SetEventCallback(kEventFire, tpk::ut::MakeShared<Callback>(this, &GiantBee::OnFireEvent));
    controller.SetEventCallback(kEventFlightStart, tpk::ut::MakeShared<Callback>(this, &GiantBee::OnFlightStartEvent));
    const int32_t layer = GetMainLayer();
    // Without an initialized controller all indices stay -1. Clips then count as missing and end
    // at once, and UpdateFlightPose writes no variables.
    if (!controller.IsInitialized()) return;
    if (layer >= 0)
        for (int32_t i = 0; i < kBeeClipCount; ++i)
            beeClipIndex[i] = controller.GetAnimationIndex(layer, kBeeClipNames[i], false);
    for (int32_t i = 0; i < kFlyVariableCount; ++i) flyVariable[i] = controller.FindVariable(kFlyVariableNames[i]);
}

void GiantBee::RegisterActions() {
    // Only motion actions belong in this table. AiWander and AiHunt run on aiRecord, so a motion
    // change does not disturb them.
    stateRecord.table.AddMethods<GiantBee>(
        this, {&GiantBee::ActionTakeOff, &GiantBee::ActionFly, &GiantBee::ActionLanding, &GiantBee::ActionAttackFar,
               &GiantBee::ActionFlyAttackFar, &GiantBee::ActionEncount, &GiantBee::ActionFlinch,
               &GiantBee::ActionFlyFlinch, &GiantBee::ActionBlown, &GiantBee::ActionWakeUp, &GiantBee::ActionDead});
}

void GiantBee::SetLevel(float level) {
    const float divisor = SafeLevel(level, "GiantBee::SetLevel");
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float p = data.GetPlayerCountFactor();

    // Scales the blood drawn per point of damage: 1.9 at level 5, 1 at level 10, 0.55 at level 20,
    // falling towards 0.1 for very high levels. The level is a divisor here, hence the value from
    // SafeLevel.
    levelBloodFactor = (1.0f / (0.1f * divisor) - 1.0f) * 0.9f + 1.0f;
    maxDurability = level / kReferenceLevel * m_document.GetFloat(kKeyDurability, kDefaultDurability) *
                    factors.durability * p;
    // Setting the level also refills durability, so calling this on a wounded bee heals it fully.
    durability = maxDurability;

    const GiantBeeNeedleStats stats = GiantBeeVolley::Needles(level, type, factors.attack, p);
    needleRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    // The needle record is prepared once per level, and FireNeedles copies it for each volley. A
    // change of level therefore affects later volleys only.
    GiantBeeVolley::FillRecord(needleRecord, stats, m_document.FindValue(kKeyCustomBulletParam));
    needleCount = stats.count;
}

// ---- Update and flight ----

Vector GiantBee::BodyVelocity() const {
    const pal::physics::RigidBody* body = Cling().GetBody();
    return body ? xgs::havok::FromPhysics(body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

void GiantBee::SetVelocity(const Vector& velocity) {
    pal::physics::RigidBody* body = Cling().GetBody();
    if (!body) return;
    // A sleeping body is not simulated, so it is woken before it gets the new speed.
    body->Activate();
    body->SetLinearVelocity({velocity.x, velocity.y, velocity.z, 0.0f});
}

void GiantBee::Update(const xgs::game::UpdateContext& context) {
    InsectBase::Update(context);
    --damageSoundCooldown;
    if (reactions.GetLayer() >= 0) {
        reactions.SetGroup(GetLiveTarget() ? 1 : 0);
        reactions.Update(1.0f);
    }
    // Commands count only while the running action grants kFree, which keeps take-off, attacks and
    // flinches from being cut short by input. If both command bytes are set on the ground, the
    // attack is requested last.
    if (locomotionFlags & kFree) {
        if (input.commands[0] && !flying) beeAgent.ChangeAction(&GiantBee::ActionTakeOff);
        if (input.commands[1])
            beeAgent.ChangeAction(flying ? &GiantBee::ActionFlyAttackFar : &GiantBee::ActionAttackFar);
    }
    // Walking clears the flight state every step, so no tilt from the last flight stays on the
    // model after EndFlight.
    if (!flying) {
        freeMotion = 0;
        Cling().manualMotion = 0;
        modelTilt = tpk::mt::kIdentityQuaternion;
        return;
    }
    freeMotion = 1;
    Cling().manualMotion = 1;
    Vector v = BodyVelocity();
    // The fall applies to every flying step, even in actions without kMoves, such as a flinch.
    v.y -= kFall;
    if (locomotionFlags & kMoves) {
        // The damping gives the vertical speed a limit: with climb held it settles near 47.5 units
        // per second upwards, without it near 23.8 downwards.
        v.y = (v.y + (input.commands[0] ? kClimb : 0.0f)) * kVerticalKeep;
        const Vector forward = GetWorld().GetRow(2);
        // The heading is 0 when the bee faces +z. At a quarter turn towards +x, a forward input of
        // (0, 0, 1) becomes the world direction (1, 0, 0).
        const float heading = std::atan2(forward.x, forward.z);
        const float c = std::cos(heading), s = std::sin(heading);
        const float dx = input.move.x * c + input.move.z * s;
        const float dz = -input.move.x * s + input.move.z * c;
        // Closing 1 % of the gap per step makes steering sluggish: after 60 steps about 45 % of a
        // change in the wanted speed is reached.
        v.x += (dx - v.x) * kSteer;
        v.z += (dz - v.z) * kSteer;
    }
    // A flying copy steers toward the owner's last reported point.
    if (IsOnlineMode() && IsRemoteCopy() && !beeNet.steering.arrived) v = beeNet.steering.StepBee(v, *this);
    // Once the bee is dead, flight no longer overwrites the body's velocity.
    if (!IsDead()) SetVelocity(v);

    Cling().up = {0.0f, 1.0f, 0.0f, 1.0f};
    if (locomotionFlags & kTurns) Cling().Turn(smoothedTurn);

    // The anchor must move before the pendulum steps, and the pose comes last. The bob trailing
    // behind the moved anchor is what leans the body.
    if (const pal::physics::RigidBody* body = Cling().GetBody()) pendulum.anchor = xgs::havok::FromPhysics(body->GetPosition());
    pendulum.anchor.w = 1.0f;
    pendulum.UpdateFrame();
    // The tilt reaches full strength about ten steps after the flight began, so the model does not
    // snap into it.
    tiltBlend = std::min(tiltBlend + kTiltBlendStep, 1.0f);
    UpdateFlightPose();
}

void GiantBee::UpdateFlightPose() {
    modelTilt = pendulum.TurnTowards({0.0f, -1.0f, 0.0f, 0.0f}, tiltBlend);
    Quaternion frame;
    Quaternion::Multiply(frame, Cling().smoothOrientation, modelTilt);
    // Speed is converted to units per step, so 30 units per second becomes 0.5. From 60 upwards
    // the vector is cut to length 1, which keeps each animation variable between -1 and 1.
    const Vector perStep = tpk::mt::Vec3Scale(BodyVelocity(), 1.0f / 60.0f);
    Vector local = BeeUnrotate(frame, perStep);
    if (tpk::mt::Vec3LengthSq(local) > 1.0f) tpk::mt::Vec3Normalize(local);
    xgl::anm::CASController& controller = Model().Controller();
    if (!controller.IsInitialized()) return;
    const float values[kFlyVariableCount] = {local.x, local.y, local.z};
    for (int32_t i = 0; i < kFlyVariableCount; ++i)
        if (xgl::anm::CASController::Variable* variable =
                flyVariable[i] >= 0 ? controller.GetVariable(flyVariable[i]) : nullptr)
            variable->floatValue = values[i];
}

void GiantBee::EnterFlightMode() {
    // Both the flight-start event and ActionFly call this. The second call must do nothing, or it
    // would reset a pendulum that is already swinging.
    if (flying) return;
    flying = 1;
    Cling().clinging = 0;
    Vector centre = GetPosition();
    if (const pal::physics::RigidBody* body = Cling().GetBody()) centre = xgs::havok::FromPhysics(body->GetPosition());
    centre.w = 1.0f;
    // The bob hangs along the bee's own down axis, and equal current and previous points mean it
    // starts without speed.
    const Vector down = tpk::mt::Vec3Scale(GetWorld().GetRow(1), -kPendulumLength);
    pendulum.anchor = centre;
    pendulum.current = pendulum.previous = {centre.x + down.x, centre.y + down.y, centre.z + down.z, 1.0f};
    tiltBlend = 0.0f;
}

void GiantBee::EndFlight() {
    flying = 0;
    freeMotion = 0;
    Cling().manualMotion = 0;
}

// ---- Attacks ----

Vector GiantBee::AimPointOf(GameObjectBase* target) const {
    // The target must not be null; FireNeedles asks only when GetLiveTarget returned one.
    if (dynamic_cast<HumanBase*>(target)) return target->GetPosition();
    return target->GetReferencePoint();
}

void GiantBee::FireNeedles(uint16_t seed) {
    Matrix at = GetWorld();
    // Without a muzzle locator the needles start from the bee's own position.
    if (muzzle.locator) muzzle.GetWorldMatrix(at);
    const Vector from = at.GetRow(3);
    // Working on a copy puts the current team into this volley and leaves the shared record as
    // SetLevel filled it.
    BulletBase::InitParam record = needleRecord;
    record.m_team = team;
    Vector aim;
    // Stays null without a live target, so Aim gets no point and has only the bee's world matrix
    // to go by.
    const Vector* aimPoint = nullptr;
    if (GameObjectBase* target = GetLiveTarget()) {
        aim = AimPointOf(target);
        aimPoint = &aim;
    }
    const Vector direction = GiantBeeVolley::Aim(record, from, aimPoint, GetWorld());
    // Counts the volley even when there is no System to create needles in; needlesMade then stays
    // as it was.
    ++volleys;
    if (xgs::game::System* system = xgs::game::System::GetInstance())
        needlesMade += GiantBeeVolley::Fire(*system, record, from, direction, needleCount, seed);
}

void GiantBee::OnFireEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // The seed is drawn here and not in FireNeedles, so a caller that already holds a seed can
    // fire with it without advancing seed1.
    FireNeedles(static_cast<uint16_t>(NextObjectRandom() >> 48));
}

void GiantBee::OnFlightStartEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    EnterFlightMode();
    // Both flags are set at once instead of waiting for the next Update, so the take-off speed
    // acts on a body already under manual motion. ActionTakeOff grants no kMoves, so until
    // ActionFly starts only the fall slows it, by 14.4 units per second over 60 steps.
    freeMotion = 1;
    Cling().manualMotion = 1;
    SetVelocity(tpk::mt::Vec3Scale(GetWorld().GetRow(1), kTakeOffSpeed));
}

// ---- Motion actions ----

void GiantBee::PlayBee(BeeClip clip, float speed) {
    const int32_t index = beeClipIndex[clip];
    // Remembered for Done(), so an action whose clip is missing moves on instead of waiting for an
    // end that never comes.
    playedMissing = index < 0;
    PlayMain(index, speed, xgl::anm::CASController::kPlayRestart);
}

void GiantBee::ActionTakeOff(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayBee(kFlyBegin);
    } else if (phase == 1 && Done()) {
        beeAgent.ChangeAction(&GiantBee::ActionFly);
    }
}

void GiantBee::ActionFly(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Usually the take-off clip's event has already done this. The call covers a clip that is
        // missing or has no such event.
        EnterFlightMode();
        locomotionFlags = kAll;
        PlayBee(kFly);
        return;
    }
    if (phase != 1) return;
    // The test uses the value before the decrement, so a timer of 90 sounds on the 92nd call. It
    // counts only while this action runs, not during attacks or flinches.
    if (wingSoundTimer-- < 0) {
        wingSoundTimer = 90 + tpk::mt::RandomIntOf(NextObjectRandom(), 0, 30);
        PlayAt(flySe, GetPosition());
    }
    if (TouchedGround()) beeAgent.ChangeAction(&GiantBee::ActionLanding);
}

void GiantBee::ActionLanding(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Flight ends before the clip plays, so from the next Update on the bee is handled as a
        // walker.
        EndFlight();
        locomotionFlags = 0;
        PlayBee(kFlyEnd);
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

// Fires nothing itself: the volley comes from the fire event in the clip, so a missing clip ends
// the attack without needles.
void GiantBee::ActionAttackFar(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = kTurns;
        PlayBee(kAttackFar);
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantBee::ActionFlyAttackFar(int32_t phase, void*, void*) {
    if (phase == 0) {
        // kMoves keeps steering and climbing alive during the shot. Leaving out kFree blocks new
        // commands until ActionFly is back.
        locomotionFlags = kTurns | kMoves;
        PlayBee(kFlyAttackFar);
    } else if (phase == 1 && Done()) {
        beeAgent.ChangeAction(&GiantBee::ActionFly);
    }
}

void GiantBee::ActionEncount(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        // The result is unused, but the draw advances seed1, and dropping it would shift every
        // later random choice of this bee.
        NextObjectRandom();
        PlayBee(kEncountAngry, 0.5f + tpk::mt::RandomUnitOf(NextObjectRandom()));
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantBee::ActionFlinch(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        // Picks among the first three damage clips, never kDamageLarge, whereas the draw of four
        // in ActionFlyFlinch includes kFlyDamageLarge.
        PlayBee(static_cast<BeeClip>(kDamage1 + BeeChoice3(NextObjectRandom())));
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantBee::ActionFlyFlinch(int32_t phase, void* a, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayBee(static_cast<BeeClip>(kFlyDamage1 + BeeChoice4(NextObjectRandom())));
        const DamageInfo* damage = static_cast<const DamageInfo*>(a);
        // A flinch started without damage data plays the clip only.
        if (!damage) return;
        // Knock-back: the hit's push, no faster than its share of the bee's
        // strength allows; the pendulum's bob swings with it.
        const Vector push = damage->direction;
        const float pushLength = tpk::mt::Vec3Length(push);
        // A hit worth 10 % of full durability allows 0.1 * 2.5 * 60 = 15 units per second. With a
        // push of length 20 the bee leaves at 15, with one of length 8 at 8.
        const float share = maxDurability > 0.0f ? damage->amount / maxDurability * 2.5f * 60.0f : 0.0f;
        const float speed = std::min(share, pushLength);
        // The old velocity only bends the direction; the length is replaced by the capped speed.
        Vector v = tpk::mt::Vec3Add(BodyVelocity(), push);
        if (tpk::mt::Vec3LengthSq(v) > 0.0f) tpk::mt::Vec3SetLength(v, speed);
        SetVelocity(v);
        if (pushLength <= 0.0f) return;
        Vector kick = push;
        tpk::mt::Vec3SetLength(kick, speed * 0.06f);
        const Vector middle = tpk::mt::Vec3Scale(tpk::mt::Vec3Add(pendulum.anchor, pendulum.current), 0.5f);
        const Vector rope = tpk::mt::Vec3Sub(pendulum.current, pendulum.anchor);
        // The rope points from anchor to bob, so a negative product means the hit landed on the
        // anchor's half. The kick is then reversed, and the body tips the other way.
        if (tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(damage->position, middle), rope) < 0.0f) kick = tpk::mt::Vec3Scale(kick, -1.0f);
        // Only the previous point moves, which adds the kick to the gap between it and the current
        // one, and so to the swing. OnStagger gets the kick back from this same difference.
        pendulum.previous = tpk::mt::Vec3Sub(pendulum.previous, kick);
        return;
    }
    if (phase != 1) return;
    if (Done())
        beeAgent.ChangeAction(&GiantBee::ActionFly);
    else if (TouchedGround())
        beeAgent.ChangeAction(&GiantBee::ActionLanding);
}

void GiantBee::ActionBlown(int32_t phase, void* a, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        const DamageInfo* damage = static_cast<const DamageInfo*>(a);
        const bool blast = damage && damage->radius > 0.000001f;
        const int32_t pick = BeeChoice4(NextObjectRandom());
        // The offset picks a blow clip at random; it does not follow the direction of the blast.
        // Hits without a radius come here when the bee is already limp, and play an air flinch
        // clip.
        PlayBee(static_cast<BeeClip>((blast ? kBlowF : kFlyDamage1) + pick));
        if (blast) {
            // Read before the walking body leaves the world, then handed to the ragdoll so that
            // the bee keeps its momentum.
            const Vector velocity = BodyVelocity();
            StandAtWakeNode();
            // A second blast on a limp bee must not start the ragdoll again or remove the body
            // twice.
            if (!ragdollStarted) {
                BeginRagdoll(kBlownNodes, 3);
                pal::physics::RigidBody* body = Cling().GetBody();
                if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body);
                Ragdoll().SetBodiesVelocity(velocity);
            }
        }
        StartTunnelGuard();
        return;
    }
    if (phase != 1) return;
    const float time = stateRecord.time;
    // Tested before the settled check, so a ragdoll that comes to rest only after this time still
    // ends in flight and not in the wake-up.
    if (time > kBlownFlyAgain) {
        // Recovers in the air: the walking body takes the limp body's place.
        EndRagdoll();
        beeAgent.ChangeAction(&GiantBee::ActionFly);
        return;
    }
    if (RagdollSettled(time)) {
        beeAgent.ChangeAction(&GiantBee::ActionWakeUp);
        return;
    }
    GuardRagdoll();
}

void GiantBee::ActionWakeUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        EndFlight();
        // Undoes the removal in ActionBlown, so the walker has a simulated body again.
        BodyIntoWorld();
        Ragdoll().ResetBodyModes();
        // While this flag is set, OnStagger sends every hit to ActionBlown and a new blast cannot
        // start the ragdoll.
        ragdollStarted = 0;
        PlayBee(kWakeUp);
        StandAtWakeNode();
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void GiantBee::ActionDead(int32_t phase, void*, void*) {
    if (!StartOrRunDeath(phase, deadSe, deadBloodSe)) return;
    // A bee killed while already limp keeps its present motion and gets no extra tilt or upward
    // throw.
    if (!ragdollStarted) {
        const Matrix& world = GetWorld();
        BeginRagdoll(nullptr, 0);
        // Each tilt lies between -0.2 and 0.2 radians, about 11 degrees to either side, so deaths
        // do not all look alike.
        const float forwardTilt = tpk::mt::RandomUnitOf(NextObjectRandom()) * 0.4f - 0.2f;
        const float sideTilt = tpk::mt::RandomUnitOf(NextObjectRandom()) * 0.4f - 0.2f;
        Quaternion rotation;
        Quaternion::Multiply(rotation, tpk::mt::QuatAxisAngle(world.GetRow(2), forwardTilt),
                             tpk::mt::QuatAxisAngle(world.GetRow(0), sideTilt));
        Ragdoll().ApplyRotation(rotation);
        Ragdoll().AddLinearVelocity(tpk::mt::Vec3Add(BodyVelocity(), tpk::mt::Vec3Scale(world.GetRow(1), 9.0f)));
    }
    PlayBee(kDead);
    SprayDeathBlood();
}

// ---- Reactions ----

void GiantBee::OnDamageReaction(DamageInfo& damage) {
    InsectBase::OnDamageReaction(damage);
    if (IsOnlineMode()) insectnet::RecordImpulses(*this, beeNet.impulses, damage);
    // Both flags are read after the base call, so a ragdoll or death that began during it is
    // already taken into account.
    if (ragdollStarted) PushRagdoll(damage);
    if (IsDead()) ActivateHitPartBodies(damage, [] { return uint8_t{1}; });
}

void GiantBee::OnStagger(const DamageInfo& damage) {
    // The actions take an untyped pointer, which forces the cast; those that use it read it as
    // const.
    DamageInfo* hit = const_cast<DamageInfo*>(&damage);
    if (damage.radius > 0.000001f || ragdollStarted) {
        beeAgent.ChangeAction(&GiantBee::ActionBlown, hit);
        MarkReaction(damage, kReactionBlown);
    } else if (flying) {
        // The lines after the change rely on phase 0 of ActionFlyFlinch having run inside
        // ChangeAction. They measure the velocity and kick it produced, to keep them for the
        // network.
        const Vector before = pendulum.previous;
        beeAgent.ChangeAction(&GiantBee::ActionFlyFlinch, hit);
        beeNet.knockBack = BodyVelocity();
        beeNet.kick = tpk::mt::Vec3Sub(before, pendulum.previous);
        MarkReaction(damage, kReactionAirFlinch);
    } else {
        beeAgent.ChangeAction(&GiantBee::ActionFlinch, hit);
        MarkReaction(damage, kReactionGroundFlinch);
    }
    PlayDamageSoundPaced(damageSe);
}

void GiantBee::OnKilled(const DamageInfo& damage) {
    beeAgent.ChangeAction(&GiantBee::ActionDead, const_cast<DamageInfo*>(&damage));
}

void GiantBee::OnHitEffect(const DamageInfo& damage) {
    const RefPair* part = PickHitPart(damage);
    if (part && SprayHitBlood(part->position, part->normal, damage.amount))
        RecordHitForSync(damage, static_cast<int32_t>(part - &damage.parts[0]));
}

void GiantBee::OnEncount() {
    // Limited to standing and walking, so the angry clip cannot interrupt an attack, a flinch or
    // flight.
    if (elapsedTime > kEncountAge && (IsRunning(&InsectBase::ActionStand) || IsRunning(&InsectBase::ActionWalk)))
        beeAgent.ChangeAction(&GiantBee::ActionEncount);
}

// ---- Blood ----

bool GiantBee::SprayHitBlood(const Vector& position, const Vector& direction, float amount) {
    // With a blood scale of 1, a hit of 100 gives 15 at level 10 and 8.25 at level 20. The result
    // tells OnHitEffect whether blood was really made.
    return SprayHitBloodOf(position, direction, amount * levelBloodFactor * bloodScale * 0.15f, kBloodColour, 2.0f,
                           damageEffectSe) > 0.0f;
}

// The level factor is left out here, so death blood depends on the blood scale alone.
void GiantBee::SprayDeathBlood() { SprayRagdollBlood(seed1, kDeathBloodColour, bloodScale * 5.0f); }
