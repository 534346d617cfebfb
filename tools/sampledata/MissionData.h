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
// The bytecode sources (assembler syntax) of mission S01, its pre-mission
// sequence and mission S02.
std::string MissionS01Source();
std::string MissionS01BeforeSource();
std::string MissionS02Source();
std::vector<datakit::CpkFileSpec> MissionEntries();

}  // namespace sampledata
