/*
 * Builds the sample mission "AirDrop": a map of named points and a script that uses them. The two
 * meet only through the point names, so a point the script pushes has to exist in
 * MissionAirDropMap under the same name. Positions, files and values come from the header's
 * constants, and MissionFiles assembles the script and packs it with the map and a batch file.
 */
#include "tools/sampledata/MissionAirDropData.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

std::vector<uint8_t> MissionAirDropMap() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"AirDrop";
    datakit::RmpaPointSetSpec set;
    set.name = u"Drop";
    // The player facing north; the ships come in from far ahead and set
    // their loads down ahead of him, facing him.
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    // Each point holds a position and a point to look at. The player looks towards +z, so the
    // others look 10 units towards -z to face him: "A1" at z 140 looks at z 130.
    const float* a = kAirDropStart;
    set.points.push_back({u"A1", {a[0], a[1], a[2], 1.0f}, {a[0], a[1], a[2] - 10.0f, 1.0f}, {}});
    const float* b = kAirDropTarget;
    set.points.push_back({u"B1", {b[0], b[1], b[2], 1.0f}, {b[0], b[1], b[2] - 10.0f, 1.0f}, {}});
    const float* c = kAirDropShipStart;
    set.points.push_back({u"A2", {c[0], c[1], c[2], 1.0f}, {c[0], c[1], c[2] - 10.0f, 1.0f}, {}});
    const float* d = kAirDropShipTarget;
    set.points.push_back({u"B2", {d[0], d[1], d[2], 1.0f}, {d[0], d[1], d[2] - 10.0f, 1.0f}, {}});
    const float* e = kAirDropAnts;
    set.points.push_back({u"E1", {e[0], e[1], e[2], 1.0f}, {e[0], e[1], e[2] - 10.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::string MissionAirDropSource() {
    // The opening leaves Main unfinished and the last helper ends it, so all calls must stand
    // between the two. Arguments are pushed in order before each native, and POP drops the value a
    // transporter call leaves behind.
    return SampleMapOpening("AirDrop") +
           "    PUSHS \"A1\"\n"
           "    PUSHS \"B1\"\n"
           "    PUSHS \"" + std::string(kAirDropFormationFile) + "\"\n"
           "    PUSHS \"\"\n"
           "    PUSHS \"" + std::string(kAirDropCargoFile) + "\"\n"
           "    PUSHF " + MissionFloat(kAirDropCargoLevel) + "\n"
           "    NATIVE0 127          ; CreateTransporter2: the robot under the formation, a friend once down\n"
           "    POP\n"
           "    PUSHS \"A2\"\n"
           "    PUSHS \"B2\"\n"
           "    PUSHS \"" + std::string(kAirDropShipFile) + "\"\n"
           "    PUSHS \"" + std::string(kAirDropContainerFile) + "\"\n"
           "    PUSHS \"" + std::string(kAirDropShipCargoFile) + "\"\n"
           "    PUSHF " + MissionFloat(kAirDropShipValue) + "\n"
           "    NATIVE0 126          ; CreateTransporter: a container with a tank under the rotor ship\n"
           "    POP\n"
           "    PUSHS \"E1\"\n"
           "    PUSHF 15.0\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kAirDropAntCount) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2002         ; CreateEnemyGroup: the ants\n" +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionAirDropEntries() {
    // The module name given below is also the folder under "Mission/", and the batch file's last
    // line has to name the same mission.
    const std::string batch =
        "REM The sample mission AirDrop: three transport ships fly the fortress\r\n"
        "REM robot in on wires and set it down beside the Vuduvi, a rotor ship\r\n"
        "REM drops a container with a tank; ants at E1.\r\n"
        "mission AirDrop\r\n";
    return MissionFiles("AirDrop", MissionAirDropSource(), MissionAirDropMap(), "formation.bat", batch);
}

}  // namespace sampledata
