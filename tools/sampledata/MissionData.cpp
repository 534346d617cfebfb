/*
 * Produces the text of the game flow and network scripts, the programs and maps of the sample
 * missions S01 and S02, and building blocks for further sample missions. The two scripts are
 * packed as source text, whereas mission programs are written in assembler text and assembled
 * first. A mission's text is joined from fragments in a fixed order: an opening that starts Main,
 * the calls that fill the scene, a closing that ends Main, then the event functions. Script and
 * map are tied by point and camera names, so the two have to be changed together. An assembly
 * error is reported on stderr and does not stop the packing.
 */
#include "tools/sampledata/MissionData.h"

#include <cstdio>
#include <utility>

#include "tools/datakit/bvm/BvmAssembler.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoundData.h"

namespace sampledata {

// In the script, main() loops over Title() and one of the three modes; a mode that returns 0 leads
// back to the title. Campaign() acts on the mission's result: 1 books and saves the clear, 3
// replays at once without the headquarters, and other values, such as 2 for a loss the player
// leaves, reopen the headquarters. A retry still counts a sortie and runs Before() again. After a
// clear the order matters: ResolveResult precedes the result screen, ApplyResult follows it, and
// ClearResult comes before the save, which is waited for before the next round.
std::string MainScriptSource() {
    // Ending is asked before the booking moves the current mission on (it
    // answers 0 before the last mission of the table), once the result
    // screen has closed: the credits roll in sight while the clear is
    // booked and saved behind them.
    return "// The sample game flow: the add-ons the store lists are mounted; the front\n"
           "// end (Title below) loads the saved settings, lets the player choose the\n"
           "// save slot and the game mode; the save slot's options and achievement\n"
           "// counters and the mode's saved progress are loaded (the add-ons' weapons\n"
           "// owned again), then the headquarters opens: the player picks the mission\n"
           "// and its difficulty there (or returns to the title). The mission is counted as a\n"
           "// sortie of the players' soldiers and runs after its pre-mission\n"
           "// sequence; a cleared mission shows the clear jingle, then its result, is\n"
           "// booked and saved, and the headquarters opens again; a mission left for a\n"
           "// retry is played again at once; after the last one, the ending's credits,\n"
           "// then the title again. Without a headquarters screen the saved mission\n"
           "// runs.\n"
           "// What the headquarters changed (options, key bindings, volumes,\n"
           "// equipment) is saved as it closes, for the title as for a mission:\n"
           "// the screens change the game data alone.\n"
           "void KeepHeadquarters() {\n"
           "    Save(false, \"\");\n"
           "    WaitSaveLoad();\n"
           "    print(IsCompleteSaveLoad() ? \"MainScript: headquarters kept\" : \"MainScript: headquarters not kept\");\n"
           "}\n"
           "// The Status screen's counters: every mission played counts, offline\n"
           "// here; a clear's booking recomputes the clear ratios and collections.\n"
           "void CountPlayed() {\n"
           "    AchievementAddCount(\"PlayCount\");\n"
           "    AchievementAddCount(\"OfflinePlayCount\");\n"
           "}\n"
           "bool Headquarters() {\n"
           "    int hq = CreateUi(\"ui_hq\");\n"
           "    if (hq == -1) {\n"
           "        print(\"MainScript: no headquarters, the saved mission\");\n"
           "        return true;\n"
           "    }\n"
           "    CreateUi(\"ui_modelroot\");\n"
           "    WaitAllUiClose();\n"
           "    int code = GetUiExitCode();\n"
           "    print(\"MainScript: headquarters \" + code);\n"
           "    KeepHeadquarters();\n"
           "    return code != 1;\n"
           "}\n"
           "int Campaign() {\n"
           "    bool retry = false;\n"
           "    while (true) {\n"
           "        if (!retry && !Headquarters()) return 0;\n"
           "        SoldierTypeSortieAddCount();\n"
           "        Before();\n"
           "        int result = Mission();\n"
           "        CountPlayed();\n"
           "        print(\"MainScript: mission result \" + result);\n"
           "        retry = result == 3;\n"
           "        if (result != 1) continue;\n"
           "        int clear = CreateUi(\"ui_missionclear\");\n"
           "        Wait(120);\n"
           "        CloseUi(clear);\n"
           "        ResolveResult();\n"
           "        WaitUiClose(CreateUi(\"ui_missionresult\"));\n"
           "        int ending = Ending(false);\n"
           "        ApplyResult();\n"
           "        UpdateAchievementCounter(true);\n"
           "        SetUsedWeapon();\n"
           "        ClearResult();\n"
           "        Save(false, \"\");\n"
           "        WaitSaveLoad();\n"
           "        print(IsCompleteSaveLoad() ? \"MainScript: saved\" : \"MainScript: save failed\");\n"
           "        if (ending != 0) {\n"
           "            if (ending != -1) WaitUiClose(ending);\n"
           "            print(\"MainScript: ending\");\n"
           "            return 0;\n"
           "        }\n"
           "    }\n"
           "    return 0;\n"
           "}\n"
           "// The front end: the logo movie once a run, then the title and its\n"
           "// press-start line while the saves load, the save-slot choice (cancel:\n"
           "// the title again) and the mode select, whose mode is returned (cancel:\n"
           "// the title again). Without a mode select the first mode is played.\n"
           "int Title() {\n"
           "    if (!IsDisplayLogo()) {\n"
           "        WaitUiClose(PlayLogoMovie(\"app:/Menu/K9LOGO.mp4\", true));\n"
           "        SetDisplayedLogo(true);\n"
           "    }\n"
           "    while (true) {\n"
           "        int title = CreateUi(\"ui_title\");\n"
           "        int start = CreateUi(\"ui_title_text\");\n"
           "        TitleLoadSaveData();\n"
           "        WaitSaveLoad();\n"
           "        WaitUiClose(start);\n"
           "        CloseUi(title);\n"
           "        WaitUiClose(CreateSlotSelectUi(0));\n"
           "        if (GetUiExitCode() == 1) continue;\n"
           "        int select = CreateUi(\"ui_modeselect\");\n"
           "        if (select == -1) return 0;\n"
           "        WaitUiClose(select);\n"
           "        int mode = GetUiExitCode();\n"
           "        print(\"MainScript: mode select \" + mode);\n"
           "        if (mode >= 0) return mode;\n"
           "    }\n"
           "    return 0;\n"
           "}\n"
           "// The local versus mode: its setup menu until the players choose Start\n"
           "// (no versus battle is in the sample data: the menu opens again) or\n"
           "// return to the title.\n"
           "int VersusSetup() {\n"
           "    while (true) {\n"
           "        if (CreateUi(\"ui_versus\") == -1) return 0;\n"
           "        WaitAllUiClose();\n"
           "        int code = GetUiExitCode();\n"
           "        print(\"MainScript: versus menu \" + code);\n"
           "        if (code != 0) return 0;\n"
           "    }\n"
           "    return 0;\n"
           "}\n"
           "// Online play: the online layer with its lobby session, then the lobby;\n"
           "// its create-room choice opens the create-room screen, a joined room\n"
           "// ((package << 8) | 3) or a created one goes on into the room. A room\n"
           "// made or joined before (the console's) is entered at once.\n"
           "// In the room its screen runs until the room's vote starts the game (0)\n"
           "// or the player left or lost the room (1). The game's mission start is\n"
           "// agreed with every member, the mission played, its result agreed.\n"
           "// The chat watchdog (menus, wheel) lives while the mission runs: in the\n"
           "// room the screen's d-pad and arrow keys are its own. A cleared mission\n"
           "// shows its clear jingle, then, once every member agreed the result,\n"
           "// the result screen, as single play does, and the clear is booked and\n"
           "// saved; then the members are back in their room, whose screen opens\n"
           "// again while it holds them. A player who leaves the screen leaves the\n"
           "// room.\n"
           "int Room() {\n"
           "    while (true) {\n"
           "        print(\"MainScript: in the room\");\n"
           "        if (CreateUi(\"ui_online_room\") == -1) {\n"
           "            while (Network_IsRoomJoined()) Wait(30);\n"
           "            return 1;\n"
           "        }\n"
           "        WaitAllUiClose();\n"
           "        int code = GetUiExitCode();\n"
           "        print(\"MainScript: room \" + code);\n"
           "        if (code != 0) {\n"
           "            // Leaving the screen leaves the room as well: the others see\n"
           "            // the member go and the lobby lists one member fewer.\n"
           "            Test_Network_LeaveRoom();\n"
           "            return code;\n"
           "        }\n"
           "        if (!Network_Wait_MissionSync()) {\n"
           "            print(\"MainScript: the mission start was not agreed\");\n"
           "            return 1;\n"
           "        }\n"
           "        Chat_Create();\n"
           "        int result = Mission();\n"
           "        int clear = result == 1 ? CreateUi(\"ui_missionclear\") : -1;\n"
           "        bool agreed = Network_Wait_ResultSync();\n"
           "        Chat_Destroy();\n"
           "        print(\"MainScript: online result \" + result + (agreed ? \"\" : \" (not agreed)\"));\n"
           "        if (clear != -1) {\n"
           "            Wait(120);\n"
           "            CloseUi(clear);\n"
           "            ResolveResult();\n"
           "            WaitUiClose(CreateUi(\"ui_missionresult\"));\n"
           "            ApplyResult();\n"
           "            UpdateAchievementCounter(true);\n"
           "            SetUsedWeapon();\n"
           "            ClearResult();\n"
           "            // The clear is kept in the online mode's progress, as offline.\n"
           "            Save(false, \"\");\n"
           "            WaitSaveLoad();\n"
           "            print(IsCompleteSaveLoad() ? \"MainScript: online saved\" : \"MainScript: online save failed\");\n"
           "            print(\"MainScript: online result shown\");\n"
           "        }\n"
           "        // The game ends with its mission: the room takes joins again.\n"
           "        Network_Session_End();\n"
           "        if (!Network_IsRoomJoined()) return 1;\n"
           "        print(\"MainScript: back in the room\");\n"
           "    }\n"
           "    return 0;\n"
           "}\n"
           "int OnlineMain() {\n"
           "    if (Network_IsRoomJoined()) return Room();\n"
           "    if (Network_Begin() != 0) {\n"
           "        print(\"MainScript: online play is not available\");\n"
           "        return 0;\n"
           "    }\n"
           "    while (true) {\n"
           "        if (CreateUi(\"ui_online_lobby\") == -1) return 0;\n"
           "        WaitAllUiClose();\n"
           "        int code = GetUiExitCode();\n"
           "        print(\"MainScript: lobby \" + code);\n"
           "        if (code == 0) {\n"
           "            if (CreateUi(\"ui online_createroom\") == -1) return 0;\n"
           "            WaitAllUiClose();\n"
           "            code = GetUiExitCode();\n"
           "            print(\"MainScript: create room \" + code);\n"
           "            if (code == 0) Room();\n"
           "            if (code == 2) return 0;\n"
           "            continue;\n"
           "        }\n"
           "        if ((code & 0xFF) == 3) {\n"
           "            print(\"MainScript: joined a room of package \" + (code >> 8));\n"
           "            Room();\n"
           "            continue;\n"
           "        }\n"
           "        return 0;\n"
           "    }\n"
           "    return 0;\n"
           "}\n"
           "// Online play chosen on the title's mode select: the online modes'\n"
           "// select (cancel: the title again), then online play in that mode.\n"
           "int OnlinePlay() {\n"
           "    int select = CreateUi(\"ui_onlinemodeselect\");\n"
           "    if (select != -1) {\n"
           "        WaitUiClose(select);\n"
           "        int mode = GetUiExitCode();\n"
           "        print(\"MainScript: online mode select \" + mode);\n"
           "        if (mode < 0) return 0;\n"
           "        SetMode(mode);\n"
           "    }\n"
           "    return OnlineMain();\n"
           "}\n"
           "int main() {\n"
           "    if (GetStartupRoutine() == \"Batch\") return 0;\n"
           "    SearchUpdateAddon();\n"
           "    WaitSearchUpdateAddon();\n"
           "    if (GetStartupRoutine() == \"Online\") return OnlineMain();\n"
           "    print(\"MainScript: offline modes \" + GetModeTypeContentsCount(0));\n"
           "    while (true) {\n"
           "        SetMode(Title());\n"
           "        ModeSelectLoadSaveData();\n"
           "        WaitSaveLoad();\n"
           "        UnlockDownloadContents();\n"
           "        if (GetGameMode() == 1) {\n"
           "            OnlinePlay();\n"
           "            print(\"MainScript: back to the title\");\n"
           "            continue;\n"
           "        }\n"
           "        int result = GetGameMode() == 2 ? VersusSetup() : Campaign();\n"
           "        if (result != 0) return result;\n"
           "        print(\"MainScript: back to the title\");\n"
           "    }\n"
           "    return 0;\n"
           "}\n";
}

// The script's main() receives one task object and returns what its Run() gives, or 1 when there
// is no object. The two sync tasks go through Begin, Update and Finally with one number per sync
// (10, 20, 30) and then end; the two watchdogs loop without a way out of their own. The player
// slots are agreed before the mission data, so the second sync starts with the members already
// known.
std::string NetworkScriptSource() {
    // Both sync tasks delete the indicator before they test the connection, so a connection lost
    // on the way still takes it off the screen and is then reported as 1. Watchdog_Session prints
    // each state it gets and acts on 1, 2, 3 and 6; other values go by with the print alone.
    return "// The online flow's tasks. The game flow starts Sync_MissionStart before\n"
           "// an online mission and Sync_MissionResult after it; the online layer\n"
           "// starts Watchdog_Critical with its lobby and Watchdog_Session with a\n"
           "// joined room. main() runs the task's object; 0 is success.\n"
           "interface ModuleBase {\n"
           "    int Run();\n"
           "}\n"
           "// Every member's player slot, then the mission, difficulty and every\n"
           "// player's soldier and equipment from the host; the sync indicator shows\n"
           "// while the members are waited for.\n"
           "class Sync_MissionStart : ModuleBase {\n"
           "    int Run() {\n"
           "        SyncWindow_Create();\n"
           "        UserSync_Begin(10);\n"
           "        UserSync_Update(10);\n"
           "        UserSync_Finally(10);\n"
           "        MissionSync_Begin(20);\n"
           "        MissionSync_Update(20);\n"
           "        MissionSync_Finally(20);\n"
           "        SyncWindow_Delete();\n"
           "        print(\"NETWORK: mission start agreed, host \" + IsHost());\n"
           "        return IsConnected() ? 0 : 1;\n"
           "    }\n"
           "}\n"
           "// What every member picked up and the shared random value.\n"
           "class Sync_MissionResult : ModuleBase {\n"
           "    int Run() {\n"
           "        SyncWindow_Create();\n"
           "        ResultSync_Begin(30);\n"
           "        ResultSync_Update(30);\n"
           "        ResultSync_Finally(30);\n"
           "        SyncWindow_Delete();\n"
           "        print(\"NETWORK: mission result agreed\");\n"
           "        return IsConnected() ? 0 : 1;\n"
           "    }\n"
           "}\n"
           "// Notifications of the store (none on this platform): waits for them.\n"
           "class Watchdog_Critical : ModuleBase {\n"
           "    int Run() {\n"
           "        while (true) Watchdog_PeekNotify();\n"
           "        return 0;\n"
           "    }\n"
           "}\n"
           "// The room's session states in the order they came: leave the mission\n"
           "// (1), retry it (2), the room lost (3), the player signed out (6).\n"
           "class Watchdog_Session : ModuleBase {\n"
           "    int Run() {\n"
           "        while (true) {\n"
           "            int state = Watchdog_PeekState();\n"
           "            print(\"Watchdog_Session: state \" + state);\n"
           "            if (state == 1) Request_MissionExit();\n"
           "            if (state == 2) Request_MissionRestart();\n"
           "            if (state == 3) Dialog_TimerMessage(\"\", GetText(\"Online_RoomLost\"), 3.0f);\n"
           "            if (state == 6) Request_TitleReset();\n"
           "        }\n"
           "        return 0;\n"
           "    }\n"
           "}\n"
           "int main(ModuleBase@ module) {\n"
           "    return module is null ? 1 : module.Run();\n"
           "}\n";
}

std::string MissionS01BeforeSource() {
    // The skippable sequence before S01: five seconds, then it ends as a
    // skip would (result 1).
    return ".module \"S01_before\"\n"
           ".function Main\n"
           "    NATIVE0 11           ; MissionStart\n"
           "    PUSHF 5.0\n"
           "    NATIVE0 72           ; Wait\n"
           "    PUSHI 1\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n";
}

namespace {

// The start of a mission's Main on the sample map: the loading screen and the map.
std::string MissionOpening(const char* module) {
    // Leaves Main open, without an END: the caller goes on adding calls and must finish the
    // function itself. The wait for loading comes last so that whatever follows, from cameras to
    // enemies, finds the map there. Unlike SampleMapOpening it sets no team relations and makes no
    // player. The module name goes between quotes as it is and must not contain one.
    return std::string(".module \"") + module +
           "\"\n"
           ".function Main\n"
           "    NATIVE0 10           ; ShowLoading\n"
           "    PUSHS \"app:/Map/Sample.mac\"\n"
           "    PUSHS \"Day\"\n"
           "    NATIVE0 100          ; LoadMap\n"
           "    NATIVE0 12           ; WaitLoadComplete\n";
}

std::string PlaySampleMusic() {
    // The cue name comes from the sound data's own constant, so script and sound files stay in
    // agreement when it is renamed. The call is not followed by a wait; the script goes on while
    // the music plays.
    return "    PUSHS \"" + std::string(kTitleMusicCue) +
           "\"\n"
           "    NATIVE0 44           ; PlayBgm\n";
}

std::string PlaceEnemy(const char* point, const char* file) {
    // Four values go in: point, class file, level and the encountered flag. The call leaves one
    // value behind, which the script has no use for; without the POP each enemy would leave one
    // more on the stack. The point must exist in the mission's map.
    return std::string("    PUSHS \"") + point + "\"\n    PUSHS \"" + file +
           "\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 1\n"
           "    NATIVE0 2000         ; CreateEnemy: level 1, encountered\n"
           "    POP\n";
}

// The player at "P1"; its death runs the game-over event.
std::string CreatePlayerAtP1() {
    // Because the player brings the game-over event with it, a mission that uses this fragment
    // needs a function named MissionGameOverEvent; S01 and S02 get theirs from kGameOverFunction.
    // The map in turn needs a point "P1".
    return "    PUSHS \"P1\"\n"
           "    NATIVE0 104          ; CreatePlayer (adds MissionGameOverEvent)\n";
}
// The end of Main: the mission starts and "Clear" runs two seconds after the
// last enemy dies.
constexpr const char* kClearWhenAllDestroyed =
    "    NATIVE0 11           ; MissionStart\n"
    "    PUSHS \"Clear\"\n"
    "    PUSHF 1.0\n"
    "    NATIVE0 2            ; RegisterEvent\n"
    "    PUSHF 2.0\n"
    "    NATIVE0 140          ; Factor_AllEnemyDestroy: 2 s after the last enemy\n"
    "    END\n";
// The player's loss asks "Try again" or "Leave": Try again ends the mission
// with 3, Leave with 2 (the flow plays a mission again after either, as
// there is no headquarters to go back to yet).
constexpr const char* kGameOverFunction =
    ".function MissionGameOverEvent\n"
    "    PUSHI 0\n"
    "    PUSHI 0\n"
    "    PUSHI 0\n"
    "    NATIVE0 37           ; Dialog_MissionFailed: 1 Retry, 2 Exit\n"
    "    PUSHI 2\n"
    "    JEQ leave\n"
    "    PUSHI 3\n"
    "    NATIVE0 3            ; MissionExit: played again\n"
    "    END\n"
    "leave:\n"
    "    PUSHI 2\n"
    "    NATIVE0 3            ; MissionExit: left\n"
    "    END\n";

}  // namespace

// The fragments are joined in the order they run. The music starts after the camera has been set
// going and before the script waits for it, so it sounds during the flight. Player and ants are
// made after that wait, so no fight can begin while the camera is still on its four-second way.
std::string MissionS01Source() {
    // The loading screen, the camera over the grid along "C1" with the
    // sample music, then the player at P1 and three giant ants ahead of him;
    // the mission is won two seconds after the last ant dies (an explosion
    // at X1 shakes the view) and lost when no player is left.
    std::string source = MissionOpening("S01") +
                         "    PUSHF 40.0\n"
                         "    PUSHF 600.0\n"
                         "    NATIVE1 4            ; SetFog\n"
                         "    PUSHS \"C1\"\n"
                         "    NATIVE0 145          ; PlayDemoCamera\n" +
                         PlaySampleMusic() + "    NATIVE0 410          ; WaitDemoCamera\n" + CreatePlayerAtP1();
    // These are the names MissionS01Map gives its ant points; a further ant needs an entry in both
    // places. The loop has to run before the closing fragment, whose END finishes Main.
    for (const char* point : {"E1", "E2", "E3"}) source += PlaceEnemy(point, "app:/object/GiantAnt.tpo");
    // Starts the mission, registers "Clear" and ends Main. The event is found by name, so the
    // function added next must be called exactly that.
    source += kClearWhenAllDestroyed;
    // The event fires two seconds after the last ant and the function then waits one more, so the
    // mission ends about three seconds after the kill. The wait keeps the mission running while
    // the explosion is seen; the exit with 1 is what the game flow books as a clear.
    source +=
        ".function Clear\n"
        "    PUSHS \"X1\"\n"
        "    PUSHF 3.0\n"
        "    PUSHF 1.0\n"
        "    NATIVE0 160          ; Explosion\n"
        "    PUSHF 1.0\n"
        "    NATIVE0 72           ; Wait\n"
        "    PUSHI 1\n"
        "    NATIVE0 3            ; MissionExit\n"
        "    END\n";
    // Adds the loss. Answer 2 of the dialog jumps to the label and exits with 2, and any other
    // answer falls through to the exit with 3. In Campaign() 3 plays the mission again at once,
    // while 2 goes back through the headquarters.
    return source + kGameOverFunction;
}

// Uses the same fragments as S01 but has no fog and no opening camera, so there is nothing to wait
// for between loading and play, and its map needs no camera.
std::string MissionS02Source() {
    // The player at P1 on the grid facing a queen ant at Q1 guarded by four
    // biters at B1 to B4; won two seconds after the last of them dies, lost
    // when no player is left.
    std::string source = MissionOpening("S02") + PlaySampleMusic() + CreatePlayerAtP1();
    source += PlaceEnemy("Q1", "app:/object/GiantAntQueen.tpo");
    // Queen and biters are placed the same way and all count for the closing condition, so killing
    // the queen alone does not win the mission.
    for (const char* point : {"B1", "B2", "B3", "B4"}) source += PlaceEnemy(point, "app:/object/GiantAntBiter.tpo");
    source += kClearWhenAllDestroyed;
    // Without an effect to show, the function exits at once, so the clear comes two seconds after
    // the last enemy rather than S01's three.
    source +=
        ".function Clear\n"
        "    PUSHI 1\n"
        "    NATIVE0 3            ; MissionExit\n"
        "    END\n";
    return source + kGameOverFunction;
}

namespace {

// The map is built from the inside out: points into a set, the set into a group, the group into
// the spec, which is then written. It holds just the points, because the S02 script names no area
// or camera.
std::vector<uint8_t> MissionS02Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S02";
    datakit::RmpaPointSetSpec set;
    set.name = u"Start";
    // The first vector is the position and the second the point looked at, not a direction. From z
    // -10 towards z 10 the player looks along +z, where the ants stand.
    set.points.push_back({u"P1", {0.0f, 0.0f, -10.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    // The enemies look at the origin, 10 units in front of the player. The queen is 70 units from
    // him and the four biters about 51: "B1" is 25 to the side and 45 ahead, "B2" 10 and 50. They
    // form an arc between him and the queen.
    set.points.push_back({u"Q1", {0.0f, 0.0f, 60.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"B1", {-25.0f, 0.0f, 35.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"B2", {-10.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"B3", {10.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"B4", {25.0f, 0.0f, 35.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

// Holds three kinds of groups, each named after the mission: points for player, ants and
// explosion, an area, and the opening camera. The names "P1", "E1" to "E3", "X1" and "C1" are
// pushed as strings by MissionS01Source, so renaming one here means changing it there.
std::vector<uint8_t> MissionS01Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S01";
    datakit::RmpaPointSetSpec set;
    set.name = u"Start";
    // The player in the middle of the grid facing north, the ants ahead.
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    // The outer ants are 20 to the side and 40 ahead, about 45 units from the player, and the
    // middle one is 50 away. All look at the origin, where the player starts.
    set.points.push_back({u"E1", {-20.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"E2", {0.0f, 0.0f, 50.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"E3", {20.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    // The place of the explosion in "Clear", midway in depth between the outer ants at z 40 and
    // the middle one at 50, so it goes off in the part of the grid where the ants started.
    set.points.push_back({u"X1", {0.0f, 0.0f, 45.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec> areas;
    areas.name = u"S01";
    datakit::RmpaAreaSetSpec areaSet;
    areaSet.name = u"Areas";
    // A sphere around z 100 with radius 10 reaches from z 90 to 110 on the player's line of sight,
    // well behind the ants' starting points.
    datakit::RmpaAreaSpec a1;
    a1.name = u"A1";
    a1.shapeType = u"Sphere";
    datakit::RmpaAreaShapeSpec sphere;
    sphere.centre = {0.0f, 0.0f, 100.0f, 1.0f};
    sphere.radius = 10.0f;
    a1.shapes.push_back(sphere);
    areaSet.areas.push_back(a1);
    areas.items.push_back(areaSet);
    spec.areaGroups.push_back(areas);
    // The opening camera: from behind and above the start, round to the
    // right of the ants, four seconds in all.
    datakit::RmpaGroupSpec<datakit::RmpaCameraSpec> cameras;
    cameras.name = u"S01";
    datakit::RmpaCameraSpec c1;
    c1.name = u"C1";
    datakit::RmpaCameraKeySpec from;
    from.position = {0.0f, 25.0f, -40.0f, 1.0f};
    // Both keys look at the same spot among the ants, so the view stays on them while the camera
    // itself travels from behind the player to the side.
    from.lookAt = {0.0f, 0.0f, 40.0f, 1.0f};
    // The first key is held for 0.5 seconds and then takes 3 to reach the second, which is held
    // for another 0.5: 4 seconds in all. The script's WaitDemoCamera lasts accordingly, so longer
    // times here also delay the appearance of the player and the ants.
    from.holdTime = 0.5f;
    from.moveTime = 3.0f;
    datakit::RmpaCameraKeySpec to;
    to.position = {35.0f, 12.0f, 5.0f, 1.0f};
    to.lookAt = {0.0f, 0.0f, 40.0f, 1.0f};
    // The last key gets a hold but no move time, as there is no further key to move to.
    to.holdTime = 0.5f;
    c1.keys = {from, to};
    c1.fieldOfView.constant = 60.0f;
    cameras.items.push_back(c1);
    spec.cameraGroups.push_back(cameras);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

// Puts together the files of the game flow and of both missions. A mission has its own folder with
// "mission.bvm" and "mission.rmpa"; S01 also has "before.bvm" for the sequence ahead of it. The
// two scripts go in as the bytes of their text, without a terminating zero.
std::vector<datakit::CpkFileSpec> MissionEntries() {
    const std::string script = MainScriptSource();
    const std::string network = NetworkScriptSource();
    // Turns assembler text into the program's bytes; the name serves the message alone. On an
    // error the text is printed and whatever image the assembler returned is still packed, so
    // after a change to a mission's source the tool's stderr tells whether the program is good.
    const auto assemble = [](const char* name, const std::string& source) {
        const datakit::BvmAssembly image = datakit::AssembleBvm(source);
        if (!image.Ok()) std::fprintf(stderr, "sampledata: %s: %s\n", name, image.error.c_str());
        return image.image;
    };
    const std::string s01 =
        "REM The sample mission S01 at once, without the game flow (the figures\r\n"
        "REM of a headless run are taken with it).\r\n"
        "mission S01\r\n";
    return {
        ArchiveEntry("MainScript", "MainScript.as", std::vector<uint8_t>(script.begin(), script.end())),
        ArchiveEntry("bat", "mission_s01.bat", std::vector<uint8_t>(s01.begin(), s01.end())),
        ArchiveEntry("Mission/S01", "before.bvm", assemble("S01/before.bvm", MissionS01BeforeSource())),
        ArchiveEntry("Mission/S01", "mission.bvm", assemble("mission S01", MissionS01Source())),
        ArchiveEntry("Mission/S01", "mission.rmpa", MissionS01Map()),
        ArchiveEntry("Mission/S02", "mission.bvm", assemble("mission S02", MissionS02Source())),
        ArchiveEntry("Mission/S02", "mission.rmpa", MissionS02Map()),
        ArchiveEntry("NETWORK", "NETWORK.AS", std::vector<uint8_t>(network.begin(), network.end())),
    };
}

// The opening for missions outside S01 and S02. On top of loading the map it sets the standard
// team relations and makes the player, so the map needs a point "P1" and the script a
// MissionGameOverEvent, which WonWhenAllEnemiesDestroyed supplies. Main stays open for the
// caller's own calls.
std::string SampleMapOpening(const char* module) {
    return std::string(".module \"") + module + "\"\n"
           ".function Main\n"
           "    NATIVE0 10           ; ShowLoading\n"
           "    PUSHS \"app:/Map/Sample.mac\"\n"
           "    PUSHS \"Day\"\n"
           "    NATIVE0 100          ; LoadMap\n"
           "    NATIVE0 12           ; WaitLoadComplete\n"
           "    NATIVE0 5            ; SetTeamRelationsStandard\n"
           "    PUSHS \"P1\"\n"
           "    NATIVE0 104          ; CreatePlayer (adds MissionGameOverEvent)\n";
}

// Writes a value as a float literal for the assembler text, rounded to three decimals: 10 becomes
// "10.000" and 0.0004 becomes "0.000", so finer steps are lost.
std::string MissionFloat(float value) {
    // Room for 27 digits before the point, the point, three decimals and the final zero. A longer
    // number would be cut off by snprintf, still terminated.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// The counterpart of SampleMapOpening and the last fragment of a script: it ends Main and then
// defines the two functions the events call by name. Calls added after it would no longer belong
// to Main. A loss exits with 2 straight away, without the retry question S01 and S02 ask, so
// Campaign() goes on to the headquarters.
std::string WonWhenAllEnemiesDestroyed() {
    return "    NATIVE0 11           ; MissionStart\n"
           "    PUSHS \"Clear\"\n"
           "    PUSHF 1.0\n"
           "    NATIVE0 2            ; RegisterEvent\n"
           "    PUSHF 2.0\n"
           "    NATIVE0 140          ; Factor_AllEnemyDestroy: 2 s after the last enemy\n"
           "    END\n"
           ".function Clear\n"
           "    PUSHI 1\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n"
           ".function MissionGameOverEvent\n"
           "    PUSHI 2\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n";
}

// Packs a finished mission: the module name becomes the folder under "Mission/" and appears in the
// error message, and the batch file goes to "bat/" under its own name. The batch text is taken as
// it is, so its "mission" line has to name the same module.
std::vector<datakit::CpkFileSpec> MissionFiles(const char* module, const std::string& source, std::vector<uint8_t> map,
                                               const char* batchFile, const std::string& batch) {
    const datakit::BvmAssembly mission = datakit::AssembleBvm(source);
    // As in MissionEntries, an error is printed and the files are returned all the same. The
    // caller gets no sign of it in the result.
    if (!mission.Ok()) std::fprintf(stderr, "sampledata: mission %s: %s\n", module, mission.error.c_str());
    const std::string folder = std::string("Mission/") + module;
    return {
        ArchiveEntry(folder, "mission.bvm", mission.image),
        ArchiveEntry(folder, "mission.rmpa", std::move(map)),
        ArchiveEntry("bat", batchFile, std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
