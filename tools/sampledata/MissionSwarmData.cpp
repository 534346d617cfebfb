/*
 * Produces the swarm mission from a three-point map, a script and a batch file. MissionS03Source
 * places an ant hill at N1 and a group of ants around G1, with counts and timings from the header,
 * and MissionSwarmEntries passes it all to MissionFiles. The point names in the script have to
 * match those in the map.
 */
#include "tools/sampledata/MissionSwarmData.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

std::vector<uint8_t> MissionS03Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S03";
    datakit::RmpaPointSetSpec set;
    set.name = u"Swarm";
    // The player facing north, the hill far ahead, the swarm ahead on the left.
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    // The look-at position is the origin, where P1 stands, so the hill and the group at G1 both
    // face the player.
    set.points.push_back({u"N1", {15.0f, 0.0f, 70.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"G1", {-15.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    // Built from the inside out: the set is complete before it joins the group, and the group
    // before it joins the spec.
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::string MissionS03Source() {
    // No POP follows CreateEnemy, because SetGeneratorSetting takes the hill's handle from under
    // the arguments pushed after it. CreateEnemyGroup has no POP either, as its result is not used
    // as a handle.
    return SampleMapOpening("S03") +
           "    PUSHS \"N1\"\n"
           "    PUSHS \"app:/object/AntHill.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the hill's handle stays as the next call's first argument\n"
           "    PUSHI 0\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kSwarmHillSlots) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHF " + MissionFloat(kSwarmHillInterval) + "\n"
           "    PUSHF " + MissionFloat(kSwarmHillFirstDelay) + "\n"
           "    PUSHI 1\n"
           "    NATIVE0 52           ; SetGeneratorSetting: released ants go for the player\n"
           "    PUSHS \"G1\"\n"
           "    PUSHF " + MissionFloat(kSwarmGroupSpread) + "\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kSwarmGroupCount) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2002         ; CreateEnemyGroup: they wait where they stand\n" +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionSwarmEntries() {
    const std::string batch =
        "REM The sample mission S03: the Vuduvi, an ant hill releasing giant\r\n"
        "REM ants and a swarm of five placed around G1 by the group natives.\r\n"
        "mission S03\r\n";
    return MissionFiles("S03", MissionS03Source(), MissionS03Map(), "swarm.bat", batch);
}

}  // namespace sampledata
