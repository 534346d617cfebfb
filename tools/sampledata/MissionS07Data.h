#pragma once
// The sample mission "S07" in "app:/Mission/S07": the saucers' raid on the
// sample map. The standard team relations; the Vuduvi at "P1"; six small
// flying saucers made as one group around "G1", 60 units ahead and 25 up,
// and two strafing saucers around "G2". Clear when every saucer is down. "app:/bat/saucers.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr int32_t kS07SaucerCount = 6;
// How far around "G1" the saucers appear, and where "G1" is.
constexpr float kS07SaucerSpread = 30.0f;
constexpr float kS07GroupPoint[3] = {0.0f, 25.0f, 60.0f};
// Two strafing saucers around "G2", off to the side and higher.
constexpr int32_t kS07StraferCount = 2;
constexpr float kS07StraferSpread = 15.0f;
constexpr float kS07StraferPoint[3] = {50.0f, 35.0f, 80.0f};

// The bytecode source of mission S07 (assembler syntax).
std::string MissionS07Source();
std::vector<datakit::CpkFileSpec> MissionS07Entries();

}  // namespace sampledata
