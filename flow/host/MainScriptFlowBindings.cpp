// The game-flow script's control of the program itself: the start-up
// routine and the system reset, waits for jobs and steps, music and voice,
// resource groups, the game modes, the controller assignment, achievement
// counters and the add-on search. Functions that wait use the repeat
// protocol: they ask for a repeat and are called again at the next step.
#include <algorithm>
#include <cmath>
#include <string>

#include "audio_media/sound/SoundController.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/host/MainScript.h"
#include "flow/host/MainScriptBindings.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/app/PhysicsServices.h"
#include "framework/input/ControllerManager.h"
#include "framework/scene/SceneHooks.h"
#include "framework/scene/System.h"
#include "graphics/device/Device.h"
#include "graphics/model/StreamResourceManager.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"
#include "script/mission/MissionLinks.h"

using namespace AngelScript;

namespace {

// Workers 0 to 3 (the add-on search) and 8 (the save-data jobs); the
// invitation's lobby read (worker 7) is not waited for.
constexpr uint16_t kWaitJobMask = 0x10F;
// The frame count StopBgm passes on; RunSystemReset passes 0 instead.
constexpr int32_t kStopBgmFrames = 4;
// The voice fades out by 1/15 of its level per frame.
constexpr float kVoiceFadeStep = 1.0f / 15.0f;
constexpr const char16_t* kDefaultMainMenuBgm = u"BGM_Q7S02_VexHonbu";
// System group for the mission image. LoadMissionImageResource loads into it and RunSystemReset
// frees it, so both must use the same number.
constexpr int32_t kMissionImageGroup = 3;
// System group of the map. Freeing it through FreeResourceGroup also unloads the map and rebuilds
// the physics world.
constexpr int32_t kMapGroup = 4;
// Soldier entries 0 to 3 name their play-count variables.
constexpr const char16_t* kSoldierCounterPrefixes[] = {u"Vuduvi", u"DazeVaver", u"VuzErarid", u"Dorozo"};

// The reference points into the script's argument, so use it within the call and do not keep it.
// The type is not checked: index must be that of a string parameter in the declaration.
const std::u16string& FlowArgText(asIScriptGeneric* call, asUINT index) {
    return static_cast<const ScriptString*>(call->GetArgAddress(index))->Text();
}

void ReturnFlowText(asIScriptGeneric* call, const std::u16string& text) {
    ScriptString value(text);
    call->SetReturnObject(&value);
}

// Null when there is no game data, and otherwise whatever entry the table holds at that moment, so
// it is fetched anew for each call.
const tpk::TpoValue* CurrentModeEntry() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetTable().modeEntry : nullptr;
}

void WaitRenderIdle() { xgl::gs::Device::Get().WaitIdle(); }

// Stop comes before the release because it needs the handle that the release gives up. False means
// there was no music to stop.
bool StopMusic(int32_t frames) {
    audio::SoundController* sound = audio::SoundController::GetInstance();
    if (!sound || !sound->bgm) return false;
    sound->bgm->Stop(frames);
    audio::ReleaseSoundPlaybackHandle(sound->bgm);
    return true;
}

// The achievement table answers through the game-data link.
void AddAchievementCount(const char16_t* name) {
    GameDataLink& data = GetGameData();
    GameDataLink::AchievementVariable* variable = data.FindAchievementVariable(name);
    // Unknown names and variables of another kind are passed over silently, since the count is
    // kept in intValue.
    if (!variable || variable->kind != 0) return;
    ++variable->intValue;
    // Checked after the increment, so that the check sees the new count.
    data.CheckAchievementVariable(variable);
}

void GetStartupRoutine(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    ReturnFlowText(call, host ? host->GetStartupRoutine() : std::u16string());
}

void SystemReset(asIScriptGeneric* call) {
    RunSystemReset();
    // The reset reports nothing back, so the script always receives 0.
    call->SetReturnDWord(0);
}

void Reset(asIScriptGeneric* call) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->Reset(static_cast<int32_t>(call->GetArgDWord(0)));
}

void WaitJob(asIScriptGeneric*) {
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    // 0x10F is 0xF for workers 0 to 3 plus 0x100 for worker 8. While one of them is busy the
    // script is called here again at the next step; without a queue there is nothing to wait for.
    if (queue && queue->IsBusy(kWaitJobMask)) ScriptContextExtension::RequestRepeat(asGetActiveContext());
}

// Waits t steps through the repeat protocol; t of 0 or less returns at once.
void Wait(asIScriptGeneric* call) {
    asIScriptContext* context = asGetActiveContext();
    const int32_t steps = static_cast<int32_t>(call->GetArgDWord(0));
    // For Wait(3), the counts 0, 1 and 2 each ask for another repeat, and 3 lets the script go on.
    if (ScriptContextExtension::GetRepeatCount(context) < steps) ScriptContextExtension::RequestRepeat(context);
}

void PlayBgm(asIScriptGeneric* call) {
    // Script text is UTF-16, but the sound controller takes a narrow cue name, so it is converted
    // to Shift-JIS. The converted text is a temporary that lasts until the call returns.
    if (audio::SoundController* sound = audio::SoundController::GetInstance())
        sound->PlayBgm(tpk::ut::ch::Utf16ToShiftJis(FlowArgText(call, 0)).c_str());
}

void StopBgm(asIScriptGeneric*) { StopMusic(kStopBgmFrames); }

void StopBgmFadeout(asIScriptGeneric* call) {
    const int32_t frames = static_cast<int32_t>(call->GetArgDWord(0));
    // A negative time counts as 0, so StopBgmFadeout(-5) acts like StopBgmFadeout(0).
    StopMusic(frames > 0 ? frames : 0);
}

// Passes Stop 15 frames, worked out from the step of 1/15. The rounding matters because a float
// quotient just below 15 would otherwise be cut to 14.
void StopVoice(asIScriptGeneric*) {
    audio::SoundController* sound = audio::SoundController::GetInstance();
    // Returns early when no voice is playing, which also leaves the handle of a finished voice
    // unreleased here.
    if (!sound || !sound->SingleVoice() || !sound->SingleVoice()->IsPlaying()) return;
    // A fade-out over the frames the step takes from full level to silence.
    sound->SingleVoice()->Stop(static_cast<int32_t>(std::lround(1.0f / kVoiceFadeStep)));
    audio::ReleaseSoundPlaybackHandle(sound->SingleVoice());
}

void GetMainMenuBgm(asIScriptGeneric* call) {
    const char16_t* cue = TpoText(CurrentModeEntry(), 3);
    // The default cue stands in when the current mode's entry gives no text in element 3.
    ReturnFlowText(call, cue ? cue : kDefaultMainMenuBgm);
}

void AchievementAddCount(asIScriptGeneric* call) { AddAchievementCount(FlowArgText(call, 0).c_str()); }

// Adds one sortie per local player to the counter of the soldier that player has selected. Two
// players with the same soldier raise the same counter twice.
void SoldierTypeSortieAddCount(asIScriptGeneric*) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    // At most two loadouts are read, even if the player count is higher.
    const int32_t players = std::min(data->GetLocalPlayerCount(), 2);
    for (int32_t player = 0; player < players; ++player) {
        const int32_t soldier = data->EquipmentRecord().loadouts[player].selectedSoldier;
        // Soldier 1 yields "DazeVaverPlayCount". An index outside 0 to 3 gets no prefix, which
        // keeps the array access in range and leaves plain "PlayCount" to be looked up.
        std::u16string name = soldier >= 0 && soldier < 4 ? kSoldierCounterPrefixes[soldier] : u"";
        name += u"PlayCount";
        AddAchievementCount(name.c_str());
    }
}

void SetDisplayedLogo(asIScriptGeneric* call) {
    // The flag lives on the host rather than in the script, so it survives a reload of the script
    // file.
    if (MainScript* host = MainScript::FromActiveContext()) host->logoDisplayed = call->GetArgByte(0) != 0;
}

void IsDisplayLogo(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    call->SetReturnByte(host && host->logoDisplayed ? 1 : 0);
}

void LoadResource(asIScriptGeneric* call) {
    // This only queues the load. The script then polls IsCompleteResource or calls
    // WaitCompleteResource before using the result. The two numbers are the groups by which the
    // resource can later be freed.
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance())
        resources->RequestLoad(FlowArgText(call, 0).c_str(), static_cast<int32_t>(call->GetArgDWord(1)),
                               static_cast<int32_t>(call->GetArgDWord(2)));
}

void LoadMissionImageResource(asIScriptGeneric* call) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    const tpk::TpoValue* entry = CurrentModeEntry();
    // The path is text 2 inside element 5 of the mode entry. The test keeps GetElement from being
    // called on a missing entry.
    const char16_t* path = TpoText(entry ? entry->GetElement(5) : nullptr, 2);
    // Tested ahead of the resource manager, so a missing path is traced even when there is no
    // manager.
    if (!path) {
        tpk::DebugPrint("MainScript : LoadMissionImageResource without a mission-image path\n");
        return;
    }
    if (resources) resources->RequestLoad(path, kMissionImageGroup, static_cast<int32_t>(call->GetArgDWord(0)));
}

void FreeResourceUserGroup(asIScriptGeneric* call) {
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance())
        resources->FreeUserGroup(static_cast<int32_t>(call->GetArgDWord(0)));
    call->SetReturnDWord(0);
}

void FreeResourceGroup(asIScriptGeneric* call) {
    const int32_t group = static_cast<int32_t>(call->GetArgDWord(0));
    // The answer is set first so that each of the early returns below also gives 0.
    call->SetReturnDWord(0);
    // Group 0 is refused: the call returns 0 and frees nothing.
    if (group == 0) return;
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance()) resources->FreeGroup(group);
    // Other groups are finished once their resources are freed; the steps below are for the map
    // alone.
    if (group != kMapGroup) return;
    // The map's resources are gone: the map and the bodies built on it go too.
    GetMissionMapLink().Unload();
    RecreatePhysicsWorld();
    xgl::ren::StreamResourceManager::Get().Clear();
}

// Flushes only an idle loader, so the script never blocks on a long load.
bool FlushIfIdle() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    // Without a manager nothing can be pending, so the answer is true; false would make
    // WaitCompleteResource repeat for ever.
    if (!resources) return true;
    if (!resources->IsIdle()) return false;
    resources->Flush();
    return true;
}

// The polling form of WaitCompleteResource. It is more than a query, since an idle loader is
// flushed on the way.
void IsCompleteResource(asIScriptGeneric* call) { call->SetReturnDWord(FlushIfIdle() ? 1 : 0); }

void WaitCompleteResource(asIScriptGeneric*) {
    // Each repeat tries again from the start, so the flush happens on the step that finds the
    // loader idle, and the script goes on from there.
    if (!FlushIfIdle()) ScriptContextExtension::RequestRepeat(asGetActiveContext());
}

void GetGameMode(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    call->SetReturnDWord(static_cast<asDWORD>(data ? data->GetCurrentModeType() : 0));
}

void GetContentID(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    call->SetReturnDWord(static_cast<asDWORD>(data ? data->GetCurrentContentId() : 0));
}

void SetMode(asIScriptGeneric* call) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SetMode(static_cast<int32_t>(call->GetArgDWord(0)));
}

// Always answers true, so a script loop waiting on it ends at once.
void IsDownloadComplete(asIScriptGeneric* call) { call->SetReturnByte(1); }

void UpdateAchievementCounter(asIScriptGeneric* call) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->UpdateAchievementCounter(call->GetArgByte(0) != 0);
}

void GetModeTypeContentsCount(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    call->SetReturnDWord(
        static_cast<asDWORD>(data ? data->CountModesOfType(static_cast<int32_t>(call->GetArgDWord(0))) : 0));
}

void GetModeNo(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Without game data the answer is -1, because 0 could be taken for the first mode's index.
    const int32_t index = data ? data->FindModeIndex(static_cast<int32_t>(call->GetArgDWord(0)),
                                                     static_cast<int32_t>(call->GetArgDWord(1)))
                               : -1;
    call->SetReturnDWord(static_cast<asDWORD>(index));
}

// Single play on the first pad.
void ResetControllerAssign(asIScriptGeneric*) {
    // The player count is set before the controller check, so it becomes 1 even when there is no
    // controller manager.
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SetLocalPlayerCount(1);
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    if (!controllers) return;
    // Old assignments are cleared first; done later, this would also wipe out the ones made below.
    controllers->ResetAssignments();
    controllers->AssignPad(0, 0);
    // The first player listens to the first pad's set, which also carries
    // the keyboard and mouse: without it the keyboard player's menus and
    // key captures would read nothing.
    controllers->AssignPlayerDevice(0, 0);
}

void PlayerCount(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Answers 1 without game data, the same count that ResetControllerAssign sets.
    call->SetReturnDWord(static_cast<asDWORD>(data ? data->GetLocalPlayerCount() : 1));
}

void SearchUpdateAddon(asIScriptGeneric*) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->StartSearchUpdateAddon();
}

// Second half of the add-on search: SearchUpdateAddon starts it, and the script waits here for the
// end.
void WaitSearchUpdateAddon(asIScriptGeneric*) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    if (!data->IsSearchDone()) {
        // Returns without collecting, so the result is fetched only on the call that finds the
        // search done.
        ScriptContextExtension::RequestRepeat(asGetActiveContext());
        return;
    }
    data->CollectSearchResult();
}

void UnlockDownloadContents(asIScriptGeneric*) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->UnlockDownloadContents();
}

void GetRegionID(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Without game data the language is taken as 1, which leads to region 2.
    const int32_t language = data ? data->GetTextLanguage() : 1;
    // Language 0 gives region 0, language 2 gives 3, and any other value gives 2. Region 1 is
    // never returned.
    const int32_t region = language == 0 ? 0 : language == 2 ? 3 : 2;
    call->SetReturnDWord(static_cast<asDWORD>(region));
}

const MainScriptBody kFlowBodies[] = {
    {"GetStartupRoutine", &GetStartupRoutine},
    {"SystemReset", &SystemReset},
    {"Reset", &Reset},
    {"WaitJob", &WaitJob},
    {"Wait", &Wait},
    {"PlayBgm", &PlayBgm},
    {"StopBgm", &StopBgm},
    {"StopBgmFadeout", &StopBgmFadeout},
    {"StopVoice", &StopVoice},
    {"GetMainMenuBgm", &GetMainMenuBgm},
    {"AchievementAddCount", &AchievementAddCount},
    {"SoldierTypeSortieAddCount", &SoldierTypeSortieAddCount},
    {"SetDisplayedLogo", &SetDisplayedLogo},
    {"IsDisplayLogo", &IsDisplayLogo},
    {"LoadResource", &LoadResource},
    {"LoadMissionImageResource", &LoadMissionImageResource},
    {"FreeResourceUserGroup", &FreeResourceUserGroup},
    {"FreeResourceGroup", &FreeResourceGroup},
    {"IsCompleteResource", &IsCompleteResource},
    {"WaitCompleteResource", &WaitCompleteResource},
    {"GetGameMode", &GetGameMode},
    {"GetContentID", &GetContentID},
    {"SetMode", &SetMode},
    {"IsDownloadComplete", &IsDownloadComplete},
    {"UpdateAchievementCounter", &UpdateAchievementCounter},
    {"GetModeTypeContentsCount", &GetModeTypeContentsCount},
    {"GetModeNo", &GetModeNo},
    {"ResetControllerAssign", &ResetControllerAssign},
    {"PlayerCount", &PlayerCount},
    {"SearchUpdateAddon", &SearchUpdateAddon},
    {"WaitSearchUpdateAddon", &WaitSearchUpdateAddon},
    {"UnlockDownloadContents", &UnlockDownloadContents},
    {"GetRegionID", &GetRegionID},
};

}  // namespace

// The span refers to a static array, so it stays valid after the call.
std::span<const MainScriptBody> GetFlowBindings() { return kFlowBodies; }

void RunSystemReset() {
    // The device has to be idle first, because it may still be using streamed resources that are
    // cleared next.
    WaitRenderIdle();
    xgl::ren::StreamResourceManager& streams = xgl::ren::StreamResourceManager::Get();
    streams.Clear();
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    // Pending loader work is flushed before the scene, screens and map are taken down.
    if (resources) resources->Flush();
    // 0 frames, so the music does not fade on into the reset.
    StopMusic(0);
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->EndScene();
    WaitRenderIdle();
    WaitRenderIdle();
    // Screens are released after the scene has ended and before the resource groups are freed
    // below, so nothing they show is freed while they still exist.
    xgs::ui::GetScreenService().ReleaseAll();
    GetMissionMapLink().Unload();
    WaitRenderIdle();
    GetFlowOnlineLink().Finalize();
    // The groups are freed once the scene, screens and map that could use them are gone. Only
    // groups 3 and 4 are named here, and loads made into other groups are not freed by these
    // calls.
    if (resources) {
        resources->FreeGroup(kMissionImageGroup);
        resources->FreeGroup(kMapGroup);
    }
    // No loading screen is left to hold streaming back.
    streams.AddPause(-streams.PauseCount());
    // The physics world and the mission manager are rebuilt last, after the old scene and map have
    // been taken down, so the next mission begins with new ones.
    RecreatePhysicsWorld();
    RecreateMissionManager();
}
