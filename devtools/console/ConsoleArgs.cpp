/*
 * Holds the usage texts for console rows that check their arguments, and the helpers those checks
 * share. At start-up RegisterDebugConsoleCommands registers the command table and then hands the
 * debug system over to have the texts set. Later, a handler passes a typed value through a range
 * check; a value outside it goes on to the refusal helper, whose false result the handler returns
 * as its own. The texts and the checks are not linked: a range written in a usage string is only
 * prose, so a limit changed in a handler has to be changed in the table too.
 */
#include "devtools/console/ConsoleArgs.h"

#include <string>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"

namespace db {

namespace {

// Both pointers refer to string literals, which live as long as the program, so rows can be copied
// or kept without owning anything.
struct RowUsage {
    // The command's name as spelled in the command table; one entry serves all forms of that
    // command.
    const char16_t* name;
    const char16_t* usage;
};

// The usages of the rows that check their arguments, each form of a row
// separated by " | ".
const RowUsage kUsages[] = {
    {u"set_mode", u"set_mode MODE(0 to the game data's modes - 1)"},
    {u"difficulty", u"difficulty LEVEL(0 Easy to 4 Inferno)"},
    {u"set_mission_no", u"set_mission_no MISSION(0 to the mission table's missions - 1)"},
    {u"mission", u"mission NAME (app:/Mission/NAME/mission.bvm)"},
    {u"set_player_soldier", u"set_player_soldier PLAYER(0-1) SOLDIER(0 to the soldier entries - 1)"},
    {u"set_player_count", u"set_player_count COUNT(1-2)"},
    {u"set_weapon", u"set_weapon PLAYER(0-1) SLOT(0-3) WEAPON"},
    {u"set_player_control", u"set_player_control PLAYER(0-1)"},
    {u"object_team", u"object_team TEAM(0-6)"},
    {u"weapon_condition", u"weapon_condition 0|1"},
    {u"save_test", u"save_test TEST(0-9, 11, 12)"},
    {u"lod_mode_type", u"lod_mode_type MODE(0-4: front, left, right, back, above)"},
    {u"loading_tips", u"loading_tips TIP(1 to the sample's tips)"},
    {u"ui_menu_bars", u"ui_menu_bars | ui_menu_bars TITLE_KEY | ui_menu_bars TITLE_KEY TYPE(0-11)"},
    {u"lobby_script_call", u"lobby_script_call CLASS (of app:/NETWORK/NETWORK.AS)"},
    {u"economy_mode", u"economy_mode ON (0 off, any other number on)"},
    {u"reset_pad_assign", u"reset_pad_assign"},
    {u"pad_assign", u"pad_assign PLAYER(0-1) PAD(0-3, negative unbinds)"},
    {u"delete_team_object", u"delete_team_object TEAM(0-6)"},
    {u"set_invincible", u"set_invincible"},
    {u"set_object_path", u"set_object_path ROUTE"},
    {u"ghost_camera", u"ghost_camera SLOT(0-3)"},
    {u"stereo_camera", u"stereo_camera SLOT(0-3)"},
    {u"next_camera", u"next_camera SLOT(0-3)"},
    {u"before", u"before MISSION"},
    {u"set_mission_clear",
     u"set_mission_clear CLASSES DIFFICULTIES MISSIONS (each a comma list of N or A-B, e.g. 0-3 0,4 0-9)"},
    {u"bgm", u"bgm CUE"},
    {u"cross_fade_bgm", u"cross_fade_bgm CUE FRAMES(0 or less: at once)"},
    {u"stop_bgm", u"stop_bgm FRAMES(0 or less: at once)"},
    {u"preset_se", u"preset_se PRESET | preset_se PRESET X Y Z"},
    {u"se", u"se CUE | se CUE PITCH(0-2)"},
    {u"stop_se", u"stop_se"},
    {u"voice", u"voice CUE"},
    {u"main_script", u"main_script | main_script ROUTINE"},
    {u"camera_get", u"camera_get | camera_get SLOT(0-3)"},
    {u"camera_rot_set", u"camera_rot_set SLOT(0-3) PITCH YAW ROLL (degrees; slot 0's camera turns)"},
    {u"camera_set_filter_type", u"camera_set_filter_type SLOT(0-3) FILTER(0 or more)"},
    {u"cubemap_mode_set", u"cubemap_mode_set ON (0 off, any other number on)"},
    {u"drop_item", u"drop_item AMOUNT(0 or more; an item for each 0.947)"},
    {u"set_armor_count", u"set_armor_count COUNT(0 or more)"},
    {u"set_lod_distance_scale", u"set_lod_distance_scale chara|KIND SCALE (chara: the characters, any other kind: the map)"},
    {u"set_effect_level", u"set_effect_level high|middle|low"},
    {u"unlock_weapon", u"unlock_weapon | unlock_weapon LEVEL"},
    {u"achievement_weapon_unlock", u"achievement_weapon_unlock PERCENT"},
    {u"set_host", u"set_host ON (0 off, any other number on)"},
    {u"test_job_queue", u"test_job_queue COUNT(at most 1024; below 1 queues nothing)"},
    {u"debug3dmessage_mode", u"debug3dmessage_mode MODE(0-1)"},
    {u"debug3dmessage_filter_int", u"debug3dmessage_filter_int VALUE SELECTOR(0-2)"},
    {u"debug3dmessage_filter_str", u"debug3dmessage_filter_str TEXT SELECTOR(0-2)"},
    {u"change_language", u"change_language | change_language JP|EN|CN"},
    {u"change_voice_language", u"change_voice_language | change_voice_language JP|EN"},
    {u"set_fps", u"set_fps | set_fps RATE(1-1000)"},
    {u"build_test_scene", u"build_test_scene | build_test_scene SEED"},
    {u"ui_options", u"ui_options | ui_options PLAYER(0-1)"},
    {u"notice", u"notice TEXT"},
    {u"store_invite", u"store_invite LOBBY_ID"},
};

}  // namespace

// Runs after the command rows are registered, once per table entry.
void RegisterConsoleUsages(xgs::debug::System& system) {
    for (const RowUsage& row : kUsages) system.SetUsage(row.name, row.usage);
}

// Refuse is static, so no system pointer is needed here. Helpers that return a pointer call this
// for its trace alone and then return null themselves.
bool RefuseRow(const std::u16string& why) { return xgs::debug::System::Refuse(why); }

// Both bounds are inclusive. With a high bound of count - 1 and a count of 0, the range is 0 to -1
// and every value is refused. Passing INT32_MAX as high, as enemy_kill_all does, leaves only the
// lower bound in effect.
bool ArgumentInRange(int32_t value, int32_t low, int32_t high, const char16_t* what) {
    if (value >= low && value <= high) return true;
    // For slot 4 with bounds 0 and 3 the reason reads "slot 4 is outside 0 to 3".
    return RefuseRow(tpk::FormatWideString(u"%ls %d is outside %d to %d", what, value, low, high));
}

// Takes the slot signed, so handlers must call it before casting to uint32_t: -1 is refused here,
// but after the cast it would be 4294967295.
bool SlotInRange(int32_t slot) { return ArgumentInRange(slot, 0, 3, u"slot"); }

}  // namespace db
