#pragma once
// The sample helicopters under "object/": "Heli302.tpo" (class
// "VehicleHelicopter302": an olive helicopter of boxes with a cabin and
// canopy, skids, a tail boom with its fin and tail rotor, a main rotor
// "rotor" of four blades, two forward guns "gun_l"/"gun_r" and a cannon pod
// "pod" under the nose) and "Heli409.tpo" (class "VehicleHelicopter409": a
// dark grey gunship of the same kind whose chin turret "balkan_roll" with
// "balkan_tilt" carries the spinning barrels "balkan_main", a rocket pod,
// landing wheels) and "Heli410.tpo" (class "VehicleHelicopter410": a sand
// transport with a side cannon each side for the gunners in seats 1 and 2),
// their controllers (the rotor's turn, the 409's barrels), their ragdolls
// (one body "body"), the seats, the rotor, flight, sound and wreck keys,
// and the batch "bat/heli.bat": the
// Vuduvi on the sample map among the helicopters, giant ants ahead.
// Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// A helicopter's animation controller: layers "Main" ("Body") and "Roter"
// ("RoterRoll", a turn of "rotor" in `revolution` frames (the samples'
// 12), paced by "roter_speed"; the layer is left empty at 0), and with
// `gatling` the 409's "Gatling" ("GatlingRoll" turning "balkan_main").
std::vector<uint8_t> HeliController(float revolution, bool gatling);

// The text of "bat/heli.bat".
std::string HeliBatch();

std::vector<datakit::CpkFileSpec> HeliEntries();

}  // namespace sampledata
