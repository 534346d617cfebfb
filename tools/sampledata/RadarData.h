#pragma once
// The sample data of the radar and the weapon sight: the radar's frame
// ("Hud/Radar.tpo" naming "Radar.mdb" in "Hud/Radar.rab": a rimmed dark
// disc with a cross, of stacked flat quads), the sight model ("Sight.mdb"
// in "Hud/Sight.rab", four ticks and a dot) that the sample guns' key
// "Sight_animation_model" names, and the radar's three textures in
// "Effect/Hud.rab" (group "Texture"): the blip atlas (a wedge, an open
// wedge, four class marks), the point ping (a ring) and the area strip's
// cap and band. Our own shapes; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The value of a weapon's "Sight_animation_model".
datakit::TpoNode SightModelValue();

std::vector<datakit::CpkFileSpec> RadarEntries();

}  // namespace sampledata
