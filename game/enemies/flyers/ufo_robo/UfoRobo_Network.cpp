// UfoRobo: the mission order, the reaction to hits (push, sparks), the fall
// as a ragdoll at zero durability, and how the peers hold the robot in step:
// the authority's periodic record and the events that carry its fire
// decisions, steps, attacks, pushes and hits.
#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/flyers/FlyerParts.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
namespace ph = pal::physics;

namespace {

// A 64-bit state in its 32-bit form where it fits.
void WriteWide(tpk::SerialStream& stream, uint64_t value) {
    // The value is judged as signed, so a state with all bits set is -1 and takes the short form;
    // the reader widens it back to the same 64 bits. The two outermost 32-bit values take the long
    // form. Readers use ReadInt for either.
    const int64_t v = static_cast<int64_t>(value);
    if (v >= -0x7FFFFFFFll && v <= 0x7FFFFFFEll)
        stream.WriteInt(static_cast<int32_t>(v));
    else
        stream.WriteInt64(v);
}

// A part of the hit drawn from the global generator; -1 without parts.
int32_t RandomPart(const DamageInfo& d) {
    // Draws from the global seed, so choosing a part does not advance seed1 or seed2.
    const int32_t count = static_cast<int32_t>(d.parts.Count());
    if (count <= 0) return -1;
    return tpk::mt::RandomInt(xgs::GlobalRandomSeed(), 0, count);
}

Vector PartPosition(const DamageInfo& d, int32_t part) {
    // Without a part the hit's own position stands in, so callers can pass the -1 from RandomPart
    // straight on.
    return part >= 0 ? d.parts[static_cast<size_t>(part)].position : d.position;
}

Vector PartDirection(const DamageInfo& d, int32_t part) {
    if (part < 0) return {0.0f, 1.0f, 0.0f, 0.0f};
    const Vector n = d.parts[static_cast<size_t>(part)].normal;
    return {n.x, n.y, n.z, 0.0f};
}

Vector ClampLength(Vector v, float most) {
    // Keeps the direction and shortens only what is too long: (30, 0, 0) with a limit of 10 is
    // scaled by a third to (10, 0, 0).
    const float l = tpk::mt::Vec3Length(v);
    if (l > most && l > 0.0f) v = tpk::mt::Vec3Scale(v, most / l);
    return v;
}

}  // namespace

bool UfoRobo::Online() const { return IsOnlineMode(); }

void UfoRobo::InitOnline() {
    // Robots made together spread their periodic records over the steps.
    static uint8_t s_created = 0;
    // The whole state is reset first; the fields set below would be lost if this came later.
    online = UfoRoboOnlineState{};
    // Each new robot starts one count further on. Serialize sends on multiples of 40 and 90, so a
    // robot that starts at 1 sends its first record one call earlier than one that starts at 0.
    // The static counter wraps from 255 to 0.
    online.syncCounter = s_created++;
    // The target is the robot's own position and counts as reached, so there is nothing to steer
    // towards until a record arrives.
    online.steering.target = GetPosition();
    online.steering.arrived = 1;
    online.steering.arrivalRadius = 1.0f;
    online.steering.maxCorrection = -1.0f;
    online.wasCopy = 1;
    // Each stream copies seed2 as it stands at that moment. NextBehaviour runs in between, so the
    // order of these four lines decides where both streams start.
    online.cruiseStream = seed2;
    NextBehaviour();
    online.strafeStream = seed2;
    NextBehaviour();
}

void UfoRobo::PlaySe(int32_t index, const Vector& at) {
    // An index outside the presets or a preset without a cue is silently skipped, so callers need
    // no test of their own.
    if (index < 0 || static_cast<size_t>(index) >= sePresets.presets.size() || !sePresets.presets[index].HasCue()) return;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (!player) return;
    xgl::anm::SoundPlaybackHandle handle = player->Play3D(sePresets.presets[index], at);
    // Presets 2 and 3 are the ones played by Die and ActionWreck. Only the latest of these sounds
    // is held in deathSound.
    if (index == 2 || index == 3) deathSound = handle;
}

// ---- Orders ----

bool UfoRobo::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::MissionCommand && payload) {
        const int32_t order = *static_cast<const int32_t*>(payload);
        // Order 0 asks for the change of form and ends here, without reaching the base class.
        // Orders 1 and 2 go on to it after their work.
        if (order == 0) {
            if (durability > 0.0f) ChangeAction(&UfoRobo::ActionTransform);
            return true;
        }
        if (order == 1) {
            // This order skips the transform, the fall and the landing. The form is changed before
            // the action, so that the walking state is set when ActionWalkIdle starts.
            EnterWalkingForm();
            ChangeAction(&UfoRobo::ActionWalkIdle);
            xgl::anm::CASController& controller = model.Controller();
            if (controller.IsInitialized() && mainLayer >= 0) {
                controller.PlayIndex(mainLayer, clips[kStand], 0);
                if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = 1.0f;
            }
            orderedToWalk = true;
        } else if (order == 2) {
            orderedToWalk = true;
        }
    }
    return GameObjectBase::OnMessage(code, payload);
}

bool UfoRobo::IsDamageable(const DamageInfo&) { return !IsAction(&UfoRobo::ActionTransform); }

// ---- Damage ----

void UfoRobo::OnDamageReaction(DamageInfo& d) {
    // At zero durability the first call starts the death, and deathDone makes later hits do
    // nothing.
    if (durability <= 0.0f) {
        if (!deathDone) Die(d);
        return;
    }
    ++hitsTaken;
    const bool record = Online() && !(d.flags & kFlagNoNetRecord);
    // The velocities are noted before any impulse, so that Accumulate further down can compare
    // them with the ones after the push.
    if (record) {
        online.push.referenceA = flyers::BodyLinearVelocity(flying);
        online.push.referenceB = flyers::BodyAngularVelocity(flying);
    }
    const int32_t q = RandomPart(d);
    const Vector at = PartPosition(d, q);
    ph::RigidBody* body = flying.GetBody();
    // Without a body the mass counts as 1, so lastPush still gets a usable value although nothing
    // is pushed.
    const float m = body ? body->GetMass() : 1.0f;
    // A radius above this small limit marks a blast; anything else is a direct hit. For a unit
    // normal the blast's impulse is ((radius - 5) * 0.5 + 5) * 0.1 times the mass, so a radius of
    // 15 gives 1.0 times the mass and a radius of 5 gives 0.5.
    if (d.radius > 1e-6f) {
        // A blast pushes along the struck part and away from its centre.
        const Vector j = tpk::mt::Vec3Scale(PartDirection(d, q), ((d.radius - 5.0f) * 0.5f + 5.0f) * m * 0.1f);
        lastPush = j;
        if (body) {
            body->Activate();
            body->ApplyPointImpulse(xgs::havok::ToPhysics(j), xgs::havok::ToPhysics(at));
        }
        Vector x = tpk::mt::Vec3Sub(body ? xgs::havok::FromPhysics(body->GetPosition()) : GetPosition(), d.position);
        x.w = 0.0f;
        const float length = tpk::mt::Vec3Length(x);
        // The second push goes away from the blast's centre at five times the strength of the
        // first. If the body sits exactly on the centre there is no direction, and the push is
        // left out.
        if (length > 0.0f && body) {
            x = tpk::mt::Vec3Scale(x, 5.0f * tpk::mt::Vec3Length(j) / length);
            body->ApplyLinearImpulse(xgs::havok::ToPhysics(x));
        }
    } else {
        Vector v = tpk::mt::Vec3Scale(d.direction, 0.004f);
        v.w = 0.0f;
        const float length = tpk::mt::Vec3Length(v);
        // The push depends on the share of full durability that was lost: 20 out of 1000 gives a
        // length of 4. From 50 out of 1000 upwards the limit of 10 below applies. A negative
        // amount is taken as 0, so it cannot pull the robot towards the shot.
        if (length > 0.0f && maxDurability > 0.0f) v = tpk::mt::Vec3Scale(v, std::max(0.0f, 200.0f * d.amount / maxDurability) / length);
        v = ClampLength(v, 10.0f);
        // For a direct hit this is stored before the mass is multiplied in, while the blast branch
        // stores its impulse with the mass included.
        lastPush = v;
        v = tpk::mt::Vec3Scale(v, m);
        if (body) {
            body->Activate();
            body->ApplyPointImpulse(xgs::havok::ToPhysics(v), xgs::havok::ToPhysics(at));
            // The push at the hit point also makes the body spin, and this one at its centre adds
            // speed only. Together they change the velocity by 2.25 times the vector, so a length
            // of 4 adds a speed of 9.
            body->ApplyLinearImpulse(xgs::havok::ToPhysics(tpk::mt::Vec3Scale(v, 1.25f)));
        }
        PlaySe(1, GetPosition());
    }
    if (record) {
        // Only noted here. UpdateOnline sends the gathered push, so several hits before its next
        // run share one event.
        online.push.Accumulate(flyers::BodyLinearVelocity(flying), flyers::BodyAngularVelocity(flying));
        online.pushPending = 1;
    }
    // Blasts stop here: they make no sparks and are not added to the hit batch.
    if (d.radius > 1e-6f) return;
    ++sparksSpawned;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnMetalSparks(PartPosition(d, d.parts.Count() > 0 ? 0 : -1), PartDirection(d, d.parts.Count() > 0 ? 0 : -1),
                                  d.direction, hitEffectFactor * d.amount);
    if (record) online.hits.AddHit(d, 0, GetWorld(), maxDurability, 10.0f, 0);
}

void UfoRobo::Die(DamageInfo& d) {
    // Set before anything else, so that a further hit cannot start the death again.
    deathDone = true;
    const int32_t q = RandomPart(d);
    const Vector at = PartPosition(d, q), direction = PartDirection(d, q);
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    if (effects) effects->SpawnExplosion(at, direction, 3.0f, 1.0f);
    ph::World* world = ragdoll.GetWorld();
    const size_t count = ragdoll.GetBodyCount();
    // The wreck meets the world but not itself.
    const uint32_t filter = (ragdoll.GetSystemGroup() << 16) | 0x426u;
    for (size_t i = 0; i < count; ++i)
        if (ph::RigidBody* part = ragdoll.GetBody(i).rigidBody.Get()) part->SetCollisionFilterInfo(filter);
    // A robot without ragdoll bodies skips the physics, but still gets its sounds, explosions and
    // the change to ActionDown.
    if (count > 0) {
        ragdoll.ActivateRigidBody(world, &ragdoll.GetBody(0), form == kFlying ? RagdollController::kNoPropagate : 0);
        // The wreck takes over the speed of the flying body, which is still in the world at this
        // point; ActionDown removes it.
        ragdoll.AddLinearVelocity(flyers::BodyLinearVelocity(flying));
        // Gives a small spin to either side. A draw of 0.75 becomes 0.05, and the impulse is then
        // 3 times the mass around a random axis.
        const float a = 0.2f * tpk::mt::RandomFloat(seed1) - 0.1f;
        const Vector axis = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, ufo_robo::kPi, xgs::GlobalRandomSeed());
        if (ph::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get()) {
            first->ApplyAngularImpulse(xgs::havok::ToPhysics(tpk::mt::Vec3Scale(axis, a * first->GetMass() * 60.0f)));
            // Kept at half precision.
            first->SetLinearDamping(0.6015625f);
            first->SetAngularDamping(0.6015625f);
        }
        for (size_t i = 0; i < count; ++i)
            if (ph::RigidBody* part = ragdoll.GetBody(i).rigidBody.Get()) part->SetRestitution(0.0f);
        // Half as many draws as there are struck parts, but at least one: five parts give two
        // draws. A part can be drawn twice. With no parts the first draw returns -1 and ends the
        // loop.
        const int32_t n = std::max(1, static_cast<int32_t>(d.parts.Count()) / 2);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t p = RandomPart(d);
            if (p < 0) break;
            RagdollController::Body* hit = ragdoll.FindBody(d.parts[static_cast<size_t>(p)].body.Get());
            // A struck body that is not part of the ragdoll is passed over.
            if (!hit) continue;
            ragdoll.ActivateRigidBody(world, hit, RagdollController::kCut | RagdollController::kNoPropagate);
            // Only a direct hit pushes the part it cuts. The impulse grows with the part's mass,
            // so light and heavy parts gain the same speed.
            if (d.radius <= 1e-6f)
                if (ph::RigidBody* part = hit->rigidBody.Get())
                    part->ApplyPointImpulse(xgs::havok::ToPhysics(tpk::mt::Vec3Scale(d.direction, part->GetMass() * 0.04f)),
                                            xgs::havok::ToPhysics(PartPosition(d, p)));
        }
    }
    if (form == kWalking) {
        PlaySe(2, GetPosition());
        if (effects) effects->SpawnLargeExplosion(at, direction, 0.75f, 2.0f);
    } else {
        // The flying form uses its own sound, and its explosion sits at the robot's position and
        // points down along its up axis, not at the struck part.
        PlaySe(3, GetPosition());
        if (effects) effects->SpawnLargeExplosion(GetPosition(), tpk::mt::Vec3Scale(GetWorld().GetRow(1), -1.0f), 0.75f, 2.0f);
    }
    // The change comes last because the entry of ActionDown takes away the flying body and idles
    // the guns, while the steps above still need that body's velocity.
    ChangeAction(&UfoRobo::ActionDown);
}

// ---- The peers ----

void UfoRobo::SendEventOf(int32_t kind, const tpk::SerialStream& stream, bool queued) {
    // The one gate for the events sent from here: offline robots and remote copies send nothing.
    // The senders can therefore build a stream without asking who is in charge.
    if (!Online() || IsRemoteCopy()) return;
    SendEvent(stream, queued);
    if (kind >= 0 && kind < 7) ++eventsSent[kind];
}

void UfoRobo::SendStateSync() {
    if (!Online()) return;
    // The counter and the action are noted on copies as well, before the test below. A copy that
    // enters a fire action thus reaches the same count as its sender.
    ++online.eventCounter;
    online.lastAction = CurrentActionIndex();
    if (IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(kEventStateSync);
    WriteWide(stream, seed2);
    // ReceiveEvent reads these three into triggers 0, 1 and 2, so the order here must match the
    // order of the trigger enum.
    stream.WriteInt(triggers[kTriggerSmall].countdown);
    stream.WriteInt(triggers[kTriggerMiddle].countdown);
    stream.WriteInt(triggers[kTriggerBuster].countdown);
    stream.WriteInt8(static_cast<int8_t>(online.lastAction));
    // Only the low 8 bits travel. A count of 200 is written as -56, and the receiver's cast to
    // uint8_t makes it 200 again.
    stream.WriteInt8(static_cast<int8_t>(online.eventCounter));
    SendEventOf(kEventStateSync, stream, false);
}

void UfoRobo::SendAttack(int32_t index) {
    if (!Online()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(kEventAttack);
    // Only the index is sent, so both peers must hold the same attack table.
    stream.WriteInt(index);
    SendEventOf(kEventAttack, stream, false);
}

void UfoRobo::SendStep(const UfoRoboStepRecord& step) {
    if (!Online()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(kEventStep);
    // The clip travels as an index within the layer. The receiver checks it against its own layer
    // before use.
    stream.WriteInt(step.animation);
    stream.WriteInt(step.footFlag);
    stream.WriteFloat(step.facing);
    SendEventOf(kEventStep, stream, false);
}

void UfoRobo::SendPush() {
    tpk::SerialStream stream;
    stream.WriteInt8(kEventPush);
    flyers::WriteImpulse(stream, online.push.accumulatedA, online.push.accumulatedB);
    SendEventOf(kEventPush, stream, true);
}

void UfoRobo::SendHits() {
    if (online.hits.Count() <= 0) return;
    tpk::SerialStream stream;
    stream.WriteInt8(kEventHits);
    flyers::WriteHits(stream, online.hits, HitPointScale());
    SendEventOf(kEventHits, stream, true);
}

float UfoRobo::HitPointScale() {
    // Sender and receiver each work this out from their own model's first node, so the hit points
    // match only if both use the same model.
    if (model.Nodes().nodes.empty()) return 1.0f;
    return flyers::BoxHalfDiagonal(model.Nodes().nodes[0].halfExtents);
}

void UfoRobo::UpdateOnline() {
    if (online.pushPending) {
        online.pushPending = 0;
        // Pushes that cancelled out or moved nothing are not worth an event. The sums are cleared
        // either way.
        if (tpk::mt::Vec3Length(online.push.accumulatedA) > 0.0f || tpk::mt::Vec3Length(online.push.accumulatedB) > 0.0f)
            SendPush();
        online.push.accumulatedA = online.push.accumulatedB = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // The first step that sees a hit starts the timer, and later hits join the batch until it runs
    // out. With a batch length of 3 the event leaves on the third step after that. The batch is
    // also cleared on copies, where SendEventOf drops the event.
    if (online.hitTimer > 0) {
        if (--online.hitTimer == 0) {
            SendHits();
            online.hits.Clear();
        }
    } else if (online.hits.Count() > 0) {
        online.hitTimer = kHitBatchSteps;
    }
    if (!IsRemoteCopy()) {
        // The authority makes its own decisions, so a command left over from its time as a copy is
        // dropped.
        online.received = UfoRoboRemoteCommand{};
        if (online.wasCopy) {
            // A peer that takes over stops steering.
            online.wasCopy = 0;
            online.steering.arrived = 1;
        }
    } else {
        online.wasCopy = 1;
    }
}

bool UfoRobo::Serialize(tpk::SerialStream& stream) {
    // Counted before the tests, so a copy keeps its rhythm and goes on from there if it takes
    // over.
    const uint32_t c = ++online.syncCounter;
    if (IsRemoteCopy() || durability <= 0.0f) return false;
    uint8_t flags = 0;
    // Bits 1 and 2 stand for motion and heading, bits 4 and 8 for the plans and the guns. A count
    // of 40 gives flags of 3 and a count of 90 gives 12. On any other count nothing is written.
    if (c % 40 == 0) flags |= 1 | 2;
    if (c % 90 == 0) flags |= 4 | 8;
    if (!flags) return false;
    stream.WriteInt8(static_cast<int8_t>(flags));
    if (flags & 1) {
        stream.WriteVector3Half(flyers::BodyLinearVelocity(flying));
        stream.WriteVector3Half(GetPosition());
    }
    if (flags & 2) stream.WriteFloat(heading);
    if (flags & 4) {
        // cruiseSeed is the state the receiver redraws the plan from, and cruiseStream further
        // down is the state to go on with. Both are needed, and Deserialize reads this block in
        // exactly this order.
        WriteWide(stream, online.cruiseSeed);
        stream.WriteInt8(online.cruiseForm);
        stream.WriteInt(approachTimer);
        WriteWide(stream, online.cruiseStream);
        stream.WriteInt(strafeTimer);
        stream.WriteInt(pauseCounter);
        stream.WriteFloat(lateralSpeed);
        WriteWide(stream, online.strafeStream);
        stream.WriteInt(triggers[kTriggerWalkAttack].countdown);
        WriteWide(stream, seed2);
    }
    if (flags & 8) {
        groups[kSmall].WriteSync(stream);
        groups[kMiddle].WriteSync(stream);
    }
    return true;
}

bool UfoRobo::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f) return false;
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("UfoRobo::Deserialize( broken record )\n");
        return false;
    }
    if (flags & 1) {
        Vector v{0.0f, 0.0f, 0.0f, 0.0f}, at{0.0f, 0.0f, 0.0f, 1.0f};
        stream.ReadVector3(v);
        stream.ReadVector3(at);
        // Each block is read into locals and checked before it is applied. A break here leaves the
        // robot untouched, while a break in a later block keeps the blocks already applied.
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoRobo::Deserialize( broken motion )\n");
            return false;
        }
        v.w = 0.0f;
        // Read before the target changes. If the robot is still steering only its target is moved;
        // once it has arrived a new correction begins with Receive.
        const bool arrived = online.steering.arrived != 0;
        online.steering.target = {at.x, at.y, at.z, 1.0f};
        if (arrived) online.steering.Receive(online.steering.target, v);
        flyers::SetBodyLinearVelocity(flying, v);
    }
    if (flags & 2) {
        const float h = stream.ReadFloat();
        if (stream.IsFailed() || !std::isfinite(h)) {
            tpk::DebugPrint("UfoRobo::Deserialize( broken heading )\n");
            return false;
        }
        heading = h;
    }
    if (flags & 4) {
        const uint64_t seed = static_cast<uint64_t>(stream.ReadInt());
        const int64_t f = stream.ReadInt();
        const int64_t t = stream.ReadInt();
        const uint64_t cruise = static_cast<uint64_t>(stream.ReadInt());
        const int64_t strafe = stream.ReadInt();
        const int64_t pause = stream.ReadInt();
        const float lateral = stream.ReadFloat();
        const uint64_t strafeSeed = static_cast<uint64_t>(stream.ReadInt());
        const int64_t walk = stream.ReadInt();
        const uint64_t behaviour = static_cast<uint64_t>(stream.ReadInt());
        // All ten values are checked before the first is used, so a broken record cannot leave
        // half a plan. The form must be one of the two known ones, as it is put into form below.
        if (stream.IsFailed() || !std::isfinite(lateral) || (f != kFlying && f != kWalking)) {
            tpk::DebugPrint("UfoRobo::Deserialize( broken plans )\n");
            return false;
        }
        // The cruise plan drawn again from the authority's seed in its form.
        const int32_t kept = form;
        // The form is swapped only while the plan is drawn, so that the plan fits the sender's
        // form, and is then put back. The running stream state is restored after the redraw, which
        // starts from the plan's seed.
        form = static_cast<int32_t>(f);
        online.cruiseStream = seed;
        RedrawCruisePlan();
        form = kept;
        online.cruiseStream = cruise;
        approachTimer = static_cast<int32_t>(t);
        // A negative approach timer shows how far the sender is past zero, and the redrawn timers
        // are shortened by as much. With t = -12 a cruise timer of 300 becomes 288.
        if (t < 0) {
            cruiseTimer += static_cast<int32_t>(t);
            if (f == kFlying) driftTimer += static_cast<int32_t>(t);
        }
        strafeTimer = static_cast<int32_t>(strafe);
        pauseCounter = static_cast<int32_t>(pause);
        lateralSpeed = lateral;
        online.strafeStream = strafeSeed;
        triggers[kTriggerWalkAttack].countdown = static_cast<int32_t>(walk);
        seed2 = behaviour;
    }
    if (flags & 8) {
        groups[kSmall].ReadSync(stream);
        groups[kMiddle].ReadSync(stream);
    }
    return true;
}

bool UfoRobo::IsActionOfForm(int32_t e) const {
    // While the robot changes form, falls or lands, a state sync must not pull it back into a
    // flying action.
    if (IsAction(&UfoRobo::ActionTransform) || IsAction(&UfoRobo::ActionFall) || IsAction(&UfoRobo::ActionLand)) return false;
    if (form == kWalking || durability <= 0.0f) return false;
    // Only the flying form's actions: the walking ones and the death stages
    // never come from a state sync.
    return e >= kActionShip && e <= kActionTransform;
}

void UfoRobo::ReceiveEvent(tpk::SerialStream& stream) {
    // The start is kept because the base class has to read the event from its first value again.
    const uint64_t start = stream.Cursor();
    const int64_t head = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("UfoRobo::ReceiveEvent( broken event )\n");
        return;
    }
    // The kind was written as a signed byte, so the mask brings it back to 0 to 255.
    const int32_t kind = static_cast<int32_t>(head & 0xFF);
    if (kind < kEventStateSync) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) return;
    // The kinds up to kEventStep are decisions of the authority and only a copy obeys them. Pushes
    // and hits come later in the enum and are taken by every living robot, so the order of the
    // kinds matters.
    if (kind <= kEventStep && !IsRemoteCopy()) return;
    switch (kind) {
    case kEventStateSync: {
        const uint64_t behaviour = static_cast<uint64_t>(stream.ReadInt());
        int32_t countdowns[3];
        for (int32_t& c : countdowns) c = static_cast<int32_t>(stream.ReadInt());
        const int32_t e = static_cast<int32_t>(stream.ReadInt());
        const int64_t c = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoRobo::ReceiveEvent( broken state sync )\n");
            return;
        }
        // The seed and the countdowns are taken over even if the action itself is refused below.
        seed2 = behaviour;
        for (int32_t i = 0; i < 3; ++i) triggers[i].countdown = countdowns[i];
        if (!IsActionOfForm(e)) {
            tpk::DebugPrint("UfoRobo::ReceiveEvent( action %d is not of the form )\n", e);
            return;
        }
        const uint8_t counter = static_cast<uint8_t>(c);
        // A sync with a known counter and action is a repeat and must not restart the fire.
        const bool changed = counter != online.eventCounter || e != online.lastAction;
        if (!changed) return;
        // The fire action's entry counts the counter up to the sender's.
        online.eventCounter = static_cast<uint8_t>(counter - 1);
        // Going through ActionShip idles the three groups, so the fire action that follows can
        // request its fire.
        if (!IsAction(&UfoRobo::ActionShip)) ChangeAction(&UfoRobo::ActionShip);
        if (e != kActionShip) bodyAgent.ChangeAction(static_cast<uint32_t>(e));
        return;
    }
    case kEventAttack: {
        const int64_t index = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoRobo::ReceiveEvent( broken attack )\n");
            return;
        }
        // Only one command is held, so a newer attack or step replaces the one before it. The
        // command is stored here, not carried out.
        online.received = UfoRoboRemoteCommand{};
        online.received.action = kActionAttack;
        online.received.value = static_cast<int32_t>(index);
        return;
    }
    case kEventStep: {
        const int64_t animation = stream.ReadInt();
        const int64_t foot = stream.ReadInt();
        const float facing = stream.ReadFloat();
        if (stream.IsFailed() || !std::isfinite(facing)) {
            tpk::DebugPrint("UfoRobo::ReceiveEvent( broken step )\n");
            return;
        }
        const xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer);
        // Without a layer or its record the count is 0, and every step is refused.
        const int64_t clipsOnLayer = layer && layer->record ? layer->record->animationCount : 0;
        if (animation < 0 || animation >= clipsOnLayer) {
            tpk::DebugPrint("UfoRobo::ReceiveEvent( step animation %lld outside the layer )\n", static_cast<long long>(animation));
            return;
        }
        online.received = UfoRoboRemoteCommand{};
        online.received.action = kActionStep;
        online.received.value = static_cast<int32_t>(animation);
        // Any foot value other than 0 becomes 1, the only two values ChooseWalk tests for.
        online.received.step = {static_cast<int32_t>(animation), foot != 0 ? 1 : 0, facing};
        return;
    }
    case kEventPush: {
        Vector linear, angular;
        if (!flyers::ReadImpulse(stream, linear, angular)) {
            tpk::DebugPrint("UfoRobo::ReceiveEvent( broken push )\n");
            return;
        }
        ph::RigidBody* body = flying.GetBody();
        if (!body) return;
        // The event carries a change of velocity, which is added to what this peer's body has now.
        // The sum is clamped, so repeated pushes cannot build up speed without limit.
        const Vector v = ClampLength(tpk::mt::Vec3Add(flyers::BodyLinearVelocity(flying), linear), kPushClamp);
        const Vector w = ClampLength(tpk::mt::Vec3Add(flyers::BodyAngularVelocity(flying), angular), kPushClamp);
        body->Activate();
        body->SetLinearVelocity({v.x, v.y, v.z, 0.0f});
        body->SetAngularVelocity({w.x, w.y, w.z, 0.0f});
        return;
    }
    case kEventHits: {
        std::vector<flyers::RemoteHit> hits;
        if (!flyers::ReadHits(stream, HitPointScale(), hits, "UfoRobo::ReceiveEvent")) return;
        const Matrix& m = GetWorld();
        // These hits only make sparks; no durability is taken here. Points and directions arrive
        // in the robot's own space and are turned by its current matrix. The damage is a share of
        // full durability, so 0.05 of 1000 counts as 50 before the effect factor.
        for (const flyers::RemoteHit& h : hits) {
            ++sparksSpawned;
            if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
                effects->SpawnMetalSparks(Vector::Transform(h.point, m), Vector::Transform(h.normal, m), Vector::Transform(h.push, m),
                                          h.damage * maxDurability * hitEffectFactor);
        }
        return;
    }
    default:
        return;
    }
}
