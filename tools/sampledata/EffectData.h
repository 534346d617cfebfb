#pragma once
// The effect archives: "Effect/basic.rab" with our own small effect
// textures under the names the effect spawns ask for (and the spot marker's
// ring "SpotCircle.dds"), "Effect/light.rab" with the lamps' mask, and the
// batch "bat/particle.bat": the test scene with every effect once at the
// particle test's point. Pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> EffectEntries();

}  // namespace sampledata
