// The bodies and joints of a ragdoll and the operations on all of its bodies.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/app/GlobalRandom.h"
#include "graphics/model/ModelInstance.h"

namespace {

using pal::physics::RigidBody;
using pal::physics::Vector4;
using tpk::mt::Matrix;
using tpk::mt::Vector;

// The result keeps the w of a, while Sub, Scale and Cross set w to 0. Adding an offset to a point
// therefore gives a point, and adding to a velocity keeps that velocity's w.
Vector4 Add(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
Vector4 Sub(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vector4 Scale(const Vector4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector4 Cross(const Vector4& a, const Vector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length(const Vector4& a) { return std::sqrt(Dot(a, a)); }

// q v q* of a unit quaternion.
Vector4 Rotate(const tpk::mt::Quaternion& q, const Vector4& v) {
    const Vector4 u{q.x, q.y, q.z, 0.0f};
    // The expanded form v + w t + u x t, with t = 2 (u x v), avoids two quaternion products and
    // holds only for a unit q. For a quarter turn about z, q = (0, 0, 0.707, 0.707), and v = (1,
    // 0, 0): t = (0, 1.414, 0), v + w t = (1, 1, 0), u x t = (-1, 0, 0), and the sum is (0, 1, 0).
    const Vector4 t = Scale(Cross(u, v), 2.0f);
    return Add(Add(v, Scale(t, q.w)), Cross(u, t));
}

// Has the body's world filter it again after a change of filter or mode. A body outside any world
// is skipped.
void Refilter(RigidBody& body) {
    if (pal::physics::World* world = body.GetWorld()) world->UpdateCollisionFilterOnObject(&body);
}

// A change to each dynamic body, applied in its world at once.
template <typename Bodies, typename Change>
void ChangeDynamicBodies(Bodies& bodies, Change change) {
    for (auto& body : bodies) {
        // The mode is read at the time of the call, so a body that has left kModeDynamic since an
        // earlier change is not reached by the call meant to undo it.
        if (body->mode != RagdollController::kModeDynamic) continue;
        change(*body);
        Refilter(*body->rigidBody);
    }
}

void ActivateIfInWorld(RagdollController::Body* body) {
    if (body && body->IsInWorld()) body->rigidBody->Activate();
}

// Body names are Shift-JIS, but the trace prints UTF-16, so they are converted first. No body
// gives an empty name.
std::u16string WideName(const RigidBody* body) {
    return body ? tpk::ut::ch::ShiftJisToUtf16(body->GetName()) : std::u16string();
}

void Grow(pal::physics::Aabb& box, const pal::physics::Aabb& other) {
    box.min = {std::min(box.min.x, other.min.x), std::min(box.min.y, other.min.y), std::min(box.min.z, other.min.z), 0};
    box.max = {std::max(box.max.x, other.max.x), std::max(box.max.y, other.max.y), std::max(box.max.z, other.max.z), 0};
}

// The box starts inside out, so the first Grow takes over the other box whole, without a
// first-body case.
pal::physics::Aabb EmptyBox() {
    constexpr float kHuge = 3.4028235e38f;
    return {{kHuge, kHuge, kHuge, 0.0f}, {-kHuge, -kHuge, -kHuge, 0.0f}};
}

// Turns corners into a centre and half extents: min 2 and max 6 on an axis give centre 4 and half
// extent 2. A box that was never grown gives centre 0 and half extents of negative infinity, so a
// caller can tell it by their sign.
RagdollController::Bounds BoundsOf(const pal::physics::Aabb& box) {
    return {{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f, 1.0f},
            {(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f, 1.0f}};
}

// The bounds of a body's shape where it stands, with no tolerance.
pal::physics::Aabb ShapeBox(const RigidBody& body) {
    pal::physics::Aabb box;
    body.GetShape()->GetAabb(body.GetTransform(), 0.0f, box);
    return box;
}

}  // namespace

// ---- bodies ----

RagdollController::Body::Body(RagdollController* owner, RigidBody* body, uint32_t part)
    : controller(owner), rigidBody(body), subPart(part) {}

RagdollController::Body::~Body() = default;

// Places a bone-relative offset in the world and strips scale from the three axis rows, since the
// result is later turned into a rotation and a translation. Row 3, the translation, keeps any
// scale of the node. A row (0, 2, 0) becomes (0, 1, 0), and a row of length zero is left as it is
// to avoid the division.
void RagdollController::NormalisedProduct(Matrix& out, const Matrix& offset, const Matrix& world) {
    Matrix::Multiply(out, offset, world);
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(out.m[r][0] * out.m[r][0] + out.m[r][1] * out.m[r][1] + out.m[r][2] * out.m[r][2]);
        if (length > 0.0f)
            for (int c = 0; c < 3; ++c) out.m[r][c] /= length;
    }
}

// Only the first fromAnimation entry decides the pose. On false, out has not been written.
bool RagdollController::Body::AnimationTarget(Matrix& out) const {
    if (fromAnimation.empty() || !fromAnimation[0].binding || !fromAnimation[0].binding->node) return false;
    NormalisedProduct(out, fromAnimation[0].offset, fromAnimation[0].binding->node->world);
    return true;
}

// Where the pose goes depends on mode: in kModeHitVolume it is written to the hit volume's element
// and the rigid body stays put, otherwise it moves the rigid body. SetMode therefore assigns mode
// before it calls this. Without an animation target nothing moves.
void RagdollController::Body::PlaceAtAnimation() {
    Matrix target;
    if (!AnimationTarget(target)) return;
    if (mode == kModeHitVolume) {
        if (hitVolume && element >= 0) hitVolume->GetElement(static_cast<size_t>(element)).matrix = target;
        return;
    }
    const pal::physics::Transform t = xgs::havok::MatrixToTransform(target);
    rigidBody->SetPositionAndRotation(t.translation, t.rotation);
}

void RagdollController::Body::EnterWorld() {
    // The element is switched off even when the body is already in the world, so the hit volume
    // and the rigid body do not both stand for the same part.
    if (hitVolume && element >= 0) hitVolume->GetElement(static_cast<size_t>(element)).enabled = false;
    if (IsInWorld()) return;
    // The pose is set before the body is added, so that it does not enter the world at a stale
    // place and touch things there.
    PlaceAtAnimation();
    if (pal::physics::World* world = controller->GetWorld()) world->AddEntity(rigidBody.Get(), true);
}

void RagdollController::Body::SetMode(int32_t requested) {
    // Runs before the enabled test, so savedMode is recorded only when the caller itself asks for
    // kModeNone, not when a disabled body is forced to it below.
    if (requested == kModeNone) savedMode = mode;
    if (!enabled) requested = kModeNone;
    if (requested == mode) return;
    const int32_t previous = mode;
    // From here on the new mode is in force. PlaceAtAnimation and the node loop at the end both
    // read it, so this must stay ahead of the switch.
    mode = requested;
    if (controller) controller->NoteModeChange(previous, mode);
    RigidBody& rigid = *rigidBody;
    HitVolume::Element* shape =
        hitVolume && element >= 0 ? &hitVolume->GetElement(static_cast<size_t>(element)) : nullptr;
    switch (mode) {
        case kModeNone:
            if (pal::physics::World* world = rigid.GetWorld()) world->RemoveEntity(&rigid);
            if (shape) shape->enabled = false;
            break;
        case kModeHitVolume:
            if (pal::physics::World* world = rigid.GetWorld()) world->RemoveEntity(&rigid);
            if (shape) shape->enabled = true;
            PlaceAtAnimation();
            break;
        // Both modes get the same physical set-up and differ here only in the number kept in mode.
        // A body already in the world keeps its pose; one coming from outside is first put at its
        // animation pose by EnterWorld.
        case kModeKeyframed:
        case kModeHold:
            rigid.SetMotionType(pal::physics::MotionType::Keyframed);
            rigid.Activate();
            rigid.SetQualityType(pal::physics::kQualityKeyframed);
            EnterWorld();
            Refilter(rigid);
            break;
        case kModeDynamic:
            // The keyframed modes overwrite the motion type, so the saved one is put back here.
            // The mass is written again too, which means a body that becomes dynamic anew has
            // savedMass even if SetUnitMass was applied before.
            rigid.SetMotionType(static_cast<pal::physics::MotionType>(savedMotionType));
            rigid.SetQualityType(controller->dynamicQuality & 0xFF);
            rigid.SetMass(savedMass);
            rigid.Activate();
            if (shape) shape->enabled = false;
            // A body coming from a keyframed mode is already in the world and goes on from where
            // it stands. Only one that was outside is first moved to the animation.
            if (!IsInWorld()) {
                PlaceAtAnimation();
                if (pal::physics::World* world = controller->GetWorld()) world->AddEntity(&rigid, true);
            }
            Refilter(rigid);
            break;
        default:
            break;
    }
    // A dynamic body's nodes are written by Update alone; the model must not
    // recompute them from their parents.
    for (BindingEntry& entry : toAnimation)
        if (entry.binding->node) entry.binding->node->update = mode != kModeDynamic;
}

// Walks the body tree outwards from this body, pulling in neighbours that are too far away. from
// is the body the walk came from; skipping it keeps the recursion from turning back, and the walk
// ends at the tree's leaves. A negative distance counts as 0.
void RagdollController::Body::ConstrainNeighbours(const Body* from, float threshold, float distance) {
    const float keep = std::max(distance, 0.0f);
    const Vector4 here = rigidBody->GetPosition();
    auto pull = [&](Body* neighbour) {
        if (!neighbour || neighbour == from) return;
        const Vector4 there = neighbour->rigidBody->GetPosition();
        const Vector4 d = Sub(there, here);
        const float length = Length(d);
        // A neighbour beyond threshold is put at distance, on the same line from here. With
        // threshold 1, distance 0.5 and a neighbour 2 away, the factor is 0.5 / 2 = 0.25 and it
        // ends up 0.5 away. Bodies at the same position have no direction and are left alone.
        if (length > threshold && length > 0.0f) {
            Vector4 moved = Add(here, Scale(d, keep / length));
            moved.w = 1.0f;
            neighbour->rigidBody->SetPosition(moved);
        }
        // The walk goes on even when this neighbour was not moved, and only after any move, so
        // that the next bodies are measured from its new position.
        neighbour->ConstrainNeighbours(this, threshold, distance);
    };
    pull(parent);
    for (Body* child : children) pull(child);
}

void RagdollController::Body::ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) {
    // A point on the back of a triangle would snag the limb on the far side
    // of a mesh wall or floor.
    for (int side = 0; side < 2; ++side) {
        const RigidBody* body = event.bodies[side];
        const pal::physics::Shape* shape = body ? body->GetShape() : nullptr;
        if (!shape) continue;
        Vector4 corners[3];
        const pal::physics::ShapeType type = shape->GetType();
        // A plain triangle needs no key, but a mesh or height field can only name the touched
        // triangle through a valid shape key.
        const bool triangle =
            type == pal::physics::ShapeType::Triangle ||
            ((type == pal::physics::ShapeType::TriangleMesh || type == pal::physics::ShapeType::HeightField) &&
             event.shapeKeys[side] != pal::physics::kInvalidShapeKey);
        if (!triangle || !shape->GetTriangle(event.shapeKeys[side], corners)) continue;
        const pal::physics::Quat rotation = body->GetTransform().rotation;
        // The face normal comes from the winding of the corners, in the shape's space, and is then
        // turned into the world. It is not normalised, since only the sign of the dot product
        // below is used.
        const Vector4 face = Rotate(tpk::mt::Quaternion{rotation.x, rotation.y, rotation.z, rotation.w},
                                    Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
        const float along = Dot(face, event.normal);
        // The signs take the contact normal as pointing from bodies[1] towards bodies[0]. A
        // triangle on side 0 is met from behind when its face points along the normal, one on side
        // 1 when it points against it. A degenerate triangle gives 0 and is not rejected.
        if ((side == 0 ? along : -along) > 0.0f) {
            event.reject = true;
            return;
        }
    }
}

// ---- joints ----

void RagdollController::Constraint::AddToWorld(pal::physics::World* world) {
    // A joint to the world's fixed body stays as the file made it.
    if (!bodyA || !bodyB || !instance) return;
    // A joint that is already added is taken out first, so a repeated call adds it afresh instead
    // of twice. If one of the bodies has been disabled meanwhile, the joint stays out. Both bodies
    // are woken so that they react to the loss of the joint.
    if (added) {
        if (bodyA->IsInWorld() && bodyB->IsInWorld() && instance->GetWorld())
            instance->GetWorld()->RemoveConstraint(instance.Get());
        added = 0;
        ActivateIfInWorld(bodyA);
        ActivateIfInWorld(bodyB);
    }
    if (bodyA->IsInWorld() && bodyB->IsInWorld()) {
        // added becomes 1 only when the world accepted the joint, so RemoveFromWorld does nothing
        // for one that was refused. A joint with a disabled body is left out without a trace line.
        if (bodyA->enabled && bodyB->enabled && world && world->AddConstraint(instance.Get())) added = 1;
    } else if (bodyA->enabled && bodyB->enabled) {
        const std::u16string a = WideName(bodyA->rigidBody.Get());
        const std::u16string b = WideName(bodyB->rigidBody.Get());
        tpk::DebugPrint(u"RagdollController::Constraint::AddToWorld( error. モデル階層とragdoll階層がミスマッチ。"
                        u"bodyA[%ls(%d)],bodyB[%ls(%d)] )\n",
                        a.c_str(), bodyA->IsInWorld() ? 1 : 0, b.c_str(), bodyB->IsInWorld() ? 1 : 0);
    }
}

// Uses the world the joint is in, not the argument. added is cleared even if a body has already
// left its world, and the bodies still in one are woken so that a sleeping limb does not stay
// hanging from a joint that is gone.
void RagdollController::Constraint::RemoveFromWorld(pal::physics::World*) {
    if (!added) return;
    if (bodyA && bodyB && bodyA->IsInWorld() && bodyB->IsInWorld() && instance->GetWorld())
        instance->GetWorld()->RemoveConstraint(instance.Get());
    added = 0;
    ActivateIfInWorld(bodyA);
    ActivateIfInWorld(bodyB);
}

// ---- the whole ragdoll ----

void RagdollController::SetBodiesVelocity(const Vector& velocity) {
    for (auto& body : m_bodies) {
        // Covers keyframed and held bodies as well as dynamic ones: the test is being in the
        // world, not the mode.
        if (!body->IsInWorld()) continue;
        body->rigidBody->Activate();
        body->rigidBody->SetLinearVelocity({velocity.x, velocity.y, velocity.z, 0.0f});
    }
}

void RagdollController::AddLinearVelocity(const Vector& velocity) {
    for (auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        body->rigidBody->Activate();
        body->rigidBody->SetLinearVelocity(Add(body->rigidBody->GetLinearVelocity(), xgs::havok::ToPhysics(velocity)));
    }
}

// Gives the dynamic bodies one shared filter value; RestoreFilters puts back each body's own. Both
// refilter at once, so the change also reaches pairs already in contact.
void RagdollController::SetCaptureFilter() {
    ChangeDynamicBodies(m_bodies, [](Body& body) { body.rigidBody->SetCollisionFilterInfo(kCaptureFilterInfo); });
}

void RagdollController::RestoreFilters() {
    ChangeDynamicBodies(m_bodies, [](Body& body) { body.rigidBody->SetCollisionFilterInfo(body.ownFilterInfo); });
}

// Shifts the dynamic bodies by the same offset, which keeps their poses relative to one another.
// Velocities are untouched and sleeping bodies are not woken.
void RagdollController::TranslateDynamicBodies(const Vector& offset) {
    for (auto& body : m_bodies) {
        if (body->mode != kModeDynamic || !body->IsInWorld()) continue;
        Vector4 at = Add(body->rigidBody->GetPosition(), xgs::havok::ToPhysics(offset));
        at.w = 1.0f;
        body->rigidBody->SetPosition(at);
    }
}

// skip is compared by address and may be null, in which case no body is left out.
void RagdollController::AddVelocityToDynamicBodies(const Vector& velocity, const pal::physics::RigidBody* skip) {
    for (auto& body : m_bodies) {
        if (body->mode != kModeDynamic || !body->IsInWorld() || body->rigidBody.Get() == skip) continue;
        body->rigidBody->Activate();
        body->rigidBody->SetLinearVelocity(Add(body->rigidBody->GetLinearVelocity(), xgs::havok::ToPhysics(velocity)));
    }
}

// Turns the ragdoll as a whole about its mass centre by adding velocities, not by moving bodies.
// Each body gets the linear velocity that carries it along its arc in one step and the spin that
// turns it by the same angle. Existing velocities are kept and added to, and q must be a unit
// quaternion.
void RagdollController::ApplyRotation(const tpk::mt::Quaternion& q) {
    const Vector4 centre = xgs::havok::ToPhysics(GetMassCentre());
    const float sine2 = 1.0f - q.w * q.w;
    Vector4 axis{1.0f, 0.0f, 0.0f, 0.0f};
    // The vector part of q is the axis times the sine of half the angle, so dividing by that sine
    // gives a unit axis. With no rotation the sine is 0 and the default x axis stands in.
    if (sine2 > 0.0f) axis = Scale({q.x, q.y, q.z, 0.0f}, 1.0f / std::sqrt(sine2));
    // acos is defined only from -1 to 1, so values that rounding has pushed past the ends are
    // caught first. This is half the angle, hence the factor 2 below: a quarter turn has q.w =
    // 0.707, acos gives 0.785 and the spin covers 1.571 radians.
    const float angle = q.w <= -1.0f ? 3.14159265f : (q.w >= 1.0f ? 0.0f : std::acos(q.w));
    const Vector4 spin = Scale(axis, 2.0f * angle * kInverseStep);
    for (auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        RigidBody& rigid = *body->rigidBody;
        const Vector4 r = Sub(rigid.GetPosition(), centre);
        const Vector4 turned = Rotate(q, r);
        const Vector4 d = Sub(turned, r);
        Vector4 step = d;
        // A very small displacement is used as it is, because its direction would be lost to
        // rounding in the cross products.
        if (Dot(d, d) > 9.999999e-9f) {
            // Along the arc from r towards r', as long as the chord.
            const Vector4 toward = Cross(r, Cross(turned, r));
            const float length = Length(toward);
            // toward is the part of turned at right angles to r. For r = (1, 0, 0) and turned =
            // (0, 1, 0) it is (0, 1, 0), and the step is (0, 1.414, 0). When turned lies on the
            // line of r there is no such direction and the step is zero.
            step = length > 0.0f ? Scale(toward, Length(d) / length) : Vector4{};
        }
        rigid.Activate();
        rigid.SetLinearVelocity(Add(rigid.GetLinearVelocity(), Scale(step, kInverseStep)));
        rigid.Activate();
        rigid.SetAngularVelocity(Add(rigid.GetAngularVelocity(), spin));
    }
}

void RagdollController::ApplyImpulse(const Vector& centre, float radius, float strength, bool blast) {
    xgs::havok::PhysicsRef<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(radius);
    if (!sphere || !m_world) return;
    pal::physics::Collidable probe;
    probe.shape = sphere.Get();
    probe.transform.translation = {centre.x, centre.y, centre.z, 1.0f};
    const float tolerance = m_world->GetInfo().collisionTolerance;
    for (auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        RigidBody& rigid = *body->rigidBody;
        pal::physics::ClosestCdPointCollector closest;
        pal::physics::World::GetClosestPointsAgainst(probe, rigid, tolerance, closest);
        // Bodies farther from the sphere than the world's collision tolerance give no point and
        // get no impulse.
        if (!closest.HasHit()) continue;
        const pal::physics::CdPoint& point = closest.GetHit();
        // Scaling by the body's mass makes the change in linear velocity the same for light and
        // heavy limbs.
        const float m = rigid.GetMass() * strength;
        Vector4 impulse = Scale(point.normal, -m);
        if (blast) {
            const Vector4 offset = Sub(point.position, {centre.x, centre.y, centre.z, 1.0f});
            // The blast blends from a straight upward push of half of m at the centre to the full
            // push along the contact normal from 0.8 of the radius outwards. With radius 4 and a
            // point 1.6 away, h = 0.4 x 1.25 = 0.5, halfway between the two.
            const float h = std::clamp(Length(offset) / radius * 1.25f, 0.0f, 1.0f);
            const Vector4 up{0.0f, m * 0.5f, 0.0f, 0.0f};
            impulse = Add(up, Scale(Sub(impulse, up), h));
        }
        rigid.Activate();
        rigid.ApplyPointImpulse(impulse, point.position);
    }
}

void RagdollController::ApplySphereImpulse(const Vector& centre, float radius, float strength) {
    ApplyImpulse(centre, radius, strength, false);
}

void RagdollController::ApplyBlastImpulse(const Vector& centre, float radius, float strength) {
    ApplyImpulse(centre, radius, strength, true);
}

// Picks a random point in the box around the ragdoll, then takes the closest surface point to a
// sphere placed there. Returns false, with the outputs untouched, when there is nothing to test or
// no point is found.
bool RagdollController::FindRandomSurfacePoint(Vector& position, Vector& normal) {
    hit_query::Candidates candidates;
    pal::physics::Aabb box = EmptyBox();
    for (auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        candidates.push_back(body->rigidBody.Get());
        Grow(box, ShapeBox(*body->rigidBody));
    }
    // In this mode the parts are elements of the hit volume and not bodies in the world, so its
    // phantom is the candidate instead.
    if (m_mode == kModeHitVolume) {
        pal::physics::AabbPhantom* phantom = m_hitVolume.GetBoxPhantom();
        if (phantom && phantom->GetWorld()) {
            candidates.push_back(phantom);
            Grow(box, phantom->GetPhantomAabb());
        }
    }
    if (candidates.empty()) return false;
    uint64_t& seed = xgs::GlobalRandomSeed();
    // The draws advance the global seed in the order z, y, x. Changing the order would give other
    // points for the same seed.
    const float rz = tpk::mt::RandomFloat(seed);
    const float ry = tpk::mt::RandomFloat(seed);
    const float rx = tpk::mt::RandomFloat(seed);
    const Vector4 size = Sub(box.max, box.min);
    // The radius is the box's diagonal, so from anywhere inside the box the sphere reaches all of
    // it.
    xgs::havok::PhysicsRef<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(Length(size));
    if (!sphere) return false;
    pal::physics::Collidable probe;
    probe.shape = sphere.Get();
    probe.transform.translation = {box.min.x + size.x * rx, box.min.y + size.y * ry, box.min.z + size.z * rz, 1.0f};
    pal::physics::ClosestCdPointCollector closest;
    hit_query::GetClosestPointsAgainstList(closest, candidates, probe);
    if (!closest.HasHit()) return false;
    const pal::physics::CdPoint& point = closest.GetHit();
    position = {point.position.x, point.position.y, point.position.z, 1.0f};
    normal = {point.normal.x, point.normal.y, point.normal.z, 1.0f};
    return true;
}

Vector RagdollController::GetMassCentre() const {
    Vector4 sum{};
    float mass = 0.0f;
    for (const auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        const float m = body->rigidBody->GetMass();
        // Weighs the bodies' positions, that is their origins, not their centres of mass.
        sum = Add(sum, Scale(body->rigidBody->GetPosition(), m));
        mass += m;
    }
    // No body in the world, or none with mass: there is no mean.
    if (!(mass > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};
    return {sum.x / mass, sum.y / mass, sum.z / mass, 1.0f};
}

Vector RagdollController::GetMeanVelocity() const {
    Vector4 sum{};
    float mass = 0.0f;
    for (const auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        const float m = body->rigidBody->GetMass();
        sum = Add(sum, Scale(body->rigidBody->GetLinearVelocity(), m));
        mass += m;
    }
    if (!(mass > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};
    return {sum.x / mass, sum.y / mass, sum.z / mass, 1.0f};
}

// Sums mass times linear plus angular speed. Lengths are added, so opposite motions do not cancel
// as they would in GetMeanVelocity: a body of mass 2 with speeds 3 and 1 adds 8.
float RagdollController::GetMotionSum() const {
    float sum = 0.0f;
    for (const auto& body : m_bodies) {
        if (!body->IsInWorld()) continue;
        const RigidBody& rigid = *body->rigidBody;
        sum += rigid.GetMass() * (Length(rigid.GetLinearVelocity()) + Length(rigid.GetAngularVelocity()));
    }
    return sum;
}

RagdollController::Bounds RagdollController::GetBounds() const {
    pal::physics::Aabb box = EmptyBox();
    // The test is the mode range, not IsInWorld, so bodies in kModeNone and kModeHitVolume do not
    // count.
    for (const auto& body : m_bodies)
        if (body->mode >= kModeKeyframed && body->mode <= kModeDynamic) Grow(box, ShapeBox(*body->rigidBody));
    return BoundsOf(box);
}

RagdollController::Bounds RagdollController::GetVolumeBounds() const {
    pal::physics::Aabb box = EmptyBox();
    const pal::physics::AabbPhantom* phantom = m_hitVolume.GetBoxPhantom();
    if (phantom && phantom->GetWorld()) Grow(box, phantom->GetPhantomAabb());
    for (const auto& body : m_bodies) {
        if (body->mode < kModeKeyframed || body->mode > kModeDynamic) continue;
        const Vector4 c = body->rigidBody->GetCenterOfMassInWorld();
        // Each body adds only its centre of mass, as a box of no size, so these bounds are tighter
        // than those of GetBounds for the same bodies.
        Grow(box, {c, c});
    }
    return BoundsOf(box);
}

// Leaves savedMass alone, which is what RestoreMass reads to undo this.
void RagdollController::SetUnitMass() {
    ChangeDynamicBodies(m_bodies, [](Body& body) { body.rigidBody->SetMass(1.0f); });
}

void RagdollController::RestoreMass() {
    ChangeDynamicBodies(m_bodies, [](Body& body) { body.rigidBody->SetMass(body.savedMass); });
}
