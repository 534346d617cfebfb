/*
 * Steers AI objects along a route by keeping two neighbouring point indices, the one headed for
 * (current) and the one behind it (second), and replacing them once the owner is near enough. A
 * Step reports the current point first and advances afterwards, so a newly chosen point becomes
 * the move target only on the following step. Simple and Rough share PickLink and Advance, while
 * Mesh compares the angles of the links with the direction to a goal. The Create functions release
 * the old explorer before installing a new one. The sync functions at the end turn this state into
 * integers and rebuild or patch an explorer from them.
 */
#include "game/objects/AiRouteExplorer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "base/text/DebugPrint.h"
#include "script/mission/MissionMgr.h"

namespace {

using tpk::mt::Vector;

// The map data of the running mission, whose route indices the route state
// names; null without a mission manager.
const rmpaManager* RunningMissionMaps() {
    MissionMgr* missions = MissionMgr::GetInstance();
    return missions ? &missions->GetMaps() : nullptr;
}

// Flag bits of the last integer of a route state. WriteAiRouteState and ReadAiRouteState must
// agree on them, and each has to stay a separate bit because they are combined with or.
constexpr int32_t kRouteFinishedBit = 1;
constexpr int32_t kRouteEndBit = 2;
constexpr int32_t kRouteFleeBit = 4;
// Lies outside the kinds 0 to 2 that the explorers report, so it can stand for an object without
// an explorer.
constexpr int32_t kNoRouteKind = -1;

// Takes the vector by value because Vec3Normalize works in place; the caller's vector stays as it
// was.
Vector Unit(Vector v) {
    tpk::mt::Vec3Normalize(v);
    return v;
}

}  // namespace

// ---- Base ----

GameObjectBase::AiRouteExplorerBase::AiRouteExplorerBase(GameObjectBase* ownerObject, const rmpa::Route& routeRecord,
                                                         int32_t currentPoint, int32_t secondPoint)
    : owner(ownerObject), route(routeRecord), current(currentPoint), second(secondPoint) {}

// Compares squares to spare the root. Height always counts here, unlike in IsWithinReach, and
// because the test is strict a radius of 0 is never reached, not even exactly on the point.
bool GameObjectBase::AiRouteExplorerBase::IsPointReached(const Vector& point, const GameObjectBase& object,
                                                         float radius) const {
    return tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(object.GetPosition(), point)) < radius * radius;
}

void GameObjectBase::AiRouteExplorerBase::ReadWayPointWidth() {
    // Reset first, so that an invalid index or a point without parameters does not keep the width
    // of the point before it.
    wayPointWidth = -1.0f;
    if (!IsValidPoint(current)) return;
    const tpk::TpoDocument parameters = route.Point(current).Parameters();
    if (parameters.IsAttached()) wayPointWidth = parameters.GetFloat(kWidthKey, -1.0f);
}

Vector GameObjectBase::AiRouteExplorerBase::PointPosition(int32_t index) const {
    Vector p = IsValidPoint(index) ? route.Point(index).Position() : Vector{};
    p.w = 1.0f;
    return p;
}

bool GameObjectBase::AiRouteExplorerBase::IsWithinReach(int32_t index) const {
    Vector d = tpk::mt::Vec3Sub(PointPosition(index), owner->GetPosition());
    // Height is dropped before the length is taken: with a reach of 5, an owner 3 away on the
    // ground and 10 above gives 9 < 25 and is within reach, while with the 3D flag 109 is not.
    if (!owner->routeReach3D) d.y = 0.0f;
    const float reach = owner->routeUpdateDistance;
    return tpk::mt::Vec3LengthSq(d) < reach * reach;
}

// Directions are measured from the owner, not from the current point. Skipping the second point
// keeps the object from turning back, so a dead end whose only link leads back yields -1, which
// Advance takes as the end of the route.
int32_t GameObjectBase::AiRouteExplorerBase::PickLink(const Vector& direction) const {
    if (!IsValidPoint(current)) return -1;
    const rmpa::RoutePoint point = route.Point(current);
    int32_t pick = -1;
    float best = -FLT_MAX;
    for (int32_t i = 0; i < point.LinkCount(); ++i) {
        const int32_t link = point.Link(i);
        if (link == second || !IsValidPoint(link)) continue;
        const float dot = tpk::mt::Vec3Dot(Unit(tpk::mt::Vec3Sub(PointPosition(link), owner->GetPosition())), direction);
        // The first usable link is taken whatever its dot product, even one pointing backwards;
        // later links must be strictly better to replace it.
        if (pick < 0 || dot > best) {
            best = dot;
            pick = link;
        }
    }
    return pick;
}

// Without a pick both indices stay, so later steps go on reporting the last point while finished
// is set. Otherwise pick must be a valid point, since its links are read below.
void GameObjectBase::AiRouteExplorerBase::Advance(int32_t pick) {
    if (pick < 0) {
        finished = true;
        return;
    }
    // Saved before the shift, because the end test below asks whether there was already a point
    // behind the object before this move.
    const int32_t previousSecond = second;
    second = current;
    current = pick;
    ReadWayPointWidth();
    const int32_t links = route.Point(current).LinkCount();
    // On a two-way chain 0-1-2 started at 0, moving to 1 finds two links and gives false; moving
    // to 2 finds one link with 0 as the previous second and gives true. The first move from a
    // start without a second point sets it only if the new point has no links at all.
    endReached = links == 0 || (links == 1 && previousSecond != -1);
}

// ---- Simple ----

GameObject_SimpleRouteExplorer::GameObject_SimpleRouteExplorer(GameObjectBase* ownerObject,
                                                               const rmpa::Route& routeRecord, int32_t start)
    : AiRouteExplorerBase(ownerObject, routeRecord, start, -1) {
    ReadWayPointWidth();
    startPosition = owner->GetPosition();
}

bool GameObject_SimpleRouteExplorer::Step(Vector& moveTarget) {
    moveTarget = PointPosition(current);
    // The target was written before this advance. The answer stays true after the route is
    // finished, so a caller that wants to stop has to look at the finished flag.
    if (IsWithinReach(current)) Advance(PickLink(owner->GetForward()));
    return true;
}

// Besides the radius, an object counts as there once it has gone past the point along the line
// from second to current. With second at x 0, current and the point at x 10, an object at x 12 has
// reached it however far it is to the side. Without a second point only the radius decides.
bool GameObject_SimpleRouteExplorer::IsPointReached(const Vector& point, const GameObjectBase& object,
                                                    float radius) const {
    if (AiRouteExplorerBase::IsPointReached(point, object, radius)) return true;
    if (!IsValidPoint(second)) return false;
    const Vector from = PointPosition(second);
    const Vector u = Unit(tpk::mt::Vec3Sub(PointPosition(current), from));
    return tpk::mt::Vec3Dot(u, tpk::mt::Vec3Sub(object.GetPosition(), from)) >
           tpk::mt::Vec3Dot(u, tpk::mt::Vec3Sub(point, from));
}

// ---- Mesh ----

GameObject_MeshRouteExplorer::GameObject_MeshRouteExplorer(GameObjectBase* ownerObject, int32_t mode,
                                                           const rmpa::Route& routeRecord)
    : AiRouteExplorerBase(ownerObject, routeRecord, -1, -1), goalMode(mode) {
    const int32_t count = route.PointCount();
    const Vector position = owner->GetPosition();
    // The max keeps a negative count from turning into a huge size.
    std::vector<bool> visited(static_cast<size_t>(std::max(count, 0)), false);
    float best = FLT_MAX;
    int32_t bestI = -1;
    int32_t bestJ = -1;
    for (int32_t i = 0; i < count; ++i) {
        // Marked before its links are walked, so a two-way segment is measured once, from its
        // lower index, and a link from a point to itself is skipped.
        visited[static_cast<size_t>(i)] = true;
        const rmpa::RoutePoint point = route.Point(i);
        const Vector pi = PointPosition(i);
        for (int32_t l = 0; l < point.LinkCount(); ++l) {
            const int32_t j = point.Link(l);
            if (!IsValidPoint(j) || visited[static_cast<size_t>(j)]) continue;
            const Vector pj = PointPosition(j);
            const Vector segment = tpk::mt::Vec3Sub(pj, pi);
            const float lengthSq = tpk::mt::Vec3LengthSq(segment);
            // The position projected on the segment as a fraction of its length. For a segment
            // from x 0 to x 10 and an owner at x 4 this is 40 / 100 = 0.4; values outside 0 to 1
            // fall back to the nearer end. A segment of zero length gives 0 instead of a division
            // by zero.
            const float t = lengthSq > 0.0f ? tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(position, pi), segment) / lengthSq : 0.0f;
            const Vector closest = t <= 0.0f ? pi : t >= 1.0f ? pj : tpk::mt::Vec3Add(pi, tpk::mt::Vec3Scale(segment, t));
            const float distanceSq = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(position, closest));
            if (distanceSq < best) {
                best = distanceSq;
                bestI = i;
                bestJ = j;
            }
        }
    }
    if (bestI >= 0) {
        const bool facingJ = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(PointPosition(bestI), PointPosition(bestJ)),
                                              owner->GetForward()) < 0.0f;
        current = facingJ ? bestJ : bestI;
        second = facingJ ? bestI : bestJ;
    }
    ReadWayPointWidth();
}

void GameObject_MeshRouteExplorer::Reverse() {
    // Without a second point the swap would leave the explorer with no current point.
    if (second == -1) return;
    std::swap(current, second);
    ReadWayPointWidth();
}

// Settles the goal, reports the current point, and picks the next link only on arrival. When it
// answers false, moveTarget has not been written.
bool GameObject_MeshRouteExplorer::Step(Vector& moveTarget) {
    Vector goal;
    if (goalMode == kGoalTarget) {
        GameObjectBase* target = owner->encountered ? owner->GetLiveTarget() : nullptr;
        if (!target) return false;
        goal = target->GetPosition();
    } else if (goalMode == kGoalPoint) {
        goal = goalPoint;
    } else {
        return false;
    }
    // This is where an explorer that found no segment in its constructor stops.
    if (!IsValidPoint(current)) return false;
    if (flee == 1) {
        const Vector away = Unit(tpk::mt::Vec3Sub(owner->GetPosition(), goal));
        // Fleeing swaps the goal for a point 1000 units from the owner on the side away from it,
        // so the same link search serves both cases. An owner at x 0 with the goal at x 5 steers
        // for x -1000.
        goal = tpk::mt::Vec3Add(owner->GetPosition(), tpk::mt::Vec3Scale(away, kFleeDistance));
    }
    moveTarget = PointPosition(current);
    if (!IsWithinReach(current)) return true;

    const Vector here = PointPosition(current);
    const Vector d = Unit(tpk::mt::Vec3Sub(goal, here));
    const rmpa::RoutePoint point = route.Point(current);
    int32_t choice = -1;
    float bestAngle = FLT_MAX;
    for (int32_t l = 0; l < point.LinkCount(); ++l) {
        const int32_t j = point.Link(l);
        if (j == second || !IsValidPoint(j)) continue;
        // A link is judged by the point FindChainEnd gives for it, or by its own point if that
        // index is not on the route. The move still goes to the adjacent point j, never straight
        // to k.
        int32_t k = FindChainEnd(route, current, j);
        if (!IsValidPoint(k)) k = j;
        const float cosine = tpk::mt::Vec3Dot(d, Unit(tpk::mt::Vec3Sub(PointPosition(k), here)));
        // Rounding can push the cosine of two unit vectors just past 1, where acos gives NaN; the
        // comparison below would then pass over the straightest link.
        const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
        if (angle < bestAngle) {
            bestAngle = angle;
            choice = j;
        }
    }
    if (choice >= 0) {
        second = current;
        current = choice;
    } else if (second != -1) {
        // A dead end: the object turns back.
        std::swap(current, second);
    }
    ReadWayPointWidth();
    return true;
}

// Saves only the goal; points and flags travel separately through WriteAiRouteState. ReadState
// must read in this same order.
bool GameObject_MeshRouteExplorer::WriteState(tpk::SerialStream& stream) const {
    return stream.WriteInt(goalMode) && stream.WriteVector3(goalPoint);
}

void GameObject_MeshRouteExplorer::ReadState(tpk::SerialStream& stream) {
    goalMode = static_cast<int32_t>(stream.ReadInt());
    stream.ReadVector3(goalPoint);
    goalPoint.w = 1.0f;
}

// ---- Rough ----

GameObject_RoughRouteExplorer::GameObject_RoughRouteExplorer(GameObjectBase* ownerObject,
                                                             const rmpa::Route& routeRecord, int32_t currentPoint,
                                                             int32_t secondPoint)
    : AiRouteExplorerBase(ownerObject, routeRecord, currentPoint, secondPoint) {
    ReadWayPointWidth();
}

bool GameObject_RoughRouteExplorer::Step(Vector& moveTarget) {
    moveTarget = PointPosition(current);
    // Without a valid second point s is zero: the product below is then 0, only the distance can
    // trigger the advance, and PickLink sees all links as equal and takes the first usable one.
    const Vector s = IsValidPoint(second) ? tpk::mt::Vec3Sub(moveTarget, PointPosition(second)) : Vector{};
    Vector r = tpk::mt::Vec3Sub(owner->GetPosition(), moveTarget);
    if (!owner->routeReach3D) r.y = 0.0f;
    const float reach = owner->routeUpdateDistance;
    // A positive product means the owner has passed the current point along the segment. With
    // second at x 0, current at x 10 and the owner at x 11 it is 1 * 10, so the explorer moves on
    // even if the owner is out of reach to the side.
    if (tpk::mt::Vec3Dot(r, s) > 0.0f || tpk::mt::Vec3LengthSq(r) < reach * reach) Advance(PickLink(s));
    return true;
}

GameObjectBase::RouteExplorerHandle CreateSimpleRouteExplorer(GameObjectBase* object, const rmpa::Route& route,
                                                              int32_t start) {
    if (!object) return {};
    object->ReleaseRouteExplorer();
    GameObjectBase::RouteExplorerHandle explorer(new GameObject_SimpleRouteExplorer(object, route, start));
    object->SetRouteExplorer(explorer);
    return explorer;
}

GameObjectBase::RouteExplorerHandle CreateRoughRouteExplorer(GameObjectBase* object, const rmpa::Route& route,
                                                             int32_t current, int32_t second) {
    if (!object) return {};
    object->ReleaseRouteExplorer();
    GameObjectBase::RouteExplorerHandle explorer(new GameObject_RoughRouteExplorer(object, route, current, second));
    object->SetRouteExplorer(explorer);
    return explorer;
}

GameObject_MeshRouteExplorer* CreateMeshRouteExplorer(GameObjectBase* object, const rmpa::Route& route, int32_t goalMode) {
    if (!object) return nullptr;
    object->ReleaseRouteExplorer();
    auto* explorer = new GameObject_MeshRouteExplorer(object, goalMode, route);
    object->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(explorer));
    // A plain pointer that owns nothing: it is usable only while a handle, such as the one given
    // to SetRouteExplorer, keeps the explorer alive.
    return explorer;
}

// ---- The route state of sync records ----

bool GameObjectBase::WriteAiRouteState(tpk::SerialStream& stream) const {
    const AiRouteExplorerBase* explorer = m_routeExplorer.Get();
    if (!explorer) {
        // This one integer is the whole record; the reader learns from it that the four others do
        // not follow.
        stream.WriteInt(kNoRouteKind);
        return true;
    }
    const rmpaManager* maps = RunningMissionMaps();
    stream.WriteInt(explorer->GetKind());
    // The route goes out as its index in the map data. Without maps -1 is written, which
    // ReadAiRouteState refuses and answers by releasing its explorer.
    stream.WriteInt(maps ? maps->RouteIndexOf(explorer->route) : -1);
    stream.WriteInt(explorer->current);
    stream.WriteInt(explorer->second);
    // Finished and end reached together give 1 | 2 = 3. Any nonzero flee value becomes the one bit
    // and is read back as 1.
    stream.WriteInt((explorer->finished ? kRouteFinishedBit : 0) | (explorer->endReached ? kRouteEndBit : 0) |
                    (explorer->flee != 0 ? kRouteFleeBit : 0));
    return true;
}

// Must consume exactly what WriteAiRouteState writes, one integer or five, so that the data behind
// the record stays aligned.
bool GameObjectBase::SkipAiRouteState(tpk::SerialStream& stream) {
    if (stream.ReadInt() != kNoRouteKind)
        for (int i = 0; i < 4; ++i) stream.ReadInt();
    return !stream.IsFailed();
}

// All five integers are read before their values are judged, so a refused record still leaves the
// stream at its end. A stream that fails on the kind leaves the present explorer alone; any later
// failure or refusal releases it.
void GameObjectBase::ReadAiRouteState(tpk::SerialStream& stream) {
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GameObjectBase::ReadAiRouteState( broken state )\n");
        return;
    }
    if (kind == kNoRouteKind) {
        ReleaseRouteExplorer();
        return;
    }
    const int64_t index = stream.ReadInt();
    const int64_t a = stream.ReadInt();
    const int64_t b = stream.ReadInt();
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GameObjectBase::ReadAiRouteState( broken state )\n");
        ReleaseRouteExplorer();
        return;
    }
    const rmpaManager* maps = RunningMissionMaps();
    // The range is checked on the 64-bit value, since narrowing first could turn an index such as
    // 4294967296 into 0 and name another route.
    const rmpa::Route route =
        maps && index >= 0 && index <= INT32_MAX ? maps->RouteByIndex(static_cast<int32_t>(index)) : rmpa::Route();
    // A point is -1 (none) or one of the route's.
    const auto onRoute = [&route](int64_t point) { return point >= -1 && point < route.PointCount(); };
    if (kind < 0 || kind > 2 || !route || !onRoute(a) || !onRoute(b)) {
        tpk::DebugPrint("GameObjectBase::ReadAiRouteState( kind %lld, route %lld, points %lld %lld: no such route )\n",
                        static_cast<long long>(kind), static_cast<long long>(index), static_cast<long long>(a),
                        static_cast<long long>(b));
        ReleaseRouteExplorer();
        return;
    }
    const int32_t current = static_cast<int32_t>(a);
    const int32_t second = static_cast<int32_t>(b);
    AiRouteExplorerBase* explorer = m_routeExplorer.Get();
    // Simple and Mesh explorers on the same route are kept and only get new indices, which
    // preserves their start position or goal. A Rough explorer is kept only if its current point
    // also matches.
    const bool keep = explorer && explorer->GetKind() == kind && explorer->route == route &&
                      (kind != 2 || explorer->current == current);
    if (!keep) {
        ReleaseRouteExplorer();
        // An object in a formation gets no explorer of its own; the old one is already released at
        // this point.
        if (GetFormationLeader()) return;
        if (kind == 0) CreateSimpleRouteExplorer(this, route, current);
        else if (kind == 1) CreateMeshRouteExplorer(this, route);
        else CreateRoughRouteExplorer(this, route, current, second);
        // The earlier pointer belongs to the released explorer and must not be used any more.
        explorer = m_routeExplorer.Get();
        if (!explorer) return;
    }
    // Also needed after a rebuild: a new Mesh explorer picks its points from the owner's position,
    // and the received ones have to replace them. The width belongs to the current point and is
    // read again with it.
    if (explorer->current != current || explorer->second != second) {
        explorer->current = current;
        explorer->second = second;
        explorer->ReadWayPointWidth();
    }
    explorer->finished = (bits & kRouteFinishedBit) != 0;
    explorer->endReached = (bits & kRouteEndBit) != 0;
    explorer->flee = (bits & kRouteFleeBit) != 0 ? 1 : 0;
}
