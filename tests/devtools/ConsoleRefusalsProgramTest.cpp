// Every console command that takes arguments, given one value out of range
// or unknown in the program on its sample data (the soldier batch, the game
// flow, the UI system and the online facade plugged in): the line fails and
// says why in a line of its own, followed by the command's usage. The table
// covers every registered command with arguments but those whose every
// value is accepted. Headless on the null GPU backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GameFlowProgramRig.h"
#include "base/text/Utf.h"
#include "framework/debug/DebugSystem.h"
#include "game/soldiers/AssultSoldier.h"
#include "net/sync/NetworkStartup.h"

namespace console_refusals_program_test {

class ConsoleRefusalsProgramTest : public programgl::GameFlowProgramTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    void InstallLayers() override {
        net::InstallNetwork();
        GameFlowProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        GameFlowProgramTest::UninstallLayers();
        net::UninstallNetwork();
    }
};

// Commands whose every well-formed value is taken: free texts (names,
// notices, routines, keywords), the forms that do nothing, and a model name
// the capture tries each frame until its archive has it.
const char16_t* const kTakeAnyValue[] = {
    u"set_player_name", u"notice",          u"mainscript_room",   u"change_screenmode", u"set_aging_mode",
    u"lobby_create_room", u"lobby_query_room", u"room_query_watch", u"room_find_join",  u"store_lobby",
    u"store_room",      u"chat_say",        u"main_script",       u"lod_model_select",
};

// One line each; the lines that unload the scene come last.
const char16_t* const kRefused[] = {
    // The console core's own rows.
    u"db_toggle no_such_module", u"db_activate no_such_module 1", u"db_console_auto_pupup x",
    u"screen_rect 4 0 0 1 1", u"screen_view 4 0", u"scene_type x", u"havok_db 9", u"havok_db 9 1",
    u"umbra_wire x", u"umbra x", u"umbra_db x", u"umbra_db x 0",
    // Modes, players, objects and teams.
    u"set_mode 99", u"economy_mode x", u"build_test_scene x", u"drop_rigidbody x", u"pad_assign 2 0",
    u"difficulty 99", u"object NoSuch.tpo 0 0 0 0", u"object NoSuch.tpo", u"set_player_soldier 0 9",
    u"set_player_count 3", u"player 0 0 0 x", u"friend NoSuch.tpo 0 0 0 0", u"friend NoSuch.tpo",
    u"friend_squad NoSuch.tpo NoSuch.tpo 2 0 0 0 0", u"enemy NoSuch.tpo 0 0 0 0", u"enemy NoSuch.tpo",
    u"enemy_group NoSuch.tpo 0 0 0 0 3", u"enemy_group NoSuch.tpo 3", u"vehicle NoSuch.tpo",
    u"vehicle NoSuch.tpo 0 0 0 0", u"set_generator 0 NoSuch.tpo 0 1 1", u"delete_team_object 9",
    u"set_weapon 0 0 NoSuchWeapon", u"set_player_control 9", u"object_team 9", u"object_action x",
    u"set_object_path NoSuchRoute",
    // Cameras.
    u"ghost_camera 9", u"stereo_camera 9", u"free_camera 5 0", u"free_camera_pause 9 0", u"next_camera 9",
    u"camera_get 9", u"camera_set 9 0 0 0", u"camera_set 9 0 0 0 0 0 0", u"light_color x 0 0",
    u"light_vector x 0 0", u"camera_rot_set 9 0 0 0", u"camera_set_filter_type 9 0", u"cubemap_mode_set x",
    // Map objects, missions, sound.
    u"map_obj_break bogus", u"map_obj_break bogus a", u"map_obj_break bogus a b", u"map_obj_break_show x",
    u"map_originalcolor_mode x", u"mission NoSuch", u"before NoSuch", u"set_mission_no -1",
    u"set_mission_clear x 0 0", u"bgm NoSuchCue", u"cross_fade_bgm NoSuchCue 10", u"stop_bgm x",
    u"preset_se NoSuchPreset", u"preset_se NoSuchPreset 0 0 0", u"se NoSuchCue", u"se SE_Decide 5",
    u"voice NoSuchCue",
    // UI, game data, talk, tests, languages.
    u"ui_create no_such_factory", u"ui_menu_bars NoSuchKey", u"ui_menu_bars VexMenu_TitleBar 99",
    u"ui_text_window NoSuchKey", u"ui_options 2", u"lod_mode_type 99",
    u"lod_mode_bg_color x 0 0 0", u"drop_item -1", u"set_armor_count -1", u"set_lod_distance_scale chara x",
    u"set_effect_level bogus", u"unlock_weapon x", u"achievement_weapon_unlock x", u"disp_talk_id 99",
    u"talk_idx 99 0", u"talk 99 NoSuch", u"talk_condition x", u"talk_progress x", u"talk_pause x",
    u"set_host x", u"weapon_condition 5", u"setachievement_value NoSuch 1", u"FuncPF x", u"AllocTrace x",
    u"test_job_queue 5000", u"save_test 99", u"set_saveload_error x", u"debug3dmessage_mode 5",
    u"debug3dmessage_filter_int 0 9", u"debug3dmessage_filter_str a 9", u"add_content x",
    u"movie_test app:/Menu/NoSuch.mp4", u"loading_tips -1", u"ending_test x", u"staffroll_test x",
    u"change_language XX", u"change_voice_language XX", u"set_fps 0",
    // Online.
    u"lobby_script_call NoSuchClass", u"lobby_join_room 99", u"room_add_parameter key value",
    u"network_new_status x", u"network_ctrl_obj NoSuch.tpo 0 0 0 0 0", u"network_enemy NoSuch.tpo 0 0 0 0",
    u"network_generator 0 NoSuch.tpo 0 1 1", u"network_vehicle NoSuch.tpo 0 0 0 0",
    u"frame_picture ../out.ppm", u"frame_picture shot.ppm 0",
    u"network_setting x 0", u"network_obj_trace 0", u"network_hit -1 1 50", u"pad_script NoSuch.pad",
    u"game_batch NoSuch.bat", u"store_invite bogus", u"store_room_kick 99", u"store_room_param a b",
    u"store_room_chat hello", u"room_ready x", u"chat_phrase 99 0 0", u"chat_wait -1", u"chat_wait 1 -1",
    u"chat_log -1", u"enemy_kill_all -1", u"network_arm NoSuch.tpo", u"mission_batch NoSuch.bat",
    u"mission_batch NoSuch.bat -1", u"mission_batch NoSuch.bat 0 99999",
    u"chat_type a-text-of-thirty-three-characters", u"chat_type hi maybe", u"key_script NoSuch.keys",
    // Maps and the capture scene, which end the scene before they load.
    u"lod_mode_set 1 NoSuch.rab NoSuch env.dds 1", u"lod_mode_set x", u"map NoSuch clear", u"Map NoSuch clear",
    u"map_no_camera NoSuch clear", u"MapPreview x", u"map_preview x", u"MapPreview_NoCollision x",
};

std::u16string FirstWord(const std::u16string& line) { return line.substr(0, line.find(u' ')); }

TEST_F(ConsoleRefusalsProgramTest, EachRefusedLineSaysWhyAndGivesTheUsage) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return programgl::LiveOf<AssultSoldier>(*scene).size() == 1; }, 100, 2));
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);

    // The table covers every command that takes arguments.
    std::set<std::u16string> listed;
    for (const char16_t* line : kRefused) listed.insert(FirstWord(line));
    for (const char16_t* name : kTakeAnyValue) listed.insert(name);
    for (const xgs::debug::Command* command : console->AllCommands()) {
        if (command->argTypes.Empty()) continue;
        EXPECT_TRUE(listed.count(command->name)) << tpk::text::Utf16ToUtf8(command->name) << " is in no row";
    }

    for (const char16_t* text : kRefused) {
        const std::u16string line = text;
        const std::string shown = tpk::text::Utf16ToUtf8(line);
        SCOPED_TRACE(shown);
        testsupport::TraceCapture trace;
        EXPECT_FALSE(console->ExecuteLine(line));
        // A line of the command's own saying why ("name: ...", "name : ...",
        // "name( ... )"), and the usage.
        const std::string name = tpk::text::Utf16ToUtf8(FirstWord(line));
        bool reason = false, usage = false;
        for (const std::string& traced : trace.Lines()) {
            if (traced.rfind("usage: " + name, 0) == 0) usage = true;
            for (const char* separator : {": ", " : ", "( "})
                if (traced.rfind(name + separator, 0) == 0) reason = true;
        }
        EXPECT_TRUE(reason && usage) << testing::PrintToString(trace.Lines());
        Frames(*m_app, 1, 1);
    }
}

}  // namespace console_refusals_program_test
