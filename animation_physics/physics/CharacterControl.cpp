/*
 * Moves a walking character by rebuilding its body's velocity each fixed step from the owner's
 * move velocity, an accumulated vertical velocity and an extra velocity that lasts one step. Each
 * Update asks the body what supports it, chooses between falling, sliding and walking, and then
 * publishes the wall and ceiling results that the contact callback gathered during the previous
 * world step. The working results are cleared afterwards, so owners read the copies whose names
 * begin with last.
 */
#include "animation_physics/physics/CharacterControl.h"

#include <cmath>

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"

namespace xgs::havok {

using tpk::mt::Vec3Dot;

pal::physics::Vector4 NormalTowards(const pal::physics::ContactPointEvent& event, const pal::physics::RigidBody* body) {
    pal::physics::Vector4 n = event.normal;
    // The event's normal points towards bodies[0], so it is negated for the second body; w is not
    // part of the direction and keeps its sign.
    if (event.bodies[1] == body) n = {-n.x, -n.y, -n.z, n.w};
    return n;
}

// ---- the character body ----

bool CharacterBody::Create(game::PhysicsWorld* holder, const pal::physics::CharacterInfo& info) {
    m_world = holder;
    PhysicsRef<pal::physics::CharacterRigidBody> character = pal::physics::CharacterRigidBody::Create(info);
    if (!character) {
        tpk::DebugPrint("xgs::havok::CharacterBody::Create( no character )\n");
        return false;
    }
    Release();
    // Release has just cleared m_world, and AddToWorld needs it.
    m_world = holder;
    m_character = std::move(character);
    pal::physics::RigidBody* rigid = m_character->GetRigidBody();
    rigid->AddProperty(kPropertyCharacter, 0);
    AddToWorld();
    return true;
}

void CharacterBody::SetFilterInfo(uint32_t filterWord, int32_t shapeCollectionMode) {
    (void)shapeCollectionMode;  // the filter has no per-child words to process
    pal::physics::RigidBody* rigid = GetRigidBody();
    if (!rigid) return;
    rigid->SetCollisionFilterInfo(filterWord);
    if (pal::physics::World* world = rigid->GetWorld()) world->UpdateCollisionFilterOnObject(rigid);
}

void CharacterBody::Release() {
    if (!m_character) return;
    pal::physics::RigidBody* rigid = m_character->GetRigidBody();
    if (pal::physics::World* world = rigid->GetWorld()) world->RemoveEntity(rigid);
    m_world = nullptr;
    m_character.Release();
}

void CharacterBody::AddToWorld() {
    pal::physics::RigidBody* rigid = GetRigidBody();
    pal::physics::World* world = m_world ? m_world->GetWorld() : nullptr;
    if (rigid && world && !rigid->GetWorld()) world->AddEntity(rigid, true);
}

// ---- the walking control ----

CharacterControl_Walk::~CharacterControl_Walk() {
    if (pal::physics::RigidBody* rigid = body.GetRigidBody()) rigid->RemoveContactListener(this);
    body.Release();
}

bool CharacterControl_Walk::Create(game::PhysicsWorld* holder, const pal::physics::CharacterInfo& info,
                                   const Capsule& capsule) {
    pal::physics::CharacterInfo copy = info;
    copy.shape = pal::physics::CreateCapsuleShape(ToPhysics(capsule.vertexA), ToPhysics(capsule.vertexB),
                                                  capsule.radius);
    if (!copy.shape || !body.Create(holder, copy)) return false;
    pal::physics::RigidBody* rigid = body.GetRigidBody();
    rigid->AddContactListener(this);
    rigid->SetContactPointCallbackDelay(0);
    pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    gravity = world ? world->GetGravity().y : game::PhysicsWorld::kGravity;
    groundStickSpeed = kGroundStickSpeed;
    // The field starts out as supported; without this a character created in mid-air would get the
    // ground-stick push on its first step instead of gravity.
    surface.supportedState = pal::physics::kUnsupported;
    steepSine = std::sin(info.maxSlope);
    halfRadius = capsule.radius * 0.5f;
    return true;
}

void CharacterControl_Walk::Update() {
    pal::physics::CharacterRigidBody* character = body.GetCharacter();
    if (!character) return;
    const int32_t previous = surface.supportedState;
    character->CheckSupport(kStep, surface);
    const int32_t state = surface.supportedState;
    const tpk::mt::Vector n = FromPhysics(surface.normal);
    const float g = gravity * kStep;
    tpk::mt::Vector v{moveVelocity.x, moveVelocity.y, moveVelocity.z, 0.0f};
    if (state == pal::physics::kUnsupported) {
        // The first unsupported step after walking off an edge presses the
        // character down instead of adding gravity.
        if (previous == pal::physics::kSupported && jumping == 0) v.y = -groundStickSpeed;
        else verticalVelocity.y += g;
    } else if (state == pal::physics::kSliding) {
        verticalVelocity.y += g;
    } else {
        if (jumping == 0) {
            verticalVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
            // Removes the part of the move along the ground normal so that the walk follows the
            // slope: n (0.6, 0.8, 0) and v (5, 0, 0) give d = 3 and v = (3.2, -2.4, 0).
            const float d = Vec3Dot(n, v);
            v = {v.x - n.x * d, v.y - n.y * d, v.z - n.z * d, 0.0f};
        }
        // Moving away from the ground, as after a jump.
        if (Vec3Dot(n, verticalVelocity) > 1.1920929e-7f) {
            // Storing unsupported makes the next airborne step add gravity; the downward push is
            // meant for walking off an edge.
            surface.supportedState = pal::physics::kUnsupported;
            verticalVelocity.y += g;
        }
    }
    velocity = {v.x + extraVelocity.x + verticalVelocity.x, v.y + extraVelocity.y + verticalVelocity.y,
                v.z + extraVelocity.z + verticalVelocity.z, moveVelocity.w};
    // A body in no world gathers no fall speed, so it does not plunge when it is added back.
    if (character->GetRigidBody()->GetWorld()) character->SetLinearVelocity(ToPhysics(velocity), kStep);
    else verticalVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    if (verticalVelocity.y < 0.0f) jumping = 0;
    character->SetAngularVelocity(ToPhysics(angularVelocity));
    // Contacts arrive during the world's step, after this call, so the values copied here belong
    // to the step before. The wall position and normal mean something only when lastWallHit is
    // set.
    lastCeilingHit = ceilingHit;
    lastReserved = reserved;
    lastWallHit = wallHit;
    lastWallPosition = wallPosition;
    lastWallNormal = wallNormal;
    lastWallScore = wallScore;
    wallHit = 0;
    ceilingHit = 0;
    wallScore = -3.4028235e38f;
    extraVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
}

void CharacterControl_Walk::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    const pal::physics::RigidBody* own = body.GetRigidBody();
    const pal::physics::RigidBody* other = event.bodies[0] == own ? event.bodies[1] : event.bodies[0];
    if (!other || other->HasProperty(kPropertyCharacter)) return;
    const tpk::mt::Vector n = FromPhysics(NormalTowards(event, own));
    tpk::th::SpinLockGuard guard(contactLock);
    if (n.y < steepSine) {
        // The score is the speed into the wall, and the most head-on contact wins: velocity (3, 0,
        // 0) scores 3 against normal (-1, 0, 0) but 0 against (0, 0, 1).
        const float score = -Vec3Dot(n, velocity);
        if (score > wallScore) {
            wallScore = score;
            wallHit = 1;
            wallNormal = {n.x, n.y, n.z, 0.0f};
            wallPosition = FromPhysics(event.position);
        }
    }
    if (n.y < kCeilingNormalY) {
        const float d = Vec3Dot(n, verticalVelocity);
        // Only motion into the ceiling is removed: n (0, -1, 0) with a vertical velocity of (0, 5,
        // 0) gives d = -5 and leaves 0.
        if (d < 0.0f) {
            verticalVelocity.x -= n.x * d;
            verticalVelocity.y -= n.y * d;
            verticalVelocity.z -= n.z * d;
            ceilingHit = 1;
        }
    }
}

}  // namespace xgs::havok
