#pragma once
// The game's developer console commands: the command table registered once
// at the Application's developer-console step, the ".bat" batch-file runner
// and the handler shared by commands that do nothing. Handlers live in
// namespace db and run on the thread that executes the console line (the
// main thread).
#include <cstdint>
#include <string>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/debug/DebugSystem.h"

namespace xgs::game {
class SceneObject;
}

// Binds ".bat" to RunBatchFile, then registers the command table in its
// order. Needs the debug system; without one nothing is registered.
void RegisterDebugConsoleCommands();

// Runs the batch file "app:/bat/<first word>": its lines one by one through
// the console, stopping at the first that fails. Accepts UTF-8 (mark
// skipped), UTF-16 with either byte-order mark, else Shift-JIS text. Inside
// a run a ".bat" line runs the named file before the next line; the run's
// bounds and its yielding to the frame loop are BatchRun's
// (devtools/console/BatchRun.h).
bool RunBatchFile(const tpk::ut::Buffer<std::u16string>& words, const std::u16string& line);

// The folder batch files are read from.
inline constexpr const char16_t* kBatchFolder = u"app:/bat/";

// The scene object most recently made by the spawning console commands
// (empty at start; stale once the object is gone). Main thread.
tpk::ut::WeakPtr<xgs::game::SceneObject>& CurrentObject();

namespace db {

// Succeeds without doing anything.
bool IgnoreCommand(const xgs::debug::CommandArgs& args);

// The test scene's sun (the way its light travels, unnormalised; the
// shadows follow it), its colour and the ambient light `build_test_scene`
// sets in place of whatever lit the scene before.
inline constexpr tpk::mt::Vector kTestSceneSun{0.4f, -1.0f, 0.6f, 0.0f};
inline constexpr tpk::mt::Vector kTestSceneSunColor{1.0f, 0.95f, 0.85f, 0.0f};
inline constexpr tpk::mt::Vector kTestSceneAmbient{0.2f, 0.2f, 0.2f, 0.0f};

// The test-scene and camera commands.
bool BuildTestScene(const xgs::debug::CommandArgs& args);
bool BuildVehicleTestScene(const xgs::debug::CommandArgs& args);
bool DropRigidBody(const xgs::debug::CommandArgs& args);
bool WorldTest(const xgs::debug::CommandArgs& args);
bool MakeGround(const xgs::debug::CommandArgs& args);
bool FreeCamera(const xgs::debug::CommandArgs& args);
bool FreeCameraPause(const xgs::debug::CommandArgs& args);
bool CameraSet(const xgs::debug::CommandArgs& args);

// Spawning from "app:/object/<name>" (a name with ":" is a whole path) at
// x, y, z turned by an angle, or a few units ahead of the camera of view 0
// facing its way; the new object becomes the current object (not for
// enemy_group). Enemies join team 1 under the AI at level 1.
bool SpawnObject(const xgs::debug::CommandArgs& args);
bool SpawnEnemy(const xgs::debug::CommandArgs& args);
// enemy_group makes at most kMaxEnemyGroup enemies (a larger count is traced
// and cut) and stops early when the program is asked to close.
inline constexpr int32_t kMaxEnemyGroup = 1000;
bool SpawnEnemyGroup(const xgs::debug::CommandArgs& args);
// Acting on the current object: a spawn setting for its generator g
// (message 0x20100), and binding it to a pad's controller record.
bool SetGenerator(const xgs::debug::CommandArgs& args);
bool SetPlayerControl(const xgs::debug::CommandArgs& args);
// The current object joins team t (0 to 6; any other number fails).
bool ObjectTeam(const xgs::debug::CommandArgs& args);
// object_action a: the mission's command message (GameObjectMessage::
// MissionCommand) with a to the current object, whatever it does with it;
// fails without a current object.
bool ObjectAction(const xgs::debug::CommandArgs& args);
// The game data (devtools/console/GameDataCommands.cpp): set_mode n selects
// mode n of the mode list, difficulty n sets 0 (Easy) to 4 (Inferno),
// set_mission_no n the current mission; each fails outside its range.
bool SetMode(const xgs::debug::CommandArgs& args);
bool Difficulty(const xgs::debug::CommandArgs& args);
bool SetMissionNo(const xgs::debug::CommandArgs& args);
// mission NAME starts "app:/Mission/NAME/mission.bvm" through the mission
// manager, with the current mission the name's row of the mission list (0
// when the list lacks it); always true.
bool Mission(const xgs::debug::CommandArgs& args);
// The players (devtools/console/GameDataCommands.cpp): the soldier entry,
// count and weapons of the game data's loadout sets (set_weapon traces
// "武器が見つからない。(%ls)" for a name the weapon table lacks); `player` makes each player's soldier with its pad, team 0, a
// following camera in its view and its share of the screen; weapon_reload
// refills the weapons of team 0's soldiers bound to a pad; weapon_condition
// sets the weapon condition switch (0 or 1).
bool SetPlayerSoldier(const xgs::debug::CommandArgs& args);
bool SetPlayerCount(const xgs::debug::CommandArgs& args);
// "save_test n": 0 the save storage's self-check, 1 to 8 the system data,
// options, progress and equipment save and load requests, 9 empties slot 0,
// 11 and 12 the save and the load screen's save dialog (ScreenTestCommands.h).
bool SaveTest(const xgs::debug::CommandArgs& args);
// Traces every achievement with its variable's value and state.
bool AchievementResult(const xgs::debug::CommandArgs& args);
// "setachievement_value name value": an integer variable takes the value
// truncated, a float one the value; then its achievements are checked.
bool SetAchievementValue(const xgs::debug::CommandArgs& args);
bool SetWeapon(const xgs::debug::CommandArgs& args);
bool Player(const xgs::debug::CommandArgs& args);
// Online test objects: a peer-controlled object (the host binds it to the
// pad and follows it with the slot-0 camera, a guest holds a copy) and an
// enemy on the AI, both in team 1 under the key {8, 21, n}.
// network_ctrl_obj NAME X Y Z ANGLE PAD [GUEST]: with GUEST 1 the guest
// drives the object (its pad and camera) and the host holds the copy.
bool NetworkCtrlObj(const xgs::debug::CommandArgs& args);
bool NetworkEnemy(const xgs::debug::CommandArgs& args);
// network_generator GENERATOR FILE WAVEDELAY INTERVAL COUNT: set_generator's
// spawn setting to the last network_enemy (a nest every machine makes).
bool NetworkGenerator(const xgs::debug::CommandArgs& args);
// network_vehicle NAME X Y Z ANGLE: the vehicle as `vehicle` makes it,
// under the console's key; the host sends it until a rider takes it.
bool NetworkVehicle(const xgs::debug::CommandArgs& args);
// One trace line per live object the two commands made (with
// `network_obj_trace FRAMES all`, per live networked game object of the
// scene): "network_obj : KEY at X Y Z f STEP t MS snaps N" (STEP the scene's
// simulation step, MS the machine's monotonic clock, N the copy's snaps so
// far).
void TraceNetworkObjects();
// Each frame of the online game: the pending test hits, and the trace every
// network_obj_trace frames (30 unless set).
void StepNetworkObjects();
// network_obj_trace FRAMES [all] (1 to 600): the trace's period; with
// "all" every networked game object is traced, and from the game's start
// on (the game batch's objects are traced once it has run).
bool NetworkObjTrace(const xgs::debug::CommandArgs& args);
// Whether `network_obj_trace ... all` asked for every object.
bool NetworkObjTraceAll();
// network_hit DELAY COUNT PERCENT: on the host, after DELAY frames, COUNT
// direct hits one a frame on the last network_enemy, each PERCENT of its
// maximum durability from ahead (each traced "network_hit : KEY hit N").
bool NetworkHit(const xgs::debug::CommandArgs& args);
bool WeaponReload(const xgs::debug::CommandArgs& args);
bool WeaponCondition(const xgs::debug::CommandArgs& args);
// Friends from "app:/object/<name>" (always that folder): team 2, the AI at
// level 1, joining a player they find near. friend_squad makes the leader
// at x and count members 1.0 apart along x after it, each following the
// leader; each becomes the current object in turn; it stops at the first
// object that is no game object (at most 1000 members).
bool SpawnFriend(const xgs::debug::CommandArgs& args);
bool SpawnFriendSquad(const xgs::debug::CommandArgs& args);
// vehicle NAME.tpo [X Y Z ANGLE]: "app:/object/" + NAME (whatever the name
// holds) made the current object; as a vehicle, its "vehicle_setup" node
// (when it has one) sets its durability and it joins team 5. False when
// nothing was made or the object is no vehicle (which stays current).
bool SpawnVehicle(const xgs::debug::CommandArgs& args);
// vehicle_setup: the current vehicle's "vehicle_setup" node applied again;
// false without a current vehicle or without the node.
bool VehicleSetup(const xgs::debug::CommandArgs& args);
// vehicle_destroy: the current vehicle destroyed at once (its riders let
// out, its destruction played); false without a current vehicle.
bool VehicleDestroy(const xgs::debug::CommandArgs& args);
// Talk: disp_talk_id traces the tables of the first human of a talk set;
// talk and talk_idx let the human of the set nearest the camera of view 0
// (within 100) say a line of a table named or numbered (false without that
// camera); talk_condition sets the three category masks to value & 0xF;
// talk_progress the progress (a number); talk_pause pauses or resumes the
// talk voices.
bool DispTalkId(const xgs::debug::CommandArgs& args);
bool Talk(const xgs::debug::CommandArgs& args);
bool TalkIndex(const xgs::debug::CommandArgs& args);
bool TalkCondition(const xgs::debug::CommandArgs& args);
bool TalkProgress(const xgs::debug::CommandArgs& args);
bool TalkPause(const xgs::debug::CommandArgs& args);

// The world matrix of building (i, j) of the test scene's 20 x 20 grid from
// four consecutive draws of the random state (which advances by four).
tpk::mt::Matrix TestSceneBuilding(uint64_t& state, int32_t i, int32_t j);

}  // namespace db
