#include "tools/sampledata/DevToolsData.h"

#include <algorithm>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/SoldierViewData.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/OnlineWalkersData.h"

namespace sampledata {

namespace {

constexpr uint32_t kGridSize = 64;


// A model of coloured boxes whose one node's box holds them all, so that
// the model's bounds are the building's.
struct BuildingPart {
    float half[3];
    float centre[3];
    float colour[4];
};
std::vector<uint8_t> BuildingModel(const std::vector<BuildingPart>& parts) {
    datakit::MdbSpec spec = datakit::BoxModelSpec(1.0f, 1.0f, 1.0f, parts[0].colour);
    spec.meshes.clear();
    spec.materials.clear();
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < parts.size(); ++i) {
        spec.names.push_back(u"Part" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), parts[i].colour));
        spec.meshes.push_back(datakit::BoxMeshSpec(0, parts[i].half, parts[i].centre, static_cast<int32_t>(i)));
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], parts[i].centre[k] - parts[i].half[k]);
            hi[k] = std::max(hi[k], parts[i].centre[k] + parts[i].half[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        spec.nodes[0].halfExtents[k] = 0.5f * (hi[k] - lo[k]);
        spec.nodes[0].centre[k] = 0.5f * (hi[k] + lo[k]);
    }
    return datakit::WriteMdb(spec);
}

}  // namespace

std::string LodBatch() {
    return "REM The level-of-detail capture: the sample house alone on a blue\r\n"
           "REM background, framed from the front. Try lod_mode_type 0-4 (4 looks\r\n"
           "REM from above), lod_model_select Tower01, and lod_mode_set 0 to leave.\r\n"
           "lod_mode_set 1 lod/Sample.rab House01 lod/env.dds 0\r\n"
           "lod_mode_bg_color 0.2 0.4 0.8 1\r\n";
}

// Two buildings for the capture tool, in the group "Model": a house (walls,
// a darker roof, a door, two windows) and a tower (shaft, a lookout, a mast).
std::vector<uint8_t> LodSampleArchive() {
    const std::vector<uint8_t> house = BuildingModel({
        {{6.0f, 3.0f, 5.0f}, {0.0f, 3.0f, 0.0f}, {0.85f, 0.8f, 0.7f, 1.0f}},
        {{6.6f, 0.8f, 5.6f}, {0.0f, 6.8f, 0.0f}, {0.55f, 0.15f, 0.1f, 1.0f}},
        {{4.0f, 0.8f, 3.2f}, {0.0f, 8.4f, 0.0f}, {0.5f, 0.12f, 0.08f, 1.0f}},
        {{0.9f, 1.6f, 0.1f}, {0.0f, 1.6f, 5.05f}, {0.35f, 0.22f, 0.12f, 1.0f}},
        {{1.0f, 0.8f, 0.1f}, {-3.5f, 3.8f, 5.05f}, {0.3f, 0.5f, 0.75f, 1.0f}},
        {{1.0f, 0.8f, 0.1f}, {3.5f, 3.8f, 5.05f}, {0.3f, 0.5f, 0.75f, 1.0f}},
    });
    const std::vector<uint8_t> tower = BuildingModel({
        {{2.5f, 12.0f, 2.5f}, {0.0f, 12.0f, 0.0f}, {0.6f, 0.6f, 0.62f, 1.0f}},
        {{4.0f, 1.5f, 4.0f}, {0.0f, 25.5f, 0.0f}, {0.4f, 0.42f, 0.45f, 1.0f}},
        {{0.3f, 4.0f, 0.3f}, {0.0f, 31.0f, 0.0f}, {0.9f, 0.2f, 0.2f, 1.0f}},
    });
    return datakit::WriteModelArchive({{u"House01", u"Model", house}, {u"Tower01", u"Model", tower}});
}

std::string TestSceneBatch() {
    return "REM The test scene: the grid, a lit sphere and a city of 400 blocks,\r\n"
           "REM seen by the free camera from the south edge, with bodies dropping.\r\n"
           "build_test_scene\r\n"
           "free_camera 0 0\r\n"
           "camera_set 0 0 70 -300 12 0 0\r\n"
           "drop_rigidbody 1\r\n"
           "REM The free camera pauses the scene; run it.\r\n"
           "free_camera_pause 0 0\r\n"
           "REM A Vuduvi with the rifle at the south edge, under pad 0, seen by its camera.\r\n"
           "player 0 0 -280 0\r\n";
}

std::string ConsoleRowsBatch() {
    return "REM The console rows of modes, pads, teams, cameras, missions, sound and\r\n"
           "REM the game-flow script, one line each; every line traces what it did.\r\n"
           "REM First the game-flow script is built again and started as under a\r\n"
           "REM batch (it returns at once), on a freshly reset system.\r\n"
           "main_script Batch\r\n"
           "REM The economy mode on and off; the pads back to their players, then\r\n"
           "REM pad 0 to player 0.\r\n"
           "economy_mode 1\r\n"
           "economy_mode 0\r\n"
           "reset_pad_assign\r\n"
           "pad_assign 0 0\r\n"
           "REM The sample map with the Vuduvi, made invincible and seen by a\r\n"
           "REM second following camera.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 50 1 -50 2.356\r\n"
           "set_invincible\r\n"
           "ghost_camera 0\r\n"
           "REM A giant ant set on the map's route \"patrol\"; then its team goes.\r\n"
           "enemy GiantAnt.tpo 20 0 -20 0\r\n"
           "set_object_path patrol\r\n"
           "delete_team_object 1\r\n"
           "REM Cameras: slot 0 read; switched to the map's free camera, placed,\r\n"
           "REM turned and read again; its probe's filter; the cube-map mode on\r\n"
           "REM and off; a stereo eye in slot 1; then on to the Vuduvi's camera.\r\n"
           "camera_get\r\n"
           "next_camera 0\r\n"
           "camera_set 0 50 20 -90 10 0 0\r\n"
           "camera_rot_set 0 15 -30 0\r\n"
           "camera_get 0\r\n"
           "camera_set_filter_type 0 19\r\n"
           "cubemap_mode_set 1\r\n"
           "cubemap_mode_set 0\r\n"
           "stereo_camera 1\r\n"
           "next_camera 0\r\n"
           "REM Sound: the title music, cross-faded into itself over two seconds\r\n"
           "REM and stopped over one; the effects stopped, then effects by preset\r\n"
           "REM in 2D and at a point and by cue at two pitches; a voice line.\r\n"
           "bgm BGM_Sinkou_title\r\n"
           "cross_fade_bgm BGM_Sinkou_title 120\r\n"
           "stop_bgm 60\r\n"
           "stop_se\r\n"
           "preset_se anthill_hit\r\n"
           "preset_se ant_dead 50 1 -40\r\n"
           "se SE_Decide\r\n"
           "se SE_Cursor 1.5\r\n"
           "voice V_Mission_Start\r\n"
           "REM Missions: every class's Easy and Normal clears of missions 0 to 2;\r\n"
           "REM S01's pre-mission sequence started (a new scene); then the game-flow\r\n"
           "REM script restarted from the top, which plays the missions as the\r\n"
           "REM program does without a batch.\r\n"
           "set_mission_clear 0-3 0,1 0-2\r\n"
           "before S01\r\n"
           "main_script\r\n";
}

std::string GameDataBatch() {
    return "REM The game-data rows: weapons up to level 2.5 unlocked (the rest\r\n"
           "REM locked), then one short of half the countable weapons, highest\r\n"
           "REM levels first (each weapon left locked traces \"No Unlock :NAME\");\r\n"
           "REM the player's name, Japanese texts, English voices, 30 frames a second.\r\n"
           "unlock_weapon 2.5\r\n"
           "achievement_weapon_unlock 50\r\n"
           "set_player_name Sample\r\n"
           "change_language JP\r\n"
           "change_voice_language EN\r\n"
           "set_fps 30\r\n";
}

std::string ScreensBatch() {
    return "REM The developer's soldier and equipment editor: the soldier type and\r\n"
           "REM weapons of both players. Up and down choose a line; on a soldier type\r\n"
           "REM left and right change it; decide (the pad's A, Return) on a weapon\r\n"
           "REM opens the weapon grid, where the arrows choose and decide equips;\r\n"
           "REM cancel (B, Escape) leaves the grid, then the editor. Then, typed in\r\n"
           "REM the console (F1): ui_create ui_3dtest for a menu turning slowly in\r\n"
           "REM the 3-D UI space.\r\n"
           "ui_create soldierselect\r\n";
}

// With its mip chain, so that the far grid turns into its average grey
// instead of sampled noise.
std::vector<uint8_t> GridTileTexture() {
    datakit::DdsSpec spec;
    spec.width = kGridSize;
    spec.height = kGridSize;
    for (uint32_t y = 0; y < kGridSize; ++y) {
        for (uint32_t x = 0; x < kGridSize; ++x) {
            const bool line = x < 2 || y < 2 || x >= kGridSize - 2 || y >= kGridSize - 2;
            const bool half = x == kGridSize / 2 || y == kGridSize / 2;
            const uint8_t level = line ? 60 : half ? 150 : 225;
            spec.pixels.insert(spec.pixels.end(), {level, level, level, 255});
        }
    }
    datakit::AddMipChain(spec);
    return datakit::WriteDds(spec);
}

std::string DialogBatch() {
    return "REM The console's test question: a framed window with its title, a\r\n"
           "REM three-line message and the Yes and No buttons, No selected; Left and\r\n"
           "REM Right choose, Return (the pad's A) answers and the window folds away.\r\n"
           "ui_message\r\n";
}

std::string LobbyBatch() {
    return "REM The online layer started from the console: the session worker and\r\n"
           "REM the lobby session of the local store (\"net::Network : lobby ready\").\r\n"
           "lobby_init\r\n";
}

// Two programs in one room through the online facade: the first makes room
// "Sample", the second (told the first one's port) finds and joins it; both
// print the room's name and members and vote to start once two are in.
std::string OnlineHostBatch() {
    return "REM Makes the online room \"Sample\" through the local store and starts\r\n"
           "REM the mission vote once a second player is in.\r\n"
           "lobby_create_room Sample Host\r\n"
           "room_ready 2\r\n";
}

std::string OnlineJoinBatch() {
    return "REM Finds the online room \"Sample\" (VEXARA_STORE_HOSTS names the host),\r\n"
           "REM joins it and votes to start.\r\n"
           "room_find_join Sample\r\n"
           "room_ready 2\r\n";
}

std::string OnlineChatHostBatch() {
    return "REM Makes the online room \"Sample\"; once a second player is in, says the\r\n"
           "REM room's first greeting and lists the chat log when three lines are in.\r\n"
           "lobby_create_room Sample Host\r\n"
           "chat_wait 2\r\n"
           "chat_phrase 1 0 0\r\n"
           "chat_log 3\r\n";
}

std::string OnlineChatJoinBatch() {
    return "REM Joins the online room \"Sample\" (VEXARA_STORE_HOSTS names the host); once\r\n"
           "REM the host's greeting is in, types two lines (the second one a banned\r\n"
           "REM word) and lists the chat log.\r\n"
           "room_find_join Sample\r\n"
           "chat_wait 2 1\r\n"
           "chat_say hello\r\n"
           "chat_say cheater\r\n"
           "chat_log 3\r\n";
}

std::string ChatScreensBatch(const char* opening) {
    return std::string(opening) +
           "REM The chat watchdog: the arrow keys (a pad's d-pad) open the chat menu,\r\n"
           "REM T opens it on the soft keyboard, the left Ctrl key (a pad's left stick\r\n"
           "REM button) holds the chat wheel.\r\n"
           "ui_create ui_chat_watchdog\r\n";
}

std::string OnlineRetryBatch(const std::string& opening) {
    return opening +
           "REM Once the game runs on both machines, asks every peer to retry the\r\n"
           "REM mission: the guests obey the host's request, the host refuses a guest's.\r\n"
           "net_retry_request\r\n";
}

std::string CreateRoomBatch() {
    return "REM The online layer with its lobby, then the create-room screen.\r\n"
           "lobby_init\r\n"
           "ui_create_room\r\n";
}

std::string OnlineLobbyBatch() {
    return "REM The online layer with its lobby, then the online lobby: its room list\r\n"
           "REM shows the rooms found (Left enters the list, Right leaves it).\r\n"
           "lobby_init\r\n"
           "ui_online_lobby\r\n";
}

std::string OnlinePlayBatch() {
    return "REM The game flow's online play: the online layer, the lobby, the\r\n"
           "REM create-room screen or a joined room.\r\n"
           "main_script Online\r\n";
}

std::string RoomWatchBatch() {
    return "REM Lists the rooms of the hosts VEXARA_STORE_HOSTS names every 2000 ms.\r\n"
           "room_query_watch\r\n";
}

// Timed pad states for `pad_script walk.pad`: a second standing, the soldier
// runs ahead, runs on turning right, fires while standing, then lets go.
// frames, left stick x y, right stick x y, triggers left right, buttons (hex).
std::string WalkPadScript() {
    return "# walk.pad: frames lx ly rx ry lt rt buttons\r\n"
           "60 0 0 0 0 0 0 0\r\n"
           "# run ahead\r\n"
           "90 0 32767 0 0 0 0 0\r\n"
           "# run on, turning right\r\n"
           "45 0 32767 16000 0 0 0 0\r\n"
           "# stand and fire\r\n"
           "30 0 0 0 0 0 255 0\r\n"
           "1 0 0 0 0 0 0 0\r\n";
}

// The test scene's Vuduvi walked by walk.pad instead of a pad.
std::string PadWalkBatch() {
    return "REM The test scene's Vuduvi runs, turns and fires by the timed pad states\r\n"
           "REM of walk.pad.\r\n"
           "test_scene.bat\r\n"
           "pad_script walk.pad\r\n";
}

// The online test game of two programs: the host makes the room "Sample",
// the guest joins it, both vote; once the game runs each builds the test
// scene and makes the same soldier (the host's on pad 0, the guest's a copy)
// and ant, and the host's pad walks by walk.pad.
std::string NetworkWalkBatch(bool host) {
    return NetworkGameBatch(host, "network_walk", host ? "network_objects_host.bat" : "network_objects.bat");
}

std::string NetworkGameBatch(bool host, const std::string& name, const std::string& objects) {
    return (host ? "REM The host of the online test game (" + name + "_join.bat joins it).\r\n"
                   "lobby_create_room Sample Host\r\n"
                 : "REM The guest of the online test game of " + name + "_host.bat.\r\n"
                   "room_find_join Sample\r\n") +
           "room_ready 2\r\ngame_batch " + objects + "\r\n";
}

std::string NetworkObjectsBatch(bool host) {
    if (host) return "REM The host's objects, then its pad walks.\r\nnetwork_objects.bat\r\npad_script walk.pad\r\n";
    return "REM The online test game's objects in the online mode (mode 2): the test\r\n"
           "REM city of the seed both programs build, a soldier and an ant.\r\n"
           "set_mode 2\r\n" +
           OnlineTestCityLine() +
           "network_ctrl_obj AssultSoldier01.tpo 0 0 10 0 0\r\n"
           "network_enemy GiantAnt.tpo 0 0 40 0\r\n";
}

// The online test game whose host walks and fires by walk.pad, then from
// frame 300 kills every enemy each frame: the shots show on both programs
// and the ant dies on both. Both arm their soldier (its copy replays the
// host's shots with its own weapon). network_kill_host.bat and
// network_kill_join.bat, each with its game batch.
std::string NetworkKillBatch(bool host, bool objects) {
    const std::string arm = "network_objects.bat\r\nnetwork_arm Weapon/Weapon_BasicShoot01.tpo\r\n";
    if (objects && host)
        return "REM The host's objects, armed; the walk, then every enemy dies from frame 300.\r\n" + arm +
               "pad_script walk.pad\r\n"
               "enemy_kill_all 300\r\n";
    if (objects) return "REM The guest's objects, armed like the host's.\r\n" + arm;
    return std::string(host ? "REM The host of the online test game whose enemies die (network_kill_join.bat joins it).\r\n"
                              "lobby_create_room Sample Host\r\n"
                            : "REM The guest of the online test game of network_kill_host.bat.\r\n"
                              "room_find_join Sample\r\n") +
           "room_ready 2\r\n" + (host ? "game_batch network_kill_objects.bat\r\n" : "game_batch network_kill_guest.bat\r\n");
}

// Two programs play the first mission together through the game flow's
// online play: the host makes room "Sample", the guest finds and joins it,
// both vote ready and start OnlineMain, which agrees the mission start with
// the online-flow script, plays the mission and agrees its result. Once the
// guest's mission has its enemies and the host's soldier has sent its state
// there (so the host has made the members whose soldier speaks), it says
// "hello" and sends the chat wheel's phrase by its pad; once the host's has
// them and both lines arrived, the host kills every enemy, which clears the
// mission on both. The members' soldiers take no bites meanwhile.
std::string OnlineMissionBatch(bool host) {
    return std::string(host ? "REM The host of the online mission (online_mission_join.bat joins it).\r\n"
                            : "REM The guest of the online mission of online_mission_host.bat.\r\n") +
           "set_mode 2\r\n" + (host ? "lobby_create_room Sample Host\r\n" : "room_find_join Sample\r\n") +
           "room_ready 2\r\n"
           "online_play\r\n"
           "REM The soldiers outlast the ants however slowly the machine runs.\r\n"
           "mission_guard\r\n" +
           (host ? "mission_batch online_mission_kill.bat 2\r\n"
                 : "REM Speaks once the host's soldier has sent its state (the host has made its members)\r\n"
                   "REM and the loading screen has gone.\r\n"
                   "mission_batch online_mission_chat.bat 0 3600\r\n");
}

// Two programs play S01 together as online_mission_*.bat do, each member's
// soldier kept from harm, and once every other member's soldier has its
// peer's state and the loading screen has gone, each keeps the picture it
// draws once its soldier has run ahead a little and stopped (host.ppm,
// guest.ppm in the working folder), with the boxes of the networked objects
// in it. Nobody clears the mission.
std::string OnlinePictureBatch(bool host) {
    return std::string(host ? "REM The host of S01 whose picture is kept (online_picture_join.bat joins it).\r\n"
                            : "REM The guest of S01 of online_picture_host.bat, whose picture is kept.\r\n") +
           "set_mode 2\r\n" + (host ? "lobby_create_room Sample Host\r\n" : "room_find_join Sample\r\n") +
           "room_ready 2\r\n"
           "online_play\r\n"
           "mission_guard\r\n" +
           (host ? "mission_batch online_picture_host_shot.bat 0 3600\r\n"
                 : "mission_batch online_picture_join_shot.bat 0 3600\r\n");
}

// Three programs play S01 together as online_mission_*.bat do, each
// member's soldier kept from harm; once every other member's soldier has
// its peer's state, each makes the same networked ant hill 30 units behind
// the start
// (the console's object key 0: the guest's a copy of the host's) and gives
// it the same spawn setting, as a mission's script does on every machine:
// three ants, half a second apart. The machine that decides for the hill
// (the host while its soldier is the hill's target) spawns them, and its
// generator events make the same ants on the others. Nobody clears the
// mission: the guests leave it, one by quitting, one by dropping out.
std::string OnlineMembersBatch(bool host) {
    return std::string(host ? "REM The host of S01 for three whose ant hill spawns (online_members_join.bat joins it).\r\n"
                            : "REM A guest of S01 of online_members_host.bat, which sees the host's spawns.\r\n") +
           "set_mode 2\r\n" + (host ? "lobby_create_room Sample Host\r\n" : "room_find_join Sample\r\n") +
           "room_ready 3\r\n"
           "online_play\r\n"
           "mission_guard\r\n" +
           (host ? "mission_batch online_members_hill_host.bat 0 3600\r\n"
                 : "mission_batch online_members_hill.bat 0 3600\r\n");
}

std::string OnlineMembersHillBatch(bool host) {
    return std::string(host ? "REM The ant hill behind the start, and its three ants.\r\n"
                            : "REM The copy of the host's ant hill, with the same spawn setting.\r\n") +
           "network_enemy AntHill.tpo 0 0 -30 0\r\n"
           "network_generator 0 app:/object/GiantAnt.tpo 0 30 3\r\n";
}

// Timed pad states for `pad_script walk_ahead.pad`: two seconds of running
// ahead (some ten units), then standing.
std::string WalkAheadPadScript() {
    return "# walk_ahead.pad: frames lx ly rx ry lt rt buttons\r\n"
           "70 0 32767 0 0 0 0 0\r\n"
           "1 0 0 0 0 0 0 0\r\n";
}

// The soldier runs ahead from where the mission put it, and the picture
// follows once the other machine's copy has had time to stand where it
// stopped.
std::string OnlinePictureShotBatch(const char* picture) {
    return std::string("REM Runs ahead, then keeps the picture 180 frames from now.\r\n"
                       "pad_script walk_ahead.pad\r\n"
                       "frame_picture ") +
           picture + " 180\r\n";
}

// Two players reach each other's room from the title with the keyboard
// alone (key_script) and play S01 to its clear: the host chooses Online on
// the mode select and in the online modes' select, creates a room on the
// lobby with its default name and votes in it; the guest, once the lobby
// lists the host's room, enters the list, joins it and votes. Once the
// mission's enemies are in every enemy dies (the console's kill) and the
// members take no bites meanwhile. Both pass the clear jingle and the
// result and are back in their room; the guest then leaves the room,
// finds it listed with the host alone and joins it again. Both vote for
// the next mission, and the guest leaves it for the lobby through its pause
// menu while the host plays on in the room.
std::string OnlineTitleBatch(bool host) {
    return std::string(host ? "REM The host of the online game from the title (online_title_join.bat joins it).\r\n"
                            : "REM The guest of the online game from the title of online_title_host.bat.\r\n") +
           "mission_guard\r\n"
           "mission_batch online_title_kill.bat 0\r\n" +
           (host ? "key_script online_title_host.keys\r\n" : "key_script online_title_join.keys\r\n") +
           "REM The game flow from its title, as the program starts without a batch.\r\n"
           "main_script Title\r\n";
}

std::string OnlineTitleKeys(bool host) {
    const std::string front = "# The title, the first save slot under the nickname it offers, Online (the\r\n"
                              "# third mode), the online mode.\r\n"
                              "until title\r\npress return until slotselect\r\n"
                              "press return\r\npress return until modeselect\r\n"
                              "press down 2\r\npress return until onlinemodeselect\r\n"
                              "press return until lobby\r\n";
    const std::string room = "# In the room, once both are in: Ready, then the mission; its result\r\n"
                             "# closed, the room again.\r\n"
                             "members 2\r\nframes 60\r\npress return\r\n"
                             "until result 36000\r\npress return until room\r\n";
    if (host)
        return front +
               "# Create a room: the create-room screen's last row creates it.\r\n"
               "press return until createroom\r\npress down 10\r\npress return until room\r\n" +
               room +
               "# The guest leaves the room and joins again; Ready, the next mission,\r\n"
               "# which the guest leaves for the lobby: the host plays on in its room\r\n"
               "# alone.\r\n"
               "members 1 36000\r\nmembers 2 36000\r\nframes 60\r\npress return\r\n"
               "until mission 36000\r\nmembers 1 36000\r\n";
    return front +
           "# The host's room in the list: Left enters it, decide joins.\r\n"
           "rooms 1\r\nframes 120\r\npress left\r\nframes 30\r\npress return until room\r\n" + room +
           "# Back in the room: leave it (the menu's last entry, Yes), search the\r\n"
           "# lobby again once the host has seen the member go, and join again.\r\n"
           "frames 60\r\npress down 6\r\npress return\r\nframes 30\r\npress left\r\n"
           "press return until lobby\r\nframes 120\r\npress down 2\r\npress return\r\nframes 120\r\n"
           "rooms 1\r\npress left\r\nframes 30\r\npress return until room\r\nmembers 2\r\n"
           "# Ready for the next mission; once it is the player's, the pause menu's\r\n"
           "# \"To the lobby\" (Down, Return) and Yes (Left, Return): the lobby.\r\n"
           "frames 60\r\npress return\r\nuntil mission 36000\r\nframes 60\r\n"
           "press escape until pause\r\npress down\r\nframes 30\r\npress return\r\nframes 30\r\n"
           "press left\r\npress return\r\nuntil lobby 1800\r\n";
}

// Timed pad states for `pad_script chat_wheel.pad`: the left stick button
// held opens the chat wheel, the right stick points right (direction 2, 400
// of the wheel's 500 per full stick), letting go sends that direction's
// phrase.
std::string ChatWheelPadScript() {
    return "# chat_wheel.pad: frames lx ly rx ry lt rt buttons\r\n"
           "10 0 0 0 0 0 0 40\r\n"
           "20 0 0 26214 0 0 0 40\r\n"
           "10 0 0 0 0 0 0 0\r\n";
}

static std::vector<uint8_t> DevToolsBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<datakit::CpkFileSpec> DevToolsEntries() {
    const std::string screens = ScreensBatch();
    const std::string dialog = DialogBatch();
    const std::string lobby = LobbyBatch();
    const std::string batch = TestSceneBatch();
    const std::string rows = ConsoleRowsBatch();
    const std::string gameData = GameDataBatch();
    const std::string onlineHost = OnlineHostBatch();
    const std::string onlineJoin = OnlineJoinBatch();
    const std::string onlineChatHost = OnlineChatHostBatch();
    const std::string onlineChatJoin = OnlineChatJoinBatch();
    const std::string createRoom = CreateRoomBatch();
    const std::string roomWatch = RoomWatchBatch();
    const std::string onlineLobby = OnlineLobbyBatch();
    const std::string onlinePlay = OnlinePlayBatch();
    const std::string chatHost = ChatScreensBatch(
        "REM Online play's mode, then the online room \"Sample\" through the local store.\r\n"
        "set_mode 2\r\n"
        "lobby_create_room Sample Host\r\n");
    const std::string chatJoin = ChatScreensBatch(
        "REM Online play's mode, then joins the online room \"Sample\" (VEXARA_STORE_HOSTS\r\n"
        "REM names the host).\r\n"
        "set_mode 2\r\n"
        "room_find_join Sample\r\n");
    // The two-program chat room with typed text: the host greets the room
    // once the guest is in; the guest types free texts into its chat menu as
    // a person does (T, the soft keyboard, Return), a banned word answered
    // "no" (back to the menu) and then "yes" (sent masked); both list the
    // room's chat once the three lines are in.
    const std::string chatTypeHost = chatHost +
                                     "REM Greets the room once the guest is in; lists the chat when the\r\n"
                                     "REM guest's two typed lines are in too.\r\n"
                                     "chat_wait 2\r\nchat_phrase 1 0 0\r\nchat_log 3\r\n";
    const std::string chatTypeJoin = chatJoin +
                                     "REM Once the host's greeting is in, types a free text into the chat menu\r\n"
                                     "REM (T opens it on the soft keyboard, Return sends), then a banned word\r\n"
                                     "REM twice: \"no\" to the question returns to the menu, \"yes\" sends it\r\n"
                                     "REM masked; lists the room chat.\r\n"
                                     "chat_wait 2 1\r\nchat_type Over-here\r\nchat_type cheater no\r\n"
                                     "chat_type cheater yes\r\nchat_log 3\r\n";
    const std::string chatTest = "REM The chat list test: five rows of kana of different lengths.\r\n"
                                 "ui_create ui_chattest\r\n";
    const std::string hostRetry = OnlineRetryBatch(onlineHost);
    const std::string joinRetry = OnlineRetryBatch(onlineJoin);
    const std::string lod = LodBatch();
    const std::string walkPad = WalkPadScript();
    const std::string padWalk = PadWalkBatch();
    const std::string walkHost = NetworkWalkBatch(true);
    const std::string walkJoin = NetworkWalkBatch(false);
    const std::string objects = NetworkObjectsBatch(false);
    const std::string objectsHost = NetworkObjectsBatch(true);
    const std::string killHost = NetworkKillBatch(true, false);
    const std::string killObjects = NetworkKillBatch(true, true);
    const std::string killJoin = NetworkKillBatch(false, false);
    const std::string killGuest = NetworkKillBatch(false, true);
    const std::string missionHost = OnlineMissionBatch(true);
    const std::string missionJoin = OnlineMissionBatch(false);
    const std::string missionKill = "REM Lists the room chat, then every enemy is killed.\r\nchat_log 1\r\nenemy_kill_all\r\n";
    const std::string missionChat =
        "REM Says hello to the room, lists the room chat, then the pad's chat wheel\r\n"
        "REM sends direction 2 (chat_wheel.pad).\r\nchat_say hello\r\nchat_log 1\r\npad_script chat_wheel.pad\r\n";
    const std::string chatWheelPad = ChatWheelPadScript();
    return {
        ArchiveEntry("debug", "gridtile.dds", GridTileTexture()),
        ArchiveEntry("lod", "Sample.rab", LodSampleArchive()),
        ArchiveEntry("lod", "env.dds", EnvironmentCube()),
        ArchiveEntry("bat", "lod.bat", std::vector<uint8_t>(lod.begin(), lod.end())),
        ArchiveEntry("bat", "screens.bat", std::vector<uint8_t>(screens.begin(), screens.end())),
        ArchiveEntry("bat", "test_scene.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
        ArchiveEntry("bat", "console_rows.bat", std::vector<uint8_t>(rows.begin(), rows.end())),
        ArchiveEntry("bat", "gamedata.bat", std::vector<uint8_t>(gameData.begin(), gameData.end())),
        ArchiveEntry("bat", "dialog.bat", std::vector<uint8_t>(dialog.begin(), dialog.end())),
        ArchiveEntry("bat", "lobby.bat", std::vector<uint8_t>(lobby.begin(), lobby.end())),
        ArchiveEntry("bat", "online_host.bat", std::vector<uint8_t>(onlineHost.begin(), onlineHost.end())),
        ArchiveEntry("bat", "online_join.bat", std::vector<uint8_t>(onlineJoin.begin(), onlineJoin.end())),
        ArchiveEntry("bat", "online_chat_host.bat", std::vector<uint8_t>(onlineChatHost.begin(), onlineChatHost.end())),
        ArchiveEntry("bat", "online_chat_join.bat", std::vector<uint8_t>(onlineChatJoin.begin(), onlineChatJoin.end())),
        ArchiveEntry("bat", "create_room.bat", std::vector<uint8_t>(createRoom.begin(), createRoom.end())),
        ArchiveEntry("bat", "chat_host.bat", std::vector<uint8_t>(chatHost.begin(), chatHost.end())),
        ArchiveEntry("bat", "chat_join.bat", std::vector<uint8_t>(chatJoin.begin(), chatJoin.end())),
        ArchiveEntry("bat", "chat_test.bat", std::vector<uint8_t>(chatTest.begin(), chatTest.end())),
        ArchiveEntry("bat", "room_watch.bat", std::vector<uint8_t>(roomWatch.begin(), roomWatch.end())),
        ArchiveEntry("bat", "online_lobby.bat", std::vector<uint8_t>(onlineLobby.begin(), onlineLobby.end())),
        ArchiveEntry("bat", "online_play.bat", std::vector<uint8_t>(onlinePlay.begin(), onlinePlay.end())),
        ArchiveEntry("bat", "online_host_retry.bat", std::vector<uint8_t>(hostRetry.begin(), hostRetry.end())),
        ArchiveEntry("bat", "online_join_retry.bat", std::vector<uint8_t>(joinRetry.begin(), joinRetry.end())),
        ArchiveEntry("bat", "walk.pad", std::vector<uint8_t>(walkPad.begin(), walkPad.end())),
        ArchiveEntry("bat", "pad_walk.bat", std::vector<uint8_t>(padWalk.begin(), padWalk.end())),
        ArchiveEntry("bat", "network_walk_host.bat", std::vector<uint8_t>(walkHost.begin(), walkHost.end())),
        ArchiveEntry("bat", "network_walk_join.bat", std::vector<uint8_t>(walkJoin.begin(), walkJoin.end())),
        ArchiveEntry("bat", "network_objects.bat", std::vector<uint8_t>(objects.begin(), objects.end())),
        ArchiveEntry("bat", "network_objects_host.bat", std::vector<uint8_t>(objectsHost.begin(), objectsHost.end())),
        ArchiveEntry("bat", "network_kill_host.bat", std::vector<uint8_t>(killHost.begin(), killHost.end())),
        ArchiveEntry("bat", "network_kill_objects.bat", std::vector<uint8_t>(killObjects.begin(), killObjects.end())),
        ArchiveEntry("bat", "network_kill_join.bat", std::vector<uint8_t>(killJoin.begin(), killJoin.end())),
        ArchiveEntry("bat", "network_kill_guest.bat", std::vector<uint8_t>(killGuest.begin(), killGuest.end())),
        ArchiveEntry("bat", "online_mission_host.bat", std::vector<uint8_t>(missionHost.begin(), missionHost.end())),
        ArchiveEntry("bat", "online_mission_join.bat", std::vector<uint8_t>(missionJoin.begin(), missionJoin.end())),
        ArchiveEntry("bat", "online_mission_kill.bat", std::vector<uint8_t>(missionKill.begin(), missionKill.end())),
        ArchiveEntry("bat", "online_title_host.bat", DevToolsBytes(OnlineTitleBatch(true))),
        ArchiveEntry("bat", "online_title_join.bat", DevToolsBytes(OnlineTitleBatch(false))),
        ArchiveEntry("bat", "online_title_host.keys", DevToolsBytes(OnlineTitleKeys(true))),
        ArchiveEntry("bat", "online_title_join.keys", DevToolsBytes(OnlineTitleKeys(false))),
        ArchiveEntry("bat", "online_title_kill.bat", DevToolsBytes("REM Every enemy dies.\r\nenemy_kill_all\r\n")),
        ArchiveEntry("bat", "online_picture_host.bat", DevToolsBytes(OnlinePictureBatch(true))),
        ArchiveEntry("bat", "online_picture_join.bat", DevToolsBytes(OnlinePictureBatch(false))),
        ArchiveEntry("bat", "online_picture_host_shot.bat", DevToolsBytes(OnlinePictureShotBatch("host.ppm"))),
        ArchiveEntry("bat", "online_picture_join_shot.bat", DevToolsBytes(OnlinePictureShotBatch("guest.ppm"))),
        ArchiveEntry("bat", "walk_ahead.pad", DevToolsBytes(WalkAheadPadScript())),
        ArchiveEntry("bat", "online_members_host.bat", DevToolsBytes(OnlineMembersBatch(true))),
        ArchiveEntry("bat", "online_members_join.bat", DevToolsBytes(OnlineMembersBatch(false))),
        ArchiveEntry("bat", "online_members_hill_host.bat", DevToolsBytes(OnlineMembersHillBatch(true))),
        ArchiveEntry("bat", "online_members_hill.bat", DevToolsBytes(OnlineMembersHillBatch(false))),
        ArchiveEntry("bat", "online_mission_chat.bat", std::vector<uint8_t>(missionChat.begin(), missionChat.end())),
        ArchiveEntry("bat", "chat_wheel.pad", std::vector<uint8_t>(chatWheelPad.begin(), chatWheelPad.end())),
        ArchiveEntry("bat", "chat_type_host.bat", std::vector<uint8_t>(chatTypeHost.begin(), chatTypeHost.end())),
        ArchiveEntry("bat", "chat_type_join.bat", std::vector<uint8_t>(chatTypeJoin.begin(), chatTypeJoin.end())),
    };
}

}  // namespace sampledata
