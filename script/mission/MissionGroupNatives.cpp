// The group natives: swarms scattered around a point or inside an area,
// friend squads behind a leader, flying groups strung along a route, and the
// civilians handed to a generator. Scatters are seeded from where they
// happen, so every run and every peer places a group alike.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "script/mission/MissionCast.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"

namespace {

// CreateMobGroupNative takes no class from the script and uses this one.
constexpr const char16_t* kMobClass = u"app:/object/Man01.tpo";
// Friend squads are dropped from this far above their point.
constexpr float kSquadDropHeight = 20.0f;

tpk::ut::WeakPtr<xgs::game::SceneObject> GroupHandle(xgs::game::SceneObject& object) {
    return tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
}

// Gathers what the group creators share. The guest flag and the calling native's code offset
// travel with the group; the natives here that register objects themselves pass the same two
// values to RegisterMissionObjectNet.
mission_cast::GroupSpec Group(const MissionNativeCall& call, const char16_t* classFile, int32_t team, int32_t count,
                              float level, bool encounter) {
    mission_cast::GroupSpec group;
    group.classFile = classFile;
    group.team = team;
    group.count = count;
    group.level = level;
    group.encounter = encounter;
    group.guest = GetMissionNetLink().IsGuest();
    group.offset = call.offset;
    return group;
}

// CreateEnemyGroup and CreateEnemyGroupUnderRoof: point, spread, class,
// count, level, encounter.
void EnemyGroup(MissionScript& mission, MissionNativeCall& call, bool searchRoof) {
    // The script's level is multiplied by the mission's enemy factor, so level 2 with a factor of
    // 1.5 creates at 3. The friend and civilian natives pass theirs unscaled.
    mission_cast::CreateObjectGroup(mission, call.Text(0), call.Float(1), searchRoof,
                                    Group(call, call.Text(2), mission_cast::kEnemies, call.Int(3),
                                          call.Float(4) * mission.GetEnemyLevelFactor(), call.Int(5) != 0));
}

// A mission without maps is treated like a name that is not found: the trace is printed and an
// empty reference comes back, which the caller must test before using its route or index.
const rmpaManager::RoutePointRef FindRoutePointOrTrace(const MissionScript& mission, const char16_t* name,
                                                       const char16_t* missingFormat) {
    const rmpaManager* maps = mission.GetMaps();
    const rmpaManager::RoutePointRef found = maps ? maps->FindRoutePoint(name) : rmpaManager::RoutePointRef();
    if (!found) tpk::DebugPrint(missingFormat, name);
    return found;
}

}  // namespace

void CreateMobGroupNative(MissionScript& mission, MissionNativeCall& call) {
    // Civilians get a fixed level of 1, and the true asks for the roof search that EnemyGroup
    // leaves to its callers.
    mission_cast::CreateObjectGroup(mission, call.Text(0), call.Float(1), true,
                                    Group(call, kMobClass, mission_cast::kCivilians, call.Int(2), 1.0f, call.Int(3) != 0));
}

void CreateFriendGroupNative(MissionScript& mission, MissionNativeCall& call) {
    const std::vector<xgs::game::SceneObject*> members = mission_cast::CreateObjectGroup(
        mission, call.Text(0), call.Float(1), true,
        Group(call, call.Text(2), mission_cast::kFriends, call.Int(3), call.Float(4), false));
    MissionGameLink& game = GetMissionGameLink();
    for (xgs::game::SceneObject* member : members) {
        // The squad flag is no part of the group's record, so it is set afterwards, on the members
        // that are game objects.
        if (GameObjectBase* object = game.AsGameObject(member)) game.SetSquadFlag(*object, call.Int(5) != 0);
    }
}

void CreateEnemyGroupNative(MissionScript& mission, MissionNativeCall& call) { EnemyGroup(mission, call, false); }
void CreateEnemyGroupUnderRoofNative(MissionScript& mission, MissionNativeCall& call) {
    EnemyGroup(mission, call, true);
}

void CreateEnemyGroupInAreaNative(MissionScript& mission, MissionNativeCall& call) {
    // The area stands in for both point and spread, so class, count, level and encounter each sit
    // one argument earlier than in EnemyGroup.
    mission_cast::CreateObjectGroupArea(mission, call.Text(0),
                                        Group(call, call.Text(1), mission_cast::kEnemies, call.Int(2),
                                              call.Float(3) * mission.GetEnemyLevelFactor(), call.Int(4) != 0));
}

void CreateFriendSquadNative(MissionScript& mission, MissionNativeCall& call) {
    // Set first, so that the early returns below answer -1 for a squad without a leader.
    call.result = -1;
    tpk::mt::Matrix frame;
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), false, u"CreateFriendSquad:ポイントが見つからない%ls\n",
                                        frame))
        return;
    const tpk::mt::Vector spot = frame.GetRow(3);
    tpk::mt::Vector ground;
    // The search starts above the point: a point at height 5 is searched from 25. Without a
    // position nothing is created, neither leader nor members.
    if (!mission_cast::GetCratePosition(ground, spot, spot.y + kSquadDropHeight, true)) return;
    frame.SetRow(3, ground);
    MissionGameLink& game = GetMissionGameLink();
    xgs::game::SceneObject* object = game.CreateObject(frame, call.Text(2));
    GameObjectBase* leader = object ? game.AsGameObject(object) : nullptr;
    if (!leader) return;
    const float level = call.Float(5);
    game.SetTeam(*leader, mission_cast::kFriends, true);
    game.SetAiLevel(*leader, level);
    game.SetSquadFlag(*leader, call.Int(6) != 0);
    // The leader is registered under index -1, while the flying group counts its objects from 0.
    // Its members share the same code offset through Group.
    mission_cast::RegisterMissionObjectNet(*object, GetMissionNetLink().IsGuest(), call.offset, -1, level);
    // The script gets the leader's handle only; the members' handles are not answered.
    call.result = mission.AddObject(GroupHandle(*object));
    // Members are scattered around the same named point by argument 1, and share the leader's
    // level. They come after the leader because they need it to join its formation.
    const std::vector<xgs::game::SceneObject*> members = mission_cast::CreateObjectGroup(
        mission, call.Text(0), call.Float(1), true,
        Group(call, call.Text(3), mission_cast::kFriends, call.Int(4), level, false));
    for (xgs::game::SceneObject* member : members) {
        GameObjectBase* follower = game.AsGameObject(member);
        if (!follower) continue;
        // Followers have the flag set whatever argument 6 says; that argument decides only the
        // leader's.
        game.SetSquadFlag(*follower, true);
        // The false means that no note of the joining goes to the peers.
        game.JoinFormation(*follower, *leader, false);
    }
}

void CreateFlyingEnemyGroup_OnRouteNative(MissionScript& mission, MissionNativeCall& call) {
    const char16_t* name = call.Text(0);
    const rmpaManager::RoutePointRef start =
        FindRoutePointOrTrace(mission, name, u"CreateFlyingEnemyGroup_OnRoute( パスのノードが見つからない。 %ls )\n");
    if (!start) return;
    // One walker serves the whole loop, so each object is placed on from where the last step
    // ended.
    mission_cast::RoutePlacementWalker walker(start.route, start.index);
    MissionGameLink& game = GetMissionGameLink();
    const float level = call.Float(4);
    const bool guest = GetMissionNetLink().IsGuest();
    for (int32_t i = 0; i < call.Int(3); ++i) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        if (!walker.Step(world, call.Float(1))) {
            tpk::DebugPrint(u"CreateFlyingEnemyGroup_OnRoute( オブジェクトの配置に十分なパスの距離が無い。 %ls )\n", name);
            // Objects placed before the route ran out stay: if the third step fails, two steps'
            // worth of enemies remain.
            return;
        }
        xgs::game::SceneObject* object = game.CreateObject(world, call.Text(2));
        GameObjectBase* enemy = object ? game.AsGameObject(object) : nullptr;
        // The step and the index are already used up, so a failed creation leaves a gap in the
        // line and the later objects keep their own index.
        if (!enemy) continue;
        game.SetTeam(*enemy, mission_cast::kEnemies, true);
        game.SetAiLevel(*enemy, level);
        mission_cast::RegisterMissionObjectNet(*object, guest, call.offset, i, level);
        const int32_t handle = mission.AddObject(GroupHandle(*object));
        // ForceEncount runs only when argument 5 asks for it, and the trace appears only if this
        // was the object's first encounter.
        if (call.Int(5) != 0 && game.ForceEncount(*enemy))
            tpk::DebugPrint("Encount : %X\n", static_cast<uint32_t>(handle));
        // Objects of their own fly on along the route; followers keep to their leader.
        if (!game.ReadObject(*enemy).following)
            game.SetRouteExplorer(*enemy, MissionGameLink::Explorer::kRough, walker.GetRoute(), walker.From(),
                                  walker.To());
    }
}

void RegisterMobNative(MissionScript& mission, MissionNativeCall& call) {
    const char16_t* classFile = call.Text(0);
    const float weight = call.Float(1);
    // Fills the list that CreateMob_PathNative reads, so the classes have to be registered before
    // the generator is created. A refused class is traced and the script carries on.
    if (!mission.AddMobClass(classFile, weight)) {
        tpk::DebugPrint(u"RegisterMob( the list is full : %ls)\n", classFile);
        return;
    }
    tpk::DebugPrint(u"%ls:%f\n", classFile, static_cast<double>(weight));
}

void CreateMob_PathNative(MissionScript& mission, MissionNativeCall& call) {
    // With no class registered there is nobody to generate, and the route is not even looked up.
    if (mission.GetMobClasses().empty()) return;
    const rmpaManager::RoutePointRef start =
        FindRoutePointOrTrace(mission, call.Text(0), u"CreateMob_Path( パスのノードが見つからない。 %ls )\n");
    if (!start) return;
    MissionGameLink::PeopleGeneratorParam param;
    param.route = start.route;
    param.point = start.index;
    // Argument 3 is the time of a person and argument 2 the interval between spawns, both in
    // seconds; argument 1 is the count.
    param.personSteps = MissionSecondsToSteps(call.Float(3));
    param.count = call.Int(1);
    param.intervalSteps = MissionSecondsToSteps(call.Float(2));
    param.classes = mission.GetMobClasses();
    MissionNetLink& net = GetMissionNetLink();
    // Online the crowd is thinner and slower: every peer pays for it.
    if (net.HasSession()) {
        // Doubled in 64 bits and clamped, since doubling a large 32-bit interval could overflow.
        // An interval of 90 steps becomes 180.
        param.intervalSteps =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{param.intervalSteps} * 2, INT32_MIN, INT32_MAX));
        // Integer division drops the remainder, so 7 people become 3.
        param.count /= 2;
    }
    if (xgs::game::SceneObject* generator = GetMissionGameLink().CreatePeopleGenerator(param))
        mission_cast::RegisterMissionObjectNet(*generator, net.IsGuest(), call.offset, 0, 1.0f);
}
