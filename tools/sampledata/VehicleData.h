#pragma once
// The sample vehicle under "object/": "SampleVehicle.tpo" (the plain
// drivable car on the car base, class "VehicleCarBasic", with the vehicle
// base's keys and the car base's: chassis, engine, gears, brakes, four
// sprung wheels, dust), a model archive of a small olive armoured car made
// of boxes (a hull, a turret node carrying a turret and its barrel, a node
// per dark wheel), the bundle with its target point and, for each of its two
// seats, the enter point beside the hull (driver on the left, gunner on the
// right), the ride point inside (a closed cabin: the rider is hidden) and a
// chase camera behind with the point it looks at; its body, the chassis, as
// one capsule along the hull in our collision-file form; and the batch
// "bat/vehicle.bat": the Vuduvi on the open test grid with the car ahead of
// him to the right. Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/vehicle.bat".
std::string VehicleBatch();

std::vector<datakit::CpkFileSpec> VehicleEntries();

}  // namespace sampledata
