// The console commands over the game data: the game mode, the difficulty,
// the current mission and the players' loadouts. Each fails without a game
// data manager.
#include "base/text/DebugPrint.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SaveDataJobs.h"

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

bool SaveTest(const xgs::debug::CommandArgs& args) { return !args.Empty() && RunSaveTest(args[0].i); }

}  // namespace db
