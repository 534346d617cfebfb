#pragma once
// The natives of mission bytecode: the table of every native (name, argument
// count, result kind, body), the (table, id) selectors that reach them, and
// the call record a native body works on. MissionScript::CallNative
// (MissionDispatch.cpp) decodes the selector, takes the arguments, runs the
// body and writes its result. Main thread, inside the mission update.
#include <cstdint>
#include <string_view>

#include "script/bvm/Process.h"

class MissionScript;
namespace bvm {
class C_Thread;
}

// One call of a native: its arguments (first = deepest), the calling thread
// and where the call sits in the bytecode.
struct MissionNativeCall {
    bvm::C_Thread* thread = nullptr;
    const bvm::Slot* args = nullptr;
    int32_t count = 0;
    uint32_t offset = 0;  // code offset of the native instruction
    int32_t result = 0;

    int32_t Int(int32_t i) const;
    float Float(int32_t i) const;
    // The text a string argument refers to; "" for a reference that names
    // no text (the thread traces it).
    const char16_t* Text(int32_t i) const;
    int32_t Retry() const;
    // Asks to be called again at the next update with the same arguments.
    void Block() const;
};

// Values every mission shares with the game: the economy-mode byte, the
// UI exit code (the game flow reads it too) and the count of open loading
// screens, which never goes below 0. Main thread.
struct MissionGlobals {
    uint8_t economyMode = 0;
    int32_t uiExitCode = 0;
    int32_t openLoadingScreens = 0;
};
MissionGlobals& GetMissionGlobals();

// Seconds as whole world steps (x 60, truncated toward zero); NaN gives 0
// and values beyond the int range the nearest end of it.
int32_t MissionSecondsToSteps(float seconds);

// The bodies of the condition natives (MissionFactorNatives.cpp).
#define MISSION_FACTOR_NATIVES(X)                                                                                    \
    X(Factor_AllEnemyDestroy) X(Factor_TeamObjectCount) X(Factor_ObjectPartsCount) X(Factor_AreaTeamObjectCount)      \
    X(Factor_TeamBigObjectCount) X(Factor_TeamGeneratorObjectCount) X(Factor_TeamObjectCount2) X(Factor_Wait)        \
    X(Factor_Timer) X(Factor_PlayerAreaIn) X(Factor_AiMoveEnd) X(Factor_AiMoveEndOrDie) X(Factor_AiFollow)           \
    X(Factor_ObjectDurability) X(Factor_ObjectDestroy) X(Factor_ObjectEncount) X(Factor_TeamEncount)

// The bodies of the creation natives (MissionCastNatives.cpp).
#define MISSION_CAST_NATIVES(X)                                                                                      \
    X(CreatePlayer) X(CreatePlayerVs) X(SetPlayerCamera) X(LoadPlayerEquipment) X(CreateEnemy)                       \
    X(CreateEnemyAtTransform) X(CreateEnemyScaled) X(CreateFriend) X(CreateNeutral) X(CreateVehicle)                  \
    X(CreateTransporter) X(CreateTransporter2) X(SpawnNearObject) X(SpawnNearObjectFacing) X(PointAriStrike)

// The world, sound, flow, screen, camera and talk natives
// (MissionWorldNatives.cpp, MissionFlowNatives.cpp).
#define MISSION_WORLD_NATIVES(X)                                                                                     \
    X(LoadCurrentMap) X(PreloadMap) X(PreloadCurrentMap) X(LoadResource) X(MapObjectDestroy) X(MapObjectDestroy2)    \
    X(MapObjectDestroy3) X(MapObjectInvincible) X(Explosion) X(SetFog) X(PlayBgm) X(StopBgm) X(PlayBgmFade)          \
    X(PlayPresetSe) X(PlaySurroundse)
#define MISSION_FLOW_NATIVES(X)                                                                                      \
    X(ResetTimer) X(ShowLoading) X(WaitPeers) X(SetControlEnabled) X(SetEconomyMode) X(SetWeaponCondition)           \
    X(GetDifficulty) X(PlayerCount) X(IsOnlineMission) X(GetUiExitCode) X(CreateUi) X(CloseUi) X(WaitUiClose)        \
    X(WaitUiIdle) X(UiStartFade) X(WaitUiFade) X(Dialog_Message) X(Dialog_YesNo) X(Dialog_MissionFailed)             \
    X(PlayDemoCamera) X(WaitDemoCamera) X(SetCameraOverride) X(TalkBegin) X(Talk_AddSingle)                          \
    X(Talk_AddSingleSoldier) X(Talk_AddRandomSoldiers) X(Talk_AddSingleFollower) X(Talk_AddFollowers) X(TalkEnd)     \
    X(RandomTalk) X(Talk_PlayVoice) X(WaitTalk) X(TalkEnable) X(TalkDisable) X(TalkCondition) X(TalkGroupCondition)  \
    X(SetTalkLevel)

#define MISSION_CONTROL_NATIVES(X)                                                                                   \
    X(SetNoDurabilityLoss) X(SetDamageImmune) X(ScaleDurability) X(ScaleCurrentDurability) X(SetMinDurability)       \
    X(SetTeamEnemy) X(SetTeamNeutral) X(SetTeamRelationsStandard) X(SetTeamRelationsAllHostile) X(GetSurvivingTeam)   \
    X(SetEnemyLevelFactor) X(ForceEncount) X(SendObjectCommand) X(RemoveObject) X(DeleteObject)                       \
    X(BroadcastObjectMessage) X(GetObjectPart) X(SetAiRoute) X(SetAiPath) X(JoinFormation) X(SetGeneratorSetting)     \
    X(SetGeneratorNextSetting) X(SendTeamEncount) X(SetVehicleAiActive) X(CatchInNet) X(SetMoveSpeedFactor)           \
    X(SetRouteDistance) X(SetAlertRadius) X(SetEncountDistance) X(SetSquadFlag)

// The group placement natives (MissionGroupNatives.cpp).
#define MISSION_GROUP_NATIVES(X)                                                                                     \
    X(CreateMobGroup) X(CreateFriendGroup) X(CreateEnemyGroup) X(CreateEnemyGroupUnderRoof)                           \
    X(CreateEnemyGroupInArea) X(CreateFriendSquad) X(CreateFlyingEnemyGroup_OnRoute) X(RegisterMob) X(CreateMob_Path)

enum class MissionResultKind : uint8_t { kNone = 0, kInt, kHandle, kUiHandle };

using MissionNativeBody = void (*)(MissionScript& mission, MissionNativeCall& call);

struct MissionNativeInfo {
    const char* name;
    int32_t args;
    MissionResultKind result;
    MissionNativeBody body;
};

#define MISSION_DECLARE_NATIVE(name) void name##Native(MissionScript& mission, MissionNativeCall& call);
MISSION_FACTOR_NATIVES(MISSION_DECLARE_NATIVE)
MISSION_CAST_NATIVES(MISSION_DECLARE_NATIVE)
MISSION_WORLD_NATIVES(MISSION_DECLARE_NATIVE)
MISSION_FLOW_NATIVES(MISSION_DECLARE_NATIVE)
MISSION_CONTROL_NATIVES(MISSION_DECLARE_NATIVE)
MISSION_GROUP_NATIVES(MISSION_DECLARE_NATIVE)
#undef MISSION_DECLARE_NATIVE

// The native a selector reaches; null when its bucket has none (and for
// tables 2 and 3).
const MissionNativeInfo* FindMissionNative(int32_t table, uint32_t id);
// The native of that name; null when none.
const MissionNativeInfo* FindMissionNativeByName(std::string_view name);
