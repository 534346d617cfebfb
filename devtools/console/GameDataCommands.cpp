// The console commands over the game data: the game mode, the difficulty,
// the current mission and the players' loadouts. Each fails without a game
// data manager.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/text/DebugPrint.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SaveDataJobs.h"
#include "script/mission/MissionMgr.h"

namespace db {

bool SetMode(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Empty() || args[0].i < 0 || args[0].i >= data->GetModeCount()) return false;
    return data->SetMode(args[0].i);
}

bool Difficulty(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Empty() || args[0].i < 0 || args[0].i > GameDataLink::kInferno) return false;
    data->SetDifficulty(args[0].i);
    return true;
}

bool SetMissionNo(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Empty() || args[0].i < 0 || args[0].i >= data->GetMissionCount()) return false;
    data->SetMissionIndex(args[0].i);
    return true;
}

bool Mission(const xgs::debug::CommandArgs& args) {
    const char16_t* name = !args.Empty() && args[0].text ? args[0].text : u"";
    const std::u16string path = std::u16string(u"app:/Mission/") + name + u"/mission.bvm";
    GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t index = data ? std::max(data->FindMission(name), 0) : 0;
    if (data) data->SetMissionIndex(index);
    tpk::DebugPrint(u"%ls:%d/%d\n", path.c_str(), index, data ? data->GetMissionCount() : 0);
    if (MissionMgr* missions = MissionMgr::GetInstance()) missions->CreateMission(path.c_str());
    return true;
}

bool SetPlayerSoldier(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Count() < 2) return false;
    return data->SelectSoldier(args[0].i, args[1].i);
}

bool SetPlayerCount(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Empty() || (args[0].i != 1 && args[0].i != 2)) return false;
    data->SetLocalPlayerCount(args[0].i);
    return true;
}

bool SetWeapon(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Count() < 3) return false;
    const int32_t weapon = data->FindWeapon(args[2].text);
    if (weapon == -1) {
        tpk::DebugPrint(u"武器が見つからない。(%ls)\n", args[2].text ? args[2].text : u"");
        return false;
    }
    return data->EquipWeapon(args[0].i, args[1].i, weapon);
}

bool AchievementResult(const xgs::debug::CommandArgs& args) {
    (void)args;
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->Achievements().DumpLog();
    return true;
}

bool SetAchievementValue(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || args.Count() < 2) return true;
    AchievementVariableEntry* variable = data->Achievements().FindVariable(args[0].text);
    if (!variable || (variable->kind != 0 && variable->kind != 1)) return true;
    if (variable->kind == 0) {
        // Truncated toward zero; a value no int32 holds is clamped.
        const float value = args[1].f;
        variable->intValue = std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp(value, -2147483648.0f, 2147483520.0f));
    } else {
        variable->floatValue = args[1].f;
    }
    data->Achievements().CheckVariable(*variable);
    return true;
}

bool SaveTest(const xgs::debug::CommandArgs& args) { return !args.Empty() && RunSaveTest(args[0].i); }

}  // namespace db
