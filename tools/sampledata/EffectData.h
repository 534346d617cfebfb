#pragma once
// The effect archives: "Effect/basic.rab" with our own small effect
// textures under the names the effect spawns ask for, and an empty
// "Effect/light.rab" that the light effects fill later. Pure functions; any
// thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> EffectEntries();

}  // namespace sampledata
