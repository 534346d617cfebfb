#pragma once
// A character body: a dynamic body that never turns by contact, moved by
// the velocity its owner sets each step, with a support check that tells
// whether it stands on ground it can walk on. The support check judges the
// ground by the face it touches (a triangle's or a box's), so an edge the
// character walks over supports it as long as it touches it.
//
// Threads: the owner's (the world's) thread, between steps. Counted; holds
// its rigid body. Units: world units, seconds, radians.
#include <cstdint>

#include "platform/physics/Body.h"
#include "platform/physics/Query.h"

namespace pal::physics {

struct CharacterInfo {
    Ref<Shape> shape;
    Vector4 position;
    Quat rotation;
    Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    float mass = 100.0f;
    // Ground steeper than this (from the horizontal) does not support.
    float maxSlope = 1.0471976f;  // 60 degrees
    float friction = 0.0f;
    // Surfaces within this distance below the shape count as touched.
    float supportDistance = 0.1f;
    uint32_t collisionFilterInfo = 0;
};

enum SupportState : int32_t { kUnsupported = 0, kSliding = 1, kSupported = 2 };

// The support check's answer. normal: the ground's normal (the sum of the
// supporting contacts' normals, normalised); velocity: the ground's velocity
// under the character; distanceExcess: the gap to the nearest support.
struct SurfaceInfo {
    int32_t supportedState = kUnsupported;
    Vector4 normal{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 velocity;
    float distanceExcess = 0.0f;
    bool dynamicSurface = false;
};

class CharacterRigidBody final : public ReferencedObject {
public:
    // Null with a trace line when the info has no shape.
    static Ref<CharacterRigidBody> Create(const CharacterInfo& info);

    RigidBody* GetRigidBody() const { return m_body.Get(); }
    float GetMaxSlopeCosine() const { return m_maxSlopeCosine; }

    // Reads the contacts the body's shape makes with the world around it.
    // dt is the step the answer is for. Out of a world: unsupported.
    void CheckSupport(float dt, SurfaceInfo& out) const;
    // The velocity the body has at the start of the next step (world
    // gravity then acts on it as on any body).
    void SetLinearVelocity(const Vector4& velocity, float dt);
    void SetAngularVelocity(const Vector4& velocity);

private:
    CharacterRigidBody() = default;
    // Whether a contact lies under the character's foot.
    bool UnderFoot(const CdPoint& point) const;
    ~CharacterRigidBody() override = default;

    Ref<RigidBody> m_body;
    Vector4 m_up;
    float m_maxSlopeCosine = 0.5f;
    float m_supportDistance = 0.1f;
};

}  // namespace pal::physics
