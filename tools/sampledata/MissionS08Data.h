#pragma once
// The sample mission "S08" in "app:/Mission/S08": the mothership on the
// sample map. The standard team relations; the Vuduvi at "P1"; the
// mothership 301 high over "M1" ahead of him. The mission brings out its
// cannons and panels with automatic fire, its two low hatches drop ants
// wave after wave, and once both cannons are down the big cannon opens and
// fires its sweep. Clear once the mothership is destroyed.
// "app:/bat/mothership.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// Where the mothership hangs: 600 ahead of the player and high enough that
// its big cannon's tip stays clear of the ground.
constexpr float kS08Mother[3] = {0.0f, 820.0f, 600.0f};
// Each hatch's wave: ants, how many, seconds between them, first delay.
constexpr int32_t kS08AntsPerWave = 3;
constexpr float kS08AntInterval = 1.0f;
constexpr float kS08FirstDelay = 8.0f;

std::string MissionS08Source();
std::vector<datakit::CpkFileSpec> MissionS08Entries();

}  // namespace sampledata
