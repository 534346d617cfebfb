/*
 * Builds the giants mission in three pieces: a binary map of named points, assembler text that
 * creates the objects at those points, and a batch file that starts it. MissionS06Entries gathers
 * them and hands them to MissionFiles. Map and source meet only through the point names, so a
 * point renamed in one has to be renamed in the other.
 */
#include "tools/sampledata/MissionS06Data.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

std::vector<uint8_t> MissionS06Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S06";
    datakit::RmpaPointSetSpec set;
    set.name = u"Giants";
    // The player facing north with the tank on his left; the monster 120
    // ahead facing him, the walker on its right as he sees it.
    set.points.push_back({u"P1", {0.0f, 0.0f, -60.0f, 1.0f}, {0.0f, 0.0f, -50.0f, 1.0f}, {}});
    set.points.push_back({u"V1", {-12.0f, 0.0f, -60.0f, 1.0f}, {-12.0f, 0.0f, -50.0f, 1.0f}, {}});
    // M1 at z 60 and P1 at z -60 give the 120 units between them; the second position, 10 less in
    // z, is what turns the monster toward the player.
    set.points.push_back({u"M1", {kS06Monster[0], 0.0f, kS06Monster[1], 1.0f},
                          {kS06Monster[0], 0.0f, kS06Monster[1] - 10.0f, 1.0f}, {}});
    // Both positions carry the same height, so the walker looks level.
    set.points.push_back({u"W1", {kS06Walker[0], kS06WalkerHeight, kS06Walker[1], 1.0f},
                          {kS06Walker[0], kS06WalkerHeight, kS06Walker[1] - 10.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::string MissionS06Source() {
    // Each create call leaves a handle on the stack. Nothing here uses it, so POP drops it before
    // the next arguments are pushed.
    return SampleMapOpening("S06") +
           "    PUSHS \"V1\"\n"
           "    PUSHS \"app:/object/Tank301.tpo\"\n"
           "    NATIVE0 125          ; CreateVehicle: the tank beside him\n"
           "    POP\n"
           "    PUSHS \"M1\"\n"
           "    PUSHS \"app:/object/Monster501.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the giant monster\n"
           "    POP\n"
           "    PUSHS \"W1\"\n"
           "    PUSHS \"app:/object/Vuvedo.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the long-legged walker beside it\n"
           "    POP\n" +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionS06Entries() {
    const std::string batch =
        "REM The sample mission S06: the Vuduvi with a tank beside him, the giant\r\n"
        "REM monster far ahead and the long-legged walker beside it.\r\n"
        "mission S06\r\n";
    return MissionFiles("S06", MissionS06Source(), MissionS06Map(), "giants.bat", batch);
}

}  // namespace sampledata
