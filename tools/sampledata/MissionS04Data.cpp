/*
 * Builds sample mission S04 from two halves tied together by names: a map of points and one route,
 * written out as RMPA bytes, and assembler text whose PUSHS operands give those names.
 * MissionS04Entries makes both, adds a batch text and hands all three to MissionFiles. A point
 * renamed in the map must be renamed in the script as well.
 */
#include "tools/sampledata/MissionS04Data.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

// Each point carries its position and a second position it looks towards: P1 stands at x -6 with
// its second at x 4, so it faces along +x.
std::vector<uint8_t> MissionS04Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S04";
    datakit::RmpaPointSetSpec set;
    set.name = u"Tanks";
    // The player facing his tank's driver's door in its right side
    // (walking straight ahead brings him to it), the tank facing north,
    // the helicopter beyond it behind; the AI tank starts at the route's
    // first point beyond his tank, the ants far to his left.
    set.points.push_back({u"P1", {-6.0f, 0.0f, -51.2f, 1.0f}, {4.0f, 0.0f, -51.2f, 1.0f}, {}});
    set.points.push_back({u"V1", {2.3f, 0.0f, -52.0f, 1.0f}, {2.3f, 0.0f, -42.0f, 1.0f}, {}});
    set.points.push_back({u"V3", {14.0f, 0.0f, -70.0f, 1.0f}, {14.0f, 0.0f, -60.0f, 1.0f}, {}});
    // Derived from the route so that the tank moves with it: 8 short of the first point in z,
    // looking at it. With (20, -50) the start is z -58.
    set.points.push_back({u"T1", {kS04Route[0][0], 0.0f, kS04Route[0][1] - 8.0f, 1.0f},
                          {kS04Route[0][0], 0.0f, kS04Route[0][1], 1.0f}, {}});
    set.points.push_back({u"E1", {0.0f, 0.0f, 60.0f, 1.0f}, {0.0f, 0.0f, 50.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);

    datakit::RmpaRouteSpec way;
    way.name = u"R1";
    const char16_t* names[3] = {u"R1", u"R1_1", u"R1_2"};
    for (int32_t i = 0; i < 3; ++i) {
        datakit::RmpaRoutePointSpec point;
        point.name = names[i];
        point.position = {kS04Route[i][0], 0.0f, kS04Route[i][1], 1.0f};
        // A link is the index of the next point in pushing order: 0 leads to 1 and 1 to 2. The
        // last point gets none, so the route ends there.
        if (i < 2) point.links = {i + 1};
        way.points.push_back(point);
    }
    datakit::RmpaGroupSpec<datakit::RmpaRouteSpec> routes;
    routes.name = u"S04";
    routes.items.push_back(way);
    spec.routeGroups.push_back(routes);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

// Operands and results share one stack. CreateVehicle's result is popped as nothing uses it, but
// CreateFriend's stays for SetAiRoute, beneath the route name.
std::string MissionS04Source() {
    return SampleMapOpening("S04") +
           "    PUSHS \"V1\"\n"
           "    PUSHS \"app:/object/Tank301.tpo\"\n"
           "    NATIVE0 125          ; CreateVehicle: the tank beside him\n"
           "    POP\n"
           "    PUSHS \"V3\"\n"
           "    PUSHS \"app:/object/Heli302.tpo\"\n"
           "    NATIVE0 125          ; CreateVehicle: the helicopter\n"
           "    POP\n"
           "    PUSHS \"T1\"\n"
           "    PUSHS \"app:/object/Tank301.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 1010         ; CreateFriend: a tank its AI drives\n"
           "    PUSHS \"R1\"\n"
           "    NATIVE0 29           ; SetAiRoute: along R1 towards the ants\n"
           "    PUSHS \"E1\"\n"
           "    PUSHF " + MissionFloat(kS04AntSpread) + "\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kS04AntCount) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2002         ; CreateEnemyGroup: the ants\n" +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionS04Entries() {
    const std::string batch =
        "REM The sample mission S04: the Vuduvi with a tank and a helicopter\r\n"
        "REM beside him, a friendly tank on its route R1 and giant ants at E1.\r\n"
        "mission S04\r\n";
    return MissionFiles("S04", MissionS04Source(), MissionS04Map(), "tankmission.bat", batch);
}

}  // namespace sampledata
