#pragma once
// Characters that walk: CharacterBody owns one character body in the scene's
// world (the free camera uses it alone); CharacterControl_Walk turns its
// owner's wished velocity into the body's velocity once per fixed step,
// with gravity, ground stick, slope sliding and jumps, and reports the walls
// and ceilings its body touched during the step.
//
// The owner embeds the control, sets its inputs, calls Update in its update
// pass (main thread, before the world steps) and reads the results after.
// Contact events arrive during the world's step; their writes are guarded by
// the contact spin lock. Vectors are (x, y, z, w); velocities in world units
// per second.
#include <cstdint>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Vector.h"
#include "base/threads/SpinLock.h"
#include "platform/physics/Character.h"

namespace xgs::game {
class PhysicsWorld;
}

namespace xgs::havok {

class CharacterBody {
public:
    CharacterBody() = default;
    ~CharacterBody() { Release(); }
    CharacterBody(const CharacterBody&) = delete;
    CharacterBody& operator=(const CharacterBody&) = delete;

    // Builds the character from the info (replacing any earlier one), marks
    // its body with the character property and adds it to the holder's
    // world when it is in none. False with a trace line when nothing was made.
    bool Create(game::PhysicsWorld* holder, const pal::physics::CharacterInfo& info);
    // Writes the filter word and has the world check the body's pairs again.
    void SetFilterInfo(uint32_t filterWord, int32_t shapeCollectionMode = 0);
    // Takes the body out of its world and drops the character.
    void Release();
    // Puts the body back into the holder's world when it is in none.
    void AddToWorld();

    pal::physics::CharacterRigidBody* GetCharacter() const { return m_character.Get(); }
    pal::physics::RigidBody* GetRigidBody() const { return m_character ? m_character->GetRigidBody() : nullptr; }
    game::PhysicsWorld* GetWorldHolder() const { return m_world; }

private:
    PhysicsRef<pal::physics::CharacterRigidBody> m_character;
    game::PhysicsWorld* m_world = nullptr;
};

class CharacterControl_Walk : public pal::physics::ContactListener {
public:
    // A capsule in the body's frame: the segment A-B swept by the radius.
    struct Capsule {
        tpk::mt::Vector vertexA;
        tpk::mt::Vector vertexB;
        float radius = 0.0f;
    };

    static constexpr float kGroundStickSpeed = 6.0f;
    static constexpr float kCeilingNormalY = -0.7f;
    static constexpr float kStep = 1.0f / 60.0f;

    CharacterControl_Walk() = default;
    ~CharacterControl_Walk() override;

    // Builds the body with a capsule from the info's other fields.
    bool Create(game::PhysicsWorld* holder, const pal::physics::CharacterInfo& info, const Capsule& capsule);
    // One fixed step of motion.
    void Update();
    void AddToWorld() { body.AddToWorld(); }

    // The contact bookkeeping of the step.
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    CharacterBody body;
    tpk::mt::Vector moveVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector verticalVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector angularVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector extraVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    float gravity = 0.0f;
    float groundStickSpeed = 0.0f;
    pal::physics::SurfaceInfo surface = Supported();
    uint8_t jumping = 0;
    float steepSine = 0.0f;
    float halfRadius = 0.0f;
    tpk::th::SpinLock contactLock;
    uint8_t ceilingHit = 0;
    tpk::mt::Vector reserved{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t wallHit = 0;
    tpk::mt::Vector wallPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector wallNormal{0.0f, 0.0f, 0.0f, 1.0f};
    float wallScore = -3.4028235e38f;
    uint8_t lastCeilingHit = 0;
    tpk::mt::Vector lastReserved{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t lastWallHit = 0;
    tpk::mt::Vector lastWallPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector lastWallNormal{0.0f, 0.0f, 0.0f, 1.0f};
    float lastWallScore = -3.4028235e38f;

private:
    static pal::physics::SurfaceInfo Supported() {
        pal::physics::SurfaceInfo s;
        s.supportedState = pal::physics::kSupported;
        return s;
    }
};

// The normal of a contact event turned to point towards the given body.
pal::physics::Vector4 NormalTowards(const pal::physics::ContactPointEvent& event,
                                    const pal::physics::RigidBody* body);

}  // namespace xgs::havok
