/*
 * Builds sample mission S05: a map with the start points and a closed patrol route, and the
 * assembler text that places a tank, a four-legged enemy releasing ants, and two walkers.
 * MissionS05Entries joins both with a batch text through MissionFiles. The script refers to the
 * map's points and route by name, so the two must change together.
 */
#include "tools/sampledata/MissionS05Data.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

std::vector<uint8_t> MissionS05Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S05";
    datakit::RmpaPointSetSpec set;
    set.name = u"Walkers";
    // The player facing north with the tank on his right; the walkers ahead
    // on the left, each at its own point (two group calls at one point put
    // their walkers on the same spot, and one was pushed out through the
    // ground), the four-legged tank's loop far ahead.
    set.points.push_back({u"P1", {0.0f, 0.0f, -60.0f, 1.0f}, {0.0f, 0.0f, -50.0f, 1.0f}, {}});
    set.points.push_back({u"V1", {-12.0f, 0.0f, -60.0f, 1.0f}, {-12.0f, 0.0f, -50.0f, 1.0f}, {}});
    set.points.push_back({u"E1", {0.0f, 0.0f, 60.0f, 1.0f}, {0.0f, 0.0f, 50.0f, 1.0f}, {}});
    // The index picks both the row of kS05Walkers and the name, so row 0 is G2 and row 1 is G3,
    // the names the script passes to PlaceWalker.
    for (int32_t i = 0; i < 2; ++i) {
        const float* at = kS05Walkers[i];
        // A row holds x and z. The look-at point lies 10 lower in z, which turns the walker
        // towards the player's end of the map.
        set.points.push_back({i == 0 ? u"G2" : u"G3", {at[0], 0.0f, at[1], 1.0f}, {at[0], 0.0f, at[1] - 10.0f, 1.0f}, {}});
    }
    // The set is copied here, so points added to it afterwards would not reach the written map.
    points.items.push_back(set);
    spec.pointGroups.push_back(points);

    datakit::RmpaRouteSpec loop;
    loop.name = u"R1";
    // A square with sides of 40 whose first corner is E1's position, so the patroller starts on
    // its own route.
    const float corners[4][2] = {{0.0f, 60.0f}, {-40.0f, 60.0f}, {-40.0f, 100.0f}, {0.0f, 100.0f}};
    const char16_t* names[4] = {u"R1", u"R1_1", u"R1_2", u"R1_3"};
    for (int32_t i = 0; i < 4; ++i) {
        datakit::RmpaRoutePointSpec point;
        point.name = names[i];
        point.position = {corners[i][0], 0.0f, corners[i][1], 1.0f};
        // The remainder closes the loop: corner 2 links to 3, and corner 3 to (3 + 1) % 4 = 0.
        point.links = {(i + 1) % 4};
        loop.points.push_back(point);
    }
    datakit::RmpaGroupSpec<datakit::RmpaRouteSpec> routes;
    routes.name = u"S05";
    routes.items.push_back(loop);
    spec.routeGroups.push_back(routes);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

// A walker at its point, asleep until it meets the player.
std::string PlaceWalker(const char* point, const char* file, const char* which) {
    // The std::string at the front is needed because two plain character pointers cannot be added.
    // The text in which only ends up in an assembler comment, and the final POP drops the created
    // enemy so the stack is level for the next call.
    return std::string("    PUSHS \"") + point + "\"\n    PUSHS \"" + file +
           "\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: " + which + "\n"
           "    POP\n";
}

}  // namespace

// The four-legged tank's result is needed twice, hence the DUP: SetAiRoute takes one copy and
// SetGeneratorSetting the other, which must lie beneath its seven operands.
std::string MissionS05Source() {
    return SampleMapOpening("S05") +
           "    PUSHS \"V1\"\n"
           "    PUSHS \"app:/object/Tank301.tpo\"\n"
           "    NATIVE0 125          ; CreateVehicle: the tank beside him\n"
           "    POP\n"
           "    PUSHS \"E1\"\n"
           "    PUSHS \"app:/object/Alien4LegTank.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the four-legged tank\n"
           "    DUP\n"
           "    PUSHS \"R1\"\n"
           "    NATIVE0 29           ; SetAiRoute: it patrols R1 until it meets him\n"
           "    PUSHI 0\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kS05GeneratorSlots) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHF " + MissionFloat(kS05GeneratorInterval) + "\n"
           "    PUSHF " + MissionFloat(kS05GeneratorFirstDelay) + "\n"
           "    PUSHI 1\n"
           "    NATIVE0 52           ; SetGeneratorSetting: its ants go for the player\n" +
           PlaceWalker("G2", "app:/object/Rarari.tpo", "the grey walker") +
           PlaceWalker("G3", "app:/object/Rarari401.tpo", "the bronze walker") +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionS05Entries() {
    const std::string batch =
        "REM The sample mission S05: the Vuduvi with a tank beside him, the\r\n"
        "REM four-legged alien tank patrolling its route and releasing giant\r\n"
        "REM ants, and two two-legged walkers at G2 and G3.\r\n"
        "mission S05\r\n";
    return MissionFiles("S05", MissionS05Source(), MissionS05Map(), "walkers.bat", batch);
}

}  // namespace sampledata
