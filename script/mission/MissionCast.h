#pragma once
// The pieces the mission's creation natives share: point frames of the
// mission-map data, the ground placement (a roof search upward, then a ray
// down), the player list, the creation of one player with its pad, view and
// camera, and the announcement of a created object to the online session.
// The game itself is reached through MissionGameLink and MissionNetLink.
// Main thread, inside the mission update; positions in world units.
#include <cstdint>
#include <vector>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "script/mission/RmpaRecords.h"

class MissionScript;
namespace xgs::game {
class SceneObject;
}

namespace mission_cast {

// Teams of the created objects.
enum Team : int32_t { kPlayers = 0, kEnemies = 1, kFriends = 2, kNeutral = 3, kCivilians = 4, kVehicles = 5 };

constexpr int32_t kMaxPlayers = 4;
// The ground ray ends this far down.
constexpr float kGroundBottom = -1000.0f;
// The roof search starts this far above the point; placements sit this far
// above the ground (and below a roof).
constexpr float kRoofStart = 1.0f;
constexpr float kGroundLift = 0.01f;
// A member's soldier online sends its state every this many frames.
constexpr int32_t kPlayerSyncPeriod = 6;
// Players are dropped from this far above their spot.
constexpr float kPlayerDropHeight = 20.0f;
// Message to an air-strike class placed as a neutral: its strength.
constexpr uint32_t kAirStrikeMessage = 0x80000004u;
// Bit of the game object's flag word: hits take no durability.
constexpr uint32_t kNoDurabilityLoss = 0x1u;
// Kind of the record by which a mission's transport names its cargo to
// the peers (a smoke candle's call is another kind).
constexpr int32_t kMissionNotice = 1;

// The point's frame: yaw toward its aim, or the full direction (yaw and
// pitch). False when the mission has no such point.
bool FindPointFrame(const MissionScript& mission, const char16_t* name, bool fullDirection, tpk::mt::Matrix& out);
// The same, tracing the native's line (a format taking the point's name)
// when the point is missing.
bool FindPointOrTrace(const MissionScript& mission, const char16_t* name, bool fullDirection,
                      const char16_t* missingFormat, tpk::mt::Matrix& out);

// Drops a position onto the ground below it. With searchRoof the ray starts
// just under the first obstacle between in.y + 1 and top, else at top. On a
// hit out is the ground point lifted 0.01 (w 1); otherwise out = in with
// w 1 and the answer is false.
bool GetCratePosition(tpk::mt::Vector& out, const tpk::mt::Vector& in, float top, bool searchRoof);

// The players of the mission: offline the game data's player count with
// pads 0 to 3; online the session's members (a remote member's pad is -1).
struct PlayerList {
    int32_t pads[kMaxPlayers] = {-1, -1, -1, -1};
    int32_t localCount = 0;
    int32_t count = 0;
};
bool CollectPlayers(PlayerList& players);

// One player: the soldier (offline) or the member's online object, its pad
// or none, its team, for a local player its view strip and following
// camera; online it is registered under the calling native's code offset.
// Null when nothing or no game object was made.
xgs::game::SceneObject* CreatePlayerObject(const tpk::mt::Matrix& world, int32_t player, int32_t pad,
                                           int32_t localCount, int32_t team, uint32_t offset);

// Announces a created object to the online session (nothing offline); on a
// guest the object first loses its controller.
void RegisterMissionObjectNet(xgs::game::SceneObject& object, bool guest, uint32_t offset, int32_t index,
                              float value);

// The seed of a placement from a position's coordinate sum times a factor,
// in single precision: through a signed 64-bit integer (toward zero) to the
// unsigned state, so negative sums are defined; NaN gives 0 and sums beyond
// the signed range its nearest end.
uint64_t PlacementSeed(float value);

// The placement seed's factor on the coordinate sum.
constexpr float kSeedFactor = 12345.123f;
// A full turn of the placement's angles.
constexpr float kFullTurn = 6.2831855f;

// A placement's random state from a position: its coordinate sum (x + y +
// z) times kSeedFactor, in single precision. Every run and every peer
// places a group there alike.
uint64_t PlacementSeedAt(const tpk::mt::Vector& position);
// The yaw frame of a placed object (its Z axis turned by yaw from +z) at a
// position.
tpk::mt::Matrix YawFrame(float yaw, const tpk::mt::Vector& position);

// What a group places: the class, the team, the AI level, a first
// encounter, and the session registration (guest flag, native offset).
struct GroupSpec {
    const char16_t* classFile = u"";
    int32_t team = 0;
    int32_t count = 0;
    float level = 1.0f;
    bool encounter = false;
    bool guest = false;
    uint32_t offset = 0;
};

// Scatters the group around the named point within `spread`, each object
// dropped onto the ground from 1000 (or from under the first roof above
// the point) and turned at random. An object without ground is skipped with
// a trace; a creation that gives no game object ends the group with an
// empty list (the objects made so far stay in the world). Group members do
// not enter the mission's object table.
std::vector<xgs::game::SceneObject*> CreateObjectGroup(const MissionScript& mission, const char16_t* point,
                                                       float spread, bool searchRoof, const GroupSpec& group);
// Scatters the group inside a cylinder area: angle, radius, height and
// facing drawn per object, no ground placement. False (traced) for a missing
// area or another shape.
bool CreateObjectGroupArea(const MissionScript& mission, const char16_t* area, const GroupSpec& group);

// Walks a route from a named point, handing out transforms `spacing`
// apart along its links: never turning back, at a junction taking the first
// link that is not the point it came from. A placed object looks back along
// its segment (its Z axis toward the point it came from).
class RoutePlacementWalker {
public:
    RoutePlacementWalker(const rmpa::Route& route, int32_t start);
    // The next transform; false at the end of the route (a point whose only
    // way on is back), and when one step would cross more points than the
    // route has (a cycle of zero-length links).
    bool Step(tpk::mt::Matrix& out, float spacing);
    int32_t From() const { return m_from; }
    int32_t To() const { return m_to; }
    const rmpa::Route& GetRoute() const { return m_route; }

private:
    tpk::mt::Vector PointAt(int32_t index) const;

    rmpa::Route m_route;
    int32_t m_from;
    int32_t m_to;
    float m_length = 0.0f;
    float m_travelled = 0.0f;
};

}  // namespace mission_cast
