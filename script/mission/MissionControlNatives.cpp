// The object control natives of durability, damage, teams, encounters,
// messages and removal: each looks its object up by handle and does nothing
// when the lookup finds nothing. None waits.
#include <algorithm>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "script/mission/MissionCast.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"
#include "script/mission/SpawnSetting.h"

namespace {

// The id decides what the payload pointer must be: an int32_t for kCommandMessage, null for
// kRemoveMessage, a PartQuery for kPartMessage, a scene object for kNetCatchMessage and a
// SpawnSetting for kSpawnSettingMessage. Change an id and its payload together.
constexpr uint32_t kCommandMessage = 0x80000009u;
constexpr uint32_t kRemoveMessage = 0x8000000Bu;
constexpr uint32_t kPartMessage = 0x80000012u;
constexpr uint32_t kNetCatchMessage = 0x8000000Au;
constexpr uint32_t kSpawnSettingMessage = 0x20100u;
// Teams run from 0 to this; the team encounter reaches every object of one.
constexpr uint32_t kLastTeam = 6;
// Measured from the origin, which SendTeamEncountNative passes as the centre.
constexpr float kTeamEncountRadius = 10000000.0f;
// Bit of the game object's flag word: damage is ignored unless forced.
constexpr uint32_t kIgnoresDamage = 0x800u;

// Sets the bit for 1, clears it for anything else.
void SwitchFlag(MissionScript& mission, MissionNativeCall& call, uint32_t bit) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    // ChangeFlags takes the bits to set, then the bits to clear. A switch of 1 passes (bit, 0); 0,
    // 2 or -1 passes (0, bit).
    if (call.Int(1) == 1) GetMissionGameLink().ChangeFlags(*object, bit, 0);
    else GetMissionGameLink().ChangeFlags(*object, 0, bit);
}

// The team comes from the calling native and not from the script, so there is no range check as in
// SendTeamEncountNative.
void SetTeamOf(MissionScript& mission, MissionNativeCall& call, int32_t team) {
    if (GameObjectBase* object = mission.FindGameObject(call.Int(0))) GetMissionGameLink().SetTeam(*object, team, true);
}

}  // namespace

void SetNoDurabilityLossNative(MissionScript& mission, MissionNativeCall& call) {
    SwitchFlag(mission, call, mission_cast::kNoDurabilityLoss);
}

void SetDamageImmuneNative(MissionScript& mission, MissionNativeCall& call) { SwitchFlag(mission, call, kIgnoresDamage); }

void ScaleDurabilityNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    MissionGameLink& game = GetMissionGameLink();
    const MissionGameLink::ObjectState state = game.ReadObject(*object);
    // The script gives a percentage. With a maximum of 200 and a current value of 100, an argument
    // of 150 makes the scale 1.5 and the result 300 and 150, so the filled share stays the same.
    const float scale = call.Float(1) / 100.0f;
    const float maximum = state.maxDurability * scale;
    // Both new values come from the state read before this write. The min keeps the current value
    // from ending above the new maximum.
    game.SetDurability(*object, maximum, std::min(maximum, state.durability * scale));
}

// Scales what the object has left, not a share of its maximum: at 100 of 200, an argument of 50
// leaves 50, and 300 would give 300 but is capped at 200. The maximum is written back unchanged.
void ScaleCurrentDurabilityNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    MissionGameLink& game = GetMissionGameLink();
    const MissionGameLink::ObjectState state = game.ReadObject(*object);
    game.SetDurability(*object, state.maxDurability,
                       std::min(state.maxDurability, state.durability * call.Float(1) / 100.0f));
}

void SetMinDurabilityNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    MissionGameLink& game = GetMissionGameLink();
    // The floor is passed as an amount worked out from the maximum at this moment, so the order
    // against ScaleDurabilityNative matters: 10 percent is 20 for a maximum of 200, but 30 once
    // that maximum has been scaled to 300.
    game.SetMinDurability(*object, game.ReadObject(*object).maxDurability * call.Float(1) / 100.0f,
                          GetMissionNetLink().IsOnlineMode());
}

void SetTeamEnemyNative(MissionScript& mission, MissionNativeCall& call) {
    SetTeamOf(mission, call, mission_cast::kEnemies);
}

void SetTeamNeutralNative(MissionScript& mission, MissionNativeCall& call) {
    SetTeamOf(mission, call, mission_cast::kNeutral);
}

void SetTeamRelationsStandardNative(MissionScript&, MissionNativeCall&) {
    GetMissionGameLink().SetTeamRelations(false);
}

void SetTeamRelationsAllHostileNative(MissionScript&, MissionNativeCall&) {
    GetMissionGameLink().SetTeamRelations(true);
}

void GetSurvivingTeamNative(MissionScript&, MissionNativeCall& call) {
    const MissionGameLink& game = GetMissionGameLink();
    // Players are tested first, so they are the answer while both teams live; kEnemies means no
    // player was counted alive. Neutral objects are not counted, and -1 means neither team has
    // anyone left.
    if (game.CountAlive(mission_cast::kPlayers, false) > 0) call.result = mission_cast::kPlayers;
    else if (game.CountAlive(mission_cast::kEnemies, false) > 0) call.result = mission_cast::kEnemies;
    else call.result = -1;
}

void SetEnemyLevelFactorNative(MissionScript& mission, MissionNativeCall& call) {
    // SendSpawnSetting multiplies this factor in when it builds a setting, so set it before the
    // generator natives run; a setting already sent carries the level computed with the earlier
    // factor.
    mission.SetEnemyLevelFactor(call.Float(0));
}

void ForceEncountNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    // Traced only when ForceEncount returns true, with the handle in hexadecimal.
    if (object && GetMissionGameLink().ForceEncount(*object))
        tpk::DebugPrint("Encount : %X\n", static_cast<uint32_t>(call.Int(0)));
}

void SendObjectCommandNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    // The message carries the address of this local, which is valid only until the native returns.
    int32_t command = call.Int(1);
    // The scene object is dereferenced on the strength of the FindGameObject check above, so both
    // lookups must use the same handle. The other message natives here rely on the same pairing.
    GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kCommandMessage, &command);
}

void RemoveObjectNative(MissionScript& mission, MissionNativeCall& call) {
    // Only a handle that finds a game object gets the message; DeleteObjectNative has no such
    // condition.
    if (!mission.FindGameObject(call.Int(0))) return;
    GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kRemoveMessage, nullptr);
}

void DeleteObjectNative(MissionScript& mission, MissionNativeCall& call) {
    // Calls Remove directly on whatever scene object the handle finds, where RemoveObjectNative
    // sends a message and leaves the response to the receiver.
    if (xgs::game::SceneObject* object = mission.FindSceneObject(call.Int(0))) object->Remove();
}

void BroadcastObjectMessageNative(MissionScript&, MissionNativeCall&) {
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->BroadcastMessage();
}

void GetObjectPartNative(MissionScript& mission, MissionNativeCall& call) {
    // Set first so that each early return below reports -1 to the script.
    call.result = -1;
    if (!mission.FindGameObject(call.Int(0))) return;
    MissionGameLink::PartQuery query;
    query.kind = call.Int(1);
    query.index = call.Int(2);
    // The query travels both ways: kind and index go in, and part is read back only if SendMessage
    // returns true.
    if (!GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kPartMessage, &query)) return;
    // The part must lock before it is registered, so an unset or vanished part gives -1 and no new
    // handle.
    if (query.part.Lock()) call.result = mission.AddObject(query.part);
}

// ---- steering ----

void SetAiRouteNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    const char16_t* name = call.Text(1);
    const rmpaManager* maps = mission.GetMaps();
    // Without maps the default reference tests false, so that case takes the same trace and return
    // as an unknown name.
    const rmpaManager::RoutePointRef point = maps ? maps->FindRoutePoint(name) : rmpaManager::RoutePointRef();
    if (!point) {
        tpk::DebugPrint(u"SetAiRoute( パスのノードが見つからない。 %ls )\n", name);
        return;
    }
    MissionGameLink& game = GetMissionGameLink();
    // A follower keeps following its leader.
    if (game.ReadObject(*object).following) return;
    // Starts at the index of the named point within its route, not at the route's beginning.
    game.SetRouteExplorer(*object, MissionGameLink::Explorer::kSimple, point.route, point.index, -1);
}

void SetAiPathNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    const char16_t* name = call.Text(1);
    const rmpaManager* maps = mission.GetMaps();
    const rmpa::Route route = maps ? maps->FindRoute(name) : rmpa::Route();
    if (!route) {
        tpk::DebugPrint(u"SetAiPath( パスグループが見つからない。 %d : %ls )\n", call.Int(0), name);
        return;
    }
    MissionGameLink& game = GetMissionGameLink();
    // As in SetAiRouteNative, a follower is left alone; the name was looked up first, so an
    // unknown one is traced even for a follower.
    if (game.ReadObject(*object).following) return;
    // The name selects a whole route here and no point in it, so the index passed is 0.
    game.SetRouteExplorer(*object, MissionGameLink::Explorer::kMesh, route, 0, -1);
}

void JoinFormationNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* leader = mission.FindGameObject(call.Int(0));
    GameObjectBase* follower = mission.FindGameObject(call.Int(1));
    if (!leader || !follower) return;
    // The script names the leader first, but JoinFormation takes the follower first.
    GetMissionGameLink().JoinFormation(*follower, *leader, GetMissionNetLink().IsOnlineMode());
}

namespace {

// The spawner setting of the generator natives: handle, the generator's
// index, class file, count, level, interval, (first delay,) encounter.
void SendSpawnSetting(MissionScript& mission, MissionNativeCall& call, int32_t kind, float firstDelay,
                      int32_t encounterArg) {
    if (!mission.FindGameObject(call.Int(0))) return;
    SpawnSetting setting;
    setting.kind = kind;
    setting.waveDelay = MissionSecondsToSteps(firstDelay);
    setting.count = call.Int(3);
    setting.interval = MissionSecondsToSteps(call.Float(5));
    // The mission's factor is applied once, at sending: level 2 with a factor of 1.5 goes out as
    // 3.
    setting.level = call.Float(4) * mission.GetEnemyLevelFactor();
    // The position is a parameter because the optional first delay shifts the encounter argument
    // by one.
    setting.encounter = call.Int(encounterArg) != 0;
    setting.objectFile = call.Text(2);
    setting.team = mission_cast::kEnemies;
    setting.generator = call.Int(1);
    GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kSpawnSettingMessage, &setting);
}

}  // namespace

void SetGeneratorSettingNative(MissionScript& mission, MissionNativeCall& call) {
    // Argument 6 is the first delay, which puts the encounter flag at 7.
    SendSpawnSetting(mission, call, 0, call.Float(6), 7);
}

void SetGeneratorNextSettingNative(MissionScript& mission, MissionNativeCall& call) {
    // This form has no first delay: zero is sent, and the encounter flag moves down to argument 6.
    SendSpawnSetting(mission, call, 1, 0.0f, 6);
}

void SendTeamEncountNative(MissionScript& mission, MissionNativeCall& call) {
    const int32_t team = call.Int(0);
    // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is above 6, just
    // as 7 is.
    if (static_cast<uint32_t>(team) > kLastTeam) {
        // The mission's convention for a bad team: its newest event can never hold.
        if (MissionScript::MissionEvent* event = mission.NewestEvent()) event->valid = 0;
        return;
    }
    GetMissionGameLink().BroadcastEncountCheck(team, {0.0f, 0.0f, 0.0f, 1.0f}, kTeamEncountRadius);
}

void SetVehicleAiActiveNative(MissionScript& mission, MissionNativeCall& call) {
    // Any nonzero argument switches the AI on, unlike SwitchFlag, where only 1 does.
    if (VehicleBase* vehicle = mission.FindVehicle(call.Int(0))) GetMissionGameLink().SetVehicleAiActive(*vehicle, call.Int(1) != 0);
}

void CatchInNetNative(MissionScript& mission, MissionNativeCall& call) {
    // Both handles must find game objects before anything is sent, since both scene objects are
    // looked up again below without a test.
    if (!mission.FindGameObject(call.Int(0)) || !mission.FindGameObject(call.Int(1))) return;
    // Object 0 receives the message and object 1 is its payload; swapping them reverses the roles.
    GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kNetCatchMessage,
                                     mission.FindSceneObject(call.Int(1)));
}

// ---- values ----

namespace {

// The argument is passed on as the script gave it, with no percentage conversion, unlike the
// durability natives.
void SetValueOf(MissionScript& mission, MissionNativeCall& call, MissionGameLink::Value value) {
    if (GameObjectBase* object = mission.FindGameObject(call.Int(0)))
        GetMissionGameLink().SetValue(*object, value, call.Float(1));
}

}  // namespace

void SetMoveSpeedFactorNative(MissionScript& mission, MissionNativeCall& call) {
    SetValueOf(mission, call, MissionGameLink::Value::kMoveSpeedFactor);
}
void SetRouteDistanceNative(MissionScript& mission, MissionNativeCall& call) {
    SetValueOf(mission, call, MissionGameLink::Value::kRouteDistance);
}
void SetAlertRadiusNative(MissionScript& mission, MissionNativeCall& call) {
    SetValueOf(mission, call, MissionGameLink::Value::kAlertRadius);
}
void SetEncountDistanceNative(MissionScript& mission, MissionNativeCall& call) {
    SetValueOf(mission, call, MissionGameLink::Value::kEncountDistance);
}

void SetSquadFlagNative(MissionScript& mission, MissionNativeCall& call) {
    // Only 1 sets the flag; any other number, 2 included, clears it.
    if (GameObjectBase* object = mission.FindGameObject(call.Int(0))) GetMissionGameLink().SetSquadFlag(*object, call.Int(1) == 1);
}
