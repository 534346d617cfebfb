/*
 * Picks the first segment of a mission route from the start point's first usable link, then gives
 * a fleeing civilian one move target per Step. Each Step projects the civilian onto the segment
 * from second to current, aims ahead of and beside that projection, and moves on to another
 * segment near the end. The lane draws use only the explorer's own random state.
 */
#include "game/people/EscapeRouteExplorer.h"

#include <algorithm>
#include <cmath>

#include "base/math/Random.h"

using tpk::mt::Vector;

EscapeRouteExplorer::EscapeRouteExplorer(GameObjectBase* ownerObject, const rmpa::Route& routeRecord, int32_t start,
                                         uint64_t seed)
    : AiRouteExplorerBase(ownerObject, routeRecord, start, -1) {
    ReadWayPointWidth();
    int32_t next = -1;
    if (IsValidPoint(start)) {
        const rmpa::RoutePoint point = route.Point(start);
        for (int32_t i = 0; i < point.LinkCount(); ++i) {
            const int32_t link = point.Link(i);
            if (link != -1) {
                next = link;
                break;
            }
        }
    }
    second = start;
    current = next;
    ReadWayPointWidth();
    random = seed;
    laneTimer = tpk::mt::RandomInt(random, 0, kLaneSteps);
    lateralOffset = tpk::mt::RandomFloat(random) * 2.0f - 1.0f;
}

// The return value is always true; the end of the route shows in finished, after which no further
// segment is taken.
bool EscapeRouteExplorer::Step(Vector& moveTarget) {
    // A start point without links (or a link outside the route) has nowhere to lead.
    if (second == -1 || !IsValidPoint(current)) finished = true;
    const Vector p0 = PointPosition(second);
    const Vector p1 = PointPosition(current);
    const Vector segment = tpk::mt::Vec3Sub(p1, p0);
    const float length = tpk::mt::Vec3Length(segment);
    Vector dir = segment;
    if (length > 0.0f) dir = tpk::mt::Vec3Scale(segment, 1.0f / length);
    const float along = tpk::mt::Vec3Dot(dir, tpk::mt::Vec3Sub(owner->GetPosition(), p0));
    const Vector side{-dir.z, 0.0f, dir.x, 0.0f};
    const float width = wayPointWidth;
    // With a width of 3, along at 4 and an offset of 0.5, the target lies 10 along the segment and
    // 1.5 beside it.
    moveTarget = tpk::mt::Vec3Add(tpk::mt::Vec3Add(p0, tpk::mt::Vec3Scale(dir, std::max(width, 1.0f) * 2.0f + along)),
                                  tpk::mt::Vec3Scale(side, width * lateralOffset));
    moveTarget.w = 1.0f;

    if (laneTimer-- <= 0) {
        laneTimer = tpk::mt::RandomInt(random, kLaneSteps, 2 * kLaneSteps);
        lateralOffset = tpk::mt::RandomFloat(random) * 2.0f - 1.0f;
    }

    const float reach = owner->routeUpdateDistance;
    // With a length of 20 and a reach of 2, the segment ends once the civilian is more than 18
    // along it.
    if (!finished && length * length < (along + reach) * (along + reach)) {
        const rmpa::RoutePoint point = route.Point(current);
        int32_t pick = -1;
        for (int32_t i = 0; i < point.LinkCount(); ++i) {
            const int32_t link = point.Link(i);
            if (link == -1) break;
            if (link == second) continue;
            pick = link;
            break;
        }
        Advance(pick);
    }
    return true;
}
