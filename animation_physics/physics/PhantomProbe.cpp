/*
 * Carries a capture from sensing through holding to letting go. Update senses while the phantom is
 * in a world, and RequestCapture asks a candidate by message; acceptance sets the target and takes
 * the phantom out of the world, which ends sensing until it is added again. Update then pulls and
 * damages the target until it is released or destroyed. The target is held weakly and locked
 * before each message, so it may vanish between steps. Deserialize repeats a peer's capture
 * through the same RequestCapture.
 */
#include "animation_physics/physics/PhantomProbe.h"

#include <cstdint>

#include "animation_physics/physics/HitQuery.h"
#include "base/math/Matrix.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/SceneObject.h"

using xgs::havok::FromPhysics;
using xgs::havok::GetGameObjectLink;
using xgs::havok::GameObjectLink;
using xgs::havok::PropertyPointer;
using xgs::havok::ToPhysics;
using SceneObjectRef = tpk::ut::SmartPtr<xgs::game::SceneObject>;

namespace {

tpk::ut::WeakPtr<xgs::game::SceneObject> WeakSelf(const xgs::game::SceneObject* object) {
    return object ? tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf())
                  : tpk::ut::WeakPtr<xgs::game::SceneObject>();
}

}  // namespace

// Releasing first means that onEvent can still run from here, so whatever userData refers to must
// outlive the probe.
PhantomProbe::~PhantomProbe() {
    Release(0);
    refused.clear();
    if (phantom && phantom->GetWorld()) phantom->GetWorld()->RemovePhantom(phantom.Get());
    phantom.Release();
    target.Reset();
}

bool PhantomProbe::Deliver(xgs::game::SceneObject* object, uint32_t code, void* data) {
    return object && object->DeliverMessage(code, data);
}

// Damage amounts and timing go back to their defaults, so an owner that wants others must set them
// after this call. The target, the sounds and the sequence are left as they are.
void PhantomProbe::Create(int32_t mode_, xgs::game::SceneObject* owner_, pal::physics::World* world_,
                          uint32_t filterWord_, float radius_) {
    if (phantom && phantom->GetWorld()) phantom->GetWorld()->RemovePhantom(phantom.Get());
    phantom = pal::physics::AabbPhantom::Create({}, filterWord_);
    mode = mode_;
    owner = owner_;
    world = world_;
    filterWord = filterWord_;
    radius = radius_;
    justCaptured = 0;
    captureDamage = 10.0f;
    holdDamage = 1.0f;
    holdInterval = 0.5f;
    holdTimer = 0.5f;
}

void PhantomProbe::Update(const tpk::mt::Vector& point, const tpk::mt::Matrix& hold, const tpk::mt::Vector* origin,
                          const float* dt) {
    // The flag therefore lasts from a capture until the next Update.
    justCaptured = 0;
    // SendDamage derives its direction from these two positions, so they must shift once per step,
    // before any damage is sent.
    previousPosition = position;
    position = point;
    GameObjectLink& link = GetGameObjectLink();
    if (phantom && phantom->GetWorld()) {
        // The box encloses the probe sphere: radius 2 at x = 10 spans 8 to 12. It gathers the
        // candidates, and the sphere is then tested against them.
        phantom->SetAabb({{point.x - radius, point.y - radius, point.z - radius, 0.0f},
                          {point.x + radius, point.y + radius, point.z + radius, 0.0f}});
        pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(radius);
        std::vector<pal::physics::WorldObject*> overlaps;
        phantom->GetOverlappingObjects(overlaps);
        std::vector<hit_query::ClosestPoint> points;
        if (sphere) {
            pal::physics::Collidable probe;
            probe.shape = sphere.Get();
            probe.transform.translation = ToPhysics(point);
            probe.filterInfo = filterWord;
            hit_query::CollectClosestPoints(probe, overlaps, points);
        }
        // Without an owner the probe has no team, and the team test below lets every object
        // through.
        const int32_t ownTeam = owner ? link.GetTeam(owner) : GameObjectLink::kNoTeam;
        for (const hit_query::ClosestPoint& p : points) {
            auto* object = PropertyPointer<xgs::game::SceneObject>(p.collidable->GetProperty(xgs::havok::kPropertyOwner));
            if (!object || !link.IsGameObject(object)) continue;
            const int32_t team = link.GetTeam(object);
            if (!(ownTeam == GameObjectLink::kNoTeam || team == GameObjectLink::kNoTeam ||
                  link.GetTeamRelation(ownTeam, team) == GameObjectLink::kHostile))
                continue;
            if (link.IsDead(object)) continue;
            pal::physics::RigidBody* body = p.collidable->GetKind() == pal::physics::ObjectKind::RigidBody
                                                ? static_cast<pal::physics::RigidBody*>(p.collidable)
                                                : nullptr;
            // A refusal moves on to the next candidate; the first acceptance ends the loop, so one
            // step captures at most one object.
            if (!RequestCapture(object, body, 0)) continue;
            if (captureSound.cueId != audio::kNoCue) link.PlaySe3D(captureSound, point);
            if (onEvent) onEvent(this, kEventCaptured, 0, userData);
            break;
        }
    }
    // A target captured just above passes this test, so it is already pulled in the same step.
    if (target.StrongCount() == 0) return;
    tpk::mt::Matrix m = hold;
    SceneObjectRef held = target.Lock();
    if (!held) return;
    if (link.IsGameObject(held.Get())) {
        // The captured object can end the hold itself: once its capture mode reads 0 it is
        // released, with no pull or damage this step.
        if (link.GetCaptureMode(held.Get()) == 0) {
            Release(0);
            return;
        }
        if (link.IsPlayer(held.Get()) && origin && world) {
            const tpk::mt::Vector at = m.GetRow(3);
            hit_query::FrontClosestRayHitCollector ray;
            world->CastRay({ToPhysics(*origin), ToPhysics(at), kWallRayFilter}, ray);
            if (ray.HasHit()) {
                const float f = ray.GetHit().fraction;
                const pal::physics::Vector4 n = ray.GetHit().normal;
                // Puts the hold point at the wall hit, pushed out along the normal. With origin x
                // 0, hold x 10, fraction 0.4 and normal x -1 the result is 4 - 0.1 = 3.9.
                m.SetRow(3, {origin->x + (at.x - origin->x) * f + n.x * kWallOffset,
                             origin->y + (at.y - origin->y) * f + n.y * kWallOffset,
                             origin->z + (at.z - origin->z) * f + n.z * kWallOffset, 1.0f});
            }
        }
    }
    // The matrix is a local, so its address is good only during the delivery.
    Deliver(held.Get(), kMessagePull, &m);
    // A null dt stops the timer but not the pull.
    holdTimer -= dt ? *dt : 0.0f;
    if (holdTimer < 0.0f) {
        // Adding the interval keeps the overshoot, so the average rate holds: a timer of 0.1 less
        // a step of 0.3 gives -0.2, then 0.3 with an interval of 0.5. A step sends at most one
        // such damage.
        holdTimer += holdInterval;
        DamageCaptured(holdDamage, 2);
        if (holdSound.cueId != audio::kNoCue) link.PlaySe3D(holdSound, point);
    }
}

// Any present capture is released first, so it is lost even when the new object is null or
// refuses. The strong reference keeps the object alive through the messages.
bool PhantomProbe::RequestCapture(xgs::game::SceneObject* object, pal::physics::RigidBody* body, int32_t remote) {
    Release(0);
    SceneObjectRef strong = object ? object->LockSelf() : SceneObjectRef();
    if (!strong) return false;
    CaptureRequest request;
    request.mode = mode;
    request.captor = WeakSelf(owner);
    request.body = body;
    request.remote = remote;
    if (Deliver(strong.Get(), kMessageCapture, &request)) {
        target = tpk::ut::WeakPtr<xgs::game::SceneObject>(strong);
        // Records which part was caught, for Serialize: the body's own index, or one of the two
        // negative values when there is none.
        if (!body) part = kNoBody;
        else if (body->HasProperty(xgs::havok::kPropertyPartIndex))
            part = static_cast<int32_t>(body->GetProperty(xgs::havok::kPropertyPartIndex));
        else part = kNoPart;
        StopProbing();
        justCaptured = 1;
        // The first hold damage comes a full interval after the capture.
        holdTimer = holdInterval;
        if (mode != kModeNoCaptureDamage) DamageCaptured(captureDamage, 1);
        return true;
    }
    const tpk::ut::WeakPtr<xgs::game::SceneObject> weak(strong);
    // A refusal costs four times the capture damage, 40 at the default 10, but once per object:
    // later refusals are free until StopProbing clears the list.
    if (!refused.count(weak.Block())) {
        SendDamage(strong.Get(), captureDamage * 4.0f, 1);
        refused.emplace(weak.Block(), weak);
    }
    return false;
}

// The owner's function runs before the object gets its message, and the target is still set during
// both. A target already destroyed causes neither; the weak pointer is just cleared.
void PhantomProbe::Release(int32_t remote) {
    if (SceneObjectRef held = target.Lock()) {
        if (onEvent) onEvent(this, kEventReleased, remote, userData);
        Deliver(held.Get(), kMessageRelease, &remote);
    }
    target.Reset();
}

// The phantom itself is kept, so the owner can add it to a world again. Objects that refused
// before can then be damaged anew.
void PhantomProbe::StopProbing() {
    if (phantom && phantom->GetWorld()) phantom->GetWorld()->RemovePhantom(phantom.Get());
    refused.clear();
}

void PhantomProbe::DamageCaptured(float amount, int32_t kind) {
    if (SceneObjectRef held = target.Lock()) SendDamage(held.Get(), amount, kind);
}

void PhantomProbe::SendDamage(xgs::game::SceneObject* object, float amount, int32_t kind) {
    DamageInfo record;
    record.parts.SetCapacity(4);
    record.attacker = WeakSelf(owner);
    record.kind = kind;
    record.amount = amount;
    // The movement of the last step times about 60: a shift of 0.1 along x gives about 6.
    record.direction = {(position.x - previousPosition.x) * 59.999996f, (position.y - previousPosition.y) * 59.999996f,
                        (position.z - previousPosition.z) * 59.999996f, record.direction.w};
    RefPair part_;
    part_.position = position;
    part_.normal = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, xgs::GlobalRandomSeed());
    SetSingle(record.parts, part_);
    Deliver(object, DamageInfo::kMessage, &record);
}

void PhantomProbe::SendCaptureEvent(int32_t value) {
    if (SceneObjectRef held = target.Lock()) Deliver(held.Get(), kMessageEvent, &value);
}

// False as well when the target is gone or is not a game object.
bool PhantomProbe::IsTargetAiActive() const {
    SceneObjectRef held = target.Lock();
    return held && GetGameObjectLink().IsGameObject(held.Get()) &&
           (held->GetRequestedFlags() & xgs::game::SceneObject::UpdateFlags::AiUpdate) != 0;
}

bool PhantomProbe::IsTargetAlive() const {
    SceneObjectRef held = target.Lock();
    return held && GetGameObjectLink().IsGameObject(held.Get()) && !GetGameObjectLink().IsDead(held.Get());
}

bool PhantomProbe::Serialize(tpk::SerialStream& stream) {
    const GameObjectLink& link = GetGameObjectLink();
    const bool dead = owner && link.IsDead(owner);
    // Advances even when no state is written below, but stands still while the owner is dead.
    if (!dead) ++sequence;
    SceneObjectRef held = target.Lock();
    const int32_t key = held ? link.GetObjectKey(held.Get()) : -1;
    if (key == -1) return false;
    const bool remote = owner && link.IsRemote(owner);
    // Deserialize reads these four values in the same order, so both must change together. An
    // owner that is dead and remote gives flags 3.
    stream.WriteInt(key);
    stream.WriteInt(part);
    stream.WriteInt(sequence);
    stream.WriteInt8(static_cast<int8_t>((dead ? 1 : 0) | (remote ? 2 : 0)));
    return true;
}

void PhantomProbe::Deserialize(tpk::SerialStream& stream) {
    // Read into 64 bits so that the range check below sees the full values before they are
    // narrowed.
    const int64_t key = stream.ReadInt();
    const int64_t receivedPart = stream.ReadInt();
    const int64_t receivedSequence = stream.ReadInt();
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("PhantomProbe::Deserialize( broken state )\n");
        return;
    }
    const GameObjectLink& link = GetGameObjectLink();
    const bool ownerDead = owner && link.IsDead(owner);
    // With the owner dead on both sides the state is ignored.
    if (ownerDead && (flags & 1)) return;
    // A state between two copies of another machine's objects is not ours
    // to apply.
    if ((flags & 2) && owner && link.IsRemote(owner)) return;
    if (receivedPart < kNoPart || receivedPart > kMaxPart || key < INT32_MIN || key > INT32_MAX ||
        receivedSequence < INT32_MIN || receivedSequence > INT32_MAX) {
        tpk::DebugPrint("PhantomProbe::Deserialize( part %lld out of range )\n", static_cast<long long>(receivedPart));
        return;
    }
    // An equal number is accepted, an older one is not: with 7 here, a received 5 leaves target
    // and sequence alone, though the event at the end is still sent.
    if (receivedSequence >= sequence) {
        sequence = static_cast<int32_t>(receivedSequence);
        xgs::game::SceneObject* object = link.FindObjectByKey(static_cast<int32_t>(key));
        SceneObjectRef held = target.Lock();
        // Asking again for the object already held would release it and capture it anew.
        if (object && (!held || held.Get() != object)) {
            if (receivedPart < 0) {
                RequestCapture(object, nullptr, 1);
            } else if (pal::physics::RigidBody* body = link.FindBodyByKey(object, static_cast<int32_t>(receivedPart))) {
                RequestCapture(object, body, 1);
            }
        }
    }
    // RequestCapture sends no captured event itself, so the owner hears of a peer's capture here.
    if (!ownerDead && onEvent) onEvent(this, target.StrongCount() > 0 ? kEventCaptured : kEventStateOnly, 0, userData);
}
