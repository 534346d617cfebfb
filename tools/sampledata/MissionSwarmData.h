#pragma once
// The sample mission "S03" in "app:/Mission/S03": a swarm placed by the group
// natives. On the test grid, with the standard team relations, the Vuduvi at
// "P1", an ant hill at "N1" releasing giant ants by its generator setting,
// and five giant ants scattered around "G1" (the same spots in every run).
// "app:/bat/swarm.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The hill's generator setting: slots, seconds between ants, seconds before
// the first; the group's ant count and spread.
constexpr int32_t kSwarmHillSlots = 4;
constexpr float kSwarmHillInterval = 3.0f;
constexpr float kSwarmHillFirstDelay = 2.0f;
constexpr int32_t kSwarmGroupCount = 5;
constexpr float kSwarmGroupSpread = 10.0f;

// The bytecode source of mission S03 (assembler syntax).
std::string MissionS03Source();
std::vector<datakit::CpkFileSpec> MissionSwarmEntries();

}  // namespace sampledata
