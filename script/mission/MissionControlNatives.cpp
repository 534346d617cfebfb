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

namespace {

constexpr uint32_t kCommandMessage = 0x80000009u;
constexpr uint32_t kRemoveMessage = 0x8000000Bu;
constexpr uint32_t kPartMessage = 0x80000012u;
// Bit of the game object's flag word: damage is ignored unless forced.
constexpr uint32_t kIgnoresDamage = 0x800u;

// Sets the bit for 1, clears it for anything else.
void SwitchFlag(MissionScript& mission, MissionNativeCall& call, uint32_t bit) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    if (call.Int(1) == 1) GetMissionGameLink().ChangeFlags(*object, bit, 0);
    else GetMissionGameLink().ChangeFlags(*object, 0, bit);
}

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
    const float scale = call.Float(1) / 100.0f;
    const float maximum = state.maxDurability * scale;
    game.SetDurability(*object, maximum, std::min(maximum, state.durability * scale));
}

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
    if (game.CountAlive(mission_cast::kPlayers, false) > 0) call.result = mission_cast::kPlayers;
    else if (game.CountAlive(mission_cast::kEnemies, false) > 0) call.result = mission_cast::kEnemies;
    else call.result = -1;
}

void SetEnemyLevelFactorNative(MissionScript& mission, MissionNativeCall& call) {
    mission.SetEnemyLevelFactor(call.Float(0));
}

void ForceEncountNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (object && GetMissionGameLink().ForceEncount(*object))
        tpk::DebugPrint("Encount : %X\n", static_cast<uint32_t>(call.Int(0)));
}

void SendObjectCommandNative(MissionScript& mission, MissionNativeCall& call) {
    GameObjectBase* object = mission.FindGameObject(call.Int(0));
    if (!object) return;
    int32_t command = call.Int(1);
    GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kCommandMessage, &command);
}

void RemoveObjectNative(MissionScript& mission, MissionNativeCall& call) {
    if (!mission.FindGameObject(call.Int(0))) return;
    GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kRemoveMessage, nullptr);
}

void DeleteObjectNative(MissionScript& mission, MissionNativeCall& call) {
    if (xgs::game::SceneObject* object = mission.FindSceneObject(call.Int(0))) object->Remove();
}

void BroadcastObjectMessageNative(MissionScript&, MissionNativeCall&) {
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->BroadcastMessage();
}

void GetObjectPartNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = -1;
    if (!mission.FindGameObject(call.Int(0))) return;
    MissionGameLink::PartQuery query;
    query.kind = call.Int(1);
    query.index = call.Int(2);
    if (!GetMissionGameLink().SendMessage(*mission.FindSceneObject(call.Int(0)), kPartMessage, &query)) return;
    if (query.part.Lock()) call.result = mission.AddObject(query.part);
}
