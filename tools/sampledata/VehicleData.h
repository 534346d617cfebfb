#pragma once
// The sample vehicle under "object/": "SampleVehicle.tpo" (the sample
// armoured car, class "VehicleSampleCar", on the car base: the vehicle
// base's keys, the car base's (chassis, engine, gears, brakes, four sprung
// wheels, dust) and the turret, sound table and wreck keys the tanks read),
// its cannon "SampleVehicleCannon.tpo", a model archive of a small olive
// armoured car made of boxes (a hull, a turret node carrying the turret and a
// barrel node, a node per dark wheel), the bundle with its target point and,
// for each of its two seats, the enter point beside the hull (driver on the
// left, gunner on the right), the ride point inside (a closed cabin: the
// rider is hidden) and a chase camera behind with the point it looks at; its
// bodies, the chassis as one capsule along the hull and the turret's capsule
// joined to it, in our collision-file form; and the batch "bat/vehicle.bat":
// the Vuduvi on the open test grid with the car ahead of him to the right.
// And the sample tank "Tank301.tpo" (class "VehicleTank301"): an olive hull
// and turret with a barrel and a roof machine gun, two dark tracks (an upper
// and a lower run of the track materials) round four road wheels a side and
// a spinning drive sprocket each, one driver's seat on the right, the
// sample cannon and "TankMachineGun.tpo", with the batch "bat/tank.bat";
// the rescue vehicle "RescueTank.tpo" (class "VehicleRescueTank") on the
// tank's tracks: a white hull and cabin with red crosses and a signal light
// "revolving" on its roof, the driver's and two passengers' seats, a heal
// supply, siren and healing hum, with the batch "bat/rescue.bat"; and the
// tank variants on the same tracks, "Tank403.tpo" (class "VehicleTank403":
// a second turret on the front with a gunner's seat, the recoil cylinder
// "cannon_sub_cylinder"), "Tank404.tpo" (class "VehicleTank404": a long
// barrel and a second turret at the back) and "TankRocket.tpo" (class
// "VehicleRocket": a launcher pod "Launcher" in its frame
// "Rocketcannon_prop" firing "TankRocketLauncher.tpo"'s homing rockets),
// with the batch "bat/tanks.bat".
// And the wheeled cars: "Striker.tpo" (class "VehicleStriker": a long olive
// armoured car on four big wheels with a cab, lamps and mudguards, a turret
// "Battery" with the cannon's "Barrel", the driver's seat that drives and
// aims, a passenger's seat) and "Bike.tpo" (class "VehicleBike": a red
// motorbike on two wheels with a fork, a handlebar with its headlight, a
// swing arm and a gun on a post behind the rider; the rider's and the
// gunner's seats, both riders seen), their sound tables, wrecks and car
// keys, with the batch "bat/cars.bat" on the sample map.
// Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/vehicle.bat".
std::string VehicleBatch();

// The text of "bat/tank.bat".
std::string TankBatch();

// The text of "bat/tanks.bat".
std::string TanksBatch();

// The text of "bat/rescue.bat".
std::string RescueBatch();

// The text of "bat/cars.bat".
std::string CarsBatch();

std::vector<datakit::CpkFileSpec> VehicleEntries();

}  // namespace sampledata
