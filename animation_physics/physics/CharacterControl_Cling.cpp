/*
 * Keeps a sphere body attached to whatever surface it touches and turns it to stand on that
 * surface. During the world step the contact callbacks sum the surface normals; the next Update
 * turns the sum into the up axis, or searches for the nearest surface if contact was lost, or lets
 * the crawler fall. It then turns the orientation onto that axis, derives the smoothed one for
 * drawing, and clears the sums for the coming step. Triangles met from behind get special
 * treatment both in the search and when contact points are added.
 */
#include "animation_physics/physics/CharacterControl_Cling.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/ShapeKeyPath.h"
#include "base/math/Rotation.h"

namespace xgs::havok {

using tpk::mt::Quaternion;
using tpk::mt::Vec3Cross;
using tpk::mt::Vec3Dot;
using tpk::mt::Vec3LengthSq;
using tpk::mt::Vec3Normalize;
using tpk::mt::Vec3Sub;
using tpk::mt::Vector;

namespace {

// Compared with a squared distance between unit vectors, so turns below about 0.001 radians are
// skipped.
constexpr float kTurnThreshold = 1.0000001e-6f;

// The Y axis that a rotation quaternion turns +Y into.
Vector UpAxisOf(const Quaternion& q) {
    Vector u{2.0f * (q.x * q.y - q.w * q.z), q.w * q.w - q.x * q.x + q.y * q.y - q.z * q.z,
             2.0f * (q.y * q.z + q.w * q.x), 0.0f};
    Vec3Normalize(u);
    return u;
}

// Uses the three rotation rows only; the translation row is left out because v is a direction.
Vector Rotated(const Vector& v, const tpk::mt::Matrix& rows) {
    return {v.x * rows.m[0][0] + v.y * rows.m[1][0] + v.z * rows.m[2][0],
            v.x * rows.m[0][1] + v.y * rows.m[1][1] + v.z * rows.m[2][1],
            v.x * rows.m[0][2] + v.y * rows.m[1][2] + v.z * rows.m[2][2], 0.0f};
}

}  // namespace

void TurnOnto(Quaternion& q, const Vector& from, const Vector& to) {
    if (Vec3LengthSq(Vec3Sub(to, from)) <= kTurnThreshold) return;
    // The axis is to x from and the half angle below is negative; the two reversals cancel. From
    // (0, 1, 0) to (1, 0, 0) the axis is (0, 0, 1), h is -45 degrees and r is (0, 0, -0.707,
    // 0.707), which carries +Y onto +X.
    Vector axis = Vec3Cross(to, from);
    if (Vec3Normalize(axis) == 0.0f) {
        // Opposite directions: any axis across `from` gives the half turn.
        axis = std::fabs(from.x) < 0.9f ? Vec3Cross(from, Vector{1.0f, 0.0f, 0.0f, 0.0f})
                                         : Vec3Cross(from, Vector{0.0f, 1.0f, 0.0f, 0.0f});
        Vec3Normalize(axis);
    }
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const float c = std::clamp(Vec3Dot(from, to), -1.0f, 1.0f);
    const float h = -std::acos(c) * 0.5f;
    const float s = std::sin(h);
    Quaternion r{axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
    Quaternion::Normalize(r);
    Quaternion::Multiply(q, q, r);
    Quaternion::Normalize(q);
}

// ---- the closest-point collector ----

void __ClosestCdPointCollector::AddCdPoint(const pal::physics::CdPoint& point) {
    // Points at or beyond the early-out distance skip the triangle lookup, and without a second
    // body there is no shape to look up.
    if (point.distance >= earlyOutDistance || !point.objectB) {
        ClosestCdPointCollector::AddCdPoint(point);
        return;
    }
    ShapeKeyScratch scratch;
    tpk::mt::Matrix placement;
    const pal::physics::Shape* leaf = GetShapeFromKeyPath(placement, *point.objectB, point.pathB, scratch);
    pal::physics::Vector4 p[3];
    if (leaf && leaf->GetType() == pal::physics::ShapeType::Triangle && leaf->GetTriangle(0, p)) {
        const Vector n = Vec3Cross(Vec3Sub(FromPhysics(p[2]), FromPhysics(p[1])), Vec3Sub(FromPhysics(p[0]), FromPhysics(p[1])));
        // The face normal is turned into world space, rather than the contact
        // normal into the triangle's space: the sign of the dot product is the
        // same either way, and the replaced point's normal must be in world
        // space like every other point's, because the surface search takes it
        // as the crawler's new up axis.
        const Vector faceWorld = Rotated(n, placement);
        // A negative dot product means the probe is behind the face. A degenerate triangle has a
        // zero normal, fails this test and keeps its contact normal.
        if (Vec3Dot(faceWorld, FromPhysics(point.normal)) < 0.0f) {
            pal::physics::CdPoint replaced = point;
            // The added 0.001 lets a front-side point at the same distance win. The face normal is
            // not of unit length here; SearchSurface normalizes it.
            replaced.normal = {faceWorld.x, faceWorld.y, faceWorld.z, point.distance + 0.001f};
            replaced.distance = point.distance + 0.001f;
            ClosestCdPointCollector::AddCdPoint(replaced);
            return;
        }
    }
    ClosestCdPointCollector::AddCdPoint(point);
}

// ---- the clinging control ----

CharacterControl_Cling::CharacterControl_Cling() {
    candidates.SetFilter(&CharacterControl_Cling::AcceptCandidate, this);
}

CharacterControl_Cling::~CharacterControl_Cling() {
    // The listener is removed while the body can still be reached, and the body goes before the
    // shape it was built on.
    if (pal::physics::RigidBody* rigid = body.GetBody()) rigid->RemoveContactListener(this);
    body.Release();
    queryShape.Release();
    bodyShape.Release();
}

bool CharacterControl_Cling::Create(game::PhysicsWorld* holder, const tpk::mt::Matrix& transform, float r,
                                    float margin_, uint32_t bodyFilterWord, uint32_t queryFilterWord_) {
    world = holder ? holder->GetWorld() : nullptr;
    bodyShape = pal::physics::CreateSphereShape(r);
    queryShape = pal::physics::CreateSphereShape(r + margin_);
    if (!bodyShape || !queryShape) return false;
    pal::physics::RigidBodyInfo info;
    tpk::mt::MatrixToQuaternion(info, transform);
    const Vector yAxis = transform.GetRow(1);
    // Lifts the centre from the foot by r, which needs a y axis of unit length: foot (0, 0, 0),
    // axis (0, 1, 0) and r = 0.5 put the centre at (0, 0.5, 0).
    info.m_position[0] += yAxis.x * r;
    info.m_position[1] += yAxis.y * r;
    info.m_position[2] += yAxis.z * r;
    info.m_position[3] = 1.0f;
    info.m_shape = bodyShape.Get();
    pal::physics::MassProperties mass;
    // The mass is that of a unit sphere whatever r is; the inertia has no lasting effect because
    // the inverse inertia is set to zero below.
    pal::physics::ComputeSphereMassProperties(1.0f, 1.0f, mass);
    info.m_mass = mass.mass;
    info.m_inertia[0] = info.m_inertia[1] = info.m_inertia[2] = mass.inertiaDiagonal.x;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    // World gravity would pull the crawler off walls and ceilings, so Update applies its own
    // gravity, and only while it is free.
    info.m_gravityFactor = 0.0f;
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    info.m_motionType = pal::physics::MotionType::SphereInertia;
    info.m_collisionFilterInfo = bodyFilterWord;
    info.m_contactPointCallbackDelay = 0;
    info.m_qualityType = pal::physics::kQualityDebris;
    if (!body.Create(holder, info)) return false;
    pal::physics::RigidBody* rigid = body.GetBody();
    rigid->AddContactListener(this);
    qualityType = pal::physics::kQualityDebris;
    orientation = smoothOrientation = FromPhysics(rigid->GetRotation());
    position = FromPhysics(rigid->GetPosition());
    // Contacts never turn the crawler: it turns by its orientation alone.
    rigid->SetInverseInertiaLocal({0.0f, 0.0f, 0.0f, 0.0f});
    rigid->AddProperty(kPropertyCharacter, 0);
    candidates.filterWord = queryFilterWord_;
    up = {yAxis.x, yAxis.y, yAxis.z, 1.0f};
    Vec3Normalize(up);
    smoothUp = up;
    contactNormalSum = up;
    gravity = world ? FromPhysics(world->GetGravity()) : Vector{0.0f, game::PhysicsWorld::kGravity, 0.0f, 1.0f};
    gravity.w = 1.0f;
    radius = r;
    margin = margin_;
    queryFilterWord = queryFilterWord_;
    // Create drops the callback, so an owner has to set it afterwards.
    callback = nullptr;
    return true;
}

bool CharacterControl_Cling::SearchSurface() {
    const float reach = radius + margin;
    // The box only gathers candidates around the crawler; the larger query sphere then finds the
    // closest point among them.
    if (!hit_query::CastAabb(candidates, position, position, {reach, reach, reach, 0.0f})) return false;
    pal::physics::Collidable probe;
    probe.shape = queryShape.Get();
    probe.transform.translation = ToPhysics(position);
    probe.filterInfo = queryFilterWord;
    __ClosestCdPointCollector closest;
    closest.earlyOutDistance = 3.40282e38f;
    hit_query::GetClosestPointsAgainstList(closest, candidates.hits, probe);
    if (!closest.HasHit()) return false;
    const pal::physics::CdPoint& p = closest.GetHit();
    Vector normal{p.normal.x, p.normal.y, p.normal.z, 0.0f};
    // Every failure returns before up and position are written, so the caller still has the old
    // values.
    if (Vec3Normalize(normal) == 0.0f) return false;
    up = {normal.x, normal.y, normal.z, 1.0f};
    // Places the centre slightly less than a radius from the hit point, so that the body presses
    // into the surface and can touch it again in the next step: radius 0.5 gives 0.49.
    const float lift = radius * kSnapShare;
    position = {p.position.x + up.x * lift, p.position.y + up.y * lift, p.position.z + up.z * lift, 1.0f};
    body.GetBody()->SetPosition(ToPhysics(position));
    return true;
}

void CharacterControl_Cling::Update(float dt) {
    pal::physics::RigidBody* rigid = body.GetBody();
    if (!rigid || !rigid->GetWorld()) return;
    contactLastStep = contactThisStep;
    {
        pal::physics::WorldLock lock(rigid->GetWorld());
        rigid->Activate();
        rigid->SetAngularVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    }
    position = FromPhysics(rigid->GetPosition());
    Vec3Normalize(up);
    // With manual motion the clinging state and the fall velocity stay as they are, but the
    // turning below still follows up.
    if (manualMotion == 0) {
        // Contacts are ignored while this counts down, so that the crawler can get away from its
        // surface: a value of 3 keeps it free for three updates.
        if (releaseSteps != 0) {
            clinging = 0;
            --releaseSteps;
        } else if (contactThisStep) {
            Vector sum = contactNormalSum;
            // Normals from opposite sides, such as floor and ceiling, nearly cancel and give no
            // usable direction, so world up is taken. Otherwise (0, 1, 0) and (1, 0, 0) together
            // give (0.707, 0.707, 0).
            if (Vec3LengthSq(sum) < 0.010000001f) {
                up = {0.0f, 1.0f, 0.0f, 1.0f};
            } else {
                Vec3Normalize(sum);
                up = {sum.x, sum.y, sum.z, 1.0f};
            }
            clinging = 1;
            // The counter runs from 31 down to 0 over updates with contact.
            // ContactPointAddedCallback tests triangles only while it is 0, which is one such
            // update in 32.
            if (contactCounter <= 0) contactCounter = kRejectInterval;
            --contactCounter;
        } else if (clinging) {
            if (!SearchSurface()) {
                clinging = 0;
                up = {0.0f, 1.0f, 0.0f, 1.0f};
            }
        }
        if (clinging) {
            fallVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        } else {
            {
                pal::physics::WorldLock lock(rigid->GetWorld());
                rigid->Activate();
                // The velocity is set before gravity is added, so gravity acts one update later:
                // with -9.8 and dt = 1/60 the first free update uses 0 and the second about
                // -0.163.
                rigid->SetLinearVelocity({fallVelocity.x + extraVelocity.x, fallVelocity.y + extraVelocity.y,
                                          fallVelocity.z + extraVelocity.z, fallVelocity.w});
            }
            fallVelocity.x += gravity.x * dt;
            fallVelocity.y += gravity.y * dt;
            fallVelocity.z += gravity.z * dt;
        }
    }
    position.w = 1.0f;
    // The current up axis is read back from the orientation itself, so earlier rounding errors are
    // corrected rather than added up.
    TurnOnto(orientation, UpAxisOf(orientation), up);
    // Closes a fifth of the gap per call, whatever dt is; for small angles about 11 percent is
    // left after ten calls.
    smoothUp = {smoothUp.x + (up.x - smoothUp.x) * 0.2f, smoothUp.y + (up.y - smoothUp.y) * 0.2f,
                smoothUp.z + (up.z - smoothUp.z) * 0.2f, smoothUp.w};
    Vec3Normalize(smoothUp);
    // Starting from the full orientation makes heading changes show at once, while only the tilt
    // lags behind.
    smoothOrientation = orientation;
    TurnOnto(smoothOrientation, up, smoothUp);
    // A change to the qualityType field reaches the body only while it clings.
    if (clinging && rigid->GetQualityType() != qualityType) {
        rigid->SetQualityType(qualityType);
        if (pal::physics::World* w = rigid->GetWorld()) w->UpdateCollisionFilterOnObject(rigid);
    }
    // Cleared only after use, so that the coming world step gathers from zero; extraVelocity
    // therefore has to be set again for each update.
    contactThisStep = 0;
    contactNormalSum = {0.0f, 0.0f, 0.0f, 1.0f};
    extraVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
}

void CharacterControl_Cling::SetPosition(const Vector& foot) {
    // Uses the same axis as GetTransform, so asking for the foot without an extra turn gives this
    // point back.
    const Vector u = UpAxisOf(smoothOrientation);
    position = {foot.x + u.x * radius, foot.y + u.y * radius, foot.z + u.z * radius, 1.0f};
    if (pal::physics::RigidBody* rigid = body.GetBody()) rigid->SetPosition(ToPhysics(position));
}

void CharacterControl_Cling::Turn(float angle) {
    const Quaternion turn{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
    // The turn is applied before the orientation, which makes it a turn about the body's own Y
    // axis and leaves the up axis unchanged. smoothOrientation follows at the next Update.
    Quaternion::Multiply(orientation, turn, orientation);
}

void CharacterControl_Cling::GetTransform(tpk::mt::Matrix& out, bool foot, const Quaternion* extra) const {
    Quaternion q = smoothOrientation;
    if (extra) Quaternion::Multiply(q, smoothOrientation, *extra);
    tpk::mt::Matrix::FromQuaternion(out, q);
    Vector p = position;
    // The offset follows the up axis after the extra turn, so that turn pivots about the sphere's
    // centre. With radius 0.5 and up (0, 1, 0), position (2, 3, 4) gives foot (2, 2.5, 4).
    if (foot) p = {p.x - out.m[1][0] * radius, p.y - out.m[1][1] * radius, p.z - out.m[1][2] * radius, p.w};
    out.m[3][0] = p.x;
    out.m[3][1] = p.y;
    out.m[3][2] = p.z;
    out.m[3][3] = 1.0f;
}

bool CharacterControl_Cling::AcceptCandidate(pal::physics::WorldObject* candidate, void* control) {
    auto* self = static_cast<CharacterControl_Cling*>(control);
    // The crawler's own body is never a surface.
    if (candidate == self->body.GetBody()) return false;
    return !(self->callback && self->callback->OnSurfaceCandidate(candidate) == 1);
}

void CharacterControl_Cling::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    if (*event.flags & pal::physics::kContactPointDisabled) return;
    pal::physics::RigidBody* own = body.GetBody();
    pal::physics::RigidBody* other = event.bodies[0] == own ? event.bodies[1] : event.bodies[0];
    const bool character = other && other->HasProperty(kPropertyCharacter);
    std::lock_guard guard(contactLock);
    // The owner is asked before characters are skipped, so it can also see or disable contacts
    // with them. It is called with the contact lock held.
    if (callback) {
        const int32_t answer = callback->OnContact(other, event);
        if (answer == 1) return;
        if (answer == 2) {
            *event.flags |= pal::physics::kContactPointDisabled;
            return;
        }
    }
    // Another character is never used as a surface to cling to.
    if (character) return;
    const pal::physics::Vector4 n = NormalTowards(event, own);
    contactNormalSum.x += n.x;
    contactNormalSum.y += n.y;
    contactNormalSum.z += n.z;
    contactThisStep = 1;
}

void CharacterControl_Cling::ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) {
    if (contactCounter != 0) return;
    const pal::physics::RigidBody* own = body.GetBody();
    const int32_t side = event.bodies[0] == own ? 1 : 0;
    const pal::physics::RigidBody* other = event.bodies[side];
    if (!other || !other->GetShape()) return;
    pal::physics::Vector4 p[3];
    if (!other->GetShape()->GetTriangle(event.shapeKeys[side], p)) return;
    // The edges are crossed in the opposite order to the closest-point collector, so this normal
    // points out of the triangle's back.
    const Vector n = Vec3Cross(Vec3Sub(FromPhysics(p[0]), FromPhysics(p[1])), Vec3Sub(FromPhysics(p[2]), FromPhysics(p[1])));
    tpk::mt::Matrix placement;
    TransformToMatrix(placement, other->GetTransform());
    const Vector back = Rotated(n, placement);
    // The normal that points towards the crawler.
    Vector towards = FromPhysics(event.normal);
    // The event's normal points towards bodies[0]; side 0 means the crawler is the second body.
    if (side == 0) towards = {-towards.x, -towards.y, -towards.z, 0.0f};
    // A positive dot product puts the crawler behind the triangle: a floor facing up has back (0,
    // -1, 0), and a crawler below it has towards (0, -1, 0), giving 1 and a rejected point.
    if (Vec3Dot(back, towards) > 0.0f) event.reject = true;
}

}  // namespace xgs::havok
