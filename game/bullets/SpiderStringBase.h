#pragma once
// A sticky spider thread. The bullet itself is the thread's head: it flies
// under its controller and stops at its first hit. Behind it hangs a chain
// of kPointCount points that a damped Verlet step and one relaxation pass
// keep between the thread's origin and the head. Each segment is swept for
// game objects every fourth step; a segment that touches one deals the
// damage record once and fastens its first point to that object, which the
// point follows from then on (the head fastens the last point the same way).
// The kinds decide how the thread ends (SpiderStringBullet02: after its
// life; SpiderStringBullet01: by its capture rules).
//
// The origin is the translation of the matrix `m_link` points at (the
// shooter's mouth), read only while the shooter lives; without a link it is
// the launch position. Once a linked shooter is gone the first point hangs
// free and the kinds end the thread.
//
// Custom parameter node, by position: 0: float, the chain's spread at
// launch (0.5 without it).
//
// Main thread, except Render, which the render thread calls while the
// occlusion object is visible; it reads only the ribbon SafeUpdate made.
// Owned by the scene's lists. World units; "AmmoSize" is the segment
// test's radius and the drawn thread's half width; lives in steps.
#include <array>
#include <cstdint>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class HitVolume;

class SpiderStringBase : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;

    static constexpr int32_t kPointCount = 10;
    static constexpr int32_t kLastPoint = kPointCount - 1;
    static constexpr float kDefaultSpread = 0.5f;
    static constexpr float kDamping = 0.99f;
    // Relaxation stiffness while the head flies and once it has stopped.
    static constexpr float kLooseStiffness = 0.005f;
    static constexpr float kTightStiffness = 0.05f;
    // Each segment is tested every kTestPeriod steps.
    static constexpr int32_t kTestPeriod = 4;
    static constexpr size_t kCollectorRoom = 10;

    struct Point {
        tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_old_position{0.0f, 0.0f, 0.0f, 1.0f};
        float m_damping = kDamping;
        bool m_attached = false;
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_object;
        // The point in the frame of the anchor's hit shape or body.
        tpk::mt::Vector m_local_point{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
        // The anchor: a hit-volume element (m_volume, m_shape_handle) of the
        // object, or a plain body.
        HitVolume* m_volume = nullptr;
        int32_t m_shape_handle = -1;
        xgs::havok::PhysicsRef<pal::physics::WorldObject> m_body;
        // The body that was struck (a hit-volume element or the body).
        xgs::havok::PhysicsRef<pal::physics::WorldObject> m_hit_body;
        float m_weight = 0.0f;
    };

    explicit SpiderStringBase(InitParam& param);
    ~SpiderStringBase() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The kind's reaction to a point fastened to an object.
    virtual void OnStringAttached(int32_t point) { (void)point; }

    // Fastens a point to a body of an object at a world point; nothing while
    // the point's anchor still holds a live object.
    void AttachPoint(int32_t point, const tpk::mt::Vector& hitPoint, pal::physics::WorldObject* body,
                     xgs::game::SceneObject* object);
    // Moves a fastened point to its anchor; once the anchor's object is gone
    // the point keeps its place and moves by the simulation alone.
    void FollowAnchor(int32_t point);
    // The chain's box grown by the size, as an occlusion matrix.
    void GetBoxMatrix(tpk::mt::Matrix* out) const;
    // The collector's filter: the shooter, friends of the string's team and
    // bodies of a team that is not hostile are refused.
    static bool AcceptBody(pal::physics::WorldObject* body, void* string);

    const Point& GetPoint(int32_t index) const { return m_points[static_cast<size_t>(index)]; }
    Point& GetPoint(int32_t index) { return m_points[static_cast<size_t>(index)]; }
    int32_t Steps() const { return m_steps; }
    // The origin of this step; false when the first point hangs free.
    bool GetOrigin(tpk::mt::Vector* out) const;
    // A linked shooter is gone: its strings end once they hold nothing.
    bool ShooterGone() const;
    // What Render would draw: one ribbon point per string point.
    const std::array<xgl::ren::LinePoint, kPointCount>& Ribbon() const { return m_ribbon; }
    // Bit i: segment (i, i + 1) was swept in the last update.
    uint32_t TestedSegments() const { return m_tested; }

protected:
    // Builds the ribbon (v = j + phase) in the thread's colour; with `blink`
    // the thread alternates with red every 10 steps of the phase.
    void BuildRibbon(float phase, bool blink);

private:
    void TestSegment(int32_t i);
    void SendTouchDamage(xgs::game::SceneObject* object, pal::physics::WorldObject* body,
                         const tpk::mt::Vector& at);

    hit_query::TargetCollector m_collector;
    std::array<Point, kPointCount> m_points;
    int32_t m_steps = 0;
    tpk::mt::Vector m_launch{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_had_shooter = false;
    uint32_t m_tested = 0;
    effects::EmitterTexture m_thread_texture;  // "蜘蛛の糸_01.dds"
    std::array<xgl::ren::LinePoint, kPointCount> m_ribbon{};
};
