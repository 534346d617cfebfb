#pragma once
// The sample game flow and missions: "app:/MainScript/MainScript.as", which
// plays the mode's missions in order and prints each result, the mission
// "S01" in "app:/Mission/S01" with its skippable pre-mission sequence
// "before.bvm", and "S02" with its own cast (bytecode assembled from text,
// mission-map data of named points and areas); the game data's mission
// table names them.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The game-flow script's text.
std::string MainScriptSource();
// The online flow's script, "app:/NETWORK/NETWORK.AS": its synchronisation
// and watchdog tasks.
std::string NetworkScriptSource();
// The bytecode sources (assembler syntax) of mission S01, its pre-mission
// sequence and mission S02.
std::string MissionS01Source();
std::string MissionS01BeforeSource();
std::string MissionS02Source();
std::vector<datakit::CpkFileSpec> MissionEntries();

// Pieces the smaller sample missions (S03, S05) are written from.
// The opening every one of them shares: the loading screen, the sample map
// by day, the standard team relations and the player at "P1".
std::string SampleMapOpening(const char* module);
// A number as the assembler reads a float operand ("%.3f").
std::string MissionFloat(float value);
// The ending they share: the mission starts, is won two seconds after the
// last enemy dies (exit 1) and lost (exit 2) when no player is left.
std::string WonWhenAllEnemiesDestroyed();
// A mission's files: its bytecode and mission-map data in "Mission/NAME"
// and its batch file in "bat" (a batch line a CRLF-ended line).
std::vector<datakit::CpkFileSpec> MissionFiles(const char* module, const std::string& source,
                                               std::vector<uint8_t> map, const char* batchFile,
                                               const std::string& batch);

}  // namespace sampledata
