#pragma once
// The game's questions to the physics world: which objects lie along a
// bullet's swept box, where a ray first strikes a front face, which objects
// an explosion reaches and whether another body shields them, and which
// sub-shape of a body was struck. Every query is two-staged: a broad stage
// gathers candidates that pass the collision filter, a narrow stage casts or
// measures against them; hit volumes among the candidates are expanded into
// their enabled shapes.
//
// Main thread, inside the scene passes (the queries use the scene's world,
// which must not step meanwhile). Collectors, probes and result arrays live
// on the caller's stack for one query. World units.
#include <cstdint>
#include <set>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Vector.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/World.h"

namespace xgs::game {
class SceneObject;
}
class HitVolume;

namespace hit_query {

using Candidates = std::vector<pal::physics::WorldObject*>;

// The broad-phase collector: keeps the objects whose filter word the
// collision filter enables against the collector's, that have a shape or
// are a hit volume's box, and that the accept callback (when set) accepts.
class TargetCollector : public pal::physics::BroadPhaseCollector {
public:
    using Accept = bool (*)(pal::physics::WorldObject* candidate, void* user);

    // Takes the CollisionFilter's group filter (none: everything passes).
    TargetCollector();
    float AddBroadPhaseHit(pal::physics::WorldObject* object) override;
    void SetFilter(Accept accept, void* user) {
        m_accept = accept;
        m_user = user;
    }

    uint32_t filterWord = 0;
    Candidates hits;

private:
    const pal::physics::GroupFilter* m_filter;
    Accept m_accept = nullptr;
    void* m_user = nullptr;
};

// A box of the half extents swept from `from` to `to` through the scene's
// broad phase; the collector's hits are emptied first, then filled in the
// order of the objects' creation. True when anything was collected. A
// worker casting beside others brings a scratch of its own
// (pal::physics::World::CastAabb).
bool CastAabb(TargetCollector& collector, const tpk::mt::Vector& from, const tpk::mt::Vector& to,
              const tpk::mt::Vector& halfExtents, pal::physics::QueryScratch* scratch = nullptr);

// The hit volumes among the candidates whose elements are not in place yet
// (any thread, while no one changes them); their RefreshElements (on any
// thread, see HitVolume) then leaves SelectSweptBoxCandidates only reading:
// once all are done, workers may select at once.
void CollectDirtyVolumes(const Candidates& candidates, std::vector<HitVolume*>& out);

// Narrows candidates for a box swept from `from` to `to`: candidates with a
// shape pass unchanged; hit volumes offer the elements whose widened world
// boxes the segment meets (when the volume's widened box is met at all).
void SelectSweptBoxCandidates(Candidates& out, const Candidates& candidates, const tpk::mt::Vector& from,
                              const tpk::mt::Vector& to, const tpk::mt::Vector& halfExtents, uint32_t filterWord);

// A ray against a candidate list through the world's filter.
void CastRayAgainstList(const pal::physics::RayInput& input, const Candidates& candidates,
                        pal::physics::RayHitCollector& collector);
// The moving collidable (convex) swept to `to` against the candidates (the
// moving object itself skipped); hits carry the path fraction as distance.
void LinearCastAgainstList(const pal::physics::Collidable& moving, const pal::physics::WorldObject* movingObject,
                           const tpk::mt::Vector& to, const Candidates& candidates,
                           pal::physics::CdPointCollector& collector);
// Closest points of the probe and each candidate (or enabled element).
void GetClosestPointsAgainstList(pal::physics::CdPointCollector& collector, const Candidates& candidates,
                                 const pal::physics::Collidable& probe);

// One closest point of a probe: contact position, normal (w = distance) and
// the collidable touched.
struct ClosestPoint {
    tpk::mt::Vector position;
    tpk::mt::Vector normal;
    pal::physics::WorldObject* collidable = nullptr;
};
// One result per touching candidate or enabled element, appended to out
// (which is emptied first unless the candidate list is empty).
void CollectClosestPoints(const pal::physics::Collidable& probe, const Candidates& candidates,
                          std::vector<ClosestPoint>& out);
// The scene objects (property 0) whose collidables touch the probe.
void CollectTouchingObjects(const pal::physics::Collidable& probe, const Candidates& candidates,
                            std::set<xgs::game::SceneObject*>& out);

// The 32-bit value of the struck sub-shape: a primitive's user value, a
// height-field sample's table entry, a mesh triangle's material word (or the
// object's user value); 0 for shapes the walk does not know.
uint32_t GetShapeKeyData(const pal::physics::WorldObject& collidable, const pal::physics::ShapeKeyPath& path,
                         uint32_t leafKey);

// Keeps the closest hit, ignoring hits on the back of triangles (and on
// `skip`, when set).
class FrontClosestRayHitCollector : public pal::physics::ClosestRayHitCollector {
public:
    // A fast body's guard against passing through thin surfaces between two
    // physics steps: where it was, the body, and how far it keeps from a
    // surface it is put back on.
    struct TunnelGuard {
        tpk::mt::Vector previous{0.0f, 0.0f, 0.0f, 1.0f};
        pal::physics::RigidBody* body = nullptr;
        float radius = 0.1f;
    };
    // Moves of this length or more (teleports) are not cast.
    static constexpr float kLongestCast = 100.0f;

    void AddRayHit(const pal::physics::RayHit& hit) override;
    // Casts a ray from the guard's previous position to the body's current
    // one through the body's world (and its filter word). On a hit the body
    // moves back to the hit point plus the normal x the radius, the
    // correction x 60 joins its velocity, *correction receives it and the
    // answer is true. The body's position then becomes the previous one.
    static bool CastFromBody(TunnelGuard& guard, tpk::mt::Vector* correction);

    const pal::physics::WorldObject* skip = nullptr;
};

// Damages every object within radius of the record's position, once per
// object (hit set), through the collision filter word; bodies of hostile or
// teamless objects shield what lies behind them. The OR of the delivered
// records' result bytes goes to *resultOut, which is returned.
uint8_t* SphereDamage(const DamageInfo& record, uint8_t* resultOut, HitSet* hitSet, float radius,
                      uint32_t filterWord);
// Damages every game object whose collision overlaps the phantom and
// touches a sphere of the record's radius at its position, once per object:
// the attacker's own bodies and objects friendly to the record's team (when
// it has one) are left out.
void ShapeQueryDamage(const DamageInfo& record, const pal::physics::Phantom& phantom);
// Damages every object of the list within the record's own radius; no
// shields, no team test, no hit set.
void SphereDamageAgainstList(const DamageInfo& record, const Candidates& candidates);

}  // namespace hit_query
