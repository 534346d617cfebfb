#include "tools/sampledata/OnlineWalkersData.h"

#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/DevToolsData.h"

namespace sampledata {

// Both programs of these games step 30 frames a second: every object moves
// by the frame, so a program that a busy machine slows below its rate would
// lag its peer by the seconds it lost, and at half the usual rate a slowed
// program still keeps time.
const char* const kHalfRate = "set_fps 30\r\n";

// The sample tank's place in S01 (x y z heading): its driver's door
// (-2.3, 0, 0.8 from its centre) where the guest's soldier starts (-0.71,
// 0, 0.71), the tank's side along the line to the host's soldier (at the
// origin), which stands a unit behind the door, in its reach too.
const char* const kGuestTankPlace = "1.482 0 1.770 -0.7853982";

std::string OnlineTestCityLine() { return "build_test_scene " + std::to_string(kOnlineTestCitySeed) + "\r\n"; }

// The Vuduvi 10 units ahead of the origin under the console key {8, 21, 0},
// taking only forced damage (the walker shoves it about and it stands up
// again), the walker as {8, 21, 1} at 70 facing him, in the city of both
// programs. The host's walker goes by its AI, the guest's copy follows its
// records.
std::string NetworkWalkerBatch(const std::string& walker, const std::string& more) {
    return "REM The online test game's " + walker + " walker, its place traced every frame.\r\n" + kHalfRate +
           "set_mode 2\r\n" + OnlineTestCityLine() +
           "network_obj_trace 1\r\n"
           "network_ctrl_obj AssultSoldier01.tpo 0 0 10 0 0\r\n"
           "object_team 0\r\n"
           "set_invincible\r\n"
           "network_enemy " + walker + " 0 0 70 3.1415927\r\n" + more;
}

// The bike's seats on the sample map, where cars.bat puts it: the rider's
// step on its left (1.2, 0, 0.1), the gunner's on its right (-1.2, 0, -0.8).
// The host's Vuduvi {8, 21, 0} stands at the rider's, the guest's {8, 21, 1}
// at the gunner's, both taking only forced damage; the bike is {8, 21, 2}.
// Every frame traced.
std::string NetworkVehicleBatch() {
    return "REM The online vehicle game: the bike on the sample map, the host's Vuduvi by\r\n"
           "REM its rider's seat, the guest's by its gunner's, every frame traced.\r\n" +
           std::string(kHalfRate) +
           "set_mode 2\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "network_obj_trace 1\r\n"
           "network_ctrl_obj AssultSoldier01.tpo -23.8 0 -101.9 0 0\r\n"
           "object_team 0\r\n"
           "set_invincible\r\n"
           "network_ctrl_obj AssultSoldier01.tpo -26.2 0 -102.8 0 0 1\r\n"
           "object_team 0\r\n"
           "set_invincible\r\n"
           "network_vehicle Bike.tpo -25 0 -102 0\r\n";
}

// Timed pad states: the host's soldier takes the rider's seat (B) once the
// guest's has had time to take the gunner's, then rides ahead, turns left
// and stops; the guest's takes the gunner's seat, turns the gun and fires.
// frames, left stick x y, right stick x y, triggers left right, buttons (hex).
std::string BikeRiderPadScript() {
    return "# bike_rider.pad: frames lx ly rx ry lt rt buttons\r\n"
           "150 0 0 0 0 0 0 0\r\n"
           "# take the rider's seat\r\n"
           "1 0 0 0 0 0 0 2000\r\n"
           "150 0 0 0 0 0 0 0\r\n"
           "# ride ahead, then on turning left\r\n"
           "150 0 32767 0 0 0 0 0\r\n"
           "90 -20000 32767 0 0 0 0 0\r\n"
           "# brake and stand\r\n"
           "60 0 -32767 0 0 0 0 0\r\n"
           "1 0 0 0 0 0 0 0\r\n";
}

std::string BikeGunnerPadScript() {
    return "# bike_gunner.pad: frames lx ly rx ry lt rt buttons\r\n"
           "60 0 0 0 0 0 0 0\r\n"
           "# take the gunner's seat\r\n"
           "1 0 0 0 0 0 0 2000\r\n"
           "120 0 0 0 0 0 0 0\r\n"
           "# turn the gun and fire\r\n"
           "60 0 0 20000 0 0 0 0\r\n"
           "30 0 0 0 0 0 255 0\r\n"
           "1 0 0 0 0 0 0 0\r\n";
}

// Two programs play S01 as online_members_*.bat do, each member's soldier
// kept from harm. Once the other member's soldier has its peer's state,
// each program traces its networked objects every frame and makes the
// sample tank (the console's vehicle {8, 21, 0}) with its driver's door
// where the guest's soldier starts: the guest's soldier takes the driver's
// seat by the pad's ride button and fires the machine gun until its
// program ends. The host's soldier, in reach of the same door, presses the
// ride button late (frame 800 of its pad script), when the guest has gone
// and freed the seat, and drives the tank ahead.
std::string NetworkVehicleGuestBatch(bool host) {
    return std::string(host ? "REM The host of S01 whose guest drives the tank and leaves "
                              "(network_vehicle_guest_join.bat joins it).\r\n"
                            : "REM The guest of network_vehicle_guest_host.bat: its soldier drives the car and "
                              "fires.\r\n") +
           kHalfRate + "set_mode 2\r\n" + (host ? "lobby_create_room Sample Host\r\n" : "room_find_join Sample\r\n") +
           "room_ready 2\r\n"
           "online_play\r\n"
           "mission_guard\r\n" +
           (host ? "mission_batch network_vehicle_guest_tank_host.bat 0 3600\r\n"
                 : "mission_batch network_vehicle_guest_tank_join.bat 0 3600\r\n");
}

std::string NetworkVehicleGuestTankBatch(bool host) {
    return std::string("REM The tank at the guest's start, every frame traced; the pad's states.\r\n") +
           "network_obj_trace 1 all\r\n"
           "network_vehicle Tank301.tpo " + kGuestTankPlace + "\r\n" +
           (host ? "pad_script tank_host.pad\r\n" : "pad_script tank_guest.pad\r\n");
}

// The guest's soldier takes the driver's seat (B) and holds the machine
// gun's trigger (the left one); the host's presses B at frame 800 and
// drives.
// frames, left stick x y, right stick x y, triggers left right, buttons (hex).
std::string TankGuestPadScript() {
    return "# tank_guest.pad: frames lx ly rx ry lt rt buttons\r\n"
           "60 0 0 0 0 0 0 0\r\n"
           "# take the driver's seat\r\n"
           "1 0 0 0 0 0 0 2000\r\n"
           "60 0 0 0 0 0 0 0\r\n"
           "# fire the machine gun and go on firing\r\n"
           "3000 0 0 0 0 255 0 0\r\n";
}

std::string TankHostPadScript() {
    return "# tank_host.pad: frames lx ly rx ry lt rt buttons\r\n"
           "800 0 0 0 0 0 0 0\r\n"
           "# take the driver's seat the guest left\r\n"
           "1 0 0 0 0 0 0 2000\r\n"
           "30 0 0 0 0 0 0 0\r\n"
           "# drive ahead, then stand\r\n"
           "150 0 32767 0 0 0 0 0\r\n"
           "1 0 0 0 0 0 0 0\r\n";
}

std::vector<datakit::CpkFileSpec> OnlineWalkerEntries() {
    std::vector<datakit::CpkFileSpec> entries;
    auto add = [&entries](const std::string& name, const std::string& text) {
        entries.push_back(ArchiveEntry("bat", name, std::vector<uint8_t>(text.begin(), text.end())));
    };
    add("network_tank.bat", NetworkWalkerBatch("Alien4LegTank.tpo", ""));
    add("network_tank_host.bat", NetworkGameBatch(true, "network_tank", "network_tank.bat"));
    add("network_tank_join.bat", NetworkGameBatch(false, "network_tank", "network_tank.bat"));
    // The host hits its Rarari 40 times from frame 300 on, half a percent of
    // its strength each.
    add("network_rarari.bat", NetworkWalkerBatch("Rarari.tpo", ""));
    add("network_rarari_hits.bat", NetworkWalkerBatch("Rarari.tpo", "network_hit 300 40 0.5\r\n"));
    add("network_rarari_host.bat", NetworkGameBatch(true, "network_rarari", "network_rarari_hits.bat"));
    add("network_rarari_join.bat", NetworkGameBatch(false, "network_rarari", "network_rarari.bat"));
    // The soldier's walk of network_walk_host.bat with every frame traced.
    const std::string traced = std::string("REM network_objects.bat at 30 frames a second, every frame traced.\r\n") +
                               kHalfRate + "network_obj_trace 1\r\n";
    add("network_walk_traced.bat", traced + "network_objects.bat\r\n");
    add("network_walk_traced_pad.bat", traced + "network_objects_host.bat\r\n");
    add("network_walk_traced_host.bat", NetworkGameBatch(true, "network_walk_traced", "network_walk_traced_pad.bat"));
    add("network_walk_traced_join.bat", NetworkGameBatch(false, "network_walk_traced", "network_walk_traced.bat"));
    add("network_vehicle.bat", NetworkVehicleBatch());
    add("network_vehicle_rider.bat", "REM The host's soldier rides the bike.\r\nnetwork_vehicle.bat\r\npad_script bike_rider.pad\r\n");
    add("network_vehicle_gunner.bat", "REM The guest's soldier mans the bike's gun.\r\nnetwork_vehicle.bat\r\npad_script bike_gunner.pad\r\n");
    add("network_vehicle_host.bat", NetworkGameBatch(true, "network_vehicle", "network_vehicle_rider.bat"));
    add("network_vehicle_join.bat", NetworkGameBatch(false, "network_vehicle", "network_vehicle_gunner.bat"));
    add("bike_rider.pad", BikeRiderPadScript());
    add("bike_gunner.pad", BikeGunnerPadScript());
    add("network_vehicle_guest_host.bat", NetworkVehicleGuestBatch(true));
    add("network_vehicle_guest_join.bat", NetworkVehicleGuestBatch(false));
    add("network_vehicle_guest_tank_host.bat", NetworkVehicleGuestTankBatch(true));
    add("network_vehicle_guest_tank_join.bat", NetworkVehicleGuestTankBatch(false));
    add("tank_guest.pad", TankGuestPadScript());
    add("tank_host.pad", TankHostPadScript());
    return entries;
}

}  // namespace sampledata
