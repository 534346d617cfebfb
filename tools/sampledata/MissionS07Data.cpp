/*
 * Assembles the saucer raid from a map with five points and one closed route, a script that fills
 * the sky from them, and a batch file. MissionS07Source refers to the map's points and its route
 * by name, and both functions take their numbers from the header's constants, so positions and
 * counts are changed there. MissionS07Entries joins the pieces through MissionFiles.
 */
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
    // The second position is the one looked at: 10 less in z turns G1, and G2 below, back toward
    // the player's side of the map.
    set.points.push_back({u"G1", {g[0], g[1], g[2], 1.0f}, {g[0], g[1], g[2] - 10.0f, 1.0f}, {}});
    const float* s = kS07StraferPoint;
    set.points.push_back({u"G2", {s[0], s[1], s[2], 1.0f}, {s[0], s[1], s[2] - 10.0f, 1.0f}, {}});
    const float* c = kS07Carrier301Point;
    // This is also the route's first corner, (0, 80, 160), so the carrier begins on its loop and
    // has no approach to fly.
    set.points.push_back({u"C1", {c[0], c[1], c[2], 1.0f}, {c[0], c[1], c[2] + 10.0f, 1.0f}, {}});
    const float* w = kS07Carrier401Point;
    set.points.push_back({u"C2", {w[0], w[1], w[2], 1.0f}, {w[0] - 10.0f, w[1], w[2], 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);

    // The 301 carrier's loop, high over the saucers.
    datakit::RmpaRouteSpec loop;
    // The script's SetAiRoute asks for "R1", so this name and the one pushed there must stay
    // equal.
    loop.name = u"R1";
    const char16_t* names[4] = {u"R1", u"R1_1", u"R1_2", u"R1_3"};
    for (int32_t i = 0; i < 4; ++i) {
        datakit::RmpaRoutePointSpec point;
        point.name = names[i];
        point.position = {kS07Route[i][0], kS07RouteHeight, kS07Route[i][1], 1.0f};
        // Each point links to the next by index, and the remainder closes the loop: 0 to 1, 1 to
        // 2, 2 to 3, then (3 + 1) % 4 = 0.
        point.links = {(i + 1) % 4};
        loop.points.push_back(point);
    }
    datakit::RmpaGroupSpec<datakit::RmpaRouteSpec> routes;
    routes.name = u"S07";
    routes.items.push_back(loop);
    spec.routeGroups.push_back(routes);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::string MissionS07Source() {
    // The carriers' handles stay on the stack to serve two calls each. For C1, DUP gives one copy
    // to SetAiRoute and leaves the other beneath as the first argument of SetGeneratorSetting; for
    // C2, the copies go to commands 0 and 64 in that order. A push or pop added between these
    // calls would shift the arguments.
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
           "    PUSHS \"C1\"\n"
           "    PUSHS \"app:/object/UfoCarrier301.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the carrier 301\n"
           "    DUP\n"
           "    PUSHS \"R1\"\n"
           "    NATIVE0 29           ; SetAiRoute: it cruises the loop R1\n"
           "    PUSHI 0\n"
           "    PUSHS \"app:/object/UfoSmall301.tpo\"\n"
           "    PUSHI " + std::to_string(kS07CarrierDrops) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHF " + MissionFloat(kS07DropInterval) + "\n"
           "    PUSHF " + MissionFloat(kS07WaveDelay) + "\n"
           "    PUSHI 1\n"
           "    NATIVE0 52           ; SetGeneratorSetting: it drops four saucers\n"
           "    PUSHS \"C2\"\n"
           "    PUSHS \"app:/object/UfoCarrier401.tpo\"\n"
           "    PUSHF 1.0\n"
           "    PUSHI 0\n"
           "    NATIVE0 2000         ; CreateEnemy: the carrier 401\n"
           "    DUP\n"
           "    PUSHI 0\n"
           "    NATIVE0 0            ; SendObjectCommand 0: it warps in\n"
           "    PUSHI 64\n"
           "    NATIVE0 0            ; SendObjectCommand 64: then opens its hatch for good\n" +
           WonWhenAllEnemiesDestroyed();
}

std::vector<datakit::CpkFileSpec> MissionS07Entries() {
    const std::string batch =
        "REM The sample mission S07: the Vuduvi against six small flying\r\n"
        "REM saucers that hover round G1 and close in to fire their volleys;\r\n"
        "REM a carrier 301 cruising its loop drops four more through its hatch,\r\n"
        "REM and a carrier 401 warps in, spinning as it grows out of nothing.\r\n"
        "mission S07\r\n";
    return MissionFiles("S07", MissionS07Source(), MissionS07Map(), "saucers.bat", batch);
}

}  // namespace sampledata
