#pragma once
// The sample mission "S05" in "app:/Mission/S05": the walkers' battle on the
// sample map. The standard team relations; the Vuduvi at "P1" with the tank
// he may board at "V1" beside him; the four-legged alien tank on the route
// "R1" (its points "R1", "R1_1", "R1_2", "R1_3", a loop ahead of him),
// releasing giant ants from its generator; and the two two-legged walkers
// (one of each generation) at "G2" and "G3". Clear when every enemy is gone.
// "app:/bat/walkers.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The four-legged tank's generator: slots, seconds between ants, seconds
// before the first.
constexpr int32_t kS05GeneratorSlots = 3;
constexpr float kS05GeneratorInterval = 8.0f;
constexpr float kS05GeneratorFirstDelay = 10.0f;
// Where the walkers stand (x, z): "G2" the grey one, "G3" the bronze one,
// far enough apart for their bodies.
constexpr float kS05Walkers[2][2] = {{30.0f, 0.0f}, {60.0f, 30.0f}};

// The bytecode source of mission S05 (assembler syntax).
std::string MissionS05Source();
std::vector<datakit::CpkFileSpec> MissionS05Entries();

}  // namespace sampledata
