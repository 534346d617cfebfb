#pragma once
// The sample mission "S07" in "app:/Mission/S07": the saucers' raid on the
// sample map. The standard team relations; the Vuduvi at "P1"; six small
// flying saucers made as one group around "G1", 60 units ahead and 25 up,
// and two strafing saucers around "G2". Clear when every saucer is down. "app:/bat/saucers.bat" starts it.
// Carriers join the raid: a 301 at "C1" cruising the loop "R1" drops four
// more saucers, and a 401 at "C2" warps in on the mission's command and
// then holds its hatch open (command 64), so that its core can be shot.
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

// The carriers: where they start, the route's corners (x, z) at the
// route's height, and the 301's wave (saucers, seconds between them and
// before the next wave).
constexpr float kS07Carrier301Point[3] = {0.0f, 80.0f, 160.0f};
constexpr float kS07Carrier401Point[3] = {120.0f, 110.0f, 220.0f};
constexpr float kS07RouteHeight = 80.0f;
constexpr float kS07Route[4][2] = {{0.0f, 160.0f}, {-100.0f, 160.0f}, {-100.0f, 260.0f}, {0.0f, 260.0f}};
constexpr int32_t kS07CarrierDrops = 4;
constexpr float kS07DropInterval = 1.0f;
constexpr float kS07WaveDelay = 2.0f;

// The bytecode source of mission S07 (assembler syntax).
std::string MissionS07Source();
std::vector<datakit::CpkFileSpec> MissionS07Entries();

}  // namespace sampledata
