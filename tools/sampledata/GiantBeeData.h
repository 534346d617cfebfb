#pragma once
// The giant bee's sample data under "object/": its parameter file
// "GiantBee.tpo" (class "GiantBee" with every key the bee, its flight AI and
// the insect base read, and a mission's encounter and level settings), a
// box-built model archive (a striped body of thorax, head with eyes and
// antennae, two abdomen segments ending in a sting, two wings and six legs,
// each on a node of its own), a controller whose layer "main" holds the
// clips the bee plays (the wings beat in flight, the abdomen curls forward
// to sting; the take-off clip carries the lift-off event, both sting clips
// the fire event), the bundle with the sting's muzzle locator, a
// four-capsule ragdoll in our collision-file form whose capsules lie on the
// drawn segments, and the batch "bat/bee.bat" (three bees at the player on
// the open grid). Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "game_object_encount": the radius at which a bee notices its target and
// the radius of the allies it alerts (world units).
constexpr float kGiantBeeEncounterRadius = 80.0f;
constexpr float kGiantBeeAlertRadius = 40.0f;
// "bee_AiSetting": the preferred distance to the target and its random extra.
constexpr float kGiantBeeDistance = 20.0f;
constexpr float kGiantBeeDistanceExtra = 10.0f;

std::string BeeBatch();
std::vector<datakit::CpkFileSpec> GiantBeeEntries();

}  // namespace sampledata
