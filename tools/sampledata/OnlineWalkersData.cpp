#include "tools/sampledata/OnlineWalkersData.h"

#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/DevToolsData.h"

namespace sampledata {

// Both programs of these games step 30 frames a second: every object moves
// by the frame, so a program that a busy machine slows below its rate would
// lag its peer by the seconds it lost, and at half the usual rate a slowed
// program still keeps time.
const char* const kHalfRate = "set_fps 30\r\n";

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
    return entries;
}

}  // namespace sampledata
