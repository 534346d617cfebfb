#pragma once
// The nests' sample data under "object/": "AntHill.tpo" and "BigNest.tpo"
// (classes "AntHill" and "BigNest" with every key they read), model
// archives of mounds on the ground (three tiers of soil boxes with dark
// openings where ants come out), controllers whose layer "main" holds the
// clips the nests play (the big nest's "dead" carries its three collapse
// events), bundles with the spawn, centre and opening points, ragdolls of
// two crossed capsules through each mound in our collision-file form; the
// batch "bat/nest.bat": the open test grid, the camera above it, an ant hill
// at the origin releasing giant ants, and a big nest beside it; and the
// batch "bat/fight.bat". Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/nest.bat".
std::string NestBatch();
// The batch "bat/fight.bat": a Vuduvi under pad 0 on the open test grid, an
// ant hill ahead of him releasing giant ants, and three ants coming at him.
std::string FightBatch();

std::vector<datakit::CpkFileSpec> NestEntries();

}  // namespace sampledata
