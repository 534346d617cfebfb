#include "game/enemies/flyers/FlyerParts.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace flyers {

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;
namespace ph = pal::physics;

bool CreateSphereBody(FlyingCharacterControl& flight, const Matrix& world, const SphereBodySpec& spec) {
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
    const uint32_t group = filter ? filter->GetNewSystemGroup() : 0;
    info.m_collisionFilterInfo = ph::GroupFilter::CalcFilterInfo(spec.layer, group);
    Quaternion q;
    Quaternion::FromMatrix(q, world);
    info.SetPlacement(xgs::havok::ToPhysics(world.GetRow(3)), xgs::havok::ToPhysics(q));
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return flight.Create(holder ? holder->GetWorld() : nullptr, info);
}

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
    body->Activate();
    body->SetLinearVelocity({v.x, v.y, v.z, 0.0f});
}

void AddBodyVelocities(FlyingCharacterControl& flight, const Vector& linear, const Vector& angular) {
    ph::RigidBody* body = flight.GetBody();
    if (!body) return;
    const ph::Vector4 v = body->GetLinearVelocity(), w = body->GetAngularVelocity();
    body->Activate();
    body->SetLinearVelocity({v.x + linear.x, v.y + linear.y, v.z + linear.z, 0.0f});
    body->SetAngularVelocity({w.x + angular.x, w.y + angular.y, w.z + angular.z, 0.0f});
}

float YawOf(const Matrix& world) {
    const Vector f = world.GetRow(2);
    return (f.x == 0.0f && f.z == 0.0f) ? 0.0f : std::atan2(f.x, f.z);
}

float StepBank(float bank, float turn, float scale, float limit, float rate) {
    const float target = std::clamp(turn * scale, -limit, limit);
    return bank + (target - bank) * rate;
}

Quaternion Orientation(float yaw, float pitch, float bank) {
    const Quaternion qy = tpk::mt::QuatAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, yaw);
    const Quaternion qp = tpk::mt::QuatAxisAngle({1.0f, 0.0f, 0.0f, 0.0f}, pitch);
    const Quaternion qb = tpk::mt::QuatAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, bank);
    Quaternion out;
    Quaternion::Multiply(out, qb, qp);   // bank, then pitch
    Quaternion::Multiply(out, out, qy);  // then yaw
    return out;
}

Vector LocalToWorld(const Quaternion& orientation, const Vector& m) {
    Matrix r;
    Matrix::FromQuaternion(r, orientation);
    const Vector a = r.GetRow(0), b = r.GetRow(1), c = r.GetRow(2);
    return {m.x * a.x + m.y * b.x + m.z * c.x, m.x * a.y + m.y * b.y + m.z * c.y, m.x * a.z + m.y * b.z + m.z * c.z,
            0.0f};
}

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
    m_motion.current = m_motion.previous = {at.x, -1.0f, at.z, 1.0f};
}

void Pendulum::MoveAnchor(const Vector& at) { m_motion.anchor = {at.x, at.y, at.z, 1.0f}; }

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
    if (m_colour.bindings.empty()) tpk::DebugPrint(u"FlyerLights::Bind( no parameter : %ls)\n", colourParameter);
    m_current = {2.0f, 2.0f, 2.0f, 1.0f};
    m_target = {2.0f, 2.0f, 2.0f, 1.0f};
    m_blend = 0.1f;
}

void FlyerLights::SetColour(const Vector& colour, float blend) {
    m_current = colour;
    m_blend = blend;
}

void FlyerLights::Step() {
    m_scroll += kScrollStep;
    m_current.x += (m_target.x - m_current.x) * m_blend;
    m_current.y += (m_target.y - m_current.y) * m_blend;
    m_current.z += (m_target.z - m_current.z) * m_blend;
}

void FlyerLights::Apply() {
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
    if (!m_handle || !m_handle->IsPlaying()) return;
    m_handle->position.x = at.x;
    m_handle->position.y = at.y;
    m_handle->position.z = at.z;
    m_handle->dirty = 1;
}

void HoverSound::Release() { audio::ReleaseSoundPlaybackHandle(m_handle); }

void WriteImpulse(tpk::SerialStream& stream, const Vector& linear, const Vector& angular) {
    stream.WriteDirection(linear, 1.0f);
    stream.WriteDirection(angular, 1.0f);
}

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
        stream.WriteDirection(e.point, pointScale / 255.0f);
        stream.WriteDirection(e.second, 1.0f / 255.0f);
        stream.WriteDirection(e.direction, 1.0f);
        stream.WriteInt8(net::DamageByte(e.damage));
    }
}

bool ReadHits(tpk::SerialStream& stream, float pointScale, std::vector<RemoteHit>& out, const char* who) {
    out.clear();
    const int64_t count = stream.ReadInt();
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
        if (stream.IsFailed()) {
            tpk::DebugPrint("%s( hits event cut short after %d hits )\n", who, static_cast<int>(out.size()));
            return false;
        }
        h.point.w = 1.0f;
        h.normal.w = h.push.w = 0.0f;
        h.damage = static_cast<float>(std::clamp<int64_t>(damage, -127, 127)) / 127.0f;
        out.push_back(h);
    }
    return count <= kMaxHits;
}

float BoxHalfDiagonal(const float* h) {
    const float d = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return std::isfinite(d) && d > 1e-3f ? d : 1.0f;
}

void FallProbe::Start(float radius, uint32_t filter, const Vector& at) {
    Drop();
    if (!m_shape) m_shape = ph::CreateSphereShape(radius);
    if (!m_shape) return;
    ph::Transform placement;
    placement.translation = {at.x, at.y, at.z, 1.0f};
    m_phantom = ph::ShapePhantom::Create(m_shape.Get(), placement, filter);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    ph::World* world = holder ? holder->GetWorld() : nullptr;
    if (m_phantom && world && !m_phantom->GetWorld()) world->AddPhantom(m_phantom.Get());
}

bool FallProbe::Touches(const Vector& at) {
    if (!m_phantom) return false;
    m_phantom->SetPosition({at.x, at.y, at.z, 1.0f});
    std::vector<ph::WorldObject*> overlapping;
    m_phantom->GetOverlappingObjects(overlapping);
    return !overlapping.empty();
}

void FallProbe::Drop() {
    if (!m_phantom) return;
    if (ph::World* world = m_phantom->GetWorld()) world->RemovePhantom(m_phantom.Get());
    m_phantom.Release();
}

bool FallProbe::IsInWorld() const { return m_phantom && m_phantom->GetWorld(); }

}  // namespace flyers
