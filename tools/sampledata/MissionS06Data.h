#pragma once
// The sample mission "S06" in "app:/Mission/S06": the giants on the sample
// map. The standard team relations; the Vuduvi at "P1" with the tank he may
// board at "V1" beside him; the giant monster at "M1" far ahead, facing him,
// and the long-legged walker at "W1" beside it (it stands high above the
// ground and settles on its legs when it wakes). Clear when every enemy is
// gone. "app:/bat/giants.bat" starts it.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// Where the giants stand, x and z on the sample map; the walker's point
// lies kS06WalkerHeight above the ground.
constexpr float kS06Monster[2] = {0.0f, 60.0f};
constexpr float kS06Walker[2] = {40.0f, 60.0f};
constexpr float kS06WalkerHeight = 40.0f;

// The bytecode source of mission S06 (assembler syntax).
std::string MissionS06Source();
std::vector<datakit::CpkFileSpec> MissionS06Entries();

}  // namespace sampledata
