/*
 * Turns names, positions and group descriptions into placed objects for the creation natives. A
 * placement usually runs from a named point's frame, through a ray cast down to the ground, to an
 * object made by MissionGameLink, which is then given its team and level and announced through
 * MissionNetLink. Group placements draw their numbers from a state seeded by the position alone,
 * so the order of the draws is part of the result. The route walker is the one piece here that
 * keeps state between calls.
 */
#include "script/mission/MissionCast.h"

#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"

namespace mission_cast {

bool FindPointFrame(const MissionScript& mission, const char16_t* name, bool fullDirection, tpk::mt::Matrix& out) {
    const rmpaManager* maps = mission.GetMaps();
    if (!maps || !name) return false;
    // The lookup fills a local frame, so on a miss the caller's matrix keeps what it held.
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    const bool found = fullDirection ? maps->GetPointLookAtMatrix(name, frame) : maps->GetPointMatrix(name, frame);
    if (found) out = frame;
    return found;
}

bool FindPointOrTrace(const MissionScript& mission, const char16_t* name, bool fullDirection,
                      const char16_t* missingFormat, tpk::mt::Matrix& out) {
    if (FindPointFrame(mission, name, fullDirection, out)) return true;
    tpk::DebugPrint(missingFormat, name ? name : u"");
    return false;
}

bool GetCratePosition(tpk::mt::Vector& out, const tpk::mt::Vector& in, float top, bool searchRoof) {
    const MissionGameLink& game = GetMissionGameLink();
    float start = top;
    float fraction = 0.0f;
    if (searchRoof) {
        const float from = in.y + kRoofStart;
        // The fraction is measured from the start of the ray. With in.y 5 and top 25 the ray runs
        // from 6 to 25; a hit at 0.5 is at 15.5 and the ground ray then starts at 15.49, just
        // clear of the roof, which it would otherwise hit first. Without a hit the start stays at
        // top.
        if (game.CastPlacementRay({in.x, from, in.z, 1.0f}, {in.x, top, in.z, 1.0f}, &fraction))
            start = from + (top - from) * fraction - kGroundLift;
    }
    if (game.CastPlacementRay({in.x, start, in.z, 1.0f}, {in.x, kGroundBottom, in.z, 1.0f}, &fraction)) {
        // The same interpolation downward: from 1000 to -1000 a hit at 0.45 lies at 100, and the
        // object is placed at 100.01.
        out = {in.x, start + (kGroundBottom - start) * fraction + kGroundLift, in.z, 1.0f};
        return true;
    }
    out = in;
    out.w = 1.0f;
    return false;
}

bool CollectPlayers(PlayerList& players) {
    players = PlayerList();
    const MissionNetLink& net = GetMissionNetLink();
    if (net.IsOnlineMode()) {
        // Entries the session does not fill keep -1 and so read as remote members.
        int32_t pads[kMaxPlayers] = {-1, -1, -1, -1};
        int32_t local = 0;
        int32_t count = 0;
        if (!net.CollectMembers(pads, &local, &count)) return false;
        // The count bounds loops that index the four pads, the offsets and the mission's player
        // slots, so it must not exceed kMaxPlayers. The local count divides the screen and is held
        // within the total.
        players.count = std::clamp(count, 0, kMaxPlayers);
        players.localCount = std::clamp(local, 0, players.count);
        std::copy(std::begin(pads), std::end(pads), std::begin(players.pads));
        return true;
    }
    players.count = std::clamp(GetMissionGameLink().GetPlayerCount(), 0, kMaxPlayers);
    players.localCount = players.count;
    for (int32_t i = 0; i < players.count; ++i) players.pads[i] = i;
    return true;
}

namespace {

tpk::ut::WeakPtr<xgs::game::SceneObject> WeakOf(xgs::game::SceneObject& object) {
    return tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
}

// A local player's strip of the screen: the whole of it alone, else one of
// localCount vertical strips from the left by pad.
void CutPlayerView(int32_t pad, int32_t localCount) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // The unsigned cast turns a negative pad into a huge number, so one comparison rejects both
    // ends of the range.
    if (!scene || static_cast<uint32_t>(pad) >= xgs::game::SceneCamera::kViewCount) return;
    xgs::game::SceneView& view = scene->GetView(static_cast<uint32_t>(pad));
    int32_t width = 0;
    int32_t height = 0;
    view.GetScreenSize(width, height);
    int32_t x = 0;
    if (localCount >= 2) {
        // Integer division: three players on a width of 1920 get 640 each, with pad 1 starting at
        // 640. On a width of 1000 each gets 333 and the last column stays uncovered.
        width /= localCount;
        x = pad * width;
    }
    view.requested = xgs::game::ViewRect{x, 0, std::max(width, 0), std::max(height, 0)};
    view.UpdateRenderTargets();
}

}  // namespace

xgs::game::SceneObject* CreatePlayerObject(const tpk::mt::Matrix& world, int32_t player, int32_t pad,
                                           int32_t localCount, int32_t team, uint32_t offset) {
    MissionGameLink& game = GetMissionGameLink();
    MissionNetLink& net = GetMissionNetLink();
    const bool online = net.IsOnlineMode();
    int32_t slot = -1;
    xgs::game::SceneObject* object =
        online ? net.CreateMemberPlayer(player, world, &slot) : game.CreatePlayerSoldier(player, world);
    GameObjectBase* gameObject = object ? game.AsGameObject(object) : nullptr;
    if (!gameObject) return nullptr;
    game.BindController(*gameObject, pad < 0 ? -1 : pad);
    game.SetTeam(*gameObject, team, true);
    if (pad >= 0) {
        CutPlayerView(pad, localCount);
        game.FollowWithCamera(*object, pad);
    }
    // The slot is written only by CreateMemberPlayer, so it is still -1 offline or when the
    // session assigned none; such a soldier is not registered.
    if (online && slot >= 0) {
        // A pad of -1 marks a remote member, whose soldier is registered with the guest flag set;
        // a local member's is not.
        net.RegisterObject(WeakOf(*object), pad == -1, offset, slot, 1.0f);
        net.SetSyncPeriod(WeakOf(*object), kPlayerSyncPeriod);
    }
    return object;
}

void RegisterMissionObjectNet(xgs::game::SceneObject& object, bool guest, uint32_t offset, int32_t index,
                              float value) {
    MissionNetLink& net = GetMissionNetLink();
    // This return comes before the controller is taken away, so offline an object keeps its
    // controller even if the guest flag is set.
    if (!net.HasSession()) return;
    MissionGameLink& game = GetMissionGameLink();
    if (guest) {
        if (GameObjectBase* gameObject = game.AsGameObject(&object)) game.BindController(*gameObject, -1);
    }
    net.RegisterObject(WeakOf(object), guest, offset, index, value);
}

uint64_t PlacementSeed(float value) {
    // NaN fails both range comparisons below and would reach the integer conversion, which is
    // undefined for it, so it has to be caught first.
    if (std::isnan(value)) return 0;
    // 2^63 is the first float beyond the signed range.
    constexpr float kLimit = 9.2233720368547758e18f;
    if (value >= kLimit) return static_cast<uint64_t>(INT64_MAX);
    if (value <= -kLimit) return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

}  // namespace mission_cast

namespace mission_cast {

uint64_t PlacementSeedAt(const tpk::mt::Vector& position) {
    // Position (1, 2, 3) sums to 6, times the factor about 74070.74, which gives the seed 74070.
    return PlacementSeed((position.x + position.y + position.z) * kSeedFactor);
}

tpk::mt::Matrix YawFrame(float yaw, const tpk::mt::Vector& position) {
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // A yaw of a quarter turn gives the X row (0, 0, -1) and the Z row (1, 0, 0): positive yaw
    // turns the facing from +z toward +x.
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, {position.x, position.y, position.z, 1.0f});
    return world;
}

namespace {

// The group's set-up of one created object; null when it is no game object.
GameObjectBase* SetUpMember(xgs::game::SceneObject* object, const GroupSpec& group, int32_t index) {
    MissionGameLink& game = GetMissionGameLink();
    GameObjectBase* member = object ? game.AsGameObject(object) : nullptr;
    if (!member) return nullptr;
    game.SetTeam(*member, group.team, true);
    game.SetAiLevel(*member, group.level);
    if (group.encounter) game.Encount(*member);
    // The AI level doubles as the value sent with the registration, and the index tells the
    // members of one group apart under the shared native offset.
    RegisterMissionObjectNet(*object, group.guest, group.offset, index, group.level);
    return member;
}

// The ground ray of a group starts this high.
constexpr float kGroupDropTop = 1000.0f;

}  // namespace

std::vector<xgs::game::SceneObject*> CreateObjectGroup(const MissionScript& mission, const char16_t* point,
                                                       float spread, bool searchRoof, const GroupSpec& group) {
    std::vector<xgs::game::SceneObject*> created;
    tpk::mt::Matrix frame;
    if (!FindPointOrTrace(mission, point, false, u"CreateObjectGroup:ポイントが見つからない%ls\n", frame)) return created;
    const tpk::mt::Vector at = frame.GetRow(3);
    // One state serves the whole group and each draw advances it. Adding, dropping or reordering a
    // draw moves every later object, and peers that do not draw alike would place the group
    // differently.
    uint64_t state = PlacementSeedAt(at);
    for (int32_t j = 0; j < group.count; ++j) {
        const float angle = tpk::mt::RandomFloat(state) * kFullTurn;
        const float radius = tpk::mt::RandomFloat(state) * spread;
        // Angle 0 points along +z and a quarter turn along +x. The point's own height is kept,
        // because the roof search starts from it.
        const tpk::mt::Vector spot{at.x + std::sin(angle) * radius, at.y, at.z + std::cos(angle) * radius, at.w};
        tpk::mt::Vector ground;
        if (!GetCratePosition(ground, spot, kGroupDropTop, searchRoof)) {
            tpk::DebugPrint(u"CreateObjectGroup( ray cast error. : %ls)\n", point ? point : u"");
            // The skipped object draws no facing, and its index j is not handed on to the next
            // one, so registered indices can have gaps.
            continue;
        }
        const float facing = tpk::mt::RandomFloat(state) * kFullTurn;
        xgs::game::SceneObject* object =
            GetMissionGameLink().CreateObject(YawFrame(facing, ground), group.classFile);
        if (!SetUpMember(object, group, j)) {
            created.clear();
            return created;
        }
        created.push_back(object);
    }
    return created;
}

bool CreateObjectGroupArea(const MissionScript& mission, const char16_t* area, const GroupSpec& group) {
    const rmpaManager* maps = mission.GetMaps();
    const char16_t* name = area ? area : u"";
    // Without map data an empty area stands in, which takes the same path as an unknown name.
    const rmpa::Area found = maps ? maps->FindArea(name) : rmpa::Area();
    if (!found) {
        tpk::DebugPrint(u"CreateObjectGroup_Area:エリアが見つからない%ls\n", name);
        return false;
    }
    // The type is checked before the radius and height are read, and the count before shape 0 is
    // taken.
    if (!found.ShapeType().Equals(u"Cylinder") || found.ShapeCount() < 1) {
        tpk::DebugPrint(u"MissionScript::CreateObjectGroup_Area( エリアのタイプが未対応 : %ls)\n", name);
        return false;
    }
    const rmpa::AreaShape shape = found.Shape(0);
    const tpk::mt::Vector centre = shape.Centre();
    const float radius = shape.Radius();
    const float height = shape.Height();
    uint64_t state = PlacementSeedAt(centre);
    for (int32_t j = 0; j < group.count; ++j) {
        const float angle = tpk::mt::RandomFloat(state) * kFullTurn;
        const float r = tpk::mt::RandomFloat(state) * radius;
        const float h = tpk::mt::RandomFloat(state) * height;
        const float facing = tpk::mt::RandomFloat(state) * kFullTurn;
        const tpk::mt::Vector spot{centre.x + std::sin(angle) * r, centre.y + h, centre.z + std::cos(angle) * r, 1.0f};
        // A failed creation ends the group early, yet the answer is still true: it says the area
        // was usable, not that the full count was placed.
        if (!SetUpMember(GetMissionGameLink().CreateObject(YawFrame(facing, spot), group.classFile), group, j))
            break;
    }
    return true;
}

RoutePlacementWalker::RoutePlacementWalker(const rmpa::Route& route, int32_t start)
    : m_route(route), m_from(start), m_to(start) {}

tpk::mt::Vector RoutePlacementWalker::PointAt(int32_t index) const {
    tpk::mt::Vector p = m_route.Point(index).Position();
    p.w = 1.0f;
    return p;
}

bool RoutePlacementWalker::Step(tpk::mt::Matrix& out, float spacing) {
    const int32_t points = m_route.PointCount();
    if (m_from < 0 || m_from >= points) return false;
    float x = spacing;
    if (m_travelled + x > m_length) {
        // One step crosses at most every point once; more is a cycle of
        // links too short to ever use up the spacing.
        int32_t crossings = 0;
        do {
            if (++crossings > points) return false;
            // Takes off what was left of the old segment; the rest of the spacing is spent on the
            // next one.
            x -= m_length - m_travelled;
            const int32_t previous = m_from;
            m_from = m_to;
            const rmpa::RoutePoint at = m_route.Point(m_from);
            int32_t next = -1;
            for (int32_t i = 0; i < at.LinkCount() && next < 0; ++i) {
                const int32_t link = at.Link(i);
                // At the start the previous point is the start itself, so any other valid link
                // will do. Links outside the route's points are passed over.
                if (link != previous && link >= 0 && link < points) next = link;
            }
            // m_from has already moved onto the last point here, so another call would no longer
            // know the way it came and could walk back. Callers must stop at the first false.
            if (next < 0) return false;
            m_to = next;
            m_travelled = 0.0f;
            const tpk::mt::Vector d = tpk::mt::Vec3Sub(PointAt(m_to), PointAt(m_from));
            m_length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        } while (x > m_length);
    }
    const tpk::mt::Vector from = PointAt(m_from);
    const tpk::mt::Vector to = PointAt(m_to);
    // Two points at the same place give a length of 0; the ratio is then 0 rather than a division
    // by zero.
    const float q = m_length > 0.0f ? m_travelled / m_length : 0.0f;
    tpk::mt::Matrix::FromDirection(out, tpk::mt::Vec3Sub(from, to));
    out.SetRow(3, {from.x + (to.x - from.x) * q, from.y + (to.y - from.y) * q, from.z + (to.z - from.z) * q, 1.0f});
    m_travelled += x;
    return true;
}

}  // namespace mission_cast
