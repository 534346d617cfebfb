#include "tools/sampledata/MissionData.h"

#include <cstdio>

#include "tools/datakit/bvm/BvmAssembler.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

std::string MainScriptSource() {
    return "// The sample game flow: the current mission, then its result.\n"
           "int main() {\n"
           "    if (GetStartupRoutine() == \"Batch\") return 0;\n"
           "    int result = Mission();\n"
           "    print(\"MainScript: mission result \" + result);\n"
           "    return result;\n"
           "}\n";
}

std::string MissionS01Source() {
    return ".module \"S01\"\n"
           ".function Main\n"
           "    PUSHS \"app:/Map/TestGrid\"\n"
           "    PUSHS \"Day\"\n"
           "    NATIVE0 100          ; LoadMap\n"
           "    NATIVE0 12           ; WaitLoadComplete\n"
           "    NATIVE0 11           ; MissionStart\n"
           "    PUSHS \"Clear\"\n"
           "    PUSHF 1.0\n"
           "    NATIVE0 2            ; RegisterEvent\n"
           "    PUSHI 0\n"
           "    PUSHF 3.0\n"
           "    NATIVE0 41           ; Factor_Timer: timer 0 past 3 s\n"
           "    PUSHS \"Never\"\n"
           "    PUSHF 2.0\n"
           "    NATIVE0 2            ; RegisterEvent\n"
           "    PUSHS \"A1\"\n"
           "    NATIVE0 56           ; Factor_PlayerAreaIn: no players, cancelled\n"
           "    END\n"
           ".function Clear\n"
           "    PUSHI 1\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n"
           ".function Never\n"
           "    PUSHI 4\n"
           "    NATIVE0 3            ; MissionExit\n"
           "    END\n";
}

datakit::TpoNode MissionTable() { return datakit::TpoNode::Array({datakit::TpoNode::String(u"app:/Mission/S01")}); }

namespace {

std::vector<uint8_t> MissionS01Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S01";
    datakit::RmpaPointSetSpec set;
    set.name = u"Start";
    // The player in the middle of the grid facing north, the ants ahead.
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    set.points.push_back({u"E1", {-20.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"E2", {0.0f, 0.0f, 50.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    set.points.push_back({u"E3", {20.0f, 0.0f, 40.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec> areas;
    areas.name = u"S01";
    datakit::RmpaAreaSetSpec areaSet;
    areaSet.name = u"Areas";
    datakit::RmpaAreaSpec a1;
    a1.name = u"A1";
    a1.shapeType = u"Sphere";
    datakit::RmpaAreaShapeSpec sphere;
    sphere.centre = {0.0f, 0.0f, 100.0f, 1.0f};
    sphere.radius = 10.0f;
    a1.shapes.push_back(sphere);
    areaSet.areas.push_back(a1);
    areas.items.push_back(areaSet);
    spec.areaGroups.push_back(areas);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

}  // namespace

std::vector<datakit::CpkFileSpec> MissionEntries() {
    const std::string script = MainScriptSource();
    const datakit::BvmAssembly mission = datakit::AssembleBvm(MissionS01Source());
    if (!mission.Ok()) std::fprintf(stderr, "sampledata: mission S01: %s\n", mission.error.c_str());
    return {
        ArchiveEntry("MainScript", "MainScript.as", std::vector<uint8_t>(script.begin(), script.end())),
        ArchiveEntry("Mission/S01", "mission.bvm", mission.image),
        ArchiveEntry("Mission/S01", "mission.rmpa", MissionS01Map()),
    };
}

}  // namespace sampledata
