#pragma once
// The giant ant's sample data under "object/": its parameter file
// "GiantAnt.tpo" (class "GiantAnt" with every key the ant and the insect base
// read), a box-built model archive with the four body nodes its death
// reaction names, a controller whose layer "main" holds the clips the ant
// plays (the acid, capture, bite and throw clips with their events at fixed
// frames), the bundle with the three locators, and a four-capsule ragdoll in
// our collision-file form. Our own shapes; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> GiantAntEntries();

}  // namespace sampledata
