/*
 * Carries out console rows on the game's managers and on the current object. A handler checks its
 * arguments, then looks up the manager or object it needs, and only then makes its change and
 * traces it; the returned bool tells the caller whether the row worked. The clear-mark row has a
 * parsing path of its own: lists are split into tokens, tokens become ranges, and ranges are cut
 * to the table sizes before they serve as indices. The script restart depends on its order: abort
 * the contexts, reset the system, build, run.
 */
#include "devtools/console/FlowCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/MainScript.h"
#include "flow/host/MainScriptBindings.h"
#include "framework/input/ControllerManager.h"
#include "framework/scene/System.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "script/mission/MissionMgr.h"
#include "script/mission/MissionNatives.h"

using xgs::debug::CommandArgs;

namespace db {

namespace {

// The current object as a game object; null (traced) when there is none,
// it is gone, or it is no game object.
LockedGameObject CurrentGameObject(const char* row) {
    // The row name only prefixes the trace, so callers need no message of their own and just test
    // the object for null.
    LockedGameObject current = LockGameObject(CurrentObject());
    if (!current.object) tpk::DebugPrint("%s: no current game object\n", row);
    return current;
}

// Blank, tab, carriage return and line feed are the only characters that Trim strips.
bool IsTrimmed(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Narrows the view from both ends without copying, so the result still points into the caller's
// text. A text of blanks alone becomes empty.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// Leading decimal digits (what follows them is ignored); false without one.
// Values beyond the int range stay at its top.
bool ReadDigits(std::u16string_view piece, int32_t* value) {
    // Blanks before the digits would otherwise stop the loop at once and make " 7" count as having
    // no digit.
    piece = Trim(piece);
    int64_t n = 0;
    size_t digits = 0;
    while (digits < piece.size() && piece[digits] >= u'0' && piece[digits] <= u'9') {
        // Clamping at each digit keeps n at or below INT32_MAX, so the next n * 10 + 9 fits easily
        // in 64 bits however long the number is. "99999999999" therefore ends as 2147483647.
        n = std::min<int64_t>(n * 10 + (piece[digits] - u'0'), INT32_MAX);
        ++digits;
    }
    // The digit count, not the value, decides success, so "0" is accepted while "" and "x5" fail
    // with the output untouched. "12x" gives 12.
    if (digits == 0) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

// The pieces of a text split at every separator, empty pieces kept.
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
    // The pieces are views into the given text and are valid only as long as it is. N separators
    // give N + 1 pieces: "1,,4" becomes "1", "" and "4", and an empty text gives one empty piece.
    std::vector<std::u16string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::u16string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// An inclusive range of table values. The defaults, 0 to -1, describe an empty one.
struct ClearRange {
    int32_t first = 0;
    int32_t last = -1;
};

// Every token of a list as a range; false (refused with the token) when one
// is neither a number nor a range.
bool ParseClearList(const char16_t* text, std::vector<ClearRange>* out) {
    // A null argument is read as an empty list. That is refused too, because splitting it still
    // yields one empty token without a digit.
    const std::u16string_view list = text ? std::u16string_view(text) : std::u16string_view();
    for (std::u16string_view token : Split(list, u',')) {
        ClearRange range;
        // Ranges read before a bad token stay in the output, so a caller has to drop the list when
        // this fails.
        if (!ParseClearRange(token, &range.first, &range.last))
            return RefuseRow(u"'" + std::u16string(Trim(token)) + u"' is no number or range A-B");
        out->push_back(range);
    }
    return true;
}

}  // namespace

// "5" gives 5 to 5 and "3-7" gives 3 to 7. The dash is only a separator, so "-5" splits into ""
// and "5" and fails on the empty piece. A reversed "7-3" is accepted here and simply covers
// nothing when it is walked. The first output may already be written when the second piece fails.
bool ParseClearRange(std::u16string_view token, int32_t* first, int32_t* last) {
    const std::vector<std::u16string_view> pieces = Split(Trim(token), u'-');
    if (pieces.size() == 1) {
        if (!ReadDigits(pieces[0], first)) return false;
        *last = *first;
        return true;
    }
    return pieces.size() == 2 && ReadDigits(pieces[0], first) && ReadDigits(pieces[1], last);
}

bool EconomyMode(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    // Any nonzero argument is stored as exactly 1, so -5 and 2 both switch the mode on.
    GetMissionGlobals().economyMode = args[0].i != 0 ? 1 : 0;
    tpk::DebugPrint("economy_mode: %s\n", args[0].i != 0 ? "on" : "off");
    return true;
}

bool ResetPadAssign(const CommandArgs&) {
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    if (!controllers) {
        tpk::DebugPrint("reset_pad_assign: no controller manager\n");
        return false;
    }
    controllers->ResetAssignments();
    tpk::DebugPrint("reset_pad_assign: player 0 on pad 0, player 1 on pad 1\n");
    return true;
}

bool PadAssign(const CommandArgs& args) {
    if (args.Count() < 2) return false;
    if (!ArgumentInRange(args[0].i, 0, 1, u"player")) return false;
    // Only the upper end is refused here, since negative pads are valid and mean unbinding.
    if (args[1].i > 3) return RefuseRow(tpk::FormatWideString(u"pad %d is above 3", args[1].i));
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    if (!controllers) {
        tpk::DebugPrint("pad_assign: no controller manager\n");
        return false;
    }
    // Every negative pad means "none"; one value keeps the UI's record plain.
    const int32_t pad = std::max(args[1].i, -1);
    // The player is known to be 0 or 1 and the pad -1 to 3 at this point; an argument of -7
    // arrives as -1.
    controllers->AssignPlayerDevice(args[0].i, pad);
    if (pad < 0) tpk::DebugPrint("pad_assign: player %d unbound\n", args[0].i);
    else tpk::DebugPrint("pad_assign: player %d on pad %d\n", args[0].i, pad);
    return true;
}

bool DeleteTeamObject(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    // The team index is checked before the manager sees it, because both calls below take it as it
    // is.
    if (!ArgumentInRange(args[0].i, 0, TeamManager::kTeamCount - 1, u"team")) return false;
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) {
        tpk::DebugPrint("delete_team_object: no team manager\n");
        return false;
    }
    // The count is taken before the removal, as it is the number the trace reports as removed.
    const size_t count = teams->GetObjectCount(args[0].i);
    teams->RemoveTeamObjects(args[0].i);
    tpk::DebugPrint("delete_team_object: %zu objects of team %d removed\n", count, args[0].i);
    return true;
}

bool SetInvincible(const CommandArgs&) {
    const LockedGameObject current = CurrentGameObject("set_invincible");
    if (!current.object) return false;
    // The flag is or-ed in, which leaves the object's other flags as they are and makes a repeated
    // command harmless. This row has no way to take it off again.
    current.object->flags |= GameObjectFlags::Invulnerable;
    tpk::DebugPrint("set_invincible: the current object (team %d) takes only forced damage\n",
                    current.object->GetTeam());
    return true;
}

bool SetObjectPath(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    const char16_t* name = args[0].text ? args[0].text : u"";
    const LockedGameObject current = CurrentGameObject("set_object_path");
    if (!current.object) return false;
    MissionMgr* missions = MissionMgr::GetInstance();
    // Without a mission manager the route stays empty, so that case ends in the same refusal as an
    // unknown name.
    const rmpa::Route route = missions ? missions->GetMaps().FindRoute(name) : rmpa::Route();
    if (!route) {
        tpk::DebugPrint(u"ObjectPath( パスグループが見つからない。 %ls )\n", name);
        return RefuseRow(std::u16string(u"the mission's map data has no route ") + name);
    }
    // A follower keeps its leader and gets no route explorer, yet the row counts as a success. The
    // route was looked up first, so a wrong name fails for followers too.
    if (current.object->GetFormationLeader()) {
        tpk::DebugPrint(u"set_object_path: the current object follows its leader, not route %ls\n", name);
        return true;
    }
    CreateMeshRouteExplorer(current.object, route);
    tpk::DebugPrint(u"set_object_path: the current object walks route %ls (%d points)\n", name, route.PointCount());
    return true;
}

bool Before(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    // A name of "M01" gives "app:/Mission/M01/before.bvm". The name goes into the path unchecked,
    // and the existence test below catches a wrong one.
    const std::u16string path = u"app:/Mission/" + std::u16string(args[0].text ? args[0].text : u"") + u"/before.bvm";
    MissionMgr* missions = MissionMgr::GetInstance();
    if (!missions) {
        tpk::DebugPrint("before: no mission manager\n");
        return false;
    }
    // A missing script would leave a mission that never runs while the
    // line reported success.
    if (!tpk::fs::FileExists(tpk::fs::PathKey(path.c_str()).Text())) {
        tpk::DebugPrint(u"before: no %ls\n", path.c_str());
        return false;
    }
    missions->CreateMission(path.c_str());
    tpk::DebugPrint(u"before: %ls started\n", path.c_str());
    return true;
}

bool SetMissionClear(const CommandArgs& args) {
    if (args.Count() < 3) return false;
    // Every list is read before any bit changes: a typing error leaves the
    // table as it was rather than half marked.
    std::vector<ClearRange> lists[3];
    for (int i = 0; i < 3; ++i)
        if (!ParseClearList(args[static_cast<size_t>(i)].text, &lists[i])) return false;
    // The manager is looked up after parsing, so a malformed list is reported as such even when
    // there is no game data.
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) {
        tpk::DebugPrint("set_mission_clear: no game data\n");
        return false;
    }
    // Exclusive upper bounds in the order of the lists: classes, difficulties, missions. Taking
    // the smaller of the loaded count and the ProgressBlock size keeps the indices inside both.
    const int32_t limits[3] = {std::min(data->GetTable().GetSoldierCount(), ProgressBlock::kSoldiers),
                               GameDataLink::kInferno + 1,
                               std::min(data->GetMissionCount(), ProgressBlock::kMissions)};
    // Values outside a table are skipped, so each range is walked inside it.
    const auto walk = [&limits](const ClearRange& range, int list, auto&& body) {
        // With a limit of 5, a range of 3-99 visits 3 and 4. Cutting the end to the limit also
        // keeps the counter from running past INT32_MAX when a number was clamped there.
        for (int32_t v = std::max(range.first, 0); v <= std::min(range.last, limits[list] - 1); ++v) body(v);
    };
    int32_t changed = 0;
    for (const ClearRange& classes : lists[0])
        walk(classes, 0, [&](int32_t soldier) {
            for (const ClearRange& difficulties : lists[1])
                walk(difficulties, 1, [&](int32_t difficulty) {
                    for (const ClearRange& missions : lists[2])
                        walk(missions, 2, [&](int32_t mission) {
                            uint8_t& clear = data->Progress().clears[soldier][mission];
                            // Each difficulty owns one bit of the mission's byte: difficulty 3 is
                            // 1 << 3, or 8.
                            const auto bit = static_cast<uint8_t>(1u << difficulty);
                            // Only bits that were clear are counted, so overlapping ranges such as
                            // "1-3,2" count a mark once, and repeating the command reports 0.
                            if (!(clear & bit)) ++changed;
                            clear |= bit;
                        });
                });
        });
    tpk::DebugPrint("set_mission_clear: %d clear marks set\n", changed);
    return true;
}

bool MainScriptRestart(const CommandArgs& args) {
    MainScript* host = MainScript::GetInstance();
    if (!host) {
        tpk::DebugPrint("main_script: no game-flow script host\n");
        return false;
    }
    // The && binds tighter than the ?:, so the argument is touched only when there is one. No
    // argument and a null text both give the empty routine.
    const std::u16string routine = !args.Empty() && args[0].text ? args[0].text : u"";
    // Running contexts are aborted before the reset and the rebuild, so none of them is still
    // executing the script that Load is about to replace.
    host->GetEngine().GetContextManager().AbortAll();
    RunSystemReset();
    // The reset leaves the streaming pause count at 0, and this console
    // takes no pause of its own around a command, so none is given back here.
    const bool built = host->Load(MainScript::kScriptPath);
    // This tests for a missing argument, not an empty routine: a routine given as an empty text
    // leaves the clear colour alone.
    if (args.Empty()) {
        if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
            float* clear = scene->GetUmbraCallback().clearColor;
            clear[0] = clear[1] = clear[2] = clear[3] = 0.0f;
        }
    }
    host->Run(routine.c_str());
    // The build result is judged only here, after the colour change and the Run call, so it
    // affects just the trace and the returned value.
    if (!built) {
        tpk::DebugPrint("main_script: the game-flow script did not build; nothing runs\n");
        return false;
    }
    tpk::DebugPrint(u"main_script: %ls built again, main() started (routine \"%ls\")\n", MainScript::kScriptPath,
                    routine.c_str());
    return true;
}

bool StartOnlineMain() {
    MainScript* host = MainScript::GetInstance();
    // A missing host and a missing entry point share one trace. Unlike the restart above, nothing
    // is aborted or reset first.
    if (!host || !host->RunEntry("int OnlineMain()")) {
        tpk::DebugPrint("online_play: the game-flow script has no OnlineMain\n");
        return false;
    }
    tpk::DebugPrint("online_play: OnlineMain() started\n");
    return true;
}

}  // namespace db
