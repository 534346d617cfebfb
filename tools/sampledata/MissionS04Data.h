#pragma once
// The sample mission "S04" in "app:/Mission/S04": the tanks' sortie on the
// sample map. The standard team relations; the Vuduvi at "P1" with the
// tank he may board at "V1" beside him and the helicopter 302 at "V3"; a
// friendly tank driven by its AI along the route "R1" (its points "R1",
// "R1_1", "R1_2", a way towards the ants) and giant ants around "E1".
// Clear when every enemy is gone. "app:/bat/tankmission.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// How many ants wait around "E1", and how far around it they stand.
constexpr int32_t kS04AntCount = 6;
constexpr float kS04AntSpread = 20.0f;
// The route's points, x and z on the sample map (y 0).
constexpr float kS04Route[3][2] = {{20.0f, -50.0f}, {20.0f, 0.0f}, {0.0f, 40.0f}};

// The bytecode source of mission S04 (assembler syntax).
std::string MissionS04Source();
std::vector<datakit::CpkFileSpec> MissionS04Entries();

}  // namespace sampledata
