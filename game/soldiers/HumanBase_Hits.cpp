// Hit reactions, the ragdoll and getting up again.
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/HumanBase.h"

namespace {

using tpk::mt::Vector;

// A radius above this makes a hit a blow: it can knock down and throw, and ThrowRagdoll takes the
// radius as its force.
constexpr float kBlowThreshold = 0.000001f;
constexpr int32_t kRelationFriendly = 1;
constexpr int32_t kRelationHostile = 2;
// Dark red, fully opaque.
const Vector kHumanBloodColour{0.45f, 0.02f, 0.02f, 1.0f};

float HitsLength(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The next global draw's high word.
uint64_t HitsDrawHigh() { return tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 32; }

// An angle uniform on the unit grid of [-limit, limit].
float HitsDrawAngle(float limit) {
    // The draw becomes a whole number from 0 to 9999, and the factor stretches 9999 to just about
    // 1, so both ends of the range can come up. A unit of 0 gives -limit.
    const float unit = static_cast<float>((10000ull * HitsDrawHigh()) >> 32) * 0.00010001f;
    return unit * 2.0f * limit - limit;
}

// Three small turns about x, y and z drawn within [-limit, limit].
tpk::mt::Quaternion HitsRandomTurn(float limit) {
    tpk::mt::Quaternion q{0.0f, 0.0f, 0.0f, 1.0f};
    // Separate declarators fix the order of the draws as x, y, z. As arguments of one call their
    // order would be left to the compiler, and the same seed could give different turns.
    const float ax = HitsDrawAngle(limit), ay = HitsDrawAngle(limit), az = HitsDrawAngle(limit);
    tpk::mt::QuatPreRotateX(q, ax);
    tpk::mt::QuatPreRotateY(q, ay);
    tpk::mt::QuatPreRotateZ(q, az);
    return q;
}

// Without a team manager the relation is 0, which is neither friendly nor hostile.
int32_t HitsRelation(TeamID from, TeamID to) {
    const TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->GetRelation(from, to) : 0;
}

}  // namespace

// Besides answering, it updates friendlyHitReset: a blow from a team that is not hostile sets it,
// any other accepted blow clears it. A riding human takes no damage from anyone.
bool HumanBase::IsDamageable(const DamageInfo& damage) {
    const bool blow = damage.radius > kBlowThreshold;
    if (damage.attackerTeam != kNoTeam && team != kNoTeam &&
        HitsRelation(damage.attackerTeam, team) != kRelationHostile) {
        if (blow) friendlyHitReset = true;
    } else {
        // Invulnerability is tested just on this branch, so hits from teams that are not hostile
        // pass even while it lasts.
        if (invulnerable > 0) return false;
        if (blow) friendlyHitReset = false;
    }
    return !agent.IsRunning(&HumanBase::Ride);
}

// Holds back friendly knock-downs of players alone. Non-players, hits without a team, relations
// other than friendly and the player's own blasts are let through.
bool HumanBase::KnockDownAllowed(const DamageInfo& damage) const {
    if (!IsPlayer() || damage.attackerTeam == kNoTeam || team == kNoTeam) return true;
    if (HitsRelation(damage.attackerTeam, team) != kRelationFriendly) return true;
    if (damage.attacker.UnsafeObject() == static_cast<const xgs::game::SceneObject*>(this)) return true;
    // Friendly blows knock players down at difficulties 3 and 4; a value outside the table counts
    // as not allowed.
    static constexpr bool kByDifficulty[5] = {false, false, false, true, true};
    const int32_t difficulty = GetGameData().GetDifficulty();
    return difficulty >= 0 && difficulty < 5 && kByDifficulty[difficulty];
}

// Reads durability as it stands, so the damage must be taken off before this call for a killing
// hit to get the death reaction.
void HumanBase::OnDamageReaction(DamageInfo& damage) {
    lastReaction = 0;
    if (!(damage.amount > 0.0f)) return;
    const bool dead = durability <= 0.0f;
    if (dead) {
        // A body already in Ragdoll gets no second death cry, but a further blow can still throw
        // it below.
        if (!agent.IsRunning(&HumanBase::Ragdoll)) {
            PlayVoice(3);
            agent.ChangeAction(&HumanBase::Ragdoll);
            lastReaction |= kReactedDied;
        }
    } else {
        if (damage.amount > 0.1f) HitEffects(damage);
        MarkReaction(damage, 0x1, 0);
        // The hit slows both the smoothed and the wanted velocity; scaling one alone would let the
        // other restore the speed. A factor of 0.5 halves them.
        smoothedVelocity = {smoothedVelocity.x * damage.factor, smoothedVelocity.y * damage.factor,
                            smoothedVelocity.z * damage.factor, smoothedVelocity.w};
        worldTargetVelocity = {worldTargetVelocity.x * damage.factor, worldTargetVelocity.y * damage.factor,
                               worldTargetVelocity.z * damage.factor, worldTargetVelocity.w};
        const float limit = maxDurability > 0.0f ? damage.amount / maxDurability * 10.0f : 2.0f;
        // Strength follows the share of full durability lost, held within 0.3 and 2. Of 200, a hit
        // of 5 gives 0.25 and is raised to 0.3, 30 gives 1.5, and 50 gives 2.5 and is cut to 2.
        const float e = std::fmin(std::fmax(limit, 0.3f), 2.0f);
        // A weaker hit neither lowers the running reaction nor prolongs its hold.
        if (e > smallMotor.level) {
            smallMotor.level = e;
            smallMotor.hold = 4;
        }
    }
    // A captured human is not thrown, as its captor decides where the body goes. The branch
    // returns, so a blow skips the flinch and the push below.
    if (damage.radius > kBlowThreshold && !guardedHit && captureState == 0) {
        if (!agent.IsRunning(&HumanBase::Ragdoll) && KnockDownAllowed(damage)) {
            if (!dead) PlayVoice(1);
            agent.ChangeAction(&HumanBase::Ragdoll);
            lastReaction |= kReactedKnockedDown;
        }
        ThrowRagdoll(damage);
        MarkReaction(damage, 0x2, lastReaction & 0x7);
        return;
    }
    if (!guardedHit && hitReactionCooldown == 0) {
        if (!dead) PlayVoice(0);
        hitReactionCooldown = 30;
        lastReaction |= kReactedFlinch;
    }
    if (ragdollActive) {
        Vector v = damage.direction;
        const float length = HitsLength(v);
        // Growth is logarithmic and starts at a length of 80, where the logarithm is zero: 160
        // gives ln 2 * 10, about 6.9, and shorter directions push nothing. The turn limit below
        // reaches its cap of 0.2 at a push of 20.
        const float scaled = length > 0.0f ? std::fmax(std::log(length * 0.0125f) * 10.0f, 0.0f) : 0.0f;
        v = length > 0.0f ? Vector{v.x / length * scaled, v.y / length * scaled, v.z / length * scaled, 0.0f}
                          : Vector{0.0f, 0.0f, 0.0f, 0.0f};
        ragdoll.AddLinearVelocity(v);
        ragdoll.ApplyRotation(HitsRandomTurn(std::fmin(scaled * 0.01f, 0.2f)));
        lastReaction |= kReactedPushed;
    }
    MarkReaction(damage, (lastReaction & kReactedPushed) ? 0x4 : 0, lastReaction & 0x7);
}

void HumanBase::HitEffects(const DamageInfo& damage) {
    // A hit without hit entries has no point to bleed from: the blood is left out.
    const uint64_t count = damage.parts.Count();
    if (count == 0) return;
    // Spreads the draw evenly over the entries: with 4 of them, a draw of 0xC0000000 picks index
    // 3.
    const size_t index = static_cast<size_t>((count * HitsDrawHigh()) >> 32);
    const RefPair& entry = damage.parts[index];
    // Recorded before the effect helper is looked up, so the choice is kept even where no blood
    // can be spawned.
    RecordHitEffect(damage, static_cast<int32_t>(index));
    // Turns a speed per second into one per step of a sixtieth, then keeps a quarter of it.
    const Vector speed{damage.direction.x * 0.016666668f * 0.25f, damage.direction.y * 0.016666668f * 0.25f,
                       damage.direction.z * 0.016666668f * 0.25f, 0.0f};
    EffectGenUtil* util = EffectGenUtil::GetInstance();
    if (!util) return;
    switch (damage.kind) {
        case 1: {
            const Vector up{damage.direction.x, damage.direction.y + 30.0f, damage.direction.z, 0.0f};
            util->SpawnHumanBlood(entry.position, up, speed, kHumanBloodColour, 0.5f);
            break;
        }
        case 2: util->SpawnHumanBlood(entry.position, entry.normal, speed, kHumanBloodColour, 0.25f); break;
        case 3: util->SpawnHumanBlood(entry.position, entry.normal, {0, 0, 0, 0}, kHumanBloodColour, 0.5f); break;
        default: break;
    }
}

// Eight times the natural logarithm, so big blasts grow slowly: a force of 10 gives about 18.4.
// Forces of 1 or less give 0.
float HumanBase::ThrowSpeed(float force) { return force > 0.0f ? std::fmax(std::log(force) * 8.0f, 0.0f) : 0.0f; }

// The force must be above zero because it is divided by; OnDamageReaction ensures this with its
// threshold. The whole doll gets one velocity first, then the parts that were hit get impulses of
// their own.
void HumanBase::ThrowRagdoll(const DamageInfo& damage) {
    if (ragdoll.GetBodyCount() == 0) return;
    const float force = damage.radius;
    const RagdollController::Bounds bounds = ragdoll.GetBounds();
    // Aiming at the top of the bounds rather than the centre gives the throw an upward lean.
    const Vector top{bounds.centre.x, bounds.centre.y + bounds.halfExtents.y, bounds.centre.z, 0.0f};
    Vector d{top.x - damage.position.x, top.y - damage.position.y, top.z - damage.position.z, 0.0f};
    const float length = HitsLength(d);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length, 0.0f};
    // Share by which the direction is bent straight up: one half at the blast point, falling to
    // zero at a distance equal to the force. With force 10 and length 4 it is 0.3.
    const float o = (force - length) / force * 0.5f;
    d = {d.x - d.x * o, d.y + (1.0f - d.y) * o, d.z - d.z * o, 0.0f};
    const float dl = HitsLength(d);
    // Distance shapes the direction alone; the speed of the whole doll depends on nothing but the
    // force.
    const float speed = ThrowSpeed(force);
    d = dl > 0.0f ? Vector{d.x / dl * speed, d.y / dl * speed, d.z / dl * speed, 0.0f} : Vector{0, 0, 0, 0};
    ragdoll.SetBodiesVelocity(d);
    ragdoll.ApplyRotation(HitsRandomTurn(0.1f));
    for (size_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& part = damage.parts[i];
        RagdollController::Body* hit = ragdoll.FindBody(part.body.Get());
        if (!hit && part.second.Get()) hit = ragdoll.FindBody(part.second.Get());
        if (!hit || !hit->rigidBody) continue;
        Vector u{part.position.x - damage.position.x, part.position.y - damage.position.y,
                 part.position.z - damage.position.z, 0.0f};
        const float distance = HitsLength(u);
        // A part right at the blast point has no direction to be pushed in, and the division below
        // would fail.
        if (distance <= 0.0f) continue;
        const float rest = std::fmax(force - distance, 0.0f);
        // Unlike the throw, this weakens with distance: force 10 at distance 3 gives ln 7 * 8,
        // about 15.6, and parts within 1 of the edge get nothing.
        const float strength = rest > 0.0f ? std::fmax(std::log(rest) * 8.0f, 0.0f) : 0.0f;
        u = {u.x / distance * strength, u.y / distance * strength, u.z / distance * strength, 0.0f};
        hit->rigidBody->ApplyPointImpulse(xgs::havok::ToPhysics(u), xgs::havok::ToPhysics(part.position));
    }
    lastReaction |= kReactedThrown;
}

// Does nothing while the doll runs, so Ragdoll can follow Eaten without losing modes or speed.
void HumanBase::StartRagdoll() {
    if (ragdollActive) return;
    ragdollActive = true;
    pal::physics::RigidBody* capsule = walk.body.GetRigidBody();
    Vector carried{0.0f, 0.0f, 0.0f, 1.0f};
    if (capsule) {
        // Read before the capsule leaves the world, so the doll carries on with the human's
        // motion. A NaN is replaced by rest, as it would spread to every body.
        carried = xgs::havok::FromPhysics(capsule->GetLinearVelocity());
        if (std::isnan(carried.x) || std::isnan(carried.y) || std::isnan(carried.z)) carried = {0, 0, 0, 1};
        if (pal::physics::World* world = capsule->GetWorld()) world->RemoveEntity(capsule);
    }
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) ragdoll.GetBody(i).SetMode(RagdollController::kModeDynamic);
    for (size_t i = 0; i < ragdoll.GetConstraintCount(); ++i)
        ragdoll.GetConstraint(i).AddToWorld(ragdoll.GetWorld());
    ragdoll.AddLinearVelocity({carried.x, carried.y, carried.z, 0.0f});
}

void HumanBase::StopRagdoll() {
    if (!ragdollActive) return;
    ragdollActive = false;
    ReadCameraSetting();
    ragdoll.ResetBodyModes();
    pal::physics::RigidBody* capsule = walk.body.GetRigidBody();
    // StartRagdoll took the capsule out; the world test keeps it from being added twice.
    if (capsule && !capsule->GetWorld()) walk.AddToWorld();
}

// Packs group, parent index, own index and layer into one number, so that a part can ignore its
// parent. Indices must stay below 32 or they spill into the next field.
void HumanBase::SetRagdollFilters(bool selfIgnoring) {
    const uint32_t group = ragdoll.GetSystemGroup();
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        RagdollController::Body& b = ragdoll.GetBody(i);
        if (!b.rigidBody) continue;
        uint32_t filter;
        if (selfIgnoring) {
            // The same packing with 1 as both parent and own index (1024 + 32 + 6): all parts
            // share one value and so ignore each other.
            filter = group * 65536u + 1062u;
        } else {
            uint32_t parent = 0;
            for (size_t k = 0; k < ragdoll.GetBodyCount(); ++k)
                if (&ragdoll.GetBody(k) == b.parent) parent = static_cast<uint32_t>(k);
            // Body 2 with parent 1 in group 3 gives 196608 + 1024 + 64 + 6 = 197702. A body
            // without a parent in the list gets parent 0.
            filter = group * 65536u + parent * 1024u + static_cast<uint32_t>(i) * 32u + 6u;
        }
        b.rigidBody->SetCollisionFilterInfo(filter);
    }
}

// The capsule is out of the world while the doll runs; moving it along means it returns where the
// body lies.
void HumanBase::FollowRagdollWithCapsule() {
    if (!wakeupNode) return;
    const Vector at = wakeupNode->world.GetRow(3);
    if (pal::physics::RigidBody* capsule = walk.body.GetRigidBody())
        capsule->SetPosition(xgs::havok::ToPhysics(Vector{at.x, at.y, at.z, 1.0f}));
}

Vector HumanBase::RagdollAnchor(float raise) const {
    if (ragdoll.GetBodyCount() == 0) {
        const Vector p = GetPosition();
        return {p.x, p.y + raise, p.z, 1.0f};
    }
    const RagdollController::Bounds b = ragdoll.GetBounds();
    return {b.centre.x, b.centre.y + raise, b.centre.z, 1.0f};
}

void HumanBase::Ragdoll(int32_t phase, void*, void*) {
    // Read anew on each call, so a human rescued while lying there moves on to the getting-up test
    // by itself.
    const bool dead = durability <= 0.0f;
    if (phase == 0) {
        // While a capture still holds, the filters set by Eaten stay in force.
        if (captureState == 0) SetRagdollFilters(false);
        StartRagdoll();
        flags &= ~GameObjectFlags::Capturable;
        poseFlags = 0xCD;
        if (mainLayer >= 0 && plainAnimations[kDown] >= 0) {
            model.Controller().PlayIndex(mainLayer, plainAnimations[kDown], 0);
            SetMainSpeed(1.0f);
        }
        // Cleared first, so that a doll without a valid wake-up body does not keep one from an
        // earlier fall.
        wakeupRay.body = nullptr;
        if (wakeupBody >= 0 && static_cast<size_t>(wakeupBody) < ragdoll.GetBodyCount()) {
            wakeupRay.body = ragdoll.GetBody(static_cast<size_t>(wakeupBody)).rigidBody.Get();
            wakeupRay.lastPosition = xgs::havok::FromPhysics(wakeupRay.body->GetPosition());
            wakeupRay.lastPosition.w = 1.0f;
        }
        ReadCameraSetting();
        cameraAnchored = true;
        cameraAnchor = RagdollAnchor(dead ? 1.0f : 0.5f);
        cameraLookOffset.x = cameraLookOffset.y = 0.0f;
        cameraEyeOffset.x = cameraEyeOffset.y = 0.0f;
        cameraFollowRate = 0.5f;
        return;
    }
    if (phase == 2) {
        invulnerable = 180;
        StopRagdoll();
        return;
    }
    if (phase != 1) return;
    Vector correction;
    if (ragdoll.GetMode() == RagdollController::kModeKeyframed && wakeupRay.Update(correction))
        ragdoll.AddVelocityToDynamicBodies({correction.x, correction.y, correction.z, 0.0f});
    cameraAnchor = RagdollAnchor(dead ? 0.5f : 0.0f);
    FollowRagdollWithCapsule();
    const float motion = ragdoll.GetBodyCount() ? ragdoll.GetMotionSum() : 0.0f;
    // Early rising needs both 1.5 seconds on the ground and a doll that has nearly come to rest.
    const bool early = stateRecord.time > 1.5f && getUpMotionLimit > motion;
    if (stateRecord.steps > 120) invulnerable = 180;
    if (dead) {
        poseFlags |= HumanPose::NoSwim;
        if (waterReported) {
            for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
                RagdollController::Body& b = ragdoll.GetBody(i);
                if (!b.rigidBody || b.mode != RagdollController::kModeDynamic) continue;
                if (b.rigidBody->GetPosition().y >= waterSurface) continue;
                const Vector v = xgs::havok::FromPhysics(b.rigidBody->GetLinearVelocity());
                // Parts under water lose a tenth of their speed per step and are lifted by the
                // human's depth, not their own: 2 below the surface adds 2 * 0.015 * 60 = 1.8
                // upwards.
                b.rigidBody->SetLinearVelocity(xgs::havok::ToPhysics(
                    Vector{v.x * 0.9f, v.y * 0.9f + (waterSurface - GetPosition().y) * 0.015f * 60.0f, v.z * 0.9f, 0.0f}));
            }
        }
        // A fallen player stays, so that allies can still rescue it.
        if (!IsPlayer() && stateRecord.time > 30.0f) Remove();
        return;
    }
    poseFlags &= ~HumanPose::NoSwim;
    // The 30 seconds are an upper bound for a doll that keeps moving, on a slope for instance.
    if (stateRecord.time > 30.0f || early) agent.ChangeAction(&HumanBase::GetUp);
}

void HumanBase::GetUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0x2D;
        flags &= ~GameObjectFlags::Capturable;
        SetMainSpeed(1.0f);
        const tpk::mt::Matrix node = wakeupNode ? wakeupNode->world : body;
        const Vector forward = node.GetRow(2), up = node.GetRow(1);
        // The node's forward axis pointing up means the human lies on its back, which picks the
        // matching clip.
        const bool onBack = forward.y >= 0.0f;
        PlayMain(baseAnimations[onBack ? kWakeUpU : kWakeUpD]);
        const float a = smoothedAim.y;
        // Turns the node's up axis by the aim's yaw, so the angle found below is relative to the
        // aim. With a yaw of 0 and up = (1, 0, 0), b is a quarter turn.
        const float x = up.x * std::cos(a) - up.z * std::sin(a);
        const float z = up.x * std::sin(a) + up.z * std::cos(a);
        float b = (x == 0.0f && z == 0.0f) ? 0.0f : std::atan2(x, z);
        // From the back the human rises facing against that axis, hence the extra half turn.
        if (onBack) b += 3.1415927f;
        if (pal::physics::RigidBody* capsule = walk.body.GetRigidBody()) {
            const Vector at = node.GetRow(3);
            capsule->SetPosition(xgs::havok::ToPhysics(Vector{at.x, at.y, at.z, 1.0f}));
            capsule->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        }
        walk.moveVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        model.ResetNodeOverrides(GetWorld(), -1);
        if (mainLayer >= 0) model.Controller().CapturePose(mainLayer);
        invulnerable = 180;
        cameraFollowRate = 0.0f;
        turn.yawOffsetTarget = tpk::mt::WrapAngle(b);
        // Set at once instead of easing in, so the body starts the clip facing the way it lay.
        turn.yawOffset = turn.yawOffsetTarget;
        return;
    }
    if (phase == 2) {
        friendlyHitReset = false;
        ReadCameraSetting();
        return;
    }
    if (phase != 1) return;
    // Closes a hundredth of the remaining distance to 1 per step (0.01, 0.0199 and so on), so the
    // camera picks the human up again gently after phase 0 set the rate to zero.
    cameraFollowRate += (1.0f - cameraFollowRate) * 0.01f;
    // A missing wake-up clip leaves nothing playing: the human stands at once.
    if (IsMainFinished()) agent.ChangeAction(&HumanBase::Stand);
}
