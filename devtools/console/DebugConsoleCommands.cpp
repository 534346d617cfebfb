#include "devtools/console/DebugConsoleCommands.h"

#include <algorithm>
#include <cmath>

#include "base/fs/FileBufferCache.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "base/text/TextConvert.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/FlowCommands.h"
#include "devtools/console/GameDataCommands.h"
#include "devtools/console/LodCommands.h"
#include "devtools/console/MapCommands.h"
#include "devtools/console/NetworkCommands.h"
#include "devtools/console/PadScript.h"
#include "devtools/console/KeyScript.h"
#include "devtools/console/ChatCommands.h"
#include "devtools/console/DamageCommands.h"
#include "devtools/console/FramePicture.h"
#include "devtools/console/RoomCommands.h"
#include "devtools/console/ParticleTestCommand.h"
#include "devtools/console/SettingsCommands.h"
#include "devtools/console/SoundCommands.h"
#include "devtools/console/StoreCommands.h"
#include "devtools/console/ScreenTestCommands.h"
#include "devtools/console/UiCommands.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "framework/app/Application.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/objects/GameObjectMessage.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/cameras/CameraMessage.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "game/objects/TalkManager.h"
#include "game/objects/TeamManager.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/objects/cameras/SoldierHudHook.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "game/vehicles/VehicleBase.h"
#include "net/sync/Network.h"
#include "net/sync/ObjectRegistration.h"

namespace mt = tpk::mt;
using xgs::debug::CommandArgs;
using xgs::debug::kArgEnd;
using xgs::debug::kArgFloat;
using xgs::debug::kArgInt;
using xgs::debug::kArgString;

namespace {

constexpr int32_t T = kArgString;
constexpr int32_t I = kArgInt;
constexpr int32_t F = kArgFloat;
constexpr int32_t E = kArgEnd;

// One form of a command. A null handler marks a command whose subsystem is
// not built yet: its row keeps its place in the order and is skipped.
struct CommandRow {
    const char16_t* name;
    xgs::debug::CommandHandler handler;
    int32_t types[xgs::debug::kMaxCommandArgs];
};

// The command table in registration order (forms of one command in their
// order). Rows with a null handler are registered by their subsystems'
// work when it lands.
const CommandRow kCommands[] = {
    {u"set_mode", &db::SetMode, {I, E}},
    {u"economy_mode", &db::EconomyMode, {I, E}},
    {u"build_test_scene", &db::BuildTestScene, {E}},
    {u"build_test_scene", &db::BuildTestScene, {I, E}},
    {u"build_vehicle_test_scene", &db::BuildVehicleTestScene, {E}},
    {u"drop_rigidbody", &db::DropRigidBody, {I, E}},
    {u"world_test", &db::WorldTest, {E}},
    {u"reset_pad_assign", &db::ResetPadAssign, {E}},
    {u"pad_assign", &db::PadAssign, {I, I, E}},
    {u"difficulty", &db::Difficulty, {I, E}},
    {u"object", &db::SpawnObject, {T, F, F, F, F, E}},
    {u"object", &db::SpawnObject, {T, E}},
    {u"set_player_soldier", &db::SetPlayerSoldier, {I, I, E}},
    {u"set_player_count", &db::SetPlayerCount, {I, E}},
    {u"weapon_reload", &db::WeaponReload, {E}},
    {u"player", &db::Player, {F, F, F, F, E}},
    {u"player", &db::Player, {E}},
    {u"friend", &db::SpawnFriend, {T, F, F, F, F, E}},
    {u"friend", &db::SpawnFriend, {T, E}},
    {u"friend_squad", &db::SpawnFriendSquad, {T, T, I, F, F, F, F}},
    {u"enemy", &db::SpawnEnemy, {T, F, F, F, F, E}},
    {u"enemy", &db::SpawnEnemy, {T, E}},
    {u"enemy_group", &db::SpawnEnemyGroup, {T, F, F, F, F, I, E}},
    {u"enemy_group", &db::SpawnEnemyGroup, {T, I, E}},
    {u"vehicle", &db::SpawnVehicle, {T, E}},
    {u"vehicle", &db::SpawnVehicle, {T, F, F, F, F, E}},
    {u"set_generator", &db::SetGenerator, {I, T, I, I, I, E}},
    {u"delete_team_object", &db::DeleteTeamObject, {I, E}},
    {u"set_weapon", &db::SetWeapon, {I, I, T, E}},
    {u"set_invincible", &db::SetInvincible, {E}},
    {u"set_player_control", &db::SetPlayerControl, {I, E}},
    {u"object_team", &db::ObjectTeam, {I, E}},
    {u"object_action", &db::ObjectAction, {I, E}},
    {u"set_object_path", &db::SetObjectPath, {T, E}},
    {u"make_ground", &db::MakeGround, {E}},
    {u"particle_test", &db::ParticleTest, {E}},
    {u"ghost_camera", &db::GhostCamera, {I, E}},
    {u"stereo_camera", &db::StereoCamera, {I, E}},
    {u"free_camera", &db::FreeCamera, {I, I, E}},
    // Our own: runs or pauses the scene as the free camera's Start button
    // does, for batch files and keyboards without a pad.
    {u"free_camera_pause", &db::FreeCameraPause, {I, I, E}},
    {u"next_camera", &db::NextCamera, {I, E}},
    {u"Map", &db::LoadMapCommand, {T, T, E}},
    {u"MapPreview", &db::MapPreview, {T, E}},
    {u"MapPreview_NoCollision", &db::MapPreviewNoCollision, {T, E}},
    {u"map", &db::LoadMapCommand, {T, T, E}},
    {u"map_preview", &db::MapPreview, {T, E}},
    {u"map_no_camera", &db::MapNoCamera, {T, T, E}},
    {u"map_obj_break", &db::MapObjBreak, {E}},
    {u"map_obj_break", &db::MapObjBreak, {T, E}},
    {u"map_obj_break", &db::MapObjBreak, {T, T, E}},
    {u"map_obj_break", &db::MapObjBreak, {T, T, T, E}},
    {u"map_obj_break_show", &db::MapObjBreakShow, {I, E}},
    {u"map_hup", &db::MapHup, {E}},
    {u"map_originalcolor_mode", &db::IgnoreCommand, {I, E}},
    {u"free_map_resource", &db::FreeMapResource, {E}},
    {u"free_all_resource", &db::FreeAllResource, {E}},
    {u"mission", &db::Mission, {T, E}},
    {u"before", &db::Before, {T, E}},
    {u"set_mission_no", &db::SetMissionNo, {I, E}},
    {u"set_mission_clear", &db::SetMissionClear, {T, T, T, E}},
    {u"bgm", &db::Bgm, {T, E}},
    {u"cross_fade_bgm", &db::CrossFadeBgm, {T, I, E}},
    {u"stop_bgm", &db::StopBgm, {I, E}},
    {u"preset_se", &db::PresetSe, {T, E}},
    {u"preset_se", &db::PresetSe, {T, F, F, F, E}},
    {u"se", &db::Se, {T, E}},
    {u"se", &db::Se, {T, F, E}},
    {u"stop_se", &db::StopSe, {E}},
    {u"voice", &db::Voice, {T, E}},
    {u"main_script", &db::MainScriptRestart, {E}},
    {u"main_script", &db::MainScriptRestart, {T, E}},
    {u"ui_message", &db::UiMessage, {E}},
    {u"ui_mission_failed_dialog", &db::UiMissionFailedDialog, {E}},
    {u"ui_delete_all", &db::UiDeleteAll, {E}},
    // Our own: a UI object by its factory name.
    {u"ui_create", &db::UiCreate, {T, E}},
    // Our own: the menu bars with a title key and a description type.
    {u"ui_menu_bars", &db::UiMenuBars, {E}},
    {u"ui_menu_bars", &db::UiMenuBars, {T, E}},
    {u"ui_menu_bars", &db::UiMenuBars, {T, I, E}},
    // Our own: a long text in a window with its scroll indicator.
    {u"ui_text_window", &db::UiTextWindowCommand, {E}},
    {u"ui_text_window", &db::UiTextWindowCommand, {T, E}},
    // Our own: the developer's menu of three buttons.
    {u"ui_cursor_test", &db::UiCursorTest, {E}},
    {u"ui_softkeyboard", &db::UiSoftkeyboard, {E}},
    // Our own: the create-room screen ("ui online_createroom", whose name
    // the console would split at its blank).
    {u"ui_create_room", &db::UiCreateRoom, {E}},
    // Our own: the online lobby with its room list, over the online layer.
    {u"ui_online_lobby", &db::UiOnlineLobby, {E}},
    // Our own: the player options panel with its menu bars.
    {u"ui_options", &db::UiOptions, {E}},
    {u"ui_options", &db::UiOptions, {I, E}},
    // Our own: a notice line until the room chat posts them.
    {u"notice", &db::Notice, {T, E}},
    {u"ui_system_options", &db::UiSystemOptions, {E}},
    {u"camera_get", &db::CameraGet, {E}},
    {u"camera_get", &db::CameraGet, {I, E}},
    {u"camera_set", &db::CameraSet, {I, F, F, F, E}},
    {u"camera_set", &db::CameraSet, {I, F, F, F, F, F, F}},
    {u"light_color", &db::IgnoreCommand, {F, F, F, E}},
    {u"light_vector", &db::IgnoreCommand, {F, F, F, E}},
    {u"camera_rot_set", &db::CameraRotSet, {I, F, F, F, E}},
    {u"camera_set_filter_type", &db::CameraSetFilterType, {I, I, E}},
    {u"cubemap_mode_set", &db::CubeMapModeSet, {I, E}},
    {u"lod_mode_set", &db::LodModeSet, {I, T, T, T, F, E}},
    // Our own short form: leaving the capture needs no model.
    {u"lod_mode_set", &db::LodModeSet, {I, E}},
    {u"lod_model_select", &db::LodModelSelect, {T, E}},
    {u"lod_mode_type", &db::LodModeType, {I, E}},
    {u"lod_mode_bg_color", &db::LodModeBgColor, {F, F, F, F, E}},
    {u"drop_item", &db::DropItem, {F, E}},
    {u"drop_item_result", &db::DropItemResult, {E}},
    {u"set_armor_count", &db::SetArmorCount, {I, E}},
    {u"set_lod_distance_scale", &db::SetLodDistanceScale, {T, F, E}},
    {u"set_effect_level", &db::SetEffectLevel, {T, E}},
    {u"unlock_weapon", &db::UnlockWeapon, {E}},
    {u"unlock_weapon", &db::UnlockWeapon, {F, E}},
    {u"unlock_all_drop_weapon", &db::UnlockAllDropWeapon, {E}},
    {u"unlock_stage", &db::UnlockStage, {E}},
    {u"achievement_weapon_unlock", &db::AchievementWeaponUnlock, {F, E}},
    {u"weapon_status", &db::IgnoreCommand, {E}},
    {u"unlock_armor_cap", &db::UnlockArmorCap, {E}},
    {u"vehicle_setup", &db::VehicleSetup, {E}},
    // Our own: destroys the current vehicle, as its remove message does.
    {u"vehicle_destroy", &db::VehicleDestroy, {E}},
    {u"disp_talk_id", &db::DispTalkId, {I, E}},
    {u"talk_idx", &db::TalkIndex, {I, I, E}},
    {u"talk", &db::Talk, {I, T, E}},
    {u"talk_condition", &db::TalkCondition, {I, E}},
    {u"talk_progress", &db::TalkProgress, {F, E}},
    {u"talk_pause", &db::TalkPause, {I, E}},
    {u"set_host", &db::SetHost, {I, E}},
    {u"weapon_condition", &db::WeaponCondition, {I, E}},
    {u"malloc_stats", &db::IgnoreCommand, {E}},
    {u"local_mem_stat", &db::IgnoreCommand, {E}},
    {u"malloc_max", &db::IgnoreCommand, {E}},
    {u"achievement_result", &db::AchievementResult, {E}},
    {u"achievement_variable", &db::IgnoreCommand, {E}},
    {u"setachievement_value", &db::SetAchievementValue, {T, F, E}},
    {u"dlc", &db::IgnoreCommand, {E}},
    {u"FuncPF", &db::IgnoreCommand, {E}},
    {u"FuncPF", &db::IgnoreCommand, {I, E}},
    {u"AllocTrace", &db::IgnoreCommand, {I, E}},
    {u"file_load_test", &db::IgnoreCommand, {E}},
    {u"preview_mode", &db::PreviewMode, {E}},
    {u"test_job_queue", &db::TestJobQueue, {I, E}},
    {u"test_dummy_rider", &db::TestDummyRider, {E}},
    {u"save_test", &db::SaveTest, {I, E}},
    {u"set_saveload_error", &db::IgnoreCommand, {I, E}},
    {u"set_player_name", &db::SetPlayerName, {T, E}},
    {u"reset_chat_shortcut", &db::ResetChatShortcut, {E}},
    {u"debug3dmessage_mode", &db::Debug3dMessageMode, {I, E}},
    {u"debug3dmessage_filter_int", &db::Debug3dMessageFilterInt, {I, I, E}},
    {u"debug3dmessage_filter_str", &db::Debug3dMessageFilterStr, {T, I, E}},
    {u"add_content", &db::IgnoreCommand, {I, E}},
    {u"movie_test", &db::MovieTest, {E}},
    {u"movie_test", &db::MovieTest, {T, E}},
    {u"loading_tips", &db::LoadingTips, {I, E}},
    {u"ending_test", &db::EndingTest, {E}},
    {u"ending_test", &db::EndingTest, {I, E}},
    {u"staffroll_test", &db::StaffrollTest, {E}},
    {u"staffroll_test", &db::StaffrollTest, {I, E}},
    {u"online_ending_test", &db::OnlineEndingTest, {E}},
    {u"change_language", &db::ChangeLanguage, {E}},
    {u"change_language", &db::ChangeLanguage, {T, E}},
    {u"change_voice_language", &db::ChangeVoiceLanguage, {E}},
    {u"change_voice_language", &db::ChangeVoiceLanguage, {T, E}},
    {u"change_screenmode", &db::IgnoreCommand, {E}},
    {u"change_screenmode", &db::IgnoreCommand, {T, E}},
    {u"achievement_reset", &db::AchievementReset, {E}},
    {u"set_aging_mode", &db::IgnoreCommand, {T, E}},
    {u"set_fps", &db::SetFps, {E}},
    {u"set_fps", &db::SetFps, {I, E}},
    // The network console commands.
    {u"mainscript_room", &db::IgnoreCommand, {T, E}},
    {u"lobby_init", &db::LobbyInit, {E}},
    {u"lobby_script_update", &db::LobbyScriptUpdate, {E}},
    {u"lobby_script_call", &db::LobbyScriptCall, {T, E}},
    {u"lobby_create_room", &db::LobbyCreateRoom, {T, T, E}},
    {u"lobby_query_room", &db::LobbyQueryRoom, {T, E}},
    {u"lobby_query_room", &db::LobbyQueryRoom, {E}},
    {u"lobby_query_room_result", &db::LobbyQueryRoomResult, {E}},
    // Our own: lobby_query_room and its result every 2000 ms.
    {u"room_query_watch", &db::RoomQueryWatch, {E}},
    {u"room_query_watch", &db::RoomQueryWatch, {T, E}},
    {u"lobby_join_room", &db::LobbyJoinRoom, {I, E}},
    {u"room_leave", &db::RoomLeave, {E}},
    {u"room_add_parameter", &db::RoomAddParameter, {T, T, E}},
    {u"network_room_testdata", &db::NetworkRoomTestData, {E}},
    {u"network_new_status", &db::NetworkNewStatus, {I, E}},
    {u"network_ctrl_obj", &db::NetworkCtrlObj, {T, F, F, F, F, I, E}},
    // Our own: with a last 1 the guest drives the object, the host holds a copy.
    {u"network_ctrl_obj", &db::NetworkCtrlObj, {T, F, F, F, F, I, I}},
    {u"network_enemy", &db::NetworkEnemy, {T, F, F, F, F, E}},
    // Our own: set_generator's setting to the last network_enemy.
    {u"network_generator", &db::NetworkGenerator, {I, T, I, I, I, E}},
    // Our own: a networked vehicle (the host's until a rider takes it).
    {u"network_vehicle", &db::NetworkVehicle, {T, F, F, F, F, E}},
    {u"network_setting", &db::IgnoreCommand, {I, I, E}},
    // Our own: the period of the networked objects' trace in frames, and
    // test hits on this host's last networked enemy (delay in frames, count,
    // each a share in percent of its maximum durability).
    {u"network_obj_trace", &db::NetworkObjTrace, {I, E}},
    {u"network_obj_trace", &db::NetworkObjTrace, {I, T, E}},
    {u"network_hit", &db::NetworkHit, {I, I, F, E}},
    // Our own: timed pad states of user 0 from "app:/bat/FILE".
    {u"pad_script", &db::PadScriptCommand, {T, E}},
    {u"key_script", &db::KeyScriptCommand, {T, E}},
    // Our own: a batch file run once the online game runs.
    {u"game_batch", &db::GameBatch, {T, E}},
    // Our own: a public lobby named by the text, and a search that traces
    // every lobby it finds with its data.
    {u"store_lobby", &db::StoreLobby, {T, E}},
    {u"store_search", &db::StoreSearch, {E}},
    // Our own: a friend's invitation to a lobby.
    {u"store_invite", &db::StoreInvite, {T, E}},
    // The store room: create, search and join, members, kick, leave, start.
    {u"store_room", &db::StoreRoom, {T, E}},
    {u"store_room_join", &db::StoreRoomJoin, {E}},
    {u"store_room_members", &db::StoreRoomMembers, {E}},
    {u"store_room_kick", &db::StoreRoomKick, {I, E}},
    {u"store_room_leave", &db::StoreRoomLeave, {E}},
    {u"store_room_start", &db::StoreRoomStart, {E}},
    {u"store_room_param", &db::StoreRoomParam, {T, T, E}},
    {u"store_room_chat", &db::StoreRoomChat, {T, E}},
    // Our own: find a room by keyword and join it; hold a mission-start vote.
    {u"room_find_join", &db::RoomFindJoin, {T, E}},
    {u"room_ready", &db::RoomReady, {E}},
    {u"room_ready", &db::RoomReady, {I, E}},
    // Our own: the room chat: say, a phrase, wait for members, the log.
    {u"chat_say", &db::ChatSay, {T, E}},
    {u"chat_phrase", &db::ChatPhrase, {I, I, I, E}},
    {u"chat_wait", &db::ChatWait, {I, E}},
    {u"chat_wait", &db::ChatWait, {I, I, E}},
    {u"chat_log", &db::ChatLog, {E}},
    {u"chat_log", &db::ChatLog, {I, E}},
    // Our own: the mission-retry request to every peer once all games run.
    {u"net_retry_request", &db::NetRetryRequest, {E}},
    // Our own: on the host every live enemy dies each frame until the game ends.
    {u"enemy_kill_all", &db::EnemyKillAll, {E}},
    {u"enemy_kill_all", &db::EnemyKillAll, {I, E}},
    // Our own: the current soldier takes a weapon from its file.
    {u"network_arm", &db::NetworkArm, {T, E}},
    // Our own: the game flow's online play beside the console's room; a batch
    // file run once an online mission's enemies are in.
    {u"online_play", &db::OnlinePlay, {E}},
    {u"mission_batch", &db::MissionBatch, {T, E}},
    {u"mission_batch", &db::MissionBatch, {T, I, E}},
    {u"mission_batch", &db::MissionBatch, {T, I, I, E}},
    {u"mission_guard", &db::MissionGuard, {E}},
    // Our own: free text typed into the chat menu as a person would.
    {u"chat_type", &db::ChatType, {T, E}},
    {u"chat_type", &db::ChatType, {T, T, E}},
    // Our own: the picture drawn N frames from now kept as a PPM file, with
    // the networked objects' boxes in it.
    {u"frame_picture", &db::FramePictureCommand, {T, E}},
    {u"frame_picture", &db::FramePictureCommand, {T, I, E}},
};

xgs::game::System* Scene() { return xgs::game::System::GetInstance(); }

// The current camera of a view: the active one, else the newest registered
// for it and not yet taken in.
tpk::ut::SmartPtr<xgs::game::SceneCamera> ViewCamera(uint32_t slot) { return db::SlotCamera(slot); }

mt::Matrix Rows(const mt::Vector& r0, const mt::Vector& r1, const mt::Vector& r2, const mt::Vector& r3) {
    mt::Matrix m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    m.SetRow(3, r3);
    return m;
}

// R = Rz(roll) Rx(pitch) Ry(yaw), row vectors, angles in radians.
mt::Matrix Rotation(float pitch, float yaw, float roll) {
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cr = std::cos(roll), sr = std::sin(roll);
    const float rz[3][3] = {{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}};
    const float rx[3][3] = {{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}};
    const float ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    float zx[3][3] = {}, out[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) zx[i][j] += rz[i][k] * rx[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += zx[i][k] * ry[k][j];
    return Rows({out[0][0], out[0][1], out[0][2], 0.0f}, {out[1][0], out[1][1], out[1][2], 0.0f},
                {out[2][0], out[2][1], out[2][2], 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
}

constexpr float kPi = 3.1415927f;

}  // namespace

tpk::ut::WeakPtr<xgs::game::SceneObject>& CurrentObject() {
    static tpk::ut::WeakPtr<xgs::game::SceneObject> s_current;
    return s_current;
}

void RegisterDebugConsoleCommands() {
    xgs::debug::System* system = xgs::debug::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("RegisterDebugConsoleCommands: no debug system\n");
        return;
    }
    system->RegisterBatchExtension(&RunBatchFile);
    for (const CommandRow& row : kCommands) {
        if (!row.handler) continue;
        const int32_t* t = row.types;
        system->RegisterCommand(row.name, row.handler, t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
    }
    db::RegisterConsoleUsages(*system);
}

namespace db {

bool IgnoreCommand(const CommandArgs&) { return true; }

mt::Matrix TestSceneBuilding(uint64_t& state, int32_t i, int32_t j) {
    const float u1 = mt::RandomFloat(state);
    const float u2 = mt::RandomFloat(state);
    const float u3 = mt::RandomFloat(state);
    const float u4 = mt::RandomFloat(state);
    const float theta = -2.0f * kPi * u1;
    const float h = (79.0f * u2 + 1.0f) / 2.0f;
    const float w = 6.0f * u3 + 1.0f;
    const float d = 6.0f * u4 + 1.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    return Rows({w * c, 0.0f, -w * s, 0.0f}, {0.0f, h, 0.0f, 0.0f}, {d * s, 0.0f, d * c, 0.0f},
                {(static_cast<float>(i) - 0.5f) * 20.0f, h, (static_cast<float>(j) - 0.5f) * 20.0f, 1.0f});
}

bool BuildTestScene(const CommandArgs& args) {
    xgs::game::System* scene = Scene();
    if (!scene) return false;
    scene->BeginScene();
    // The scene brings its own sun: whatever ran before (the game flow's
    // script instead of the start scene, or a map's weather) must not leave
    // the city lit from behind while its shadows fall the other way.
    mt::Vector sun = kTestSceneSun;
    mt::Vec3Normalize(sun);
    scene->sunDirection = {sun.x, sun.y, sun.z, 1.0f};
    xgl::ren::DeferredRenderSystem::SetDirectionalLight(0, sun, kTestSceneSunColor, {1.0f, 1.0f, 1.0f, 0.0f});
    for (int32_t light = 1; light < 4; ++light)
        xgl::ren::DeferredRenderSystem::SetDirectionalLight(light, sun, {0.0f, 0.0f, 0.0f, 0.0f},
                                                            {0.0f, 0.0f, 0.0f, 0.0f});
    xgl::ren::DeferredRenderSystem::SetAmbient(kTestSceneAmbient);
    xgs::game::SceneObject::InitParamBase grid;
    scene->CreateGridTileObject(&mt::kIdentityMatrix, grid);
    mt::Matrix spherePlace = mt::kIdentityMatrix;
    spherePlace.SetRow(3, {0.0f, 10.0f, 40.0f, 1.0f});
    xgs::game::SceneObject::InitParamBase sphere;
    scene->CreateSphereObject(&spherePlace, sphere);
    // The city is drawn from the shared random state, whatever the frames
    // before left in it; with a seed it is the seed's own city, the same in
    // every program (two peers of an online test game walk the same streets)
    // and the shared state is left as it was.
    uint64_t seeded = args.Empty() ? 0 : static_cast<uint64_t>(static_cast<uint32_t>(args[0].i));
    uint64_t& state = args.Empty() ? xgs::GlobalRandomSeed() : seeded;
    for (int32_t i = -10; i < 10; ++i) {
        for (int32_t j = -10; j < 10; ++j) {
            const mt::Matrix place = TestSceneBuilding(state, i, j);
            xgs::game::SceneObject::InitParamBase record;
            scene->CreateBuildingObject(&place, record);
        }
    }
    return true;
}

bool BuildVehicleTestScene(const CommandArgs&) {
    xgs::game::System* scene = Scene();
    if (!scene) return false;
    scene->BeginScene();
    xgs::game::SceneObject::InitParamBase grid;
    scene->CreateGridTileObject(&mt::kIdentityMatrix, grid);
    const float ramps[3][2] = {{1.3089969f, 200.0f}, {1.0471976f, 280.0f}, {0.7853982f, 360.0f}};
    for (const auto& ramp : ramps) {
        const float c = std::cos(ramp[0]), s = std::sin(ramp[0]);
        const mt::Matrix place =
            Rows({40.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 40.0f * c, 40.0f * s, 0.0f}, {0.0f, -s, c, 0.0f},
                 {ramp[1], 0.0f, 190.0f, 1.0f});
        xgs::game::SceneObject::InitParamBase record;
        scene->CreateBuildingObject(&place, record);
    }
    return true;
}

bool DropRigidBody(const CommandArgs& args) {
    xgs::game::System* scene = Scene();
    auto camera = ViewCamera(0);
    if (!scene || !camera) return RefuseRow(u"view 0 has no camera to drop them ahead of");
    const mt::Matrix& view = camera->GetWorld();
    const mt::Vector up = view.GetRow(1);
    mt::Vector point = mt::Vec3Add(view.GetRow(3), mt::Vec3Scale(view.GetRow(2), 10.0f));
    for (int n = 0; n < 100; ++n) {
        mt::Matrix place = view;
        place.SetRow(3, {point.x, point.y, point.z, 1.0f});
        xgs::game::SceneObject::InitParamBase record;
        if (args[0].i != 0) scene->CreateSphereObject(&place, record);
        else scene->CreateBoxObject(&place, record);
        point = mt::Vec3Add(point, mt::Vec3Scale(up, 2.1f));
    }
    return true;
}

bool WorldTest(const CommandArgs&) {
    xgs::game::System* scene = Scene();
    if (!scene) return false;
    xgs::game::SceneObject::InitParamBase record;
    scene->CreateWorldTestObject(record);
    return true;
}

bool MakeGround(const CommandArgs&) {
    xgs::game::System* scene = Scene();
    if (!scene) return false;
    xgs::game::SceneObject::InitParamBase record;
    scene->CreateGroundObject(&mt::kIdentityMatrix, record);
    return true;
}

bool FreeCamera(const CommandArgs& args) {
    const int32_t slot = args[0].i;
    const int32_t pad = args[1].i;
    // A negative slot or pad makes no camera and is no mistake.
    if (slot >= 4 || pad >= 4)
        return RefuseRow(tpk::FormatWideString(u"slot %d or pad %d is above 3", slot, pad));
    mt::Matrix start = mt::kIdentityMatrix;
    if (auto camera = ViewCamera(0)) start = camera->GetWorld();
    if (slot >= 0 && pad >= 0) CreateFreeViewCamera(start, slot, pad, true);
    return true;
}

bool FreeCameraPause(const CommandArgs& args) {
    if (!SlotInRange(args[0].i)) return false;
    auto camera = ViewCamera(static_cast<uint32_t>(args[0].i));
    auto* free = dynamic_cast<FreeViewCamera*>(camera.Get());
    if (!free) return RefuseRow(tpk::FormatWideString(u"slot %d has no free camera", args[0].i));
    free->SetPaused(args[1].i != 0);
    return true;
}

bool CameraSet(const CommandArgs& args) {
    xgs::game::System* scene = Scene();
    if (!scene) return RefuseRow(u"there is no scene");
    if (!SlotInRange(args[0].i)) return false;
    const uint32_t slot = static_cast<uint32_t>(args[0].i);
    scene->SortUpdateLists();
    scene->ProcessRemovals();
    scene->ActivatePending();
    auto camera = ViewCamera(slot);
    if (!camera) return RefuseRow(tpk::FormatWideString(u"slot %u has no camera", slot));
    const bool angles = args.Count() == 7;
    const float toRadians = kPi / 180.0f;
    mt::Matrix place = angles ? Rotation(args[4].f * toRadians, args[5].f * toRadians, args[6].f * toRadians)
                              : mt::kIdentityMatrix;
    place.SetRow(3, {args[1].f, args[2].f, args[3].f, 1.0f});
    camera->OnMessage(CameraMessage::FreeCameraPlace, &place);
    return true;
}

}  // namespace db

// ---- Objects: spawning by parameter file and acting on the current one ----

namespace {

// How far in front of the camera the forms without coordinates place.
constexpr float kSpawnAhead = 10.0f;
// Members of one friend_squad line.
constexpr int32_t kMaxSquadMembers = 1000;
constexpr uint32_t kObjectGeneratorSetting = 0x20100;

// "app:/object/" + the name as typed; a name with ":" is a whole path.
std::u16string ConsoleObjectPath(const char16_t* name) {
    const std::u16string typed = name ? name : u"";
    if (typed.find(u':') != std::u16string::npos) return typed;
    return u"app:/object/" + typed;
}

// The object at (x, y, z), turned by the angle about the vertical axis.
mt::Matrix ConsolePlacement(float x, float y, float z, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Rows({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {x, y, z, 1.0f});
}

// Upright, facing the way the camera of view 0 looks, a few units ahead of
// it at its height; false (refused) without a camera.
bool ConsolePlacementAhead(mt::Matrix* out) {
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = ViewCamera(0);
    if (!camera) return db::RefuseRow(u"view 0 has no camera to place it ahead of (give X Y Z ANGLE)");
    const mt::Matrix& eye = camera->GetWorld();
    mt::Vector forward = eye.GetRow(2);
    forward.y = 0.0f;
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    if (length < 1e-4f) {
        forward = {0.0f, 0.0f, 1.0f, 0.0f};
    } else {
        forward.x /= length;
        forward.z /= length;
    }
    const mt::Vector at = eye.GetRow(3);
    *out = Rows({forward.z, 0.0f, -forward.x, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {forward.x, 0.0f, forward.z, 0.0f},
                {at.x + forward.x * kSpawnAhead, at.y, at.z + forward.z * kSpawnAhead, 1.0f});
    return true;
}

// A typed place and angle must be finite numbers ("nan" and "inf" parse as
// floats): an object at such a place poisons the broad phase and every
// distance measured to it. False, with a trace line, otherwise.
bool ConsoleFinitePlace(float x, float y, float z, float angle) {
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(angle)) return true;
    tpk::DebugPrint("console: the place (%g %g %g) or angle %g is not finite; nothing made\n", x, y, z, angle);
    return false;
}

// The placement of a spawning command: from x, y, z, angle when the form has
// them, else ahead of the camera.
bool ConsoleSpawnPlace(const CommandArgs& args, size_t coordinates, mt::Matrix* out) {
    if (args.Count() >= coordinates + 4) {
        const float x = args[coordinates].f, y = args[coordinates + 1].f, z = args[coordinates + 2].f;
        const float angle = args[coordinates + 3].f;
        if (!ConsoleFinitePlace(x, y, z, angle)) return false;
        *out = ConsolePlacement(x, y, z, angle);
        return true;
    }
    return ConsolePlacementAhead(out);
}

// The object made from its parameter file; null (refused) when nothing was.
xgs::game::SceneObject* ConsoleCreate(const mt::Matrix& world, const char16_t* name) {
    xgs::game::System* scene = Scene();
    if (!scene) {
        db::RefuseRow(u"there is no scene");
        return nullptr;
    }
    const std::u16string path = ConsoleObjectPath(name);
    xgs::game::SceneObject::InitParamBase param;
    xgs::game::SceneObject* object = scene->CreateSceneObjectFromParameters(&world, path.c_str(), param);
    if (!object) db::RefuseRow(u"nothing was made from " + path);
    return object;
}

// The object as a game object; null (refused) for any other object.
GameObjectBase* ConsoleGameObject(xgs::game::SceneObject* object, const char16_t* name) {
    auto* game = dynamic_cast<GameObjectBase*>(object);
    if (object && !game) db::RefuseRow(std::u16string(name ? name : u"") + u" makes no game object");
    return game;
}

// A player camera in view slot following the object, its view registered.
tpk::ut::SmartPtr<xgs::game::SceneCamera> FollowCamera(xgs::game::System& scene, uint32_t slot,
                                                       xgs::game::SceneObject& object) {
    xgs::game::SceneView& view = scene.GetView(slot);
    CharacterGhostCamera::InitParam param;
    param.cell = scene.GetCell();
    param.viewIndex = slot;
    param.rect = view.requested;
    param.object = tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
    new CharacterGhostCamera(param);
    if (param.self) scene.RegisterView(param.self);
    return param.self;
}

// An enemy's set-up: team 1, handed to the AI at level 1.
bool ConsoleMakeEnemy(xgs::game::SceneObject* object, const char16_t* name) {
    GameObjectBase* enemy = ConsoleGameObject(object, name);
    if (!enemy) return false;
    enemy->SetTeam(1, true);
    enemy->SetAiLevel(1.0f);
    return true;
}

// The object of a spawning command's name at its placement, made the current
// object; null when no placement or object could be had.
xgs::game::SceneObject* ConsoleSpawnCurrent(const CommandArgs& args) {
    if (args.Empty()) return nullptr;
    mt::Matrix world;
    if (!ConsoleSpawnPlace(args, 1, &world)) return nullptr;
    xgs::game::SceneObject* object = ConsoleCreate(world, args[0].text);
    if (object) CurrentObject() = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    return object;
}

// The current object while it lives (a strong handle for the call).
xgs::game::SceneObjectHandle ConsoleCurrent() { return CurrentObject().Lock(); }

constexpr const char16_t* kNoCurrentObject = u"there is no current object (object, enemy, friend, vehicle or player makes one)";
constexpr const char16_t* kCurrentIsNoGameObject = u"the current object is no game object";

}  // namespace

namespace db {

bool SpawnObject(const CommandArgs& args) { return ConsoleSpawnCurrent(args) != nullptr; }

bool SpawnEnemy(const CommandArgs& args) {
    xgs::game::SceneObject* object = ConsoleSpawnCurrent(args);
    return object && ConsoleMakeEnemy(object, args[0].text);
}

bool SpawnEnemyGroup(const CommandArgs& args) {
    if (args.Count() < 2) return false;
    mt::Matrix world;
    if (!ConsoleSpawnPlace(args, 1, &world)) return false;
    int32_t count = args[args.Count() - 1].i;
    if (count > kMaxEnemyGroup) {
        tpk::DebugPrint(u"enemy_group: %d enemies asked, %d made\n", count, kMaxEnemyGroup);
        count = kMaxEnemyGroup;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Each enemy takes milliseconds: a close asked for meanwhile ends
        // the group rather than waiting for it.
        if (xgs::IsProgramCloseRequested()) {
            tpk::DebugPrint(u"enemy_group: stopped after %d enemies: the program is closing\n", i);
            return false;
        }
        xgs::game::SceneObject* object = ConsoleCreate(world, args[0].text);
        if (!object || !ConsoleMakeEnemy(object, args[0].text)) return false;
    }
    return true;
}

namespace {

// set_generator's setting (a respawn setting of the object file) to the object.
bool ApplyGeneratorSetting(const CommandArgs& args, const xgs::game::SceneObjectHandle& current) {
    if (args.Count() < 5) return false;
    if (!current) return RefuseRow(kNoCurrentObject);
    SpawnSetting setting;
    setting.kind = 0;
    setting.generator = args[0].i;
    setting.objectFile = args[1].text ? args[1].text : u"";
    setting.waveDelay = args[2].i;
    setting.interval = args[3].i;
    setting.count = args[4].i;
    setting.level = 1.0f;
    setting.encounter = false;
    setting.team = 1;
    if (!current->DeliverMessage(kObjectGeneratorSetting, &setting))
        return RefuseRow(u"the current object takes no spawn setting (it has no generator)");
    return true;
}

}  // namespace

bool SetGenerator(const CommandArgs& args) { return ApplyGeneratorSetting(args, ConsoleCurrent()); }

bool SetPlayerControl(const CommandArgs& args) {
    if (args.Empty() || !ArgumentInRange(args[0].i, 0, 1, u"player")) return false;
    const xgs::game::SceneObjectHandle current = ConsoleCurrent();
    auto* object = dynamic_cast<GameObjectBase*>(current.Get());
    if (!object) return RefuseRow(current ? kCurrentIsNoGameObject : kNoCurrentObject);
    object->BindController(args[0].i);
    return true;
}

bool ObjectTeam(const CommandArgs& args) {
    if (args.Empty()) return false;
    const int32_t team = args[0].i;
    if (!ArgumentInRange(team, 0, TeamManager::kTeamCount - 1, u"team")) return false;
    const xgs::game::SceneObjectHandle current = ConsoleCurrent();
    auto* object = dynamic_cast<GameObjectBase*>(current.Get());
    if (!object) return RefuseRow(current ? kCurrentIsNoGameObject : kNoCurrentObject);
    object->SetTeam(team, true);
    return true;
}

bool ObjectAction(const CommandArgs& args) {
    if (args.Empty()) return false;
    const xgs::game::SceneObjectHandle current = ConsoleCurrent();
    if (!current) return RefuseRow(kNoCurrentObject);
    int32_t action = args[0].i;
    current->DeliverMessage(GameObjectMessage::MissionCommand, &action);
    return true;
}

bool Player(const CommandArgs& args) {
    xgs::game::System* scene = Scene();
    if (!scene) return false;
    mt::Matrix world;
    if (args.Count() >= 4) {
        if (!ConsoleFinitePlace(args[0].f, args[1].f, args[2].f, args[3].f)) return false;
        world = ConsolePlacement(args[0].f, args[1].f, args[2].f, args[3].f);
    } else {
        auto camera = ViewCamera(0);
        if (!camera) return false;
        world = camera->GetWorld();
    }
    const int32_t count = GetGameData().GetLocalPlayerCount();
    for (int32_t i = 0; i < count; ++i) {
        xgs::game::SceneObject* soldier = CreatePlayerSoldier(i, world);
        if (!soldier) return false;
        CurrentObject() = tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier->LockSelf());
        if (auto* object = dynamic_cast<GameObjectBase*>(soldier)) {
            object->BindController(i);
            object->SetTeam(0, true);
        }
        const auto slot = static_cast<uint32_t>(i);
        if (slot >= xgs::game::SceneCamera::kViewCount) continue;
        xgs::game::SceneView& view = scene->GetView(slot);
        const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = FollowCamera(*scene, slot, *soldier);
        int32_t width = 0, height = 0;
        view.GetScreenSize(width, height);
        int32_t x = 0;
        if (count >= 2) {
            width = static_cast<int32_t>(static_cast<uint32_t>(width) / static_cast<uint32_t>(count));
            x = i * width;
        }
        view.requested = xgs::game::ViewRect{x, 0, std::max(width, 0), std::max(height, 0)};
        view.UpdateRenderTargets();
        if (camera) BuildSoldierHudFor(*camera, *soldier);
    }
    return true;
}

// ---- Networked test objects ----

namespace {

// The key {8, 21, n} of the console's networked objects. One counter serves
// both commands so that a controlled object and an enemy never share a key.
int32_t g_networkObjectCounter = 0;
// The network_ctrl_obj objects this machine drives.
int32_t g_drivenNetworkObjects = 0;
std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> g_networkObjects;
tpk::ut::WeakPtr<xgs::game::SceneObject> g_lastNetworkEnemy;

// The trace's period in frames (network_obj_trace) and its countdown.
constexpr int32_t kNetworkTraceDefaultFrames = 30;
constexpr int32_t kNetworkTraceMaxFrames = 600;
int32_t g_networkTraceEvery = kNetworkTraceDefaultFrames;
int32_t g_networkTraceCountdown = kNetworkTraceDefaultFrames;
bool g_networkTraceAll = false;

// The test hits network_hit has still to deal: one a frame once the delay
// is over. The bounds keep a batch line from running for ever.
constexpr int32_t kNetworkHitMaxDelay = 36000;
constexpr int32_t kNetworkHitMaxCount = 600;
struct NetworkHits {
    tpk::ut::WeakPtr<xgs::game::SceneObject> target;
    int32_t delay = 0;
    int32_t count = 0;
    float share = 0.0f;  // of the target's maximum durability
    int32_t dealt = 0;
} g_networkHits;

// Steps 1 to 4 of both commands: a room session, the object from its
// parameter file at the place, team 1; null when any fails.
GameObjectBase* ConsoleNetworkObject(const CommandArgs& args, const char* command, bool& host) {
    net::Network* network = net::Network::GetInstance();
    const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
    if (!room.IsValid()) {
        tpk::DebugPrint("%s : no room\n", command);
        return nullptr;
    }
    host = room->IsHost();
    if (!ConsoleFinitePlace(args[1].f, args[2].f, args[3].f, args[4].f)) return nullptr;
    const mt::Matrix world = ConsolePlacement(args[1].f, args[2].f, args[3].f, args[4].f);
    GameObjectBase* object = ConsoleGameObject(ConsoleCreate(world, args[0].text), args[0].text);
    if (!object) return nullptr;
    object->SetTeam(1, true);
    return object;
}

// A copy that another peer drives listens to no pad here.
void ConsoleUnbind(GameObjectBase& object) {
    if (xgs::controller::System* system = xgs::controller::System::GetInstance()) system->Unregister(&object.inputListener);
    object.inputListener.registered = 0;
    object.playerIndex = -1;
    object.playerInput = nullptr;
}

void ConsoleRegisterNetworked(GameObjectBase& object, bool host, const char* command) {
    const int32_t number = g_networkObjectCounter++;
    const net::UniqueKey key{net::kKeyConsole, net::kConsoleSubKind, static_cast<uint32_t>(number), 0, 0};
    net::RegisterObject(net::GetFacadeGame(), object, key, !host);
    g_networkObjects.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf()));
    tpk::DebugPrint("%s : %s %s\n", command, key.ToString().c_str(), host ? "sends" : "follows");
}

}  // namespace

void TraceNetworkObjects() {
    // The scene's simulation step (1/60 s each, counted from the scene's
    // start, which every program of an online test game builds once its
    // game runs): a copy is compared with its owner at the same step
    // whatever either program's frame rate. The machine's monotonic clock
    // in milliseconds follows: two programs on one machine trace on the
    // same time line.
    xgs::game::System* scene = Scene();
    const int32_t step = scene ? scene->GetStepCounter() : 0;
    const double ms = static_cast<double>(net::NetworkObject::ReadCounter()) * 1000.0 /
                      static_cast<double>(net::NetworkObject::kCounterFrequency);
    auto trace = [&](GameObjectBase& object) {
        const mt::Vector at = object.GetPosition();
        tpk::DebugPrint("network_obj : %s at %.3f %.3f %.3f f %d t %.1f snaps %d\n",
                        object.GetInfo()->key.ToString().c_str(), static_cast<double>(at.x),
                        static_cast<double>(at.y), static_cast<double>(at.z), step, ms, object.SyncSnapCount());
    };
    if (g_networkTraceAll) {
        if (!scene) return;
        for (xgs::game::SceneObject* live : scene->LiveObjects()) {
            auto* object = dynamic_cast<GameObjectBase*>(live);
            if (object && object->GetInfo()) trace(*object);
        }
        return;
    }
    for (const auto& weak : g_networkObjects) {
        const LockedGameObject locked = LockGameObject(weak);
        if (locked.object && locked.object->GetInfo()) trace(*locked.object);
    }
}

namespace {

// One test hit from ahead, 3 units above the object's origin: a direct hit
// with one hit part, as a round would deal it.
void DealNetworkHit(GameObjectBase& target, float share) {
    const mt::Matrix& world = target.GetWorld();
    const mt::Vector ahead = world.GetRow(2), origin = world.GetRow(3);
    DamageInfo record;
    record.Reset();
    record.kind = 1;
    record.amount = share * target.maxDurability;
    record.direction = {-ahead.x, -ahead.y, -ahead.z, 0.0f};
    record.position = {origin.x + ahead.x, origin.y + 3.0f + ahead.y, origin.z + ahead.z, 1.0f};
    RefPair part;
    part.position = record.position;
    part.normal = {ahead.x, ahead.y, ahead.z, 0.0f};
    SetSingle(record.parts, part);
    target.DeliverMessage(GameObjectMessage::Damage, &record);
}

void StepNetworkHits() {
    NetworkHits& hits = g_networkHits;
    if (hits.count <= 0) return;
    if (hits.delay > 0) {
        --hits.delay;
        return;
    }
    const LockedGameObject locked = LockGameObject(hits.target);
    if (!locked.object || !locked.object->GetInfo() || locked.object->durability <= 0.0f) {
        hits.count = 0;
        return;
    }
    DealNetworkHit(*locked.object, hits.share);
    --hits.count;
    ++hits.dealt;
    tpk::DebugPrint("network_hit : %s hit %d\n", locked.object->GetInfo()->key.ToString().c_str(), hits.dealt);
}

}  // namespace

void StepNetworkObjects() {
    StepNetworkHits();
    if (--g_networkTraceCountdown > 0) return;
    g_networkTraceCountdown = g_networkTraceEvery;
    TraceNetworkObjects();
}

bool NetworkCtrlObj(const CommandArgs& args) {
    if (args.Count() < 6) return false;
    bool host = true;
    GameObjectBase* object = ConsoleNetworkObject(args, "network_ctrl_obj", host);
    if (!object) return false;
    // The machine that drives the object: the host, or with a last 1 the guest.
    const bool drives = args.Count() >= 7 && args[6].i == 1 ? !host : host;
    if (drives) {
        ++g_drivenNetworkObjects;
        object->BindController(args[5].i);
        if (xgs::game::System* scene = Scene()) {
            if (const auto camera = FollowCamera(*scene, 0, *object)) BuildSoldierHudFor(*camera, *object);
        }
    } else {
        ConsoleUnbind(*object);
        // The copy is another member's player: it takes the owner's stick and
        // walks to the owner's place as a player's copy, not as a soldier
        // under the AI that stops at each received goal.
        if (auto* soldier = dynamic_cast<SoldierBase*>(object)) {
            auto record = tpk::ut::MakeShared<OnlinePlayerRecord>();
            record->slot = args[5].i;
            soldier->SetOnlinePlayer(record);
        }
        // A guest of the test game with no soldier of its own: without a
        // camera its window stays black, so it watches the copy.
        if (xgs::game::System* scene = Scene(); scene && g_drivenNetworkObjects == 0 && !scene->GetView(0).LockActive())
            FollowCamera(*scene, 0, *object);
    }
    CurrentObject() = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    ConsoleRegisterNetworked(*object, drives, "network_ctrl_obj");
    return true;
}

bool NetworkEnemy(const CommandArgs& args) {
    if (args.Count() < 5) return false;
    bool host = true;
    GameObjectBase* object = ConsoleNetworkObject(args, "network_enemy", host);
    if (!object) return false;
    if (!host) ConsoleUnbind(*object);
    object->SetAiLevel(10.0f);
    ConsoleRegisterNetworked(*object, host, "network_enemy");
    g_lastNetworkEnemy = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    return true;
}

bool NetworkGenerator(const CommandArgs& args) {
    const xgs::game::SceneObjectHandle enemy = g_lastNetworkEnemy.Lock();
    if (!enemy) {
        tpk::DebugPrint("network_generator : no network_enemy\n");
        return false;
    }
    return ApplyGeneratorSetting(args, enemy);
}

bool NetworkVehicle(const CommandArgs& args) {
    if (args.Count() < 5) return false;
    net::Network* network = net::Network::GetInstance();
    const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
    if (!room.IsValid()) {
        tpk::DebugPrint("network_vehicle : no room\n");
        return false;
    }
    if (!SpawnVehicle(args)) {
        tpk::DebugPrint(u"network_vehicle : %ls made no vehicle\n", args[0].text);
        return false;
    }
    const LockedGameObject locked = LockGameObject(CurrentObject());
    if (!locked.object) return false;
    ConsoleRegisterNetworked(*locked.object, room->IsHost(), "network_vehicle");
    return true;
}

bool NetworkObjTrace(const CommandArgs& args) {
    if (args.Empty()) return false;
    const int32_t frames = args[0].i;
    if (frames < 1 || frames > kNetworkTraceMaxFrames) {
        tpk::DebugPrint("network_obj_trace : %d frames refused (1 to %d)\n", frames, kNetworkTraceMaxFrames);
        return false;
    }
    g_networkTraceEvery = frames;
    g_networkTraceCountdown = std::min(g_networkTraceCountdown, frames);
    if (args.Count() >= 2) {
        const std::u16string_view which = args[1].text ? args[1].text : u"";
        if (which != u"all") {
            tpk::DebugPrint(u"network_obj_trace : \"%ls\" refused (all, or nothing)\n", std::u16string(which).c_str());
            return false;
        }
        g_networkTraceAll = true;
    }
    return true;
}

bool NetworkObjTraceAll() { return g_networkTraceAll; }

bool NetworkHit(const CommandArgs& args) {
    if (args.Count() < 3) return false;
    const int32_t delay = args[0].i, count = args[1].i;
    const float percent = args[2].f;
    if (delay < 0 || delay > kNetworkHitMaxDelay || count < 1 || count > kNetworkHitMaxCount || !std::isfinite(percent) ||
        percent <= 0.0f || percent > 100.0f) {
        tpk::DebugPrint("network_hit : %d frames, %d hits of %g %% refused\n", delay, count, static_cast<double>(percent));
        return false;
    }
    net::Network* network = net::Network::GetInstance();
    const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
    // A copy takes its damage from its owner's records.
    if (!room.IsValid() || !room->IsHost() || !g_lastNetworkEnemy.Lock()) {
        tpk::DebugPrint("network_hit : no enemy of this host\n");
        return false;
    }
    g_networkHits = NetworkHits{g_lastNetworkEnemy, delay, count, percent / 100.0f, 0};
    return true;
}

bool WeaponReload(const CommandArgs&) {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return true;
    struct Refill : TeamManager::EnumCallback {
        void Invoke(GameObjectBase* object) override {
            auto* soldier = dynamic_cast<SoldierBase*>(object);
            if (!soldier || !soldier->playerInput) return;
            for (WeaponBase* weapon : soldier->GetWeapons())
                if (weapon) weapon->FinishReload();
        }
    } refill;
    teams->EnumerateTeam(0, refill);
    return true;
}

// ---- Friends ----

namespace {

// Friends come from "app:/object/" whatever the name holds (a name with ":"
// too); null (refused) when nothing was made.
xgs::game::SceneObject* ConsoleCreateFriend(const mt::Matrix& world, const char16_t* name) {
    xgs::game::System* scene = Scene();
    if (!scene) {
        RefuseRow(u"there is no scene");
        return nullptr;
    }
    const std::u16string path = u"app:/object/" + std::u16string(name ? name : u"");
    xgs::game::SceneObject::InitParamBase param;
    xgs::game::SceneObject* object = scene->CreateSceneObjectFromParameters(&world, path.c_str(), param);
    if (object) CurrentObject() = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    else RefuseRow(u"nothing was made from " + path);
    return object;
}

// A friend's set-up: team 2, handed to the AI at level 1, joining a player
// it finds near when it has no leader.
GameObjectBase* ConsoleMakeFriend(xgs::game::SceneObject* object, const char16_t* name) {
    GameObjectBase* friendly = ConsoleGameObject(object, name);
    if (!friendly) return nullptr;
    friendly->SetTeam(2, true);
    friendly->SetAiLevel(1.0f);
    friendly->autoJoin = true;
    return friendly;
}

// The camera of view 0's position, for the talk commands; false (refused)
// without that camera.
bool ConsoleCameraPoint(mt::Vector* out) {
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = ViewCamera(0);
    if (!camera) return RefuseRow(u"view 0 has no camera to talk near");
    *out = camera->GetWorld().GetRow(3);
    return true;
}

// The talk manager and the first human of a talk set; false (refused) when
// either is missing.
bool ConsoleTalkSet(int32_t talkSetId, TalkManager** talk, GameObjectBase** human) {
    *talk = TalkManager::GetInstance();
    if (!*talk) return RefuseRow(u"there is no talk manager");
    *human = TalkManager::FindTalkSet(talkSetId);
    if (!*human) return RefuseRow(tpk::FormatWideString(u"no human has the talk set %d", talkSetId));
    return true;
}

}  // namespace

bool SpawnFriend(const CommandArgs& args) {
    if (args.Empty()) return false;
    mt::Matrix world;
    if (!ConsoleSpawnPlace(args, 1, &world)) return false;
    return ConsoleMakeFriend(ConsoleCreateFriend(world, args[0].text), args[0].text) != nullptr;
}

bool SpawnFriendSquad(const CommandArgs& args) {
    if (args.Count() < 7) return false;
    const int32_t count = args[2].i;
    if (count > kMaxSquadMembers) {
        tpk::DebugPrint("friend_squad: %d members refused (at most %d)\n", count, kMaxSquadMembers);
        return false;
    }
    const float x = args[3].f, y = args[4].f, z = args[5].f, angle = args[6].f;
    if (!ConsoleFinitePlace(x, y, z, angle)) return false;
    GameObjectBase* leader =
        ConsoleMakeFriend(ConsoleCreateFriend(ConsolePlacement(x, y, z, angle), args[0].text), args[0].text);
    if (!leader) return false;
    for (int32_t i = 1; i <= count; ++i) {
        const mt::Matrix world = ConsolePlacement(x + static_cast<float>(i), y, z, angle);
        GameObjectBase* member = ConsoleMakeFriend(ConsoleCreateFriend(world, args[1].text), args[1].text);
        if (!member) return false;
        member->JoinFormation(leader, false);
    }
    return true;
}

// ---- Vehicles ----

bool SpawnVehicle(const CommandArgs& args) {
    if (args.Empty()) return false;
    mt::Matrix world;
    if (!ConsoleSpawnPlace(args, 1, &world)) return false;
    xgs::game::SceneObject* object = ConsoleCreateFriend(world, args[0].text);
    if (!object) return false;
    auto* vehicle = dynamic_cast<VehicleBase*>(object);
    if (!vehicle) return RefuseRow(std::u16string(args[0].text) + u" makes no vehicle");
    if (const tpk::TpoValue* setup = vehicle->GetVehicleSetup()) VehicleBase::SetupFromNode(vehicle, setup);
    vehicle->SetTeam(VehicleBase::kEmptyTeam, true);
    return true;
}

bool VehicleSetup(const CommandArgs&) {
    const xgs::game::SceneObjectHandle current = ConsoleCurrent();
    auto* vehicle = dynamic_cast<VehicleBase*>(current.Get());
    if (!vehicle) return RefuseRow(current ? u"the current object is no vehicle" : kNoCurrentObject);
    const tpk::TpoValue* setup = vehicle->GetVehicleSetup();
    if (!setup) return RefuseRow(u"the current vehicle has no vehicle_setup node");
    VehicleBase::SetupFromNode(vehicle, setup);
    return true;
}

bool VehicleDestroy(const CommandArgs&) {
    const xgs::game::SceneObjectHandle current = ConsoleCurrent();
    auto* vehicle = dynamic_cast<VehicleBase*>(current.Get());
    if (!vehicle) return RefuseRow(current ? u"the current object is no vehicle" : kNoCurrentObject);
    if (vehicle->IsRemoving()) return RefuseRow(u"the current vehicle is going already");
    vehicle->DestroyNow();
    return true;
}

// ---- Talk ----

bool DispTalkId(const CommandArgs& args) {
    TalkManager* talk = nullptr;
    GameObjectBase* human = nullptr;
    if (args.Empty() || !ConsoleTalkSet(args[0].i, &talk, &human)) return false;
    talk->ListTables(args[0].i);
    return true;
}

bool Talk(const CommandArgs& args) {
    mt::Vector point;
    TalkManager* talk = nullptr;
    GameObjectBase* human = nullptr;
    if (args.Count() < 2 || !ConsoleTalkSet(args[0].i, &talk, &human) || !ConsoleCameraPoint(&point)) return false;
    const char16_t* table = args[1].text ? args[1].text : u"";
    if (human->GetTalkDocument().FindIndex(table) < 0)
        return RefuseRow(tpk::FormatWideString(u"the talk set %d has no table %ls", args[0].i, table));
    talk->TalkNear(point, args[0].i, table);
    return true;
}

bool TalkIndex(const CommandArgs& args) {
    mt::Vector point;
    TalkManager* talk = nullptr;
    GameObjectBase* human = nullptr;
    if (args.Count() < 2 || !ConsoleTalkSet(args[0].i, &talk, &human) || !ConsoleCameraPoint(&point)) return false;
    if (!human->GetTalkDocument().FindName(args[1].i))
        return RefuseRow(tpk::FormatWideString(u"the talk set %d has no table %d", args[0].i, args[1].i));
    talk->TestTalk(point, args[0].i, args[1].i);
    return true;
}

bool TalkCondition(const CommandArgs& args) {
    if (args.Empty()) return false;
    TalkManager* talk = TalkManager::GetInstance();
    if (!talk) return RefuseRow(u"there is no talk manager");
    talk->SetAllCategoryMasks(args[0].i);
    return true;
}

bool TalkProgress(const CommandArgs& args) {
    // Progress gates every line by range; a value that is no number would silence them all.
    if (args.Empty() || !std::isfinite(args[0].f)) return false;
    TalkManager* talk = TalkManager::GetInstance();
    if (!talk) return RefuseRow(u"there is no talk manager");
    talk->progress = args[0].f;
    return true;
}

bool TalkPause(const CommandArgs& args) {
    if (args.Empty()) return false;
    TalkManager* talk = TalkManager::GetInstance();
    if (!talk) return RefuseRow(u"there is no talk manager");
    talk->Pause(args[0].i != 0);
    return true;
}

bool WeaponCondition(const CommandArgs& args) {
    if (args.Empty() || !ArgumentInRange(args[0].i, 0, 1, u"condition")) return false;
    SetWeaponCondition(args[0].i);
    return true;
}

}  // namespace db
