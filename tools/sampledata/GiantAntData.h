#pragma once
// The giant ant's sample data under "object/": its parameter file
// "GiantAnt.tpo" (class "GiantAnt" with every key the ant and the insect base
// read, and the encounter and level settings a mission's ant has), a
// box-built model archive (head with eyes, mandibles and antennae, thorax,
// waist and abdomen on the four body nodes its death reaction names, and
// six two-part legs on nodes of their own), a controller whose layer "main"
// holds the clips the ant plays (the legs swing in the walk; the acid,
// capture, bite and throw clips carry their events at fixed frames), the
// bundle with the three locators, and a four-capsule ragdoll in our
// collision-file form whose capsules lie on the drawn segments. Our own
// shapes; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "game_object_encount": the radius at which an ant notices its target and
// the radius of the allies it alerts (world units).
constexpr float kGiantAntEncounterRadius = 60.0f;
constexpr float kGiantAntAlertRadius = 30.0f;
// "game_object_level_adjust": the console's and the generators' AI level 1
// becomes the ant's reference level 10.
constexpr float kGiantAntLevelAdjust = 10.0f;

std::vector<datakit::CpkFileSpec> GiantAntEntries();

}  // namespace sampledata
