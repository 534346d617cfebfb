/*
 * Turns the online state of insects into stream items and applies received state back to them. A
 * copy's movement goes through FollowWalker, which hands the foot point to the walker control and
 * writes its answer into the clinging body, falling back on ShowOwnMotion when no usable velocity
 * came. Hits travel as WriteHits with ReadHits, or in short form as WriteLightHit with
 * ReadLightHit. Neither form sends the range or the damage format, so both ends must use equal
 * ones. RecordImpulses fills a ring of pushes that ReplayImpulses later plays on a ragdoll.
 */
#include "game/enemies/insects/InsectNetSync.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/InsectBase.h"

namespace insectnet {

using tpk::mt::Quaternion;
using tpk::mt::Vector;

namespace {

// Multiplies the vector as a row by the upper three rows of the matrix. The translation row is
// left out and w is 0, so moving the object does not change a normal; any scale in the matrix
// stays in the result.
Vector ToWorldDirection(const Vector& v, const tpk::mt::Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

}  // namespace

Vector UpOf(const Quaternion& q) {
    Vector up{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::QuatRotateVec3(up, {0.0f, 1.0f, 0.0f, 0.0f}, q);
    return up;
}

int32_t TimerClass(int32_t timer) {
    if (timer >= 41) return 0;
    if (timer >= 11) return 1;
    if (timer >= 1) return 2;
    return 3;
}

// Pulls the timer only as far as the class needs: for class 1, a timer of 60 becomes 40, 25 stays
// and 3 rises to 10. Class 2 only caps, so 30 becomes 10 but 0 stays 0. Any other value leaves the
// timer alone.
void ApplyTimerClass(int32_t timerClass, int32_t& timer) {
    switch (timerClass) {
        case 1: timer = std::clamp(timer, 10, 40); break;
        case 2: timer = std::min(timer, 10); break;
        case 3: timer = 0; break;
        default: break;
    }
}

// The lock lasts only for this call, so the raw pointer returned does not keep the object alive;
// use it at once. A target that is not a GameObjectBase also gives null.
GameObjectBase* HeldObject(const PhantomProbe& probe) {
    tpk::ut::WeakPtr<xgs::game::SceneObject> weak = probe.target;
    xgs::game::SceneObjectHandle held = weak.Lock();
    return held ? dynamic_cast<GameObjectBase*>(held.Get()) : nullptr;
}

CaptureNote CaptureNoteFor(const InsectBase& insect, const PhantomProbe& probe, int32_t event) {
    if (event == PhantomProbe::kEventCaptured) {
        const GameObjectBase* held = HeldObject(probe);
        // An owner reports the grab even when nothing is held; a copy reports it only for an
        // existing object that is not itself a copy.
        if (insect.IsRemoteCopy() && !(held && !held->IsRemoteCopy())) return CaptureNote::kNone;
        return CaptureNote::kCapture;
    }
    if (event == PhantomProbe::kEventReleased)
        return insect.IsRemoteCopy() ? CaptureNote::kNone : CaptureNote::kRelease;
    if (event == PhantomProbe::kEventStateOnly) return CaptureNote::kRelease;
    return CaptureNote::kNone;
}

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Root of the summed squares of the box matrix's first three rows: row lengths 1, 2 and 2 give 3.
// The fallback of 1 also catches a non-finite or nearly zero box, keeping the packing scale
// usable.
float HitRange(AnimationModel& model) {
    tpm::ModelGpuData& nodes = model.Nodes();
    nodes.UpdateBounds();
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r)
        sum += nodes.box.m[r][0] * nodes.box.m[r][0] + nodes.box.m[r][1] * nodes.box.m[r][1] +
               nodes.box.m[r][2] * nodes.box.m[r][2];
    const float radius = std::sqrt(sum);
    return std::isfinite(radius) && radius > 0.001f ? radius : 1.0f;
}

Vector FootOf(const InsectBase& insect) {
    const xgs::havok::CharacterControl_Cling& cling = insect.Cling();
    const Vector up = UpOf(cling.smoothOrientation);
    return {cling.position.x - up.x * cling.radius, cling.position.y - up.y * cling.radius,
            cling.position.z - up.z * cling.radius, 1.0f};
}

void ShowOwnMotion(InsectBase& insect) {
    insect.remoteVelocitySet = 0;
    insect.remoteMoveInput = insect.input.move;
    insect.remoteSmoothedSpeed = insect.smoothedVelocity;
}

void FollowWalker(InsectBase& insect, net::WalkCharacterSyncControl& walker, float stepLength) {
    xgs::havok::CharacterControl_Cling& cling = insect.Cling();
    net::WalkSyncOutput out;
    walker.Update(out, FootOf(insect), cling.orientation, stepLength, cling.clinging != 0, cling.radius);
    // Detach is handled before attach, so if both flags arrive together the insect ends up
    // clinging.
    if (out.flags & net::WalkSyncOutput::kDetach) {
        cling.clinging = 0;
        cling.releaseSteps = 0;
        cling.fallVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    if (out.flags & net::WalkSyncOutput::kAttach) {
        cling.clinging = 1;
        cling.releaseSteps = 0;
    }
    // A velocity that is not finite counts as none, so the copy then shows its own motion.
    const bool velocity = (out.flags & net::WalkSyncOutput::kVelocity) && Finite(out.velocity);
    if (velocity) {
        insect.remoteOverride = 1;
        insect.remoteExtraVelocity = {out.velocity.x, out.velocity.y, out.velocity.z, 0.0f};
        // Added to the extra velocity already there, while remoteExtraVelocity above is replaced.
        cling.extraVelocity = {cling.extraVelocity.x + out.velocity.x, cling.extraVelocity.y + out.velocity.y,
                               cling.extraVelocity.z + out.velocity.z, cling.extraVelocity.w};
        // Tests the state after detach and attach were applied: an insect off the surface drops
        // its own fall velocity, leaving the received one to move it.
        if (!cling.clinging) {
            cling.releaseSteps = 0;
            cling.fallVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    if (out.flags & net::WalkSyncOutput::kRotation) {
        cling.orientation = out.rotation;
        // With a position in the same answer, the smoothed orientation and up axis jump along too;
        // with a rotation alone they are left as they are.
        if (out.flags & net::WalkSyncOutput::kPosition) {
            cling.smoothOrientation = out.rotation;
            cling.smoothUp = UpOf(out.rotation);
            cling.smoothUp.w = 1.0f;
        }
    }
    if ((out.flags & net::WalkSyncOutput::kPosition) && Finite(out.position)) cling.SetPosition(out.position);
    if (velocity) insect.SetRemoteVelocity(out.velocity);
    else ShowOwnMotion(insect);
}

bool WriteHits(tpk::SerialStream& stream, const net::HitSyncBuffer& hits, float range, bool floatDamage) {
    bool ok = stream.WriteInt8(static_cast<int8_t>(hits.Count()));
    for (int32_t i = 0; i < hits.Count(); ++i) {
        const net::HitSyncBuffer::Entry& hit = hits.FromOldest(i);
        // The write stands left of "&& ok", so it runs even after an earlier failure; swapping the
        // operands would skip items.
        ok = stream.WriteDirection(hit.point, range / 255.0f) && ok;
        ok = stream.WriteDirection(hit.second, 1.0f / 255.0f) && ok;
        ok = (floatDamage ? stream.WriteFloat(hit.damage) : stream.WriteInt8(net::DamageByte(hit.damage))) && ok;
    }
    return ok;
}

bool ReadHits(tpk::SerialStream& stream, const GameObjectBase& insect, float range,
              const std::function<void(const Vector&, const Vector&, float)>& spray, bool floatDamage) {
    const int64_t count = stream.ReadInt();
    if (stream.IsFailed() || count < 0) {
        tpk::DebugPrint("insect hits( broken count )\n");
        return false;
    }
    const tpk::mt::Matrix& world = insect.GetWorld();
    const int64_t taken = std::min<int64_t>(count, kMaxHits);
    for (int64_t i = 0; i < taken; ++i) {
        Vector point{0.0f, 0.0f, 0.0f, 1.0f}, normal{0.0f, 0.0f, 0.0f, 0.0f};
        stream.ReadDirection(point, range / 255.0f);
        stream.ReadDirection(normal, 1.0f / 255.0f);
        float ratio = 0.0f;
        if (floatDamage) {
            ratio = stream.ReadFloat();
        } else {
            const int64_t damage = stream.ReadInt();
            // An out-of-range byte becomes NAN so that the finite check below rejects it with the
            // other broken values. In range, 127 means the full maxDurability, and negative values
            // pass.
            ratio = damage < -127 || damage > 127 ? NAN : static_cast<float>(damage) / 127.0f;
        }
        // Hits before the broken one have already gone to spray when this returns false.
        if (stream.IsFailed() || !std::isfinite(ratio) || !Finite(point) || !Finite(normal)) {
            tpk::DebugPrint("insect hits( broken hit %d )\n", static_cast<int32_t>(i));
            return false;
        }
        point.w = 1.0f;
        spray(Vector::Transform(point, world), ToWorldDirection(normal, world), ratio * insect.maxDurability);
    }
    return true;
}

bool WriteLightHit(tpk::SerialStream& stream, const net::HitSyncBuffer& hits, float range) {
    // With no hits nothing is written at all, not even a zero.
    if (hits.Count() == 0) return false;
    bool ok = stream.WriteInt(net::PackHitDirection(hits, range));
    return stream.WriteInt8(net::DamageByte(hits.FromOldest(0).damage)) && ok;
}

bool ReadLightHit(tpk::SerialStream& stream, const GameObjectBase& insect, float range,
                  const std::function<void(const Vector&, const Vector&, float)>& spray) {
    const int64_t key = stream.ReadInt();
    const int64_t damage = stream.ReadInt();
    if (stream.IsFailed() || key < 0 || key > 255 || damage < -127 || damage > 127) {
        tpk::DebugPrint("insect light hit( broken )\n");
        return false;
    }
    Vector point;
    net::UnpackHitDirection(point, static_cast<uint8_t>(key), range);
    // No normal is sent in this form: the direction from the object's origin to the point stands
    // in, and a point at the origin takes the up axis because a zero vector cannot be normalised.
    Vector normal{point.x, point.y, point.z, 0.0f};
    if (tpk::mt::Vec3LengthSq(normal) == 0.0f) normal = {0.0f, 1.0f, 0.0f, 0.0f};
    else tpk::mt::Vec3Normalize(normal);
    const tpk::mt::Matrix& world = insect.GetWorld();
    spray(Vector::Transform(point, world), ToWorldDirection(normal, world),
          static_cast<float>(damage) / 127.0f * insect.maxDurability);
    return true;
}

void RecordImpulses(InsectBase& insect, net::ImpulseRing& ring, const DamageInfo& damage) {
    if (damage.flags & DamageFlags::Forced) return;
    const Vector position = insect.GetPosition();
    // A radius above the threshold makes the damage a blast, and its parts are then ignored. Only
    // the strength is capped; the ring gets the full radius.
    if (damage.radius > 0.000001f) {
        ring.AddBlast(damage.position, damage.radius,
                      std::min(damage.radius, InsectBase::kBlastPushCap) * InsectBase::kBlastPushScale, position);
        return;
    }
    RagdollController& ragdoll = insect.Ragdoll();
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& part = damage.parts[i];
        for (size_t b = 0; b < ragdoll.GetBodyCount(); ++b) {
            const RagdollController::Body& body = ragdoll.GetBody(b);
            if (!body.rigidBody || body.rigidBody.Get() != part.body.Get()) continue;
            // The body is stored by its index, so the replaying ragdoll must list its bodies in
            // the same order.
            ring.AddBodyHit(static_cast<int32_t>(b), part.position,
                            tpk::mt::Vec3Scale(damage.direction, InsectBase::kHitPushImpulse), position);
        }
    }
}

void ReplayImpulses(InsectBase& insect, const net::ImpulseRing& ring) {
    RagdollController& ragdoll = insect.Ragdoll();
    for (int32_t i = 0; i < ring.Count(); ++i) {
        const net::ImpulseRing::Entry& entry = ring.FromOldest(i);
        if (entry.kind == net::ImpulseRing::kBlast) {
            ragdoll.ApplyBlastImpulse(entry.point, entry.radius, entry.strength);
            continue;
        }
        // The negative test comes before the cast to size_t, and a bad entry skips only itself.
        if (entry.body < 0 || static_cast<size_t>(entry.body) >= ragdoll.GetBodyCount()) {
            tpk::DebugPrint("insect impulses( body %d outside the ragdoll )\n", entry.body);
            continue;
        }
        RagdollController::Body& body = ragdoll.GetBody(static_cast<size_t>(entry.body));
        if (!body.rigidBody || !body.IsInWorld()) continue;
        // Wakes the body before it is pushed.
        body.rigidBody->Activate();
        body.rigidBody->ApplyPointImpulse({entry.impulse.x, entry.impulse.y, entry.impulse.z, 0.0f},
                                          {entry.point.x, entry.point.y, entry.point.z, 0.0f});
    }
}

}  // namespace insectnet
