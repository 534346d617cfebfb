/*
 * Builds and moves a flyer's sphere body, keeps its pendulum, lights and hum, and carries its hits
 * to the peers and back. Around a hit, NoteBefore, PushFromHit and NoteAfter measure the push;
 * FlyerSync::Step later sends it through WriteImpulse, and sends recorded hits through WriteHits.
 * On the receiving side ReadImpulse and ReadHits undo those writes, and SpawnRemoteHits turns the
 * hits into world space sparks. Writer and reader must agree on item order and on pointScale,
 * since neither is checked against the other. Most body helpers do nothing, or return zero, while
 * the flight control has no body.
 */
#include "game/enemies/flyers/FlyerParts.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Random.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/soldiers/HumanBase.h"
#include "game/vehicles/VehicleBase.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace flyers {

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;
namespace ph = pal::physics;

bool CreateSphereBody(FlyingCharacterControl& flight, const Matrix& world, const SphereBodySpec& spec) {
    // The local reference holds the shape through Create, because info carries only a plain
    // pointer to it.
    ph::Ref<ph::Shape> sphere = ph::CreateSphereShape(spec.radius);
    if (!sphere) return false;
    ph::MassProperties mass;
    ph::ComputeSphereMassProperties(spec.radius, spec.mass, mass);
    ph::RigidBodyInfo info;
    info.m_inertia[0] = mass.inertiaDiagonal.x;
    info.m_inertia[1] = mass.inertiaDiagonal.y;
    info.m_inertia[2] = mass.inertiaDiagonal.z;
    info.m_mass = spec.mass;
    info.m_shape = sphere.Get();
    info.m_motionType = ph::MotionType::Dynamic;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_gravityFactor = spec.gravityFactor;
    info.m_friction = spec.friction;
    info.m_restitution = spec.restitution;
    info.m_contactPointCallbackDelay = 0;
    CollisionFilter* filter = CollisionFilter::GetInstance();
    // A new system group per body is what sets this sphere apart from others on the same layer;
    // without a CollisionFilter instance the group falls back to 0.
    const uint32_t group = filter ? filter->GetNewSystemGroup() : 0;
    info.m_collisionFilterInfo = ph::GroupFilter::CalcFilterInfo(spec.layer, group);
    Quaternion q;
    // Rotation comes from the matrix as a quaternion and position from row 3, so any scale in the
    // world matrix does not belong here.
    Quaternion::FromMatrix(q, world);
    info.SetPlacement(xgs::havok::ToPhysics(world.GetRow(3)), xgs::havok::ToPhysics(q));
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return flight.Create(holder ? holder->GetWorld() : nullptr, info);
}

// A missing body reads as zero velocity, so NoteBefore, NoteAfter and SteerBody can use the result
// without a test of their own.
Vector BodyLinearVelocity(const FlyingCharacterControl& flight) {
    const ph::RigidBody* body = flight.GetBody();
    return body ? xgs::havok::FromPhysics(body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector BodyAngularVelocity(const FlyingCharacterControl& flight) {
    const ph::RigidBody* body = flight.GetBody();
    return body ? xgs::havok::FromPhysics(body->GetAngularVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

void SetBodyLinearVelocity(FlyingCharacterControl& flight, const Vector& v) {
    ph::RigidBody* body = flight.GetBody();
    if (!body) return;
    // Wakes the body first, since a sleeping one would not be simulated with the new velocity.
    body->Activate();
    body->SetLinearVelocity({v.x, v.y, v.z, 0.0f});
}

void AddBodyVelocities(FlyingCharacterControl& flight, const Vector& linear, const Vector& angular) {
    ph::RigidBody* body = flight.GetBody();
    if (!body) return;
    // Both velocities are read before either is written, so each sum starts from the body's state
    // on entry. This is how a push given as a change of velocity is applied on top of the present
    // motion.
    const ph::Vector4 v = body->GetLinearVelocity(), w = body->GetAngularVelocity();
    body->Activate();
    body->SetLinearVelocity({v.x + linear.x, v.y + linear.y, v.z + linear.z, 0.0f});
    body->SetAngularVelocity({w.x + angular.x, w.y + angular.y, w.z + angular.z, 0.0f});
}

// Row 2 is the forward axis: (0, 0, 1) gives 0 and (1, 0, 0) gives pi/2. A forward axis straight
// up or down has no heading and gives 0; the explicit test matters because atan2 of signed zeros
// can return pi.
float YawOf(const Matrix& world) {
    const Vector f = world.GetRow(2);
    return (f.x == 0.0f && f.z == 0.0f) ? 0.0f : std::atan2(f.x, f.z);
}

// The limit applies to the target, not to the result. With turn 0.5, scale 2 and limit 0.6 the
// target is 0.6; from bank 0 at rate 0.1 the step returns 0.06. A rate between 0 and 1 closes in
// without overshoot.
float StepBank(float bank, float turn, float scale, float limit, float rate) {
    const float target = std::clamp(turn * scale, -limit, limit);
    return bank + (target - bank) * rate;
}

// The order of the products matters: swapping them would bank or pitch about axes that yaw has
// already turned, or the reverse.
Quaternion Orientation(float yaw, float pitch, float bank) {
    const Quaternion qy = tpk::mt::QuatAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, yaw);
    const Quaternion qp = tpk::mt::QuatAxisAngle({1.0f, 0.0f, 0.0f, 0.0f}, pitch);
    const Quaternion qb = tpk::mt::QuatAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, bank);
    Quaternion out;
    Quaternion::Multiply(out, qb, qp);   // bank, then pitch
    Quaternion::Multiply(out, out, qy);  // then yaw
    return out;
}

// Sums the matrix rows weighted by m, so (0, 0, 1) returns the forward axis itself. The w of 0
// marks a direction.
Vector LocalToWorld(const Quaternion& orientation, const Vector& m) {
    Matrix r;
    Matrix::FromQuaternion(r, orientation);
    const Vector a = r.GetRow(0), b = r.GetRow(1), c = r.GetRow(2);
    return {m.x * a.x + m.y * b.x + m.z * c.x, m.x * a.y + m.y * b.y + m.z * c.y, m.x * a.z + m.y * b.z + m.z * c.z,
            0.0f};
}

// Undoes LocalToWorld by projecting on the same rows. That holds only while the rows are unit
// length and perpendicular, so the orientation must be a unit quaternion.
Vector WorldToLocal(const Quaternion& orientation, const Vector& v) {
    Matrix r;
    Matrix::FromQuaternion(r, orientation);
    return {tpk::mt::Vec3Dot(v, r.GetRow(0)), tpk::mt::Vec3Dot(v, r.GetRow(1)), tpk::mt::Vec3Dot(v, r.GetRow(2)), 0.0f};
}

Pendulum::Pendulum(float length, float damping, const Vector& pull) {
    m_motion.length = length;
    m_motion.inertia = damping;
    m_motion.push = {pull.x, pull.y, pull.z, 0.0f};
}

void Pendulum::Reset(const Vector& at) {
    m_motion.anchor = {at.x, 0.0f, at.z, 1.0f};
    // Current and previous start equal, so the first step sees no motion left over from before the
    // reset.
    m_motion.current = m_motion.previous = {at.x, -1.0f, at.z, 1.0f};
}

void Pendulum::MoveAnchor(const Vector& at) { m_motion.anchor = {at.x, at.y, at.z, 1.0f}; }

// Moving all three points by one offset keeps their differences, so the swing and its speed
// survive a jump of the body. MoveAnchor shifts the anchor alone and therefore does start a swing.
void Pendulum::Shift(const Vector& d) {
    for (Vector* p : {&m_motion.anchor, &m_motion.current, &m_motion.previous}) {
        p->x += d.x;
        p->y += d.y;
        p->z += d.z;
    }
}

void FlyerLights::Bind(tpm::ModelInstance& instance, const char16_t* material, const char16_t* colourParameter,
                       const char16_t* scrollParameter) {
    m_colour.Bind(instance, material, colourParameter);
    m_scrollParameter.Bind(instance, material, scrollParameter);
    // Only a missing colour parameter is traced; a missing scroll parameter passes silently, and
    // IsBound looks at the colour alone.
    if (m_colour.bindings.empty()) tpk::DebugPrint(u"FlyerLights::Bind( no parameter : %ls)\n", colourParameter);
    m_current = {2.0f, 2.0f, 2.0f, 1.0f};
    m_target = {2.0f, 2.0f, 2.0f, 1.0f};
    m_blend = 0.1f;
}

// Sets the present colour and leaves the target as it was, so a bright colour given here is a
// flash that Step fades back to the target.
void FlyerLights::SetColour(const Vector& colour, float blend) {
    m_current = colour;
    m_blend = blend;
}

// Each step closes the share m_blend of the remaining gap: from 4 toward 2 at 0.1 the values run
// 3.8, 3.62 and so on. The w component keeps what SetColour gave it.
void FlyerLights::Step() {
    m_scroll += kScrollStep;
    m_current.x += (m_target.x - m_current.x) * m_blend;
    m_current.y += (m_target.y - m_current.y) * m_blend;
    m_current.z += (m_target.z - m_current.z) * m_blend;
}

void FlyerLights::Apply() {
    // Both parameters restart from their base on each call. Adding to or scaling last time's
    // result would pile up from one call to the next. After 100 steps the scroll is 0.3, which
    // adds 0.21 to the second component.
    m_scrollParameter.current = m_scrollParameter.base;
    const float scroll[4] = {0.0f, kScrollScale * m_scroll, 0.0f, 1.0f};
    m_scrollParameter.Add(scroll);
    m_scrollParameter.Apply();
    m_colour.current = m_colour.base;
    const float colour[4] = {m_current.x, m_current.y, m_current.z, m_current.w};
    m_colour.Scale(colour);
    m_colour.Apply();
}

void HoverSound::Play(audio::SePreset& preset, const Vector& at) {
    ++played;
    const float position[4] = {at.x, at.y, at.z, 1.0f};
    audio::SePreset::PlayAt(&preset, position, &m_handle);
}

void HoverSound::Follow(const Vector& at) {
    // A handle that is empty or has finished playing is left alone; the hum begins again through
    // Play or Restart, not here.
    if (!m_handle || !m_handle->IsPlaying()) return;
    m_handle->position.x = at.x;
    m_handle->position.y = at.y;
    m_handle->position.z = at.z;
    // Flags the handle as changed once all three coordinates are in place.
    m_handle->dirty = 1;
}

void HoverSound::Restart(audio::SePreset& preset, const Vector& at, int32_t& timer, uint64_t& seed, int32_t first,
                         int32_t random) {
    // The draw advances the caller's seed, so each restart takes one number from that generator
    // and shifts the later draws of anything sharing it.
    timer = first + tpk::mt::RandomIntOf(tpk::mt::RandomStep(seed), 0, random);
    Play(preset, at);
}

void HoverSound::Release() { audio::ReleaseSoundPlaybackHandle(m_handle); }

void WriteImpulse(tpk::SerialStream& stream, const Vector& linear, const Vector& angular) {
    stream.WriteDirection(linear, 1.0f);
    stream.WriteDirection(angular, 1.0f);
}

// Reads in the order WriteImpulse writes. The failure state is tested once at the end, so on false
// the vectors may hold a partial result and must not be applied.
bool ReadImpulse(tpk::SerialStream& stream, Vector& linear, Vector& angular) {
    linear = angular = {0.0f, 0.0f, 0.0f, 0.0f};
    stream.ReadDirection(linear, 1.0f);
    stream.ReadDirection(angular, 1.0f);
    linear.w = angular.w = 0.0f;
    return !stream.IsFailed();
}

void WriteHits(tpk::SerialStream& stream, const net::HitSyncBuffer& hits, float pointScale) {
    const int32_t count = std::min(hits.Count(), net::HitSyncBuffer::kCapacity);
    stream.WriteInt(count);
    for (int32_t i = 0; i < count; ++i) {
        const net::HitSyncBuffer::Entry& e = hits.FromOldest(i);
        // Points are packed relative to pointScale, which comes from the model size in
        // HitPointScale. A reader using another scale would place the hits too near or too far
        // out.
        stream.WriteDirection(e.point, pointScale / 255.0f);
        stream.WriteDirection(e.second, 1.0f / 255.0f);
        stream.WriteDirection(e.direction, 1.0f);
        stream.WriteInt8(net::DamageByte(e.damage));
    }
}

bool ReadHits(tpk::SerialStream& stream, float pointScale, std::vector<RemoteHit>& out, const char* who) {
    out.clear();
    const int64_t count = stream.ReadInt();
    // A negative count is refused here, before it could reach the loop bound.
    if (stream.IsFailed() || count < 0) {
        tpk::DebugPrint("%s( broken hits event )\n", who);
        return false;
    }
    if (count > kMaxHits) tpk::DebugPrint("%s( %lld hits: only %d are read )\n", who, static_cast<long long>(count), kMaxHits);
    const int64_t n = std::min<int64_t>(count, kMaxHits);
    for (int64_t i = 0; i < n; ++i) {
        RemoteHit h;
        stream.ReadDirection(h.point, pointScale / 255.0f);
        stream.ReadDirection(h.normal, 1.0f / 255.0f);
        stream.ReadDirection(h.push, 1.0f);
        const int64_t damage = stream.ReadInt();
        // Tested before push_back, so a hit cut off in the middle never enters out, while the
        // whole ones before it stay.
        if (stream.IsFailed()) {
            tpk::DebugPrint("%s( hits event cut short after %d hits )\n", who, static_cast<int>(out.size()));
            return false;
        }
        // The w values decide how SpawnRemoteHits transforms these: 1 lets the point take the
        // translation, 0 keeps the normal and push as pure directions.
        h.point.w = 1.0f;
        h.normal.w = h.push.w = 0.0f;
        // Clamping bounds whatever integer arrives: 64 becomes about 0.504, and 1000 becomes 1,
        // the full maximum durability.
        h.damage = static_cast<float>(std::clamp<int64_t>(damage, -127, 127)) / 127.0f;
        out.push_back(h);
    }
    // With too many hits the first kMaxHits are in out although the result is false, so a caller
    // may still use them.
    return count <= kMaxHits;
}

// Half extents 3, 4, 12 give 13. A tiny, infinite or NaN diagonal gives 1, which keeps the hit
// point scale finite and above zero.
float BoxHalfDiagonal(const float* h) {
    const float d = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return std::isfinite(d) && d > 1e-3f ? d : 1.0f;
}

void ReadPad(const xgs::ControllerManager::PlayerInput& pad, float moveScale, float turnScale, ControlInput& input) {
    const auto& a = pad.axes;
    Vector m{a[0].value, a[10].value - a[11].value, a[1].value, 0.0f};
    // Held to length 1 so that a diagonal is no faster than a single axis: (1, 0, 1) becomes about
    // (0.707, 0, 0.707). Shorter input passes unchanged, which keeps fine stick control and never
    // normalizes a zero vector.
    if (tpk::mt::Vec3LengthSq(m) > 1.0f) tpk::mt::Vec3Normalize(m);
    input.move = tpk::mt::Vec3Scale(m, moveScale);
    input.speedScale = 1.0f;
    input.turn = a[2].value * turnScale;
    input.fire = a[6].pressed ? 1 : 0;
}

bool Launch(FlyingCharacterControl& flight, const void* payload) {
    if (!payload) return false;
    const Vector v = *static_cast<const Vector*>(payload);
    // The payload is per step while the body runs per second, so 0.5 becomes 30. A blend of 1
    // takes the whole velocity in one go.
    flight.SetVelocityTowards(tpk::mt::Vec3Scale(v, kStepsPerSecond), 1.0f);
    return true;
}

int32_t RandomHitPart(const DamageInfo& damage, uint64_t& seed) {
    const int32_t count = static_cast<int32_t>(damage.parts.Count());
    if (count <= 0) return -1;
    // With 4 parts and a draw of 0.6 the product 2.4 picks part 2. The min keeps a draw at or
    // rounding up to 1 from giving an index past the end.
    return std::min(count - 1, static_cast<int32_t>(static_cast<float>(count) * tpk::mt::RandomFloat(seed)));
}

// Accepts the -1 of RandomHitPart: the sign is tested before the cast, which would otherwise turn
// -1 into a huge index.
Vector HitPartPoint(const DamageInfo& damage, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < damage.parts.Count() ? damage.parts[static_cast<size_t>(index)].position
                                                                         : damage.position;
}

Vector HitPartNormal(const DamageInfo& damage, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < damage.parts.Count() ? damage.parts[static_cast<size_t>(index)].normal
                                                                         : Vector{0.0f, 1.0f, 0.0f, 0.0f};
}

void PushFromHit(FlyingCharacterControl& flight, const DamageInfo& damage, const Vector& point, const Vector& normal,
                 const HitPushSpec& spec, float scale) {
    ph::RigidBody* body = flight.GetBody();
    if (!body) return;
    const float mass = body->GetMass();
    body->Activate();
    // A radius above this tiny threshold marks a blast; SpawnHitSparks uses the same test, so the
    // two agree on which hits are direct.
    if (damage.radius > 1e-6f) {
        // Impulses scale with mass, so the change of speed is the same for light and heavy flyers.
        // Radius 15 gives (15 - 5) x 0.5 + 5 = 10, times 7 for the default blast, so 70 x mass x
        // scale against the normal.
        const Vector j = tpk::mt::Vec3Scale(normal, -(mass * ((damage.radius - 5.0f) * 0.5f + 5.0f) * scale) * spec.blast);
        body->ApplyPointImpulse(xgs::havok::ToPhysics(j), xgs::havok::ToPhysics(point));
        return;
    }
    const Vector j = tpk::mt::Vec3Scale(damage.direction, mass * spec.direct * scale);
    body->ApplyPointImpulse(xgs::havok::ToPhysics(j), xgs::havok::ToPhysics(point));
    const Vector turn = tpk::mt::Vec3Scale(j, spec.angular);
    body->ApplyAngularImpulse(xgs::havok::ToPhysics(turn));
    // The rocking grows with the angular impulse, mass included, and stops at 1. With the
    // defaults, an impulse of length 0.1 gives a turn of 0.2 and a rock of 0.6; from about 0.17 up
    // it stays at 1.
    flight.Tilt(point, damage.direction, std::min(spec.rockScale * tpk::mt::Vec3Length(turn), 1.0f), spec.rockDamping);
}

bool SpawnHitSparks(const DamageInfo& damage, float size, float least) {
    // Blasts and hits below the least size give false.
    if (damage.radius > 1e-6f || size < least) return false;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnMetalSparks(HitPartPoint(damage, 0), HitPartNormal(damage, 0), damage.direction, size);
    return true;
}

void FlyerSync::Start(bool remote, float arrivalRadius) {
    // Shared by all flyers and 8 bits wide, so starting counters run 0 to 255 and then begin again
    // at 0.
    static uint8_t s_created = 0;
    *this = FlyerSync();
    // Set after the whole record was reset, as are the fields below; set earlier they would be
    // wiped.
    serializeCounter = s_created++;
    follower.arrivalRadius = arrivalRadius;
    follower.arrived = 1;
    wasRemote = remote ? 1 : 0;
}

// Must run before the push is applied, since NoteAfter measures the change against these
// references.
void FlyerSync::NoteBefore(const FlyingCharacterControl& flight) {
    impulse.flag = 1;
    impulse.referenceA = BodyLinearVelocity(flight);
    impulse.referenceB = BodyAngularVelocity(flight);
}

void FlyerSync::NoteAfter(const FlyingCharacterControl& flight) {
    impulse.Accumulate(BodyLinearVelocity(flight), BodyAngularVelocity(flight));
    pushPending = 1;
}

bool FlyerSync::TakePendingPush() {
    // While the hold runs, the function returns before the sums are cleared, so pushes noted
    // meanwhile stay pending and go out together.
    if (pushHold > 0) {
        --pushHold;
        return false;
    }
    bool send = false;
    // Only the linear part is measured. A push too weak to send is dropped, because the sums are
    // cleared below either way.
    if (pushPending && tpk::mt::Vec3Length(impulse.accumulatedA) > net::HitPushCountdown::kLeastSentPush) {
        sentLinear = impulse.accumulatedA;
        sentAngular = impulse.accumulatedB;
        send = true;
    }
    pushPending = 0;
    // The hold restarts even when nothing was sent, so a push noted just after this may wait
    // through the whole gap.
    pushHold = net::HitPushCountdown::kGapSteps;
    impulse.accumulatedA = impulse.accumulatedB = {0.0f, 0.0f, 0.0f, 1.0f};
    return send;
}

void FlyerSync::RecordHit(const DamageInfo& damage, const Matrix& world, float maxDurability, AnimationModel& model) {
    // Half of the root box's third half extent, so the distance handed to AddHit follows the
    // model's size; 0.5 stands in for a model without nodes.
    const float merge = model.Nodes().nodes.empty() ? 0.5f : 0.5f * model.Nodes().nodes[0].halfExtents[2];
    hits.AddHit(damage, 0, world, maxDurability, merge, 0);
}

FlyerSync::Sent FlyerSync::Step(GameObjectBase& owner, int32_t impulseKind, int32_t hitsKind, float pointScale,
                                float speed) {
    Sent sent;
    if (TakePendingPush()) {
        tpk::SerialStream stream;
        stream.WriteInt8(EventHead(impulseKind));
        WriteImpulse(stream, sentLinear, sentAngular);
        owner.SendEvent(stream, true);
        sent.impulse = true;
    }
    if (hitCountdown > 0) {
        // The batch is sent when the count reaches 0 and then cleared, so the next hit opens a new
        // one.
        if (--hitCountdown == 0) {
            if (hits.Count() > 0) {
                tpk::SerialStream stream;
                stream.WriteInt8(EventHead(hitsKind));
                WriteHits(stream, hits, pointScale);
                owner.SendEvent(stream, true);
                sent.hits = true;
            }
            hits.Clear();
        }
    } else if (hits.Count() > 0) {
        // Opens the batch: a hit first seen in step N is sent in step N + 15, along with those
        // recorded in between.
        hitCountdown = 15;
    }
    followSpeed = speed;
    follower.maxCorrection = speed;
    if (owner.IsRemoteCopy()) {
        wasRemote = 1;
    } else if (wasRemote) {
        // Runs once, on the first step after the object stops being a remote copy; marking the
        // follower as arrived ends the pursuit of the last received position.
        wasRemote = 0;
        follower.arrived = 1;
    }
    return sent;
}

// The authority steers straight toward the wanted velocity. A remote copy lets the follower work
// out the velocity from the wanted and present ones, then sets it outright.
void FlyerSync::SteerBody(FlyingCharacterControl& flight, const GameObjectBase& owner, const Vector& wanted, float blend,
                          bool remote) {
    if (!remote) {
        flight.SetVelocityTowards(wanted, blend);
        return;
    }
    SetBodyLinearVelocity(flight, follower.StepBlend(wanted, BodyLinearVelocity(flight), blend, owner));
}

void FlyerSync::ShiftPendulum(Pendulum& pendulum, const Vector& at) const {
    // One step's worth of the follower's velocity. The anchor ends at `at` minus this lead, so the
    // following MoveAnchor to `at` shows the pendulum one normal step of travel instead of the
    // whole jump.
    const Vector lead = tpk::mt::Vec3Scale(follower.velocity, 1.0f / kStepsPerSecond);
    const Vector anchor = pendulum.Motion().anchor;
    pendulum.Shift({at.x - lead.x - anchor.x, at.y - lead.y - anchor.y, at.z - lead.z - anchor.z, 0.0f});
}

float HitPointScale(AnimationModel& model) {
    if (model.Nodes().nodes.empty()) return 1.0f;
    return BoxHalfDiagonal(model.Nodes().nodes[0].halfExtents);
}

int32_t SpawnRemoteHits(const std::vector<RemoteHit>& hits, const Matrix& m, float maxDurability, float sparkFactor,
                        float least, std::vector<Vector>* points) {
    int32_t spawned = 0;
    for (const RemoteHit& h : hits) {
        // Damage 0.5 with durability 200 and spark factor 0.1 gives size 10. Hits below `least`
        // are neither counted nor added to points.
        const float size = h.damage * maxDurability * sparkFactor;
        if (size < least) continue;
        const Vector at = Vector::Transform(h.point, m);
        const Vector n = Vector::Transform(h.normal, m);
        const Vector d = Vector::Transform(h.push, m);
        ++spawned;
        if (points) points->push_back(at);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnMetalSparks(at, n, d, size);
    }
    return spawned;
}

// Stops at the first key not found, so one call traces one missing key. A detached document fails
// on the first key, and an empty list passes.
bool HasKeys(const tpk::TpoDocument& document, std::initializer_list<const char16_t*> keys, const char16_t* who) {
    for (const char16_t* key : keys) {
        if (document.IsAttached() && document.FindIndex(key) >= 0) continue;
        tpk::DebugPrint(u"%ls( parameter not found : %ls)\n", who, key);
        return false;
    }
    return true;
}

bool SetUpRagdoll(RagdollController& ragdoll, AnimationModel& model, const tpk::TpoDocument& document,
                  GameObjectBase& owner, RagdollDefaultContactCallback& contactSound, float gravity,
                  const char16_t* ragdollKey, const char16_t* contactKey) {
    if (!ragdoll.Initialize(&model, document.FindValue(ragdollKey), RagdollController::kModeHitVolume, nullptr, &owner)) {
        tpk::DebugPrint(u"FlyerParts( no ragdoll : %ls)\n", ragdollKey);
        return false;
    }
    // The bodies exist only once Initialize has succeeded, and a slot without a rigid body is
    // passed over.
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i)
        if (ph::RigidBody* part = ragdoll.GetBody(i).rigidBody.Get()) part->SetGravityFactor(gravity);
    RagdollController::SetupContactSound(&contactSound, &ragdoll, document.FindValue(contactKey));
    return true;
}

void PlaceModel(AnimationModel& model, const Matrix& world) {
    if (model.Nodes().nodes.empty()) return;
    // Only the root is written; the update from node 0 then carries the change to the nodes below,
    // which would otherwise keep their old world matrices.
    model.Nodes().nodes[0].world = world;
    model.Nodes().UpdateWorldMatrices(0);
}

void PoseAtFrameEnd(AnimationModel& model, RagdollController& ragdoll, const FlyingCharacterControl& flight,
                    NodeTargetList& nodeTargets, const Matrix& world, bool dead) {
    // The order matters: the model must be placed before the ragdoll's pose is applied to it, and
    // the node targets come last so that they read the final pose.
    ragdoll.Update();
    Matrix placed = world;
    if (dead) flight.GetTransform(placed);
    PlaceModel(model, placed);
    ragdoll.ApplyAnimationPose();
    nodeTargets.Update();
}

Vector TargetPosition(GameObjectBase& target) {
    if (auto* human = dynamic_cast<HumanBase*>(&target))
        if (VehicleBase* carrier = human->LiveVehicle()) return carrier->GetPosition();
    return target.GetPosition();
}

void PlayPreset(audio::SePresetList& list, int32_t* played, int32_t count, int32_t index, const Vector& at) {
    // Checks both the caller's count, which bounds played, and the list's real size, which may be
    // shorter. The negative test comes before the cast to size_t.
    if (index < 0 || index >= count || static_cast<size_t>(index) >= list.presets.size()) return;
    ++played[index];
    const float position[4] = {at.x, at.y, at.z, 1.0f};
    // No handle is kept, so a sound started here cannot be moved or stopped later, unlike the hum
    // in HoverSound.
    audio::SePreset::PlayAt(&list.presets[static_cast<size_t>(index)], position, nullptr);
}

void WriteState(tpk::SerialStream& stream, uint64_t state) {
    if (state <= 0x7FFFFFFFull) stream.WriteInt(static_cast<int32_t>(state));
    else stream.WriteInt64(static_cast<int64_t>(state));
}
void FallProbe::Start(float radius, uint32_t filter, const Vector& at) {
    // An earlier phantom leaves its world before m_phantom is overwritten.
    Drop();
    if (!m_shape) m_shape = ph::CreateSphereShape(radius);
    if (!m_shape) return;
    ph::Transform placement;
    placement.translation = {at.x, at.y, at.z, 1.0f};
    m_phantom = ph::ShapePhantom::Create(m_shape.Get(), placement, filter);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    ph::World* world = holder ? holder->GetWorld() : nullptr;
    // Added only when the phantom is not yet in a world; without a scene world it stays outside,
    // and IsInWorld then returns false.
    if (m_phantom && world && !m_phantom->GetWorld()) world->AddPhantom(m_phantom.Get());
}

bool FallProbe::Touches(const Vector& at) {
    if (!m_phantom) return false;
    // The phantom has to be moved before the query, or the overlaps would belong to the previous
    // position.
    m_phantom->SetPosition({at.x, at.y, at.z, 1.0f});
    std::vector<ph::WorldObject*> overlapping;
    m_phantom->GetOverlappingObjects(overlapping);
    return !overlapping.empty();
}

void FallProbe::Drop() {
    if (!m_phantom) return;
    // Taken out of its world while the reference still holds it, then released. A second call
    // finds no phantom and returns, so Start and the destructor can both call this freely.
    if (ph::World* world = m_phantom->GetWorld()) world->RemovePhantom(m_phantom.Get());
    m_phantom.Release();
}

bool FallProbe::IsInWorld() const { return m_phantom && m_phantom->GetWorld(); }

}  // namespace flyers
