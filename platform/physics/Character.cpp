#include "platform/os/TraceLine.h"
#include "platform/physics/Character.h"

#include <cmath>

#include "platform/physics/BulletBridge.h"

namespace pal::physics {

namespace {

// The normal of the surface a contact lies on: a triangle's face, a box's
// face, or else the contact's own normal. At an edge the contact normal
// leans over the edge; the face it belongs to tells whether the ground is
// walkable there.
btVector3 SurfaceNormal(const CdPoint& p) {
    btVector3 n = ToBt(p.normal);
    if (!p.objectB || !p.objectB->GetShape()) return n;
    const Shape* shape = p.objectB->GetShape();
    btTransform t = ToBt(p.objectB->GetTransform());
    ChildShapeBuffer buffer[ShapeKeyPath::kMaxLevels];
    for (int32_t level = 0; shape && shape->IsContainer() && shape->GetType() != ShapeType::TriangleMesh &&
                            level < p.pathB.count;
         ++level) {
        const uint32_t key = p.pathB.keys[level];
        t = t * ToBt(shape->GetChildTransform(key));
        shape = shape->GetChild(key, buffer[level]);
    }
    if (!shape) return n;
    Vector4 corner[3];
    btVector3 face;
    if (shape->GetTriangle(p.pathB.Leaf(), corner)) {
        face = t.getBasis() * (ToBt(corner[1]) - ToBt(corner[0])).cross(ToBt(corner[2]) - ToBt(corner[0]));
        if (face.length2() < 1e-12f) return n;
        face.normalize();
        if (face.dot(n) < 0.0f) face = -face;
    } else if (shape->GetType() == ShapeType::Box) {
        // The box axis (either way) closest to the contact normal.
        const btMatrix3x3& basis = t.getBasis();
        face = n;
        btScalar best = -1.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const btVector3 a = basis.getColumn(axis);
            const btScalar d = a.dot(n);
            if (std::fabs(d) > best) {
                best = std::fabs(d);
                face = d < 0.0f ? -a : a;
            }
        }
    } else {
        return n;
    }
    return face;
}

}  // namespace

Ref<CharacterRigidBody> CharacterRigidBody::Create(const CharacterInfo& info) {
    if (!info.shape) {
        Trace("physics: character body without a shape refused\n");
        return {};
    }
    RigidBodyInfo body;
    body.m_shape = info.shape.Get();
    body.SetPlacement(info.position, info.rotation);
    body.m_motionType = MotionType::Character;
    body.m_qualityType = kQualityCharacter;
    body.m_mass = info.mass > 0.0f ? info.mass : 100.0f;
    body.m_friction = info.friction;
    body.m_restitution = 0.0f;
    body.m_angularDamping = 0.0f;
    body.m_collisionFilterInfo = info.collisionFilterInfo;
    Ref<RigidBody> rigid = RigidBody::Create(body);
    if (!rigid) return {};
    // Contacts never turn a character and it never sleeps: its owner moves
    // it every step.
    rigid->SetInverseInertiaLocal({0.0f, 0.0f, 0.0f, 0.0f});
    rigid->SetNeverSleeps(true);

    Ref<CharacterRigidBody> character = Ref<CharacterRigidBody>::Adopt(new CharacterRigidBody);
    character->m_body = std::move(rigid);
    btVector3 up = ToBt(info.up);
    up = up.length2() > 1e-12f ? up.normalized() : btVector3(0, 1, 0);
    character->m_up = FromBt(up);
    character->m_maxSlopeCosine = std::cos(info.maxSlope);
    character->m_supportDistance = info.supportDistance > 0.0f ? info.supportDistance : 0.1f;
    return character;
}

bool CharacterRigidBody::UnderFoot(const CdPoint& p) const {
    const Shape* shape = m_body->GetShape();
    const btVector3 up = ToBt(m_up);
    if (shape->GetType() != ShapeType::Capsule) return ToBt(p.normal).dot(up) >= m_maxSlopeCosine * 0.999f;
    // A capsule's foot is the sphere around its lower vertex: a contact
    // holds it when it lies no farther from the axis than the slope allows.
    Vector4 a, b;
    shape->GetVertices(a, b);
    const btTransform t = ToBt(m_body->GetTransform());
    const btVector3 lower = ToBt(a).dot(up) <= ToBt(b).dot(up) ? t(ToBt(a)) : t(ToBt(b));
    const btVector3 d = ToBt(p.position) - lower;
    const btVector3 across = d - up * d.dot(up);
    const btScalar sine = std::sqrt(std::max(0.0f, 1.0f - m_maxSlopeCosine * m_maxSlopeCosine));
    return across.length() <= shape->GetRadius() * sine + 1e-3f;
}

void CharacterRigidBody::CheckSupport(float dt, SurfaceInfo& out) const {
    (void)dt;
    out = SurfaceInfo{};
    World* world = m_body->GetWorld();
    if (!world) return;
    struct Gather : CdPointCollector {
        std::vector<CdPoint> points;
        void AddCdPoint(const CdPoint& p) override { points.push_back(p); }
    } gather;
    const Collidable probe{m_body->GetShape(), m_body->GetTransform(), m_body->GetCollisionFilterInfo()};
    ObjectListCollector candidates;
    Aabb box;
    probe.shape->GetAabb(probe.transform, m_supportDistance, box);
    world->QueryAabb(box, candidates);
    for (WorldObject* object : candidates.objects) {
        if (object == m_body.Get() || object->IsPhantom() || m_body->IsCollisionDisabledWith(object)) continue;
        if (!world->IsCollisionEnabled(probe.filterInfo, object->GetCollisionFilterInfo())) continue;
        World::GetClosestPointsAgainst(probe, *object, m_supportDistance, gather, m_body.Get());
    }
    const btVector3 up = ToBt(m_up);
    const btVector3 own = ToBt(m_body->GetLinearVelocity());
    btVector3 supportSum(0, 0, 0), steepSum(0, 0, 0), velocity(0, 0, 0);
    int supports = 0;
    float nearest = m_supportDistance;
    for (const CdPoint& p : gather.points) {
        const btVector3 n = SurfaceNormal(p);
        const btScalar c = n.dot(up);
        // Walls and ceilings neither support nor slide the character.
        if (c <= 0.05f || ToBt(p.normal).dot(up) <= 0.05f) continue;
        if (c >= m_maxSlopeCosine) {
            // Walkable ground holds the character where it lies under its
            // foot; an edge that only touches its side does not.
            if (!UnderFoot(p)) continue;
            supportSum += n;
            ++supports;
            nearest = std::min(nearest, p.distance);
            if (p.objectB && p.objectB->GetKind() == ObjectKind::RigidBody) {
                const auto* body = static_cast<const RigidBody*>(p.objectB);
                const btRigidBody* native = body->Native()->body();
                velocity += native->getVelocityInLocalPoint(ToBt(p.position) - native->getCenterOfMassPosition());
                if (!body->IsFixedOrKeyframed()) out.dynamicSurface = true;
            }
        } else if (own.dot(n) <= 1e-3f) {
            // A steep surface holds the character only while it moves into
            // it; one it leaves does not.
            steepSum += n;
        }
    }
    if (supports > 0) {
        out.supportedState = kSupported;
        out.normal = FromBt(supportSum.normalized());
        out.velocity = FromBt(velocity / static_cast<btScalar>(supports));
        out.distanceExcess = std::max(nearest, 0.0f);
    } else if (steepSum.length2() > 1e-12f) {
        out.supportedState = kSliding;
        out.normal = FromBt(steepSum.normalized());
    }
}

void CharacterRigidBody::SetLinearVelocity(const Vector4& velocity, float dt) {
    (void)dt;
    m_body->SetLinearVelocity(velocity);
}

void CharacterRigidBody::SetAngularVelocity(const Vector4& velocity) { m_body->SetAngularVelocity(velocity); }

}  // namespace pal::physics
