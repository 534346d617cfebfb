#pragma once
// The sample game flow and missions: "app:/MainScript/MainScript.as", which
// runs the current mission and prints its result, and the mission "S01" in
// "app:/Mission/S01" (its bytecode assembled from text, its mission-map data
// of named points and areas), with the mission table that names it.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The game-flow script's text.
std::string MainScriptSource();
// The bytecode source of mission S01 (assembler syntax).
std::string MissionS01Source();
// The "MissionTable" value of the player table file: mission folders.
datakit::TpoNode MissionTable();
std::vector<datakit::CpkFileSpec> MissionEntries();

}  // namespace sampledata
