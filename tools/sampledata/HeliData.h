#pragma once
// The sample helicopters under "object/": "Heli302.tpo" (class
// "VehicleHelicopter302": an olive helicopter of boxes with a cabin and
// canopy, skids, a tail boom with its fin and tail rotor, a main rotor
// "rotor" of four blades, two forward guns "gun_l"/"gun_r" and a cannon pod
// "pod" under the nose) and "Heli409.tpo" (class "VehicleHelicopter409": a
// dark grey gunship of the same kind whose chin turret "balkan_roll" with
// "balkan_tilt" carries the spinning barrels "balkan_main", a rocket pod,
// landing wheels), their ragdolls (one body "body"), the pilot's seat, the
// rotor, flight, sound and wreck keys, and the batch "bat/heli.bat": the
// Vuduvi on the sample map between both helicopters, giant ants ahead.
// Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/heli.bat".
std::string HeliBatch();

std::vector<datakit::CpkFileSpec> HeliEntries();

}  // namespace sampledata
