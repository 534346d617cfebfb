#include "tools/sampledata/MissionS07Data.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

std::vector<uint8_t> MissionS07Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S07";
    datakit::RmpaPointSetSpec set;
    set.name = u"Saucers";
    // The player facing north; the saucers ahead of him in the air.
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    const float* g = kS07GroupPoint;
    set.points.push_back({u"G1", {g[0], g[1], g[2], 1.0f}, {g[0], g[1], g[2] - 10.0f, 1.0f}, {}});
    const float* s = kS07StraferPoint;
    set.points.push_back({u"G2", {s[0], s[1], s[2], 1.0f}, {s[0], s[1], s[2] - 10.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::string MissionS07Source() {
    return SampleMapOpening("S07") +
           "    PUSHS \"G1\"\n"
           "    PUSHF " + MissionFloat(kS07SaucerSpread) + "\n"
           "    PUSHS \"app:/object/UfoSmall301.tpo\"\n"
           "    PUSHI " + std::to_string(kS07SaucerCount) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2002         ; CreateEnemyGroup: the six saucers\n"
           "    PUSHS \"G2\"\n"
           "    PUSHF " + MissionFloat(kS07StraferSpread) + "\n"
           "    PUSHS \"app:/object/Ufo10.tpo\"\n"
           "    PUSHI " + std::to_string(kS07StraferCount) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2002         ; CreateEnemyGroup: the two strafing saucers\n" +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionS07Entries() {
    const std::string batch =
        "REM The sample mission S07: the Vuduvi against six small flying\r\n"
        "REM saucers that hover round G1 and close in to fire their volleys.\r\n"
        "mission S07\r\n";
    return MissionFiles("S07", MissionS07Source(), MissionS07Map(), "saucers.bat", batch);
}

}  // namespace sampledata
