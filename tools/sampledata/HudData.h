#pragma once
// The sample data of the soldier HUD: the armour gauge's and the reload
// gauge's parameter files ("Hud/PourGauge.tpo", "Hud/ReloadGuage.tpo"),
// their flat one-node models in "Hud/Hud.rab" with the materials the
// widgets write, and the gauges' shader ("Shader/DX11/ui_gauge.tpo").
// Our own shapes (panels, bars and marks of coloured quads); pure
// functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> HudEntries();

}  // namespace sampledata
