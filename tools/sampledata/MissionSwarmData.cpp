#include "tools/sampledata/MissionSwarmData.h"

#include <cstdio>

#include "tools/datakit/bvm/BvmAssembler.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

std::string SwarmFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

std::vector<uint8_t> MissionS03Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S03";
    datakit::RmpaPointSetSpec set;
    set.name = u"Swarm";
    // The player facing north, the hill far ahead, the swarm ahead on the left.
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    set.points.push_back({u"N1", {15.0f, 0.0f, 70.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"G1", {-15.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::string MissionS03Source() {
    return ".module \"S03\"\n"
           ".function Main\n"
           "    NATIVE0 10           ; ShowLoading\n"
           "    PUSHS \"app:/Map/Sample.mac\"\n"
           "    PUSHS \"Day\"\n"
           "    NATIVE0 100          ; LoadMap\n"
           "    NATIVE0 12           ; WaitLoadComplete\n"
           "    NATIVE0 5            ; SetTeamRelationsStandard\n"
           "    PUSHS \"P1\"\n"
           "    NATIVE0 104          ; CreatePlayer (adds MissionGameOverEvent)\n"
           "    PUSHS \"N1\"\n"
           "    PUSHS \"app:/object/AntHill.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the hill's handle stays as the next call's first argument\n"
           "    PUSHI 0\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kSwarmHillSlots) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHF " + SwarmFloat(kSwarmHillInterval) + "\n"
           "    PUSHF " + SwarmFloat(kSwarmHillFirstDelay) + "\n"
           "    PUSHI 1\n"
           "    NATIVE0 52           ; SetGeneratorSetting: released ants go for the player\n"
           "    PUSHS \"G1\"\n"
           "    PUSHF " + SwarmFloat(kSwarmGroupSpread) + "\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kSwarmGroupCount) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2002         ; CreateEnemyGroup: they wait where they stand\n"
           "    NATIVE0 11           ; MissionStart\n"
           "    PUSHS \"Clear\"\n"
           "    PUSHF 1.0\n"
           "    NATIVE0 2            ; RegisterEvent\n"
           "    PUSHF 2.0\n"
           "    NATIVE0 140          ; Factor_AllEnemyDestroy: the hill and every ant\n"
           "    END\n"
           ".function Clear\n"
           "    PUSHI 1\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n"
           ".function MissionGameOverEvent\n"
           "    PUSHI 2\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n";
}

std::vector<datakit::CpkFileSpec> MissionSwarmEntries() {
    const datakit::BvmAssembly mission = datakit::AssembleBvm(MissionS03Source());
    if (!mission.Ok()) std::fprintf(stderr, "sampledata: mission S03: %s\n", mission.error.c_str());
    const std::string batch =
        "REM The sample mission S03: the Vuduvi, an ant hill releasing giant\r\n"
        "REM ants and a swarm of five placed around G1 by the group natives.\r\n"
        "mission S03\r\n";
    return {
        ArchiveEntry("Mission/S03", "mission.bvm", mission.image),
        ArchiveEntry("Mission/S03", "mission.rmpa", MissionS03Map()),
        ArchiveEntry("bat", "swarm.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
