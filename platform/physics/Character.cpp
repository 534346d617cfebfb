#include "platform/physics/Character.h"

#include <cmath>

#include "platform/physics/BulletBridge.h"

namespace pal::physics {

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
    body.m_gravityFactor = 0.0f;
    body.m_collisionFilterInfo = info.collisionFilterInfo;
    Ref<RigidBody> rigid = RigidBody::Create(body);
    if (!rigid) return {};
    // Contacts never turn a character and it never sleeps: its owner moves
    // it every step.
    rigid->SetInverseInertiaLocal({0.0f, 0.0f, 0.0f, 0.0f});
    rigid->Native()->body()->forceActivationState(DISABLE_DEACTIVATION);

    Ref<CharacterRigidBody> character = Ref<CharacterRigidBody>::Adopt(new CharacterRigidBody);
    character->m_body = std::move(rigid);
    btVector3 up = ToBt(info.up);
    up = up.length2() > 1e-12f ? up.normalized() : btVector3(0, 1, 0);
    character->m_up = FromBt(up);
    character->m_maxSlopeCosine = std::cos(info.maxSlope);
    character->m_supportDistance = info.supportDistance > 0.0f ? info.supportDistance : 0.1f;
    return character;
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
        if (object == m_body.Get() || object->IsPhantom()) continue;
        if (!world->IsCollisionEnabled(probe.filterInfo, object->GetCollisionFilterInfo())) continue;
        World::GetClosestPointsAgainst(probe, *object, m_supportDistance, gather, m_body.Get());
    }
    const btVector3 up = ToBt(m_up);
    btVector3 supportSum(0, 0, 0), steepSum(0, 0, 0), velocity(0, 0, 0);
    int supports = 0;
    float nearest = m_supportDistance;
    for (const CdPoint& p : gather.points) {
        const btVector3 n = ToBt(p.normal);
        const btScalar c = n.dot(up);
        // Walls and ceilings neither support nor slide the character.
        if (c <= 0.05f) continue;
        if (c >= m_maxSlopeCosine) {
            supportSum += n;
            ++supports;
            nearest = std::min(nearest, p.distance);
            if (p.objectB && p.objectB->GetKind() == ObjectKind::RigidBody) {
                const auto* body = static_cast<const RigidBody*>(p.objectB);
                const btRigidBody* native = body->Native()->body();
                velocity += native->getVelocityInLocalPoint(ToBt(p.position) - native->getCenterOfMassPosition());
                if (!body->IsFixedOrKeyframed()) out.dynamicSurface = true;
            }
        } else {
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
