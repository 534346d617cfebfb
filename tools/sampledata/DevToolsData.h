#pragma once
// The developer tools' sample data: the grid texture of the test scene's
// ground ("debug/gridtile.dds") and the batch files of "bat/", among them
// "test_scene.bat", which builds the test scene, puts the free camera where
// it sees the city and drops bodies in front of it, "console_rows.bat", "gamedata.bat", "dialog.bat" (the
// console's test question), "lobby.bat" (the online layer's lobby) and "screens.bat" (the soldier editor).
// Pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/test_scene.bat".
std::string TestSceneBatch();
// The text of "bat/console_rows.bat": one line of each console row of the
// modes, pads, teams, cameras, missions, sound and game-flow script.
std::string ConsoleRowsBatch();
// The text of "bat/gamedata.bat": weapon unlocks, the player's name, the
// text and voice languages and the frame rate.
std::string GameDataBatch();
// The text of "bat/dialog.bat": the console's "ui_message".
std::string DialogBatch();
// The text of "bat/lobby.bat": the console's "lobby_init".
std::string LobbyBatch();
// The text of "bat/screens.bat": the soldier and equipment editor.
std::string ScreensBatch();
// The text of "bat/lod.bat": the capture tool on the sample house.
std::string LodBatch();
// "lod/Sample.rab": the models "House01" and "Tower01" in the group "Model".
std::vector<uint8_t> LodSampleArchive();
// A 64 x 64 RGBA texture: light tiles with darker border lines.
std::vector<uint8_t> GridTileTexture();

// The text of "bat/NAME_host.bat" (host) or "bat/NAME_join.bat": the
// online test game's room "Sample" made or joined, the vote of two members,
// then `game_batch OBJECTS` once the game runs.
std::string NetworkGameBatch(bool host, const std::string& name, const std::string& objects);

std::vector<datakit::CpkFileSpec> DevToolsEntries();

}  // namespace sampledata
