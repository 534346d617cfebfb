// The Application row of the achievements service, the flag lookup over the
// game data's current table, and the frame's "FrameCount" variable.
#include "flow/gamedata/GameDataMgr.h"
#include "flow/store/AchievementUtility.h"
#include "framework/app/Application.h"

namespace {

bool CreateAchievementService() { return AchievementUtility::CreateInstance() != nullptr; }
void DeleteAchievementService() { AchievementUtility::DestroyInstance(); }

// Asks for the manager and its table at each call, so the flag belongs to the table in use at that
// moment.
uint8_t* FlagInCurrentTable(const std::string& name) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->Achievements().FindUnlockFlag(name) : nullptr;
}

void CountFrameTicks(int32_t ticks) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    // Only a positive count is added, so the total is never lowered here.
    if (!data || ticks <= 0) return;
    AchievementVariableEntry* frames = data->Achievements().FindVariable(u"FrameCount");
    if (!frames || frames->kind != 0) return;
    frames->intValue += ticks;
    // Checked after the addition, so the new total counts: 100 and 2 ticks are checked as 102.
    data->Achievements().CheckVariable(*frames);
}

}  // namespace

void InstallAchievementService() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = &CreateAchievementService;
    hooks.destroy = &DeleteAchievementService;
    xgs::Application::SetManagerHooks("AchievementUtility", hooks);
    xgs::Application::SetFrameTicksHook(&CountFrameTicks);
    AchievementUtility::SetFlagLookup(&FlagInCurrentTable);
}

void UninstallAchievementService() {
    // Empty hooks replace the create and destroy pair. With the lookup null as well, a late
    // refusal finds no flag to clear.
    xgs::Application::SetManagerHooks("AchievementUtility", {});
    xgs::Application::SetFrameTicksHook(nullptr);
    AchievementUtility::SetFlagLookup(nullptr);
}
