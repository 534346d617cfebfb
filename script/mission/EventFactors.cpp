/*
 * Conditions that a mission script waits on, evaluated by polling. Each OnCheckFactor looks at the
 * game's current state, mostly through MissionGameLink, and answers done, not yet or, where the
 * thing watched is gone, cancel. Two of them also count down between checks, so their result
 * depends on how often they are called. The area conditions bind a shape and its kind once in
 * their initialiser and then test positions with IsPointInMissionArea.
 */
#include "script/mission/EventFactors.h"

#include <cmath>
#include <cstdlib>

#include "base/math/Matrix.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionScript.h"

namespace {

// Points are tested a little above the object's origin (its feet).
constexpr float kAreaLift = 10.0f;

// The object message that asks for a count of parts.
constexpr uint32_t kPartsCountMessage = 0x80000013u;

int32_t HeldWhen(bool condition) { return condition ? kFactorDone : kFactorNotYet; }

// The area's kind with its first shape; an unsupported type writes the
// caller's trace line and leaves the kind unset.
int32_t BindMissionArea(const rmpa::Area& area, const char16_t* refusal, rmpa::AreaShape& shape) {
    // The refusal text is a format with one placeholder, filled with the type's name. On refusal
    // `shape` is left untouched, so callers go by the returned kind.
    const int32_t kind = MissionAreaKindOf(area);
    if (kind == kAreaUnset) {
        tpk::DebugPrint(refusal, area.ShapeType().Text().c_str());
        return kind;
    }
    shape = area.Shape(0);
    return kind;
}

}  // namespace

int32_t MissionAreaKindOf(const rmpa::Area& area) {
    const rmpa::NameView type = area.ShapeType();
    if (type.Equals(u"Sphere")) return kAreaSphere;
    if (type.Equals(u"Cylinder")) return kAreaCylinder;
    if (type.Equals(u"Rectangle")) return kAreaRectangle;
    return kAreaUnset;
}

// The limits are strict except for the cylinder's height: a point exactly on a sphere's surface or
// a box's face is outside. A missing shape or an unset kind contains nothing.
bool IsPointInMissionArea(const tpk::mt::Vector& position, const rmpa::AreaShape& shape, int32_t kind) {
    if (!shape) return false;
    // w is carried over because the box test multiplies the inverse's translation row by it; it
    // has to be 1 for the centre to be taken off.
    const tpk::mt::Vector p{position.x, position.y + kAreaLift, position.z, position.w};
    const tpk::mt::Vector c = shape.Centre();
    switch (kind) {
    case kAreaSphere: {
        const float r = shape.Radius();
        const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        return r * r > dx * dx + dy * dy + dz * dz;
    }
    case kAreaCylinder: {
        // The centre is the middle of the base, not of the body. With the base at y 0 and a height
        // of 50, the lift lets feet from -10 to 40 count as inside.
        const float dy = p.y - c.y;
        if (dy < 0.0f || dy > shape.Height()) return false;
        const float r = shape.Radius();
        const float dx = p.x - c.x, dz = p.z - c.z;
        return r * r > dx * dx + dz * dz;
    }
    case kAreaRectangle: {
        // Angles in radians. The matrix turns about x, then y, then z for row vectors, with the
        // centre as its last row, and so takes box space to world space.
        const tpk::mt::Vector angles = shape.Rotation();
        const float ca = std::cos(angles.x), sa = std::sin(angles.x);
        const float cb = std::cos(angles.y), sb = std::sin(angles.y);
        const float cg = std::cos(angles.z), sg = std::sin(angles.z);
        const tpk::mt::Matrix box = {{{cb * cg, cb * sg, -sb, 0.0f},
                                      {sa * sb * cg - ca * sg, sa * sb * sg + ca * cg, sa * cb, 0.0f},
                                      {ca * sb * cg + sa * sg, ca * sb * sg - sa * cg, ca * cb, 0.0f},
                                      {c.x, c.y, c.z, 1.0f}}};
        tpk::mt::Matrix inverse;
        // The inverse takes the point into the box's own axes, where the test is a plain
        // comparison with the half extents. A matrix that cannot be inverted counts as outside.
        if (!tpk::mt::Matrix::Inverse(inverse, box)) return false;
        float q[3];
        // Row vector times matrix. With the centre at the origin and a quarter turn about y, a
        // lifted point (0, 0, -4) becomes (4, 0, 0), so it is held against the x extent.
        for (int i = 0; i < 3; ++i)
            q[i] = p.x * inverse.m[0][i] + p.y * inverse.m[1][i] + p.z * inverse.m[2][i] + p.w * inverse.m[3][i];
        const tpk::mt::Vector e = shape.HalfExtents();
        return std::fabs(q[0]) < e.x && std::fabs(q[1]) < e.y && std::fabs(q[2]) < e.z;
    }
    default:
        return false;
    }
}

int32_t EventFactor_Timer::OnCheckFactor(MissionScript&) { return HeldWhen(timer && *timer > target); }

int32_t EventFactor_Wait::OnCheckFactor(MissionScript& mission) {
    // The countdown moves only on checks that find no main thread or an ended one. With 3
    // remaining, the third such check holds.
    const bvm::C_Thread* current = mission.GetMainThread();
    if (current && current->GetState() != bvm::C_Thread::kEnded) return kFactorNotYet;
    --remaining;
    return HeldWhen(remaining <= 0);
}

int32_t EventFactor_AllEnemyDestroy::OnCheckFactor(MissionScript&) {
    if (GetMissionGameLink().CountRegistered(1) != 0) return kFactorNotYet;
    // The old value is tested, so a delay of 2 holds on the third check with nothing registered,
    // one later than the same number in EventFactor_Wait. The delay is not restored if objects
    // appear in between.
    const int32_t before = delay--;
    return HeldWhen(before <= 0);
}

int32_t EventFactor_TeamObjectCount::OnCheckFactor(MissionScript&) {
    const int32_t count = GetMissionGameLink().CountAlive(team, skipParts != 0);
    // Both sides are compared as unsigned, so a negative threshold becomes a huge one and the
    // condition holds.
    return HeldWhen(static_cast<uint32_t>(count) <= static_cast<uint32_t>(threshold));
}

int32_t EventFactor_TeamBigObjectCount::OnCheckFactor(MissionScript&) {
    const int32_t count = GetMissionGameLink().CountBigAlive(team);
    return HeldWhen(static_cast<uint32_t>(count) <= static_cast<uint32_t>(threshold));
}

int32_t EventFactor_TeamGeneratorObjectCount::OnCheckFactor(MissionScript&) {
    const MissionGameLink& game = GetMissionGameLink();
    uint32_t count = 0;
    game.ForEachTeamObject(team, [&](GameObjectBase& object) {
        if (game.IsGenerator(object)) ++count;
    });
    return HeldWhen(count <= static_cast<uint32_t>(threshold));
}

int32_t EventFactor_ObjectPartsCount::OnCheckFactor(MissionScript&) {
    // The lock keeps the object alive while it handles the message. An object that is gone or does
    // not answer cancels the condition, since `count` would then mean nothing.
    const tpk::ut::SmartPtr<xgs::game::SceneObject> held = object.Lock();
    if (!held) return kFactorCancel;
    MissionPartsCountRequest request;
    request.kind = kind;
    if (!held->DeliverMessage(kPartsCountMessage, &request)) return kFactorCancel;
    return HeldWhen(request.count <= threshold);
}

// The weak handle vouches for the raw pointer, so it has to be asked first. On false `state` is
// not filled in, which is why callers test the result before any field.
bool EventFactor_ObjectWatch::Read(MissionGameLink::ObjectState& state) const {
    if (handle.Expired() || !object) return false;
    state = GetMissionGameLink().ReadObject(*object);
    return true;
}

int32_t EventFactor_ObjectDurability::OnCheckFactor(MissionScript&) {
    MissionGameLink::ObjectState state;
    // A vanished object counts as having fallen below any percentage.
    if (!Read(state)) return kFactorDone;
    // 150 of 600 is 25 percent, so a percent of 30 holds; at exactly the given percentage it does
    // not yet.
    return HeldWhen(percent > state.durability / state.maxDurability * 100.0f);
}

int32_t EventFactor_ObjectDestroy::OnCheckFactor(MissionScript&) {
    MissionGameLink::ObjectState state;
    return HeldWhen(!Read(state) || state.durability <= 0.0f);
}

int32_t EventFactor_ObjectEncount::OnCheckFactor(MissionScript&) {
    MissionGameLink::ObjectState state;
    return HeldWhen(!Read(state) || state.encountered);
}

int32_t EventFactor_AiMoveEnd::OnCheckFactor(MissionScript&) {
    MissionGameLink::ObjectState state;
    // A lost object cancels here, as its move never ended; EventFactor_AiMoveEndOrDie takes the
    // same loss as done.
    if (!Read(state)) return kFactorCancel;
    return HeldWhen(!state.routeMoving);
}

int32_t EventFactor_AiMoveEndOrDie::OnCheckFactor(MissionScript&) {
    MissionGameLink::ObjectState state;
    return HeldWhen(!Read(state) || !state.routeMoving || state.durability <= 0.0f);
}

int32_t EventFactor_AiFollow::OnCheckFactor(MissionScript&) {
    MissionGameLink::ObjectState state;
    if (!Read(state)) return kFactorCancel;
    return HeldWhen(state.following);
}

int32_t EventFactor_TeamEncount::OnCheckFactor(MissionScript&) {
    const MissionGameLink& game = GetMissionGameLink();
    bool met = false;
    // Once one member has met something, the remaining ones are still visited but no longer read.
    game.ForEachTeamObject(team, [&](GameObjectBase& object) { met = met || game.ReadObject(object).encountered; });
    return HeldWhen(met);
}

bool EventFactor_ObjectAreaCheck::Initialize_Area(const rmpa::Area& area, const SceneObjectWeak (&watched)[4]) {
    // All four slots are added, empty ones too; the check skips those that do not lock.
    for (const SceneObjectWeak& player : watched) handles.push_back(player);
    kind = BindMissionArea(area, u"EventFactor_ObjectAreaIn::Initialize_Area( エリアのタイプが未対応 : %ls)\n", shape);
    return kind != kAreaUnset;
}

int32_t EventFactor_ObjectAreaCheck::OnCheckFactor(MissionScript&) {
    // Tells "nobody inside" from "nobody left": the first keeps waiting, the second cancels. One
    // live object inside is enough to hold.
    int32_t live = 0;
    bool inside = false;
    for (const SceneObjectWeak& handle : handles) {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> held = handle.Lock();
        if (!held) continue;
        ++live;
        // Row 3 of the world matrix is its translation, the object's position.
        inside = inside || IsPointInMissionArea(held->GetWorld().GetRow(3), shape, kind);
    }
    if (live == 0) return kFactorCancel;
    return HeldWhen(inside);
}

bool EventFactor_AreaTeamObjectCountCheck::Initialize(const rmpa::Area& area, int32_t teamIndex, int32_t count) {
    team = teamIndex;
    threshold = count;
    kind = BindMissionArea(area, u"EventFactor_AreaTeamObjectCountCheck::Initialize( エリアのタイプが未対応 : %ls)\n",
                           shape);
    return kind != kAreaUnset;
}

int32_t EventFactor_AreaTeamObjectCountCheck::OnCheckFactor(MissionScript&) {
    // A refused area type counts nothing: the condition never holds.
    if (kind == kAreaUnset) return kFactorNotYet;
    const MissionGameLink& game = GetMissionGameLink();
    uint32_t count = 0;
    game.ForEachTeamObject(team, [&](GameObjectBase& object) {
        if (IsPointInMissionArea(game.ReadObject(object).position, shape, kind)) ++count;
    });
    // An upper bound, so an area with no team members in it holds for a threshold of 0 or more.
    return HeldWhen(count <= static_cast<uint32_t>(threshold));
}
