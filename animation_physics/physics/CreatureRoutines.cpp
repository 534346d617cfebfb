/*
 * Runs per-step routines for creatures: striking body parts, aim points, point chains and a
 * tethered flight. Parts and aim points are built once from locators, whose world positions are
 * worked out again at each update. The strikes, the chains and the flight all take their speed
 * from the difference between a stored previous position and the current one, so their update must
 * run once per step. The strike code assumes 60 steps a second.
 */
#include "animation_physics/physics/CreatureRoutines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation_physics/physics/HitQuery.h"
#include "base/data/Tpo.h"
#include "framework/scene/SceneObject.h"

using tpk::mt::Vector;
using xgs::havok::GetGameObjectLink;

namespace {

// Reads the node at each call, so the result follows a moving node; the node must outlive the
// locator copies kept by the callers. Without a node the translation is already taken as a world
// position.
Vector WorldOf(const LocatorSet::Locator& locator) {
    if (!locator.node) return locator.translation;
    return Vector::Transform(locator.translation, *locator.node);
}

}  // namespace

// ---- striking parts ----

PartStateMap::Group::Group() {
    record.Reset();
    record.parts.SetCapacity(4);
}

void PartStateMap::Build(xgs::game::SceneObject* owner_, const LocatorSet& locators) {
    owner = owner_;
    const uint32_t count = locators.GetCount(kLocatorGroup);
    for (uint32_t i = 0; i < count; ++i) {
        Point point;
        if (!locators.GetLocator(kLocatorGroup, i, point.locator)) continue;
        tpk::TpoDocument document;
        // A point takes part in the unforced turns only if its parameters parse and hold this key.
        // Points without it are kept all the same, since Set and StrikeNow use every point of a
        // part.
        point.strikes = point.locator.params && document.Attach(point.locator.params, point.locator.paramsSize) &&
                        document.FindValue(u"auto_map_collision") != nullptr;
        groups[point.locator.name].points.push_back(point);
        ++totalPoints;
    }
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self =
        owner ? tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf()) : tpk::ut::WeakPtr<xgs::game::SceneObject>();
    for (auto& [name, group] : groups) {
        group.record.Reset();
        group.record.kind = kStrikeKind;
        group.record.attacker = self;
        group.record.attackerTeam = owner ? GetGameObjectLink().GetTeam(owner) : -1;
    }
}

// Strikes with all points of the forced groups, and besides them with at most one point per step,
// taken in turn. This spreads the cost of the unforced queries over totalPoints steps.
void PartStateMap::Update() {
    if (totalPoints == 0) return;
    // With 5 points, step 7 gives turn 2, the third point counted across all groups. If that point
    // does not strike by itself, the turn passes unused.
    const uint32_t turn = stepCounter % totalPoints;
    uint32_t index = 0;
    const int32_t team = owner ? GetGameObjectLink().GetTeam(owner) : -1;
    for (auto& [name, group] : groups) {
        group.record.attackerTeam = team;
        group.record.flags = group.flagsA | group.flagsB;
        group.record.Result() = 0;
        // Only unforced groups start each step with an empty hit set; a forced group carries its
        // set from step to step until ResetAll ends the strike.
        if (!group.forced) {
            group.hitSet.Clear();
            group.velocityScale = 1.0f;
        }
        for (Point& point : group.points) {
            const Vector world = WorldOf(point.locator);
            const bool forced = group.forced != 0;
            if (forced || (index == turn && point.strikes)) {
                group.record.position = world;
                // A point's first strike goes out without a direction, whatever the point moved
                // before.
                if (point.firstStep) {
                    group.record.direction = {0.0f, 0.0f, 0.0f, 1.0f};
                    point.firstStep = false;
                } else {
                    // Turns the way covered in one step into a speed per second: 0.1 units at
                    // scale 1 give 6.
                    const float k = group.velocityScale * 60.0f;
                    group.record.direction = {(world.x - point.previous.x) * k, (world.y - point.previous.y) * k,
                                              (world.z - point.previous.z) * k, 1.0f};
                }
                uint8_t result = 0;
                hit_query::SphereDamage(group.record, &result, &group.hitSet, point.locator.radius,
                                        forced ? kForcedFilter : kTurnFilter);
                // Gathers the results of all points the group struck with in this step; the field
                // was cleared at the top of the loop.
                group.record.Result() |= result;
            }
            // Stored for points that did not strike too, so that a later strike measures one
            // step's movement and not the way since the last strike.
            point.previous = world;
            ++index;
        }
    }
    ++stepCounter;
}

// Ends the forced strikes. The radius and flagsA stay as they are, and the hit sets are emptied by
// the next Update, which then finds the groups unforced.
void PartStateMap::ResetAll() {
    const bool online = GetGameObjectLink().IsOnlineMode();
    for (auto& [name, group] : groups) {
        group.record.amount = 0.0f;
        group.velocityScale = 1.0f;
        group.flagsB = 0;
        group.forced = 0;
        if (online) group.record.header[1] = 0;
    }
}

// Starts a forced strike that lasts until ResetAll; the queries themselves are made by Update. An
// unknown part name is ignored. The flags replace flagsB only, and Update joins them with flagsA.
void PartStateMap::Set(const std::u16string& part, float amount, float areaRadius, float velocityScale,
                       uint16_t flags) {
    auto it = groups.find(part);
    if (it == groups.end()) return;
    Group& group = it->second;
    group.forced = 1;
    group.record.amount = amount;
    group.record.radius = areaRadius;
    group.velocityScale = velocityScale;
    group.flagsB = flags;
    if (GetGameObjectLink().IsOnlineMode()) {
        group.record.header[1] = 1;
        group.record.header[2] = owner && GetGameObjectLink().IsDead(owner) ? 1 : 0;
    }
}

void PartStateMap::StrikeNow(const std::u16string& part, float amount, float areaRadius, float velocityScale) {
    auto it = groups.find(part);
    if (it == groups.end()) return;
    Group& group = it->second;
    for (Point& point : group.points) {
        const Vector world = WorldOf(point.locator);
        // Works on a copy, so a strike that Set has started on the same part keeps its amount,
        // radius and result. The direction is measured from the position the last Update stored.
        DamageInfo copy = group.record;
        copy.amount = amount;
        copy.radius = areaRadius;
        const float k = velocityScale * 60.0f;
        copy.position = world;
        copy.direction = {(world.x - point.previous.x) * k, (world.y - point.previous.y) * k,
                          (world.z - point.previous.z) * k, 1.0f};
        // A new set for each point, so neither the group's set nor the part's other points affect
        // the query.
        HitSet fresh;
        hit_query::SphereDamage(copy, nullptr, &fresh, point.locator.radius, kForcedFilter);
    }
}

// ---- aim points ----

void NodeTargetList::Build(xgs::game::SceneObject* owner, const LocatorSet& locators, int32_t group) {
    const uint32_t count = locators.GetCount(group);
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        if (!locators.GetLocator(group, i, entry.locator)) continue;
        entry.target = GetGameObjectLink().AddAttackTarget(owner);
        // Entries without a target are dropped here, which is why Update can use the pointer
        // unchecked.
        if (entry.target) entries.push_back(entry);
    }
}

void NodeTargetList::Update() {
    for (Entry& entry : entries) entry.target->position = WorldOf(entry.locator);
}

// ---- point chains ----

int32_t FollowPointList::AddPoint(Vector* live, float mass, float retained, int32_t kind) {
    if (!live) return -1;
    // Previous starts at the live position, so the point begins at rest. The list keeps the
    // caller's pointer and writes through it, so the vector must stay valid and must not move.
    points.push_back({*live, live, mass, retained, kind});
    return static_cast<int32_t>(points.size()) - 1;
}

// Takes the present distance of the two points as rest length, so they must already be placed as
// they should hang. Bad indices give -1.
int32_t FollowPointList::AddLink(int32_t first, int32_t second, float stiffness, int32_t kind) {
    const int32_t n = static_cast<int32_t>(points.size());
    if (first < 0 || second < 0 || first >= n || second >= n) return -1;
    const Vector d = tpk::mt::Vec3Sub(*points[static_cast<size_t>(first)].live, *points[static_cast<size_t>(second)].live);
    links.push_back({kind, first, second, stiffness, tpk::mt::Vec3Length(d)});
    return static_cast<int32_t>(links.size()) - 1;
}

void FollowPointList::Update(int32_t iterations) {
    for (Point& p : points) {
        if (p.kind == kPinned) continue;
        const Vector c = *p.live;
        // Moves on by the last step's movement, damped: from 1 to 2 with retained 0.9 leads to
        // 2.9. Whatever changed the live position since, be it a link correction or the caller,
        // counts as movement too.
        p.live->x = c.x + (c.x - p.previous.x) * p.retained;
        p.live->y = c.y + (c.y - p.previous.y) * p.retained;
        p.live->z = c.z + (c.z - p.previous.z) * p.retained;
        p.previous = c;
    }
    // Links are solved one after another on the live positions, so each sees the corrections
    // before it. More passes bring a chain closer to its rest lengths.
    for (int32_t pass = 0; pass < iterations; ++pass) {
        for (const Link& link : links) {
            Point& a = points[static_cast<size_t>(link.first)];
            Point& b = points[static_cast<size_t>(link.second)];
            const Vector d = tpk::mt::Vec3Sub(*a.live, *b.live);
            const float len = tpk::mt::Vec3Length(d);
            // Positive when the link is too short, negative when it is stretched.
            const float g = link.restLength - len;
            if (link.kind == kRope && g > 0.0f) continue;  // a rope only pulls
            const bool pinnedA = a.kind == kPinned;
            const bool pinnedB = b.kind == kPinned;
            // Ends that coincide give no direction to move along.
            if ((pinnedA && pinnedB) || len <= 0.0f) continue;
            float shareA = 0.0f;
            float shareB = 0.0f;
            if (pinnedA) {
                shareB = g;
            } else if (pinnedB) {
                shareA = g;
            } else {
                const float sum = a.mass + b.mass;
                if (!(sum != 0.0f)) continue;
                // The lighter end moves more. Rest length 2, length 3 and masses 1 and 3 give g =
                // -1 and shares of -0.75 and -0.25: at stiffness 1 the first end moves 0.75
                // towards the second, which comes 0.25 to meet it.
                shareA = b.mass * g / sum;
                shareB = a.mass * g / sum;
            }
            const Vector u = tpk::mt::Vec3Scale(d, 1.0f / len);
            a.live->x += u.x * shareA * link.stiffness;
            a.live->y += u.y * shareA * link.stiffness;
            a.live->z += u.z * shareA * link.stiffness;
            b.live->x -= u.x * shareB * link.stiffness;
            b.live->y -= u.y * shareB * link.stiffness;
            b.live->z -= u.z * shareB * link.stiffness;
        }
    }
}

// With no points the centre comes out as 0 and the extents as negative.
void FollowPointList::GetBounds(tpk::mt::Box& out) const {
    Vector lo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
    Vector hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    for (const Point& p : points) {
        lo = {std::min(lo.x, p.live->x), std::min(lo.y, p.live->y), std::min(lo.z, p.live->z), 1.0f};
        hi = {std::max(hi.x, p.live->x), std::max(hi.y, p.live->y), std::max(hi.z, p.live->z), 1.0f};
    }
    out.centre = {(hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f, 1.0f};
    out.extent = {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 1.0f};
}

// ---- tethered flight ----

void FlightMotion::UpdateFrame() {
    const Vector old = previous;
    previous = current;
    Vector o{current.x - anchor.x + (current.x - old.x) * inertia + push.x,
             current.y - anchor.y + (current.y - old.y) * inertia + push.y,
             current.z - anchor.z + (current.z - old.z) * inertia + push.z, 0.0f};
    // Puts the point back at exactly the tether length from the anchor: length 5 turns an offset
    // of (6, 8, 0) into (3, 4, 0). A zero offset has no direction to stretch along and leaves the
    // point on the anchor.
    if (tpk::mt::Vec3LengthSq(o) != 0.0f) tpk::mt::Vec3SetLength(o, std::max(length, 0.0f));
    current = {anchor.x + o.x, anchor.y + o.y, anchor.z + o.z, current.w};
}

// The turn from the tether's direction towards t by the share k of the angle between them; t must
// have unit length.
tpk::mt::Quaternion FlightMotion::TurnTowards(const Vector& t, float k) const {
    Vector dir = tpk::mt::Vec3Sub(current, anchor);
    tpk::mt::Vec3Normalize(dir);
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(dir, t)) <= 9.999999e-19f) return tpk::mt::Quaternion{};
    Vector axis = tpk::mt::Vec3Cross(dir, t);
    tpk::mt::Vec3Normalize(axis);
    // Rounding can push the dot product just past 1, where acos would give NaN.
    const float c = std::clamp(tpk::mt::Vec3Dot(dir, t), -1.0f, 1.0f);
    // Half the angle, as a quaternion needs: 90 degrees with k 0.5 gives -22.5, a turn of 45.
    const float h = std::acos(c) * k * -0.5f;
    tpk::mt::Quaternion q{axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
    tpk::mt::Quaternion::Normalize(q);
    return q;
}

// Keeps the point on the side of the plane through the anchor that n, a unit vector, points to.
// With length 5 and n (0, 1, 0), an offset of (3, -4, 0) has h = -4, is flattened to (3, 0, 0) and
// stretched to (5, 0, 0). Previous is left alone, so the next UpdateFrame takes the shift as
// movement.
void FlightMotion::ClampToHalfSpace(const Vector& n) {
    Vector v = tpk::mt::Vec3Sub(current, anchor);
    const float h = tpk::mt::Vec3Dot(v, n);
    if (h >= 0.0f) return;
    v = {v.x - n.x * h, v.y - n.y * h, v.z - n.z * h, 0.0f};
    if (tpk::mt::Vec3LengthSq(v) != 0.0f) tpk::mt::Vec3SetLength(v, std::max(length, 0.0f));
    current = {anchor.x + v.x, anchor.y + v.y, anchor.z + v.z, current.w};
}
