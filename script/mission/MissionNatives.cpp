/*
 * Connects the numeric native calls of mission scripts to C++ bodies and holds the bodies for
 * mission flow, waiting and map loading. kNatives lists each native by name with its argument
 * count, result kind and body; kSelectors says which ids lead to which name. The first
 * FindMissionNative call joins the two into buckets, and later lookups only read them. A body gets
 * the mission and a MissionNativeCall, through which it reads its arguments and blocks the script
 * thread. Waiting bodies keep no state of their own: each run decides afresh from the retry count
 * or from the system it waits for.
 */
#include "script/mission/MissionNatives.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "script/bvm/Thread.h"
#include "script/mission/MissionLinks.h"
#include "script/mission/MissionScript.h"

// An index outside the passed arguments reads as 0, so a body can ask for an argument the script
// did not give. Float builds on this; Text makes the same range check itself.
int32_t MissionNativeCall::Int(int32_t i) const {
    // Going through uint32_t keeps just the low 32 bits of the argument, so 0xFFFFFFFF comes out
    // as -1 whatever the upper bits of a wider slot hold.
    return i >= 0 && i < count ? static_cast<int32_t>(static_cast<uint32_t>(args[i])) : 0;
}

// The script passes a float as its bit pattern in an integer argument, so the bits are copied and
// not converted: 0x3F800000 gives 1.0f, where a numeric cast would give 1065353216.0f. A missing
// argument has bits 0 and reads as 0.0f.
float MissionNativeCall::Float(int32_t i) const {
    const uint32_t bits = static_cast<uint32_t>(Int(i));
    float value;
    // memcpy is the defined way to reinterpret the bits; reading them through a float pointer
    // would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The argument is a reference that only the script thread can turn into text. The result is never
// null: a bad index and a reference the thread answers with null both become an empty string, so
// bodies pass it on without a check.
const char16_t* MissionNativeCall::Text(int32_t i) const {
    const char16_t* text = i >= 0 && i < count ? thread->GetStringArgument(args[i]) : nullptr;
    return text ? text : u"";
}

// WaitNative measures time with this count alone, comparing it with a number of steps.
int32_t MissionNativeCall::Retry() const { return thread->GetRetryCount(); }
// Only marks the thread as blocked; the body itself runs on, so a body that must not go further
// has to return after the call, as WaitLoadCompleteNative does.
void MissionNativeCall::Block() const { thread->SetBlocked(true); }

// Built at the first call and shared by all missions. It belongs to no MissionScript, so its
// values, such as the count of open loading screens, carry over from one mission to the next
// unless something resets them.
MissionGlobals& GetMissionGlobals() {
    static MissionGlobals globals;
    return globals;
}

// Counts 60 steps to the second and drops the fraction towards zero: 0.5 s gives 30 steps, and
// 0.025 s gives 1.5, so 1. The checks before the cast are needed because casting a NaN or an
// out-of-range float to int32_t is undefined behaviour.
int32_t MissionSecondsToSteps(float seconds) {
    const float steps = seconds * 60.0f;
    // NaN fails both range comparisons below and would reach the cast, so it is taken out first.
    if (std::isnan(steps)) return 0;
    // As a float the literal rounds up to 2147483648, one more than int32_t can hold, so the
    // comparison must include equality. The next lower float is 2147483520, which fits.
    if (steps >= 2147483647.0f) return INT32_MAX;
    if (steps <= -2147483648.0f) return INT32_MIN;
    // Only values strictly inside the int32_t range get here, so the cast just truncates.
    return static_cast<int32_t>(steps);
}

namespace {

// Shared by the rows NoOperation1 and NoOperation4, which differ in argument count. Their ids
// still resolve to a native, so a script that calls them runs on without effect.
void NoOperation(MissionScript&, MissionNativeCall&) {}

// Argument 0 is the text and argument 1 the float of the event; a missing one arrives as empty
// text or 0.0f and is still registered.
void RegisterEventNative(MissionScript& mission, MissionNativeCall& call) {
    mission.RegisterEvent(call.Text(0), call.Float(1));
}

// Accepts results 1 to 4 and ignores others, including the 0 that Int gives for a missing
// argument. It calls the mission directly and not MissionMgr::ExitMission, so the {1, 2} message
// to the UI objects is not sent from here. The manager picks the result up in ReleaseExitedMission
// once the mission's state is kExiting.
void MissionExitNative(MissionScript& mission, MissionNativeCall& call) {
    const int32_t result = call.Int(0);
    // Exit also ends the mission's scene, once.
    if (result >= 1 && result <= 4) mission.Exit(result);
}

// Ends the loading phase and lets play begin. The loading screen is held weakly, so it may already
// be gone; Lock then gives null and the notice is skipped, while the rest of the start still
// happens.
void MissionStartNative(MissionScript& mission, MissionNativeCall&) {
    if (tpk::ut::SmartPtr<ScriptUiObject> loading = mission.LoadingScreen().Lock()) loading->Notify();
    MissionGlobals& globals = GetMissionGlobals();
    // A start without ShowLoading leaves the count at 0.
    if (globals.openLoadingScreens > 0) --globals.openLoadingScreens;
    // Timers are cleared before the state becomes kRunning, so none set during loading carries
    // over into play.
    mission.ClearTimers();
    mission.SetControlEnabled(true);
    // UpdateMissionStep accepts the skip input only in this state, so a skippable mission cannot
    // be skipped before this point.
    mission.SetState(MissionScript::kRunning);
}

// Keeps the script on this call until enough retries have passed. With 0.5 s the limit is 30:
// retry counts 0 to 29 block, and 30 lets the script continue.
void WaitNative(MissionScript&, MissionNativeCall& call) {
    // Zero, negative and NaN times give a limit of 0 or less, so the first run already passes
    // without blocking. A time too large for the step count is held at INT32_MAX.
    if (call.Retry() < MissionSecondsToSteps(call.Float(0))) call.Block();
}

// Only starts the load and returns; the script has to call WaitLoadComplete before it relies on
// the map. The answer of Load is not looked at, so a refused load does not stop the script here.
void LoadMapNative(MissionScript&, MissionNativeCall& call) {
    const tpk::fs::PathKey key(call.Text(0));
    // The map path goes through PathKey first, while the weather text is handed over as the script
    // wrote it. The key is a local, so a link that needs the path after Load returns should keep
    // its own copy.
    GetMissionMapLink().Load(key.Text().c_str(), call.Text(1));
}

// Passes two gates in turn, first the map and then the resources, and blocks at the first that is
// still busy. Both are tested again on each run, so a map load that starts in between is noticed.
// With the base map link the first gate is always open.
void WaitLoadCompleteNative(MissionScript&, MissionNativeCall& call) {
    // The map comes first because the resource manager may be idle for a moment while the map load
    // still has requests to make; testing only the resources could let the script through too
    // soon.
    if (!GetMissionMapLink().IsLoadComplete()) {
        call.Block();
        return;
    }
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    // Without a resource manager there is nothing more to wait for, so the script goes on;
    // blocking here would hold it for as long as no manager exists.
    if (!resources) return;
    if (!resources->IsIdle()) {
        call.Block();
        return;
    }
    // Reached only when the map is loaded and the resource manager is idle, on the run that lets
    // the script continue; the blocked runs return before it.
    resources->Flush();
}

using K = MissionResultKind;

// Every native, by name. Bodies left null are built with their families.
const MissionNativeInfo kNatives[] = {
    {"SendObjectCommand", 2, K::kNone, &SendObjectCommandNative},
    {"NoOperation1", 1, K::kNone, &NoOperation},
    {"CatchInNet", 2, K::kNone, &CatchInNetNative},
    {"RegisterEvent", 2, K::kNone, &RegisterEventNative},
    {"RemoveObject", 1, K::kNone, &RemoveObjectNative},
    {"MissionExit", 1, K::kNone, &MissionExitNative},
    {"RegisterMob", 2, K::kNone, &RegisterMobNative},
    {"TalkBegin", 0, K::kNone, &TalkBeginNative},
    {"SetTeamRelationsStandard", 0, K::kNone, &SetTeamRelationsStandardNative},
    {"TalkEnd", 0, K::kNone, &TalkEndNative},
    {"CreateMobGroup", 4, K::kNone, &CreateMobGroupNative},
    {"SetTeamRelationsAllHostile", 0, K::kNone, &SetTeamRelationsAllHostileNative},
    {"Talk_AddSingle", 4, K::kNone, &Talk_AddSingleNative},
    {"CreateMob_Path", 4, K::kNone, &CreateMob_PathNative},
    {"GetSurvivingTeam", 0, K::kInt, &GetSurvivingTeamNative},
    {"Talk_AddSingleSoldier", 4, K::kNone, &Talk_AddSingleSoldierNative},
    {"Talk_AddRandomSoldiers", 5, K::kNone, &Talk_AddRandomSoldiersNative},
    {"Talk_AddSingleFollower", 5, K::kNone, &Talk_AddSingleFollowerNative},
    {"ShowLoading", 0, K::kNone, &ShowLoadingNative},
    {"Talk_AddFollowers", 6, K::kNone, &Talk_AddFollowersNative},
    {"MissionStart", 0, K::kNone, &MissionStartNative},
    {"WaitLoadComplete", 0, K::kNone, &WaitLoadCompleteNative},
    {"Factor_AllEnemyDestroy", 1, K::kNone, &Factor_AllEnemyDestroyNative},
    {"LoadResource", 2, K::kNone, &LoadResourceNative},
    {"PreloadMap", 3, K::kNone, &PreloadMapNative},
    {"BroadcastObjectMessage", 0, K::kNone, &BroadcastObjectMessageNative},
    {"PreloadCurrentMap", 1, K::kNone, &PreloadCurrentMapNative},
    {"LoadPlayerEquipment", 0, K::kNone, &LoadPlayerEquipmentNative},
    {"WaitPeers", 0, K::kNone, &WaitPeersNative},
    {"SetPlayerCamera", 2, K::kNone, &SetPlayerCameraNative},
    {"SetEconomyMode", 1, K::kNone, &SetEconomyModeNative},
    {"PlayDemoCamera", 1, K::kNone, &PlayDemoCameraNative},
    {"NoOperation4", 4, K::kNone, &NoOperation},
    {"SetEnemyLevelFactor", 1, K::kNone, &SetEnemyLevelFactorNative},
    {"GetDifficulty", 0, K::kInt, &GetDifficultyNative},
    {"Factor_TeamObjectCount", 2, K::kNone, &Factor_TeamObjectCountNative},
    {"Factor_ObjectPartsCount", 3, K::kNone, &Factor_ObjectPartsCountNative},
    {"Factor_AreaTeamObjectCount", 3, K::kNone, &Factor_AreaTeamObjectCountNative},
    {"Factor_TeamBigObjectCount", 2, K::kNone, &Factor_TeamBigObjectCountNative},
    {"WaitDemoCamera", 0, K::kNone, &WaitDemoCameraNative},
    {"Factor_TeamGeneratorObjectCount", 1, K::kNone, &Factor_TeamGeneratorObjectCountNative},
    {"Factor_TeamObjectCount2", 2, K::kNone, &Factor_TeamObjectCount2Native},
    {"SetMoveSpeedFactor", 2, K::kNone, &SetMoveSpeedFactorNative},
    {"SetAiRoute", 2, K::kNone, &SetAiRouteNative},
    {"CreateUi", 1, K::kUiHandle, &CreateUiNative},
    {"SetAiPath", 2, K::kNone, &SetAiPathNative},
    {"CloseUi", 1, K::kNone, &CloseUiNative},
    {"GetUiExitCode", 0, K::kInt, &GetUiExitCodeNative},
    {"Talk_PlayVoice", 1, K::kNone, &Talk_PlayVoiceNative},
    {"Explosion", 3, K::kNone, &ExplosionNative},
    {"WaitUiClose", 1, K::kNone, &WaitUiCloseNative},
    {"WaitUiIdle", 0, K::kNone, &WaitUiIdleNative},
    {"WaitTalk", 0, K::kNone, &WaitTalkNative},
    {"Dialog_Message", 2, K::kNone, &Dialog_MessageNative},
    {"RandomTalk", 2, K::kNone, &RandomTalkNative},
    {"Dialog_YesNo", 3, K::kInt, &Dialog_YesNoNative},
    {"TalkEnable", 0, K::kNone, &TalkEnableNative},
    {"SetCameraOverride", 6, K::kNone, &SetCameraOverrideNative},
    {"Dialog_MissionFailed", 3, K::kInt, &Dialog_MissionFailedNative},
    {"TalkDisable", 0, K::kNone, &TalkDisableNative},
    {"UiStartFade", 3, K::kNone, &UiStartFadeNative},
    {"TalkCondition", 1, K::kNone, &TalkConditionNative},
    {"SetRouteDistance", 2, K::kNone, &SetRouteDistanceNative},
    {"WaitUiFade", 1, K::kNone, &WaitUiFadeNative},
    {"SetTalkLevel", 1, K::kNone, &SetTalkLevelNative},
    {"SetSquadFlag", 2, K::kNone, &SetSquadFlagNative},
    {"SetControlEnabled", 1, K::kNone, &SetControlEnabledNative},
    {"TalkGroupCondition", 2, K::kNone, &TalkGroupConditionNative},
    {"Factor_Wait", 1, K::kNone, &Factor_WaitNative},
    {"JoinFormation", 2, K::kNone, &JoinFormationNative},
    {"Factor_Timer", 2, K::kNone, &Factor_TimerNative},
    {"PlayBgm", 1, K::kNone, &PlayBgmNative},
    {"StopBgm", 1, K::kNone, &StopBgmNative},
    {"PlayBgmFade", 2, K::kNone, &PlayBgmFadeNative},
    {"SetGeneratorSetting", 8, K::kNone, &SetGeneratorSettingNative},
    {"SetGeneratorNextSetting", 7, K::kNone, &SetGeneratorNextSettingNative},
    {"DeleteObject", 1, K::kNone, &DeleteObjectNative},
    {"Factor_PlayerAreaIn", 1, K::kNone, &Factor_PlayerAreaInNative},
    {"CreatePlayerVs", 1, K::kNone, &CreatePlayerVsNative},
    {"Wait", 1, K::kNone, &WaitNative},
    {"ResetTimer", 1, K::kNone, &ResetTimerNative},
    {"SetNoDurabilityLoss", 2, K::kNone, &SetNoDurabilityLossNative},
    {"ScaleDurability", 2, K::kNone, &ScaleDurabilityNative},
    {"SetWeaponCondition", 1, K::kNone, &SetWeaponConditionNative},
    {"SetMinDurability", 2, K::kNone, &SetMinDurabilityNative},
    {"SetDamageImmune", 2, K::kNone, &SetDamageImmuneNative},
    {"ForceEncount", 1, K::kNone, &ForceEncountNative},
    {"SendTeamEncount", 1, K::kNone, &SendTeamEncountNative},
    {"CreateEnemy", 4, K::kHandle, &CreateEnemyNative},
    {"SetAlertRadius", 2, K::kNone, &SetAlertRadiusNative},
    {"CreateEnemyAtTransform", 4, K::kHandle, &CreateEnemyAtTransformNative},
    {"SetVehicleAiActive", 2, K::kNone, &SetVehicleAiActiveNative},
    {"CreateEnemyGroup", 6, K::kNone, &CreateEnemyGroupNative},
    {"ScaleCurrentDurability", 2, K::kNone, &ScaleCurrentDurabilityNative},
    {"CreateEnemyGroupUnderRoof", 6, K::kNone, &CreateEnemyGroupUnderRoofNative},
    {"CreateEnemyGroupInArea", 5, K::kNone, &CreateEnemyGroupInAreaNative},
    {"Factor_AiMoveEnd", 1, K::kNone, &Factor_AiMoveEndNative},
    {"Factor_AiMoveEndOrDie", 1, K::kNone, &Factor_AiMoveEndOrDieNative},
    {"PlayPresetSe", 1, K::kNone, &PlayPresetSeNative},
    {"Factor_AiFollow", 1, K::kNone, &Factor_AiFollowNative},
    {"PlaySurroundse", 2, K::kNone, &PlaySurroundseNative},
    {"LoadMap", 2, K::kNone, &LoadMapNative},
    {"GetObjectPart", 3, K::kHandle, &GetObjectPartNative},
    {"LoadCurrentMap", 0, K::kNone, &LoadCurrentMapNative},
    {"MapObjectDestroy", 1, K::kNone, &MapObjectDestroyNative},
    {"MapObjectDestroy2", 1, K::kNone, &MapObjectDestroy2Native},
    {"CreatePlayer", 1, K::kNone, &CreatePlayerNative},
    {"PlayerCount", 0, K::kInt, &PlayerCountNative},
    {"SetTeamEnemy", 1, K::kNone, &SetTeamEnemyNative},
    {"SetTeamNeutral", 1, K::kNone, &SetTeamNeutralNative},
    {"MapObjectInvincible", 1, K::kNone, &MapObjectInvincibleNative},
    {"Factor_ObjectDurability", 2, K::kNone, &Factor_ObjectDurabilityNative},
    {"Factor_ObjectDestroy", 1, K::kNone, &Factor_ObjectDestroyNative},
    {"CreateFriend", 4, K::kHandle, &CreateFriendNative},
    {"Factor_ObjectEncount", 1, K::kNone, &Factor_ObjectEncountNative},
    {"CreateFriendSquad", 7, K::kHandle, &CreateFriendSquadNative},
    {"Factor_TeamEncount", 1, K::kNone, &Factor_TeamEncountNative},
    {"CreateFriendGroup", 6, K::kNone, &CreateFriendGroupNative},
    {"SpawnNearObjectFacing", 4, K::kNone, &SpawnNearObjectFacingNative},
    {"SpawnNearObject", 4, K::kNone, &SpawnNearObjectNative},
    {"CreateNeutral", 3, K::kHandle, &CreateNeutralNative},
    {"CreateVehicle", 2, K::kHandle, &CreateVehicleNative},
    {"CreateTransporter", 6, K::kHandle, &CreateTransporterNative},
    {"CreateTransporter2", 6, K::kHandle, &CreateTransporter2Native},
    {"PointAriStrike", 6, K::kNone, &PointAriStrikeNative},
    {"SetEncountDistance", 2, K::kNone, &SetEncountDistanceNative},
    {"IsOnlineMission", 0, K::kInt, &IsOnlineMissionNative},
    {"CreateFlyingEnemyGroup_OnRoute", 6, K::kNone, &CreateFlyingEnemyGroup_OnRouteNative},
    {"CreateEnemyScaled", 5, K::kHandle, &CreateEnemyScaledNative},
    {"SetFog", 2, K::kNone, &SetFogNative},
    {"MapObjectDestroy3", 1, K::kNone, &MapObjectDestroy3Native},
};

// How a row of a bucket selects ids: exactly one id, every id above a bound,
// or whatever no other row of the bucket takes. Rows are tested in that
// order of kinds, in table order within a kind.
enum class Select : uint8_t { kExact, kAbove, kOther };

// One rule of the id lookup as written by hand. The bucket must equal the low bits of the ids it
// serves, id & 127 for table 0 and id & 7 for table 1. An exact row in another bucket would never
// match: 900 & 127 is 4, so the row for 900 stands in bucket 4.
struct Selector {
    uint8_t table;
    uint8_t bucket;
    Select select;
    uint32_t id;  // the exact id or the bound
    // Must match a name in kNatives letter for letter. BuildBuckets resolves it at run time, so
    // the compiler does not notice a wrong name.
    const char* native;
};

// Bucket 40 of table 0 shows all three kinds: 40 and 4008 are exact, 3240 is above 3112 and gives
// Factor_Wait, and 3112 itself is not above the bound and falls to JoinFormation. A kOther row
// takes every remaining id with the same low bits, so 139 reaches MissionStart just as 11 does.
// Keep at most one kOther row in a bucket, since a second could never be reached. Buckets with no
// row, such as 19, resolve to nothing.
constexpr Selector kSelectors[] = {
    {0, 0, Select::kOther, 0, "SendObjectCommand"},
    {0, 1, Select::kExact, 1, "NoOperation1"},
    {0, 1, Select::kOther, 0, "CatchInNet"},
    {0, 2, Select::kExact, 2, "RegisterEvent"},
    {0, 2, Select::kOther, 0, "RemoveObject"},
    {0, 3, Select::kOther, 0, "MissionExit"},
    {0, 4, Select::kExact, 900, "RegisterMob"},
    {0, 4, Select::kOther, 0, "TalkBegin"},
    {0, 5, Select::kExact, 5, "SetTeamRelationsStandard"},
    {0, 5, Select::kAbove, 901, "TalkEnd"},
    {0, 5, Select::kOther, 0, "CreateMobGroup"},
    {0, 6, Select::kExact, 6, "SetTeamRelationsAllHostile"},
    {0, 6, Select::kAbove, 902, "Talk_AddSingle"},
    {0, 6, Select::kOther, 0, "CreateMob_Path"},
    {0, 7, Select::kExact, 7, "GetSurvivingTeam"},
    {0, 7, Select::kOther, 0, "Talk_AddSingleSoldier"},
    {0, 8, Select::kOther, 0, "Talk_AddRandomSoldiers"},
    {0, 9, Select::kOther, 0, "Talk_AddSingleFollower"},
    {0, 10, Select::kExact, 10, "ShowLoading"},
    {0, 10, Select::kOther, 0, "Talk_AddFollowers"},
    {0, 11, Select::kOther, 0, "MissionStart"},
    {0, 12, Select::kExact, 12, "WaitLoadComplete"},
    {0, 12, Select::kOther, 0, "Factor_AllEnemyDestroy"},
    {0, 13, Select::kOther, 0, "LoadResource"},
    {0, 14, Select::kExact, 14, "PreloadMap"},
    {0, 14, Select::kOther, 0, "BroadcastObjectMessage"},
    {0, 15, Select::kOther, 0, "PreloadCurrentMap"},
    {0, 16, Select::kExact, 16, "LoadPlayerEquipment"},
    {0, 16, Select::kAbove, 400, "WaitPeers"},
    {0, 16, Select::kOther, 0, "SetPlayerCamera"},
    {0, 17, Select::kExact, 17, "SetEconomyMode"},
    {0, 17, Select::kOther, 0, "PlayDemoCamera"},
    {0, 18, Select::kOther, 0, "NoOperation4"},
    {0, 20, Select::kOther, 0, "SetEnemyLevelFactor"},
    {0, 21, Select::kOther, 0, "GetDifficulty"},
    {0, 22, Select::kOther, 0, "Factor_TeamObjectCount"},
    {0, 23, Select::kOther, 0, "Factor_ObjectPartsCount"},
    {0, 24, Select::kOther, 0, "Factor_AreaTeamObjectCount"},
    {0, 25, Select::kOther, 0, "Factor_TeamBigObjectCount"},
    {0, 26, Select::kExact, 410, "WaitDemoCamera"},
    {0, 26, Select::kOther, 0, "Factor_TeamGeneratorObjectCount"},
    {0, 27, Select::kOther, 0, "Factor_TeamObjectCount2"},
    {0, 28, Select::kOther, 0, "SetMoveSpeedFactor"},
    {0, 29, Select::kOther, 0, "SetAiRoute"},
    {0, 30, Select::kExact, 30, "CreateUi"},
    {0, 30, Select::kOther, 0, "SetAiPath"},
    {0, 31, Select::kOther, 0, "CloseUi"},
    {0, 32, Select::kExact, 32, "GetUiExitCode"},
    {0, 32, Select::kAbove, 800, "Talk_PlayVoice"},
    {0, 32, Select::kOther, 0, "Explosion"},
    {0, 33, Select::kOther, 0, "WaitUiClose"},
    {0, 34, Select::kExact, 34, "WaitUiIdle"},
    {0, 34, Select::kOther, 0, "WaitTalk"},
    {0, 35, Select::kExact, 35, "Dialog_Message"},
    {0, 35, Select::kOther, 0, "RandomTalk"},
    {0, 36, Select::kExact, 36, "Dialog_YesNo"},
    {0, 36, Select::kAbove, 420, "TalkEnable"},
    {0, 36, Select::kOther, 0, "SetCameraOverride"},
    {0, 37, Select::kExact, 37, "Dialog_MissionFailed"},
    {0, 37, Select::kOther, 0, "TalkDisable"},
    {0, 38, Select::kExact, 38, "UiStartFade"},
    {0, 38, Select::kAbove, 3110, "TalkCondition"},
    {0, 38, Select::kOther, 0, "SetRouteDistance"},
    {0, 39, Select::kExact, 39, "WaitUiFade"},
    {0, 39, Select::kAbove, 3111, "SetTalkLevel"},
    {0, 39, Select::kOther, 0, "SetSquadFlag"},
    {0, 40, Select::kExact, 40, "SetControlEnabled"},
    {0, 40, Select::kExact, 4008, "TalkGroupCondition"},
    {0, 40, Select::kAbove, 3112, "Factor_Wait"},
    {0, 40, Select::kOther, 0, "JoinFormation"},
    {0, 41, Select::kOther, 0, "Factor_Timer"},
    {0, 44, Select::kOther, 0, "PlayBgm"},
    {0, 45, Select::kOther, 0, "StopBgm"},
    {0, 46, Select::kOther, 0, "PlayBgmFade"},
    {0, 52, Select::kOther, 0, "SetGeneratorSetting"},
    {0, 53, Select::kOther, 0, "SetGeneratorNextSetting"},
    {0, 56, Select::kExact, 3000, "DeleteObject"},
    {0, 56, Select::kOther, 0, "Factor_PlayerAreaIn"},
    {0, 66, Select::kOther, 0, "CreatePlayerVs"},
    {0, 72, Select::kOther, 0, "Wait"},
    {0, 73, Select::kOther, 0, "ResetTimer"},
    {0, 74, Select::kOther, 0, "SetNoDurabilityLoss"},
    {0, 75, Select::kOther, 0, "ScaleDurability"},
    {0, 76, Select::kExact, 1100, "SetWeaponCondition"},
    {0, 76, Select::kOther, 0, "SetMinDurability"},
    {0, 77, Select::kOther, 0, "SetDamageImmune"},
    {0, 78, Select::kOther, 0, "ForceEncount"},
    {0, 79, Select::kOther, 0, "SendTeamEncount"},
    {0, 80, Select::kExact, 2000, "CreateEnemy"},
    {0, 80, Select::kOther, 0, "SetAlertRadius"},
    {0, 81, Select::kExact, 2001, "CreateEnemyAtTransform"},
    {0, 81, Select::kOther, 0, "SetVehicleAiActive"},
    {0, 82, Select::kExact, 2002, "CreateEnemyGroup"},
    {0, 82, Select::kOther, 0, "ScaleCurrentDurability"},
    {0, 83, Select::kOther, 0, "CreateEnemyGroupUnderRoof"},
    {0, 84, Select::kExact, 2004, "CreateEnemyGroupInArea"},
    {0, 84, Select::kOther, 0, "Factor_AiMoveEnd"},
    {0, 85, Select::kOther, 0, "Factor_AiMoveEndOrDie"},
    {0, 94, Select::kExact, 350, "PlayPresetSe"},
    {0, 94, Select::kOther, 0, "Factor_AiFollow"},
    {0, 95, Select::kOther, 0, "PlaySurroundse"},
    {0, 100, Select::kExact, 100, "LoadMap"},
    {0, 100, Select::kOther, 0, "GetObjectPart"},
    {0, 101, Select::kOther, 0, "LoadCurrentMap"},
    {0, 102, Select::kOther, 0, "MapObjectDestroy"},
    {0, 103, Select::kOther, 0, "MapObjectDestroy2"},
    {0, 104, Select::kOther, 0, "CreatePlayer"},
    {0, 105, Select::kOther, 0, "PlayerCount"},
    {0, 106, Select::kOther, 0, "SetTeamEnemy"},
    {0, 107, Select::kOther, 0, "SetTeamNeutral"},
    {0, 110, Select::kOther, 0, "MapObjectInvincible"},
    {0, 112, Select::kOther, 0, "Factor_ObjectDurability"},
    {0, 113, Select::kOther, 0, "Factor_ObjectDestroy"},
    {0, 114, Select::kExact, 1010, "CreateFriend"},
    {0, 114, Select::kOther, 0, "Factor_ObjectEncount"},
    {0, 115, Select::kExact, 1011, "CreateFriendSquad"},
    {0, 115, Select::kOther, 0, "Factor_TeamEncount"},
    {0, 116, Select::kExact, 1012, "CreateFriendGroup"},
    {0, 116, Select::kOther, 0, "SpawnNearObjectFacing"},
    {0, 117, Select::kOther, 0, "SpawnNearObject"},
    {0, 124, Select::kOther, 0, "CreateNeutral"},
    {0, 125, Select::kOther, 0, "CreateVehicle"},
    {0, 126, Select::kOther, 0, "CreateTransporter"},
    {0, 127, Select::kOther, 0, "CreateTransporter2"},
    {1, 0, Select::kExact, 1000, "PointAriStrike"},
    {1, 0, Select::kExact, 3000, "SetEncountDistance"},
    {1, 0, Select::kAbove, 2000, "IsOnlineMission"},
    {1, 0, Select::kOther, 0, "CreateFlyingEnemyGroup_OnRoute"},
    {1, 1, Select::kOther, 0, "CreateEnemyScaled"},
    {1, 4, Select::kOther, 0, "SetFog"},
    {1, 5, Select::kOther, 0, "MapObjectDestroy3"},
};

// Both sizes must stay powers of two, because FindMissionNative uses size - 1 as a bit mask.
// Changing one moves ids to other buckets, so the bucket numbers in kSelectors would have to
// change with it.
constexpr uint32_t kTable0Buckets = 128;
constexpr uint32_t kTable1Buckets = 8;

// A Selector after its name has been resolved. Table and bucket are dropped because the row's
// place in the array already tells them.
struct BucketRow {
    Select select;
    uint32_t id;
    // Points into kNatives, which lives as long as the program; never null, since unresolved rows
    // are not stored.
    const MissionNativeInfo* native;
};

// Rows of every bucket of both tables (table 1's after table 0's), sorted by
// kind, built once.
const std::vector<BucketRow>* BuildBuckets() {
    // The first 128 entries belong to table 0 and the next 8 to table 1, so bucket 5 of table 1 is
    // entry 133. The array is static because the caller keeps the returned pointer. A second call
    // would append all rows again, so only the static initialiser in FindMissionNative may call
    // this.
    static std::vector<BucketRow> buckets[kTable0Buckets + kTable1Buckets];
    // One pass per kind puts exact rows before bounds and bounds before the catch-all, wherever
    // they stand in kSelectors. Without that order 4008 could be taken by the row above 3112, and
    // a kOther row placed early would hide the rows behind it.
    for (Select select : {Select::kExact, Select::kAbove, Select::kOther}) {
        for (const Selector& row : kSelectors) {
            if (row.select != select) continue;
            const MissionNativeInfo* native = FindMissionNativeByName(row.native);
            // A name that is not in kNatives drops its row silently; the ids it would have taken
            // then fall to a later row of the bucket or to none.
            if (!native) continue;
            buckets[(row.table == 0 ? 0 : kTable0Buckets) + row.bucket].push_back({row.select, row.id, native});
        }
    }
    return buckets;
}

}  // namespace

// Compares whole names, case included, one after another. The linear scan is acceptable for
// building the buckets; calls by id go through FindMissionNative instead. The result points into
// the static table and stays valid; an unknown or empty name gives null.
const MissionNativeInfo* FindMissionNativeByName(std::string_view name) {
    for (const MissionNativeInfo& native : kNatives) {
        if (name == native.name) return &native;
    }
    return nullptr;
}

// Masks the id to its bucket and takes the first row that accepts it. In table 0 the ids 900 and
// 132 both land in bucket 4: 900 matches the exact row and gives RegisterMob, 132 falls through to
// TalkBegin. In table 1, 3000 gives SetEncountDistance although it is also above 2000, because the
// exact row is tested first.
const MissionNativeInfo* FindMissionNative(int32_t table, uint32_t id) {
    // Initialised by the first call and only read afterwards, so the names are resolved once and
    // not for each script call.
    static const std::vector<BucketRow>* const buckets = BuildBuckets();
    if (table != 0 && table != 1) return nullptr;
    // The masks keep the index inside the array for every id, so large or unknown ids need no
    // range check.
    const std::vector<BucketRow>& rows =
        table == 0 ? buckets[id & (kTable0Buckets - 1)] : buckets[kTable0Buckets + (id & (kTable1Buckets - 1))];
    for (const BucketRow& row : rows) {
        switch (row.select) {
        case Select::kExact:
            if (id == row.id) return row.native;
            break;
        case Select::kAbove:
            // The bound itself is excluded: in bucket 16 the id 400 goes on to SetPlayerCamera,
            // while 528 gives WaitPeers.
            if (id > row.id) return row.native;
            break;
        case Select::kOther:
            return row.native;
        }
    }
    // Reached when the bucket is empty or holds no row that accepts the id. Callers must be ready
    // for null, here as for a table other than 0 or 1.
    return nullptr;
}
