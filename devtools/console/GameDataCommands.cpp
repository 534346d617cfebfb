// The console commands over the game data: the game mode, the difficulty and
// the current mission. Each fails without a game data manager.
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/gamedata/GameDataMgr.h"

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

}  // namespace db
