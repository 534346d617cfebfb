#pragma once
// A crawler that sticks to any surface (insects, the large spider, a ground
// robot): a sphere body without world gravity that is held where it touches,
// searches the nearest surface when contact is lost, falls with its own
// gravity when it is free, and turns its body so that its up axis follows
// the surface normal (orientation) and, smoothed, for drawing
// (smoothOrientation).
//
// The owner calls Update in its update pass (main thread, between world
// steps); contact events arrive during the step and write under the contact
// lock. Quaternions are (x, y, z, w), a (x) b applying b first. World units.
#include <cstdint>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/RigidBody.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "platform/os/Os.h"

namespace xgs::game {
class PhysicsWorld;
}

namespace xgs::havok {

// Keeps the closest point; a point whose second body is a triangle struck
// from behind gets the triangle's face normal instead, 0.001 farther away.
class __ClosestCdPointCollector : public pal::physics::ClosestCdPointCollector {
public:
    void AddCdPoint(const pal::physics::CdPoint& point) override;
};

class CharacterControl_Cling : public pal::physics::ContactListener {
public:
    // The owner's side (the insects' base class derives from it).
    class Callback {
    public:
        virtual ~Callback() = default;
        // 1 drops the candidate from the surface search.
        virtual int32_t OnSurfaceCandidate(pal::physics::WorldObject* candidate) {
            (void)candidate;
            return 0;
        }
        // 0 use the contact, 1 ignore it, 2 disable it for the solver.
        virtual int32_t OnContact(pal::physics::RigidBody* other, pal::physics::ContactPointEvent& event) {
            (void)other;
            (void)event;
            return 0;
        }
    };

    static constexpr float kSnapShare = 0.98f;
    static constexpr int32_t kRejectInterval = 32;

    CharacterControl_Cling();
    ~CharacterControl_Cling() override;

    // transform rows: x axis, y axis, z axis, foot position. The body sphere
    // of radius r sits r above the foot along the y axis.
    bool Create(game::PhysicsWorld* holder, const tpk::mt::Matrix& transform, float r, float margin,
                uint32_t bodyFilterWord, uint32_t queryFilterWord);
    void Update(float dt);
    // Places the body r above the foot point along smoothOrientation's up.
    void SetPosition(const tpk::mt::Vector& foot);
    // A turn about the body's own up axis.
    void Turn(float angle);
    // Rows of (extra x) smoothOrientation and the position (moved down to the
    // foot by r with the foot flag).
    void GetTransform(tpk::mt::Matrix& out, bool foot, const tpk::mt::Quaternion* extra) const;
    static bool AcceptCandidate(pal::physics::WorldObject* candidate, void* control);

    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;
    void ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) override;

    pal::physics::RigidBody* GetBody() const { return body.GetBody(); }

    int32_t manualMotion = 0;
    PhysicsRef<pal::physics::Shape> bodyShape;
    RigidBody body;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion orientation;
    tpk::mt::Quaternion smoothOrientation;
    tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 1.0f};
    tpk::mt::Vector smoothUp{0.0f, 1.0f, 0.0f, 1.0f};
    PhysicsRef<pal::physics::Shape> queryShape;
    hit_query::TargetCollector candidates;
    uint8_t clinging = 0;
    uint8_t contactThisStep = 0;
    uint8_t contactLastStep = 0;
    tpk::mt::Vector fallVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector contactNormalSum{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector gravity{0.0f, -9.8f, 0.0f, 1.0f};
    float radius = 0.0f;
    float margin = 0.0f;
    int32_t releaseSteps = 0;
    int32_t contactCounter = 0;
    uint32_t queryFilterWord = 0;
    tpk::mt::Vector extraVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    pal::os::CriticalSection contactLock;
    Callback* callback = nullptr;
    pal::physics::World* world = nullptr;
    int32_t qualityType = pal::physics::kQualityDebris;

private:
    bool SearchSurface();
};

// The shortest rotation that carries direction `from` onto `to` (unit
// vectors), applied on the left of q; q unchanged when they agree.
void TurnOnto(tpk::mt::Quaternion& q, const tpk::mt::Vector& from, const tpk::mt::Vector& to);

}  // namespace xgs::havok
