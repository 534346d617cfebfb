#pragma once
// The transforming robot's sample data under "object/": "UfoRobo.tpo" (class
// "UfoRobo"; a box-built robot some 50 units tall: a flat octagonal saucer
// body with a domed top and a ring of lights beneath, a head with a glowing
// visor, two gun arms, a buster cannon under its front and two three-node
// legs that fold up under the saucer in flight), its clips on the layer
// "main" (the flying idle, the transformation, the fall and landing, the
// walking steps from level and staggered feet, side steps, turns of 45, 90
// and 180 degrees moved by their root, and the walking attacks carrying the
// four robot events), its muzzles, feet and stomp point in the model bundle,
// its ragdoll, and the batch "bat/robo.bat" (the sample map, the Vuduvi and
// one robot 120 units ahead under pad 0). Our own shapes; pure functions; any
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr float kUfoRoboDurability = 2000.0f;
// Frames of the walking attack clips' events.
constexpr float kUfoRoboStompFrame = 30.0f;
constexpr float kUfoRoboCannonStartFrame = 10.0f;
constexpr float kUfoRoboCannonEndFrame = 200.0f;
constexpr int32_t kUfoRoboCannonCharge = 60;

std::string UfoRoboBatch();
// "bat/robo_ai.bat": the same robot under its AI (no pad).
std::string UfoRoboAiBatch();
std::vector<uint8_t> UfoRoboParameters();
std::vector<datakit::CpkFileSpec> UfoRoboEntries();

}  // namespace sampledata
