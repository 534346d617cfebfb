/*
 * Finds what a box, ray, moving shape or sphere meets in the scene's physics world, and turns
 * sphere hits into damage. A broad pass gathers candidates; the list functions then test them
 * exactly, opening a shapeless hit volume into its enabled elements on the way. The damage
 * functions measure the closest point of each candidate, gather records per owner in a
 * HitResultList, and deliver only after the gathering is done. Apart from these stand a walk that
 * reads the user data under a shape key, and a ray check that pulls back a body which passed
 * through a surface.
 */
#include "animation_physics/physics/HitQuery.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/ShapeKeyPath.h"
#include "base/math/Geometry.h"
#include "framework/scene/SceneObject.h"

namespace hit_query {

using pal::physics::WorldObject;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

namespace {

pal::physics::World* SceneWorld() {
    // There may be no scene world; the callers take null as a case of its own.
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

const pal::physics::GroupFilter* GameFilter() {
    CollisionFilter* filter = CollisionFilter::GetInstance();
    return filter ? filter->GetGroupFilter() : nullptr;
}

bool WorldEnables(uint32_t a, uint32_t b) {
    pal::physics::World* world = SceneWorld();
    // With no world there is no filter to ask, so the pair counts as enabled.
    return !world || world->IsCollisionEnabled(a, b);
}

float WorldTolerance() {
    pal::physics::World* world = SceneWorld();
    return world ? world->GetInfo().collisionTolerance : 0.1f;
}

// A box (corners) widened by the half extents, as centre and half extents.
tpk::mt::Box Widened(const tpk::mt::Vector& lo, const tpk::mt::Vector& hi, const tpk::mt::Vector& grow) {
    // Corners at 2 and 6 with a growth of 1 give centre 4 and half extent 3, so the box reaches
    // from 1 to 7.
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f},
            {(hi.x - lo.x) * 0.5f + grow.x, (hi.y - lo.y) * 0.5f + grow.y, (hi.z - lo.z) * 0.5f + grow.z, 1.0f}};
}

tpk::mt::Box Widened(const tpk::mt::Box& box, const tpk::mt::Vector& grow) {
    return {box.centre, {box.extent.x + grow.x, box.extent.y + grow.y, box.extent.z + grow.z, 1.0f}};
}

// A segment for the box tests: origin, unit direction and length.
struct Segment {
    tpk::mt::Vector origin;
    tpk::mt::Vector direction;
    float length = 0.0f;

    Segment(const tpk::mt::Vector& from, const tpk::mt::Vector& to, float share = 1.0f) : origin(from) {
        direction = tpk::mt::Vec3Sub(to, from);
        // Vec3Normalize scales the direction in place and returns the length it had. The share
        // cuts the segment short: 10 units with share 0.5 are tested over 5.
        length = tpk::mt::Vec3Normalize(direction) * share;
    }
    bool Meets(const tpk::mt::Box& box) const {
        return tpk::mt::SegmentIntersectsBox(origin, direction, length, box.centre, box.extent);
    }
};

tpk::mt::Box PhantomBox(const pal::physics::AabbPhantom& phantom, const tpk::mt::Vector& grow) {
    const pal::physics::Aabb& b = phantom.GetPhantomAabb();
    return Widened(FromPhysics(b.min), FromPhysics(b.max), grow);
}

// The hit volume a shapeless candidate stands for, null when it is none.
HitVolume* VolumeOf(const WorldObject* candidate) {
    // A candidate with a shape is tested directly by the callers, so only a shapeless box phantom
    // is looked up as a volume.
    if (candidate->GetShape() || candidate->GetKind() != pal::physics::ObjectKind::AabbPhantom) return nullptr;
    return HitVolume::Of(*candidate);
}

// Calls f for every enabled element of a volume whose widened box the
// segment meets (all of them without a segment), after the volume box test.
template <typename F>
void ForElements(HitVolume& volume, const Segment* segment, const tpk::mt::Vector& grow, F&& f) {
    // Refreshing comes first because both box tests below read positions that depend on it.
    volume.RefreshElements();
    // One test against the volume's own box spares all its elements when the segment misses it. A
    // volume without a box phantom goes straight to its elements.
    if (segment && volume.GetBoxPhantom() && !segment->Meets(PhantomBox(*volume.GetBoxPhantom(), grow))) return;
    for (size_t i = 0; i < volume.GetElementCount(); ++i) {
        HitVolume::Element& element = volume.GetElement(i);
        if (!element.enabled) continue;
        // Growing the box by half the moving shape's size lets a plain segment stand for the whole
        // swept shape.
        if (segment && !segment->Meets(Widened(element.worldBox, grow))) continue;
        f(*element.phantom);
    }
}

xgs::game::SceneObject* OwnerOf(const WorldObject& object) {
    return xgs::havok::PropertyPointer<xgs::game::SceneObject>(object.GetProperty(xgs::havok::kPropertyOwner));
}

}  // namespace

// ---- broad phase ----

TargetCollector::TargetCollector() : m_filter(GameFilter()) { hits.reserve(16); }

float TargetCollector::AddBroadPhaseHit(WorldObject* object) {
    // The collector's own filter comes before the caller's accept function, which therefore sees
    // only objects that passed the filter and have a shape or a hit volume.
    if (m_filter && !m_filter->IsCollisionEnabled(object->GetCollisionFilterInfo(), filterWord)) return 1.0f;
    if (!object->GetShape() && !object->HasProperty(xgs::havok::kPropertyHitVolume)) return 1.0f;
    if (m_accept && !m_accept(object, m_user)) return 1.0f;
    hits.push_back(object);
    // Kept and refused objects give the same value, so the return does not tell them apart; the
    // hits list does.
    return 1.0f;
}

bool CastAabb(TargetCollector& collector, const tpk::mt::Vector& from, const tpk::mt::Vector& to,
              const tpk::mt::Vector& halfExtents, pal::physics::QueryScratch* scratch) {
    // Hits from an earlier cast are dropped even when there is no world, so the result speaks for
    // this call alone. Equal end points make it a test of a box at rest, as SphereDamage uses it.
    collector.hits.clear();
    if (pal::physics::World* world = SceneWorld())
        world->CastAabb(ToPhysics(from), ToPhysics(to), ToPhysics(halfExtents), collector, scratch);
    // In creation order (the world's queries keep it), whatever the
    // workers' timing made of the broad phase's trees.
    return !collector.hits.empty();
}

void CollectDirtyVolumes(const Candidates& candidates, std::vector<HitVolume*>& out) {
    // The volumes are only listed here, not refreshed; a volume that appears twice among the
    // candidates is listed twice.
    out.clear();
    for (WorldObject* candidate : candidates)
        if (HitVolume* volume = VolumeOf(candidate); volume && volume->IsDirty()) out.push_back(volume);
}

void SelectSweptBoxCandidates(Candidates& out, const Candidates& candidates, const tpk::mt::Vector& from,
                              const tpk::mt::Vector& to, const tpk::mt::Vector& halfExtents, uint32_t filterWord) {
    // This empties the output before the candidates are read, so the two must be different lists.
    out.clear();
    const pal::physics::GroupFilter* filter = GameFilter();
    const Segment segment(from, to);
    for (WorldObject* candidate : candidates) {
        if (filter && !filter->IsCollisionEnabled(candidate->GetCollisionFilterInfo(), filterWord)) continue;
        if (candidate->GetShape()) {
            // Objects with a shape pass on the filter alone. The segment test applies to hit
            // volumes, which are replaced in the output by the elements it meets.
            out.push_back(candidate);
        } else if (HitVolume* volume = VolumeOf(candidate)) {
            ForElements(*volume, &segment, halfExtents, [&out](WorldObject& element) { out.push_back(&element); });
        }
    }
}

// ---- narrow phase ----

void CastRayAgainstList(const pal::physics::RayInput& input, const Candidates& candidates,
                        pal::physics::RayHitCollector& collector) {
    const tpk::mt::Vector from = FromPhysics(input.from);
    const tpk::mt::Vector to = FromPhysics(input.to);
    for (WorldObject* candidate : candidates) {
        // The filter word of a volume is checked here once, before any of its elements is
        // refreshed or tested.
        if (!WorldEnables(input.filterInfo, candidate->GetCollisionFilterInfo())) continue;
        if (candidate->GetShape()) {
            pal::physics::World::CastRayAgainst(input, *candidate, collector);
        } else if (HitVolume* volume = VolumeOf(candidate)) {
            // Elements beyond the best hit so far are not cast.
            const Segment segment(from, to, collector.earlyOutFraction);
            // The segment was cut to the best hit when this volume was reached. A hit on one of
            // its elements can shorten the box test from the next volume on, not for the elements
            // that remain in this one.
            ForElements(*volume, &segment, {}, [&](WorldObject& element) {
                pal::physics::World::CastRayAgainst(input, element, collector);
            });
        }
    }
}

void LinearCastAgainstList(const pal::physics::Collidable& moving, const WorldObject* movingObject,
                           const tpk::mt::Vector& to, const Candidates& candidates,
                           pal::physics::CdPointCollector& collector) {
    if (!moving.shape) return;
    pal::physics::Aabb bounds;
    // Only the size is wanted, so the shape is placed at the origin. The rotation stays, because a
    // turned shape fills a different box.
    moving.shape->GetAabb(pal::physics::Transform{moving.transform.rotation, {}}, 0.0f, bounds);
    const tpk::mt::Vector grow{(bounds.max.x - bounds.min.x) * 0.5f, (bounds.max.y - bounds.min.y) * 0.5f,
                               (bounds.max.z - bounds.min.z) * 0.5f, 0.0f};
    const Segment segment(FromPhysics(moving.transform.translation), to);
    for (WorldObject* candidate : candidates) {
        // The moving object may be among its own candidates and would otherwise meet itself at the
        // start.
        if (candidate == movingObject) continue;
        if (!WorldEnables(moving.filterInfo, candidate->GetCollisionFilterInfo())) continue;
        if (candidate->GetShape()) {
            pal::physics::World::LinearCastAgainst(moving, ToPhysics(to), *candidate, collector,
                                                   const_cast<WorldObject*>(movingObject));
        } else if (HitVolume* volume = VolumeOf(candidate)) {
            ForElements(*volume, &segment, grow, [&](WorldObject& element) {
                pal::physics::World::LinearCastAgainst(moving, ToPhysics(to), element, collector,
                                                       const_cast<WorldObject*>(movingObject));
            });
        }
    }
}

void GetClosestPointsAgainstList(pal::physics::CdPointCollector& collector, const Candidates& candidates,
                                 const pal::physics::Collidable& probe) {
    const float tolerance = WorldTolerance();
    for (WorldObject* candidate : candidates) {
        if (!WorldEnables(probe.filterInfo, candidate->GetCollisionFilterInfo())) continue;
        if (candidate->GetShape()) {
            pal::physics::World::GetClosestPointsAgainst(probe, *candidate, tolerance, collector);
        } else if (HitVolume* volume = VolumeOf(candidate)) {
            // No segment is given, so every enabled element of the volume is measured, however far
            // away.
            ForElements(*volume, nullptr, {}, [&](WorldObject& element) {
                pal::physics::World::GetClosestPointsAgainst(probe, element, tolerance, collector);
            });
        }
    }
}

void CollectClosestPoints(const pal::physics::Collidable& probe, const Candidates& candidates,
                          std::vector<ClosestPoint>& out) {
    // With no candidates the output is left as it was, since the clear comes later; the callers
    // below hand in a fresh list.
    if (candidates.empty()) return;
    if (out.capacity() < 16) out.reserve(16);
    out.clear();
    const float tolerance = WorldTolerance();
    auto measure = [&](WorldObject& target) {
        // A new collector per target yields one point for each target, not one for the whole list.
        pal::physics::ClosestCdPointCollector closest;
        pal::physics::World::GetClosestPointsAgainst(probe, target, tolerance, closest);
        if (!closest.HasHit()) return;
        const pal::physics::CdPoint& p = closest.GetHit();
        // The distance travels in the w of the normal, so code that wants a plain direction must
        // replace it.
        out.push_back({FromPhysics(p.position), {p.normal.x, p.normal.y, p.normal.z, p.distance}, &target});
    };
    for (WorldObject* candidate : candidates) {
        if (!WorldEnables(probe.filterInfo, candidate->GetCollisionFilterInfo())) continue;
        if (candidate->GetShape()) measure(*candidate);
        else if (HitVolume* volume = VolumeOf(candidate)) ForElements(*volume, nullptr, {}, measure);
    }
}

void CollectTouchingObjects(const pal::physics::Collidable& probe, const Candidates& candidates,
                            std::set<xgs::game::SceneObject*>& out) {
    out.clear();
    std::vector<ClosestPoint> points;
    CollectClosestPoints(probe, candidates, points);
    // Several bodies or elements of one owner collapse into a single entry of the set; those
    // without an owner are passed over.
    for (const ClosestPoint& p : points)
        if (xgs::game::SceneObject* owner = OwnerOf(*p.collidable)) out.insert(owner);
}

uint32_t GetShapeKeyData(const WorldObject& collidable, const pal::physics::ShapeKeyPath& path, uint32_t leafKey) {
    using pal::physics::ShapeType;
    const pal::physics::Shape* shape = collidable.GetShape();
    // Each level has its own buffer, because a container may build its child there and the walk
    // still reads that child on the next level.
    pal::physics::ChildShapeBuffer scratch[pal::physics::ShapeKeyPath::kMaxLevels];
    for (int32_t level = 0; shape && level < pal::physics::ShapeKeyPath::kMaxLevels; ++level) {
        // Beyond the end of the path the key is invalid, so a container deeper than the path is
        // not asked for an arbitrary child.
        const uint32_t key = level < path.count ? path.keys[level] : pal::physics::kInvalidShapeKey;
        // A convex transform counts as convex but only wraps another shape, so it is left to the
        // switch; any other convex shape ends the walk.
        if (shape->IsConvex() && shape->GetType() != ShapeType::ConvexTransform) return shape->GetUserData();
        switch (shape->GetType()) {
            case ShapeType::HeightField: {
                // The lowest bit of the key is dropped, the next 15 give the column and the upper
                // 16 the row. Key 0x00030005 is column 2, row 3; with 10 columns that reads entry
                // 32.
                const uint32_t column = (leafKey >> 1) & 0x7FFFu;
                const uint32_t row = leafKey >> 16;
                const uint32_t* table = shape->GetSampleTable();
                // A key from elsewhere must not index beyond the table.
                if (!table || column >= shape->GetColumns() || row >= shape->GetRows()) return 0;
                return table[column + row * shape->GetColumns()];
            }
            case ShapeType::TriangleMesh: {
                if (const pal::physics::MeshMaterial* material = shape->GetMeshMaterial(key)) return material->words[2];
                // A triangle without a material falls back to the object's user data, cut to 32
                // bits.
                return static_cast<uint32_t>(collidable.GetUserData());
            }
            case ShapeType::ConvexTransform:
            case ShapeType::Transform:
                // A wrapper uses up a level just as a container does, so the wrapped shape is read
                // with the next key of the path.
                shape = shape->GetWrappedShape();
                break;
            default:
                if (!shape->IsContainer()) return 0;
                shape = shape->GetChild(key, scratch[level]);
                break;
        }
    }
    // Reached when a child is missing or the nesting goes deeper than the level limit.
    return 0;
}

void FrontClosestRayHitCollector::AddRayHit(const pal::physics::RayHit& hit) {
    // Leaving the skipped object out here keeps it from becoming the closest hit and hiding what
    // lies beyond.
    if (skip && hit.object == skip) return;
    if (hit.object) {
        xgs::havok::ShapeKeyScratch scratch;
        tpk::mt::Matrix placement;
        const pal::physics::Shape* leaf = xgs::havok::GetShapeFromKeyPath(placement, *hit.object, hit.path, scratch);
        pal::physics::Vector4 p[3];
        if (leaf && leaf->GetType() == pal::physics::ShapeType::Triangle && leaf->GetTriangle(0, p)) {
            // The winding of the corners decides which side is the front; swapping two corners
            // would turn the normal round.
            const tpk::mt::Vector n = tpk::mt::Vec3Cross(tpk::mt::Vec3Sub(FromPhysics(p[1]), FromPhysics(p[0])),
                                                         tpk::mt::Vec3Sub(FromPhysics(p[2]), FromPhysics(p[0])));
            // A normal is a direction, so the placement may turn it but must not shift it.
            placement.m[3][0] = placement.m[3][1] = placement.m[3][2] = 0.0f;
            const tpk::mt::Vector world = tpk::mt::Vector::Transform({n.x, n.y, n.z, 0.0f}, placement);
            // A winding normal of (0, 1, 0) against a reported (0, -1, 0) gives -1, and the hit is
            // dropped as one on the back. It never reaches the base collector, so a farther front
            // face can still win. Shapes other than triangles skip this test.
            if (tpk::mt::Vec3Dot(world, FromPhysics(hit.normal)) < 0.0f) return;
        }
    }
    ClosestRayHitCollector::AddRayHit(hit);
}

bool FrontClosestRayHitCollector::CastFromBody(TunnelGuard& guard, tpk::mt::Vector* correction) {
    pal::physics::RigidBody* body = guard.body;
    if (!body) return false;
    const tpk::mt::Vector now = FromPhysics(body->GetPosition());
    const tpk::mt::Vector path = tpk::mt::Vec3Sub(now, guard.previous);
    const float length = tpk::mt::Vec3Length(path);
    bool hit = false;
    pal::physics::World* world = body->GetWorld();
    // A body that has not moved has no path to cast, and a jump of kLongestCast or more is not
    // checked; both still update the guard below.
    if (world && length > 0.0f && length < kLongestCast) {
        pal::physics::RayInput ray;
        ray.from = ToPhysics(guard.previous);
        ray.to = ToPhysics(now);
        ray.filterInfo = body->GetCollisionFilterInfo();
        FrontClosestRayHitCollector collector;
        // The ray ends at the body's own position, so the body itself must not count as a hit.
        collector.skip = body;
        world->CastRay(ray, collector);
        if (collector.HasHit()) {
            const pal::physics::RayHit& h = collector.GetHit();
            const tpk::mt::Vector n = FromPhysics(h.normal);
            // Moving from 0 to 10 with a hit at fraction 0.4, a normal of -1 and radius 1 puts the
            // body at 3: the hit point 4, set back by the radius. The correction c is then -7.
            const tpk::mt::Vector at{guard.previous.x + path.x * h.fraction + n.x * guard.radius,
                                     guard.previous.y + path.y * h.fraction + n.y * guard.radius,
                                     guard.previous.z + path.z * h.fraction + n.z * guard.radius, 1.0f};
            const tpk::mt::Vector c = tpk::mt::Vec3Sub(at, now);
            body->SetPosition(ToPhysics(at));
            const tpk::mt::Vector v = FromPhysics(body->GetLinearVelocity());
            // The correction times 60 is the speed that covers it in 1/60 s; added to the
            // velocity, it works against the motion that carried the body through.
            body->SetLinearVelocity({v.x + c.x * 60.0f, v.y + c.y * 60.0f, v.z + c.z * 60.0f, 0.0f});
            if (correction) *correction = {c.x, c.y, c.z, 0.0f};
            hit = true;
        }
    }
    // Read back from the body, so after a hit the next check starts at the corrected place and not
    // behind the surface.
    guard.previous = FromPhysics(body->GetPosition());
    guard.previous.w = 1.0f;
    return hit;
}

// ---- area damage ----

namespace {

pal::physics::Ref<pal::physics::Shape> Sphere(float radius) { return pal::physics::CreateSphereShape(radius); }

pal::physics::Collidable ProbeAt(const pal::physics::Shape* shape, const tpk::mt::Vector& position) {
    pal::physics::Collidable probe;
    probe.shape = shape;
    probe.transform.translation = {position.x, position.y, position.z, 1.0f};
    // The list functions compare this word with each candidate's through the world's filter, so
    // the probe takes part as filter word 0.
    probe.filterInfo = 0;
    return probe;
}

tpk::ut::WeakPtr<xgs::game::SceneObject> WeakSelf(xgs::game::SceneObject* object) {
    return tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
}

}  // namespace

uint8_t* SphereDamage(const DamageInfo& record, uint8_t* resultOut, HitSet* hitSet, float radius,
                      uint32_t filterWord) {
    HitResultList results;
    DamageInfo copy = record;
    // Guarantees that parts[0] exists; the loop below overwrites that one part for each point and
    // so needs no new storage per hit.
    SetSingle(copy.parts, RefPair{});
    TargetCollector collector;
    collector.filterWord = filterWord;
    pal::physics::Ref<pal::physics::Shape> sphere = Sphere(radius);
    // The broad cast tests the box around the sphere, so its corners can bring in objects the
    // closest-point test then has to judge. The radius is the argument, not the one in the record.
    if (sphere && CastAabb(collector, record.position, record.position, {radius, radius, radius, 0.0f})) {
        std::vector<ClosestPoint> points;
        CollectClosestPoints(ProbeAt(sphere.Get(), record.position), collector.hits, points);
        const xgs::havok::GameObjectLink& link = xgs::havok::GetGameObjectLink();
        Candidates shields;
        for (const ClosestPoint& p : points) {
            if (!p.collidable->HasProperty(xgs::havok::kPropertyTeam)) continue;
            const auto* team = xgs::havok::PropertyPointer<const int32_t>(p.collidable->GetProperty(xgs::havok::kPropertyTeam));
            if (!team) continue;
            // A body with a team property shields what lies behind it when its team is hostile to
            // the attacker's, or when either side has no team. Shields are gathered in full before
            // any hit is judged, so the order of the points does not matter.
            if (*team == -1 || record.attackerTeam == -1 ||
                link.GetTeamRelation(*team, record.attackerTeam) == xgs::havok::GameObjectLink::kHostile)
                shields.push_back(p.collidable);
        }
        for (const ClosestPoint& p : points) {
            xgs::game::SceneObject* owner = OwnerOf(*p.collidable);
            if (!owner) continue;
            // A shield is itself always accepted, and with no shields nothing is held back.
            // Anything else must have a clear line from the damage position.
            bool accepted = shields.empty() || std::find(shields.begin(), shields.end(), p.collidable) != shields.end();
            if (!accepted) {
                pal::physics::ClosestRayHitCollector ray;
                // Only the shields are cast against, so other objects in between do not block the
                // damage.
                CastRayAgainstList({ToPhysics(record.position), ToPhysics(p.position), 0}, shields, ray);
                accepted = !ray.HasHit();
            }
            if (!accepted) continue;
            RefPair part;
            part.position = {p.position.x, p.position.y, p.position.z, 1.0f};
            part.normal = {p.normal.x, p.normal.y, p.normal.z, 1.0f};
            part.body.Set(p.collidable);
            copy.parts[0] = part;
            // Points on several bodies of one owner merge into one record, so the owner gets one
            // message that carries all the struck parts.
            results.Add(WeakSelf(owner), copy);
        }
    }
    uint8_t result = 0;
    // Delivery waits until all points are judged, so what an object does on being hit cannot
    // disturb the queries above. Owners already in hitSet are skipped.
    results.SendDamage(&result, hitSet);
    if (resultOut) *resultOut = result;
    return resultOut;
}

void ShapeQueryDamage(const DamageInfo& record, const pal::physics::Phantom& phantom) {
    if (!phantom.GetWorld()) return;
    Candidates candidates;
    // The phantom already tracks what overlaps it, so no broad cast is made; the sphere from the
    // record then measures the closest points.
    phantom.GetOverlappingObjects(candidates);
    pal::physics::Ref<pal::physics::Shape> sphere = Sphere(record.radius);
    if (candidates.empty() || !sphere) return;
    const xgs::havok::GameObjectLink& link = xgs::havok::GetGameObjectLink();
    // The lock ends with this line, so the pointer serves only for comparison and must not be
    // followed. If the attacker is gone it is null and matches no owner.
    const xgs::game::SceneObject* attacker = record.attacker.Lock().Get();
    HitResultList results;
    DamageInfo copy = record;
    SetSingle(copy.parts, RefPair{});
    std::vector<ClosestPoint> points;
    CollectClosestPoints(ProbeAt(sphere.Get(), record.position), candidates, points);
    for (const ClosestPoint& p : points) {
        xgs::game::SceneObject* owner = OwnerOf(*p.collidable);
        if (!owner || owner == attacker || !link.IsGameObject(owner)) continue;
        const int32_t team = link.GetTeam(owner);
        // Only a known friendly relation spares an object. If either side has no team, the object
        // is hit.
        if (record.attackerTeam != xgs::havok::GameObjectLink::kNoTeam && team != xgs::havok::GameObjectLink::kNoTeam &&
            link.GetTeamRelation(record.attackerTeam, team) == xgs::havok::GameObjectLink::kFriendly)
            continue;
        RefPair part;
        part.position = {p.position.x, p.position.y, p.position.z, 1.0f};
        part.normal = {p.normal.x, p.normal.y, p.normal.z, 1.0f};
        part.body.Set(p.collidable);
        copy.parts[0] = part;
        results.Add(WeakSelf(owner), copy);
    }
    // No set is passed, so repeated calls hit the same objects again, and the result byte is not
    // handed back.
    results.SendDamage(nullptr, nullptr);
}

void SphereDamageAgainstList(const DamageInfo& record, const Candidates& candidates) {
    HitResultList results;
    DamageInfo copy = record;
    SetSingle(copy.parts, RefPair{});
    pal::physics::Ref<pal::physics::Shape> sphere = Sphere(record.radius);
    if (sphere) {
        std::vector<ClosestPoint> points;
        CollectClosestPoints(ProbeAt(sphere.Get(), record.position), candidates, points);
        for (const ClosestPoint& p : points) {
            // Having an owner is the only condition here: teams, shields and the attacker are not
            // looked at, so the caller's list decides who can be hit.
            xgs::game::SceneObject* owner = OwnerOf(*p.collidable);
            if (!owner) continue;
            RefPair part;
            part.position = p.position;
            // The normal is taken over whole, so its w holds the distance, while the two functions
            // above set it to 1.
            part.normal = p.normal;
            part.body.Set(p.collidable);
            copy.parts[0] = part;
            results.Add(WeakSelf(owner), copy);
        }
    }
    results.SendDamage(nullptr, nullptr);
}

}  // namespace hit_query
