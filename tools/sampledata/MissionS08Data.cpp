/*
 * Builds the mothership mission, whose script runs in stages instead of using the shared ending of
 * the other missions. Main creates the ship, keeps its handle in global 0, gives its first orders
 * and registers two events; the functions CannonsDown and Clear then run when their conditions are
 * met. Since they run apart from Main, they reach the ship through the global and not through the
 * stack.
 */
#include "tools/sampledata/MissionS08Data.h"

#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/sampledata/MissionData.h"

namespace sampledata {

namespace {

std::vector<uint8_t> MissionS08Map() {
    datakit::RmpaSpec spec;
    datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> points;
    points.name = u"S08";
    datakit::RmpaPointSetSpec set;
    set.name = u"Mothership";
    set.points.push_back({u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {}});
    const float* m = kS08Mother;
    // The ship hangs at (0, 820, 600) and looks level along -z, back toward the player at the
    // origin.
    set.points.push_back({u"M1", {m[0], m[1], m[2], 1.0f}, {m[0], m[1], m[2] - 10.0f, 1.0f}, {}});
    points.items.push_back(set);
    spec.pointGroups.push_back(points);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

// SendObjectCommand to the mothership kept in global 0.
std::string Command(int32_t command, const char* what) {
    // Loads the handle afresh each time, so the text works in any function, but only after SETV 0
    // has stored it.
    return "    LOAD 0\n"
           "    PUSHI " + std::to_string(command) + "\n"
           "    NATIVE0 128          ; SendObjectCommand: " + what + "\n";
}

// SetGeneratorSetting of low hatch `hatch`: ants, a wave every time.
std::string HatchAnts(int32_t hatch) {
    // The hatch number is used twice, as the native's argument and in the assembler comment, so
    // both always agree.
    return "    LOAD 0\n"
           "    PUSHI " + std::to_string(hatch) + "\n"
           "    PUSHS \"app:/object/GiantAnt.tpo\"\n"
           "    PUSHI " + std::to_string(kS08AntsPerWave) + "\n"
           "    PUSHF 1.0\n"
           "    PUSHF " + MissionFloat(kS08AntInterval) + "\n"
           "    PUSHF " + MissionFloat(kS08FirstDelay) + "\n"
           "    PUSHI 1\n"
           "    NATIVE0 52           ; SetGeneratorSetting: hatch " + std::to_string(hatch) + " drops ants\n";
}

}  // namespace

std::string MissionS08Source() {
    std::string source = SampleMapOpening("S08");
    // The module's one global (the mothership's handle) goes before Main.
    source.insert(source.find(".function Main"), ".globals 1\n");
    // SETV 0 comes before the first Command or HatchAnts, which read that global. Each
    // RegisterEvent is followed by its own condition, so the pairs must stay together: the parts
    // count belongs to CannonsDown, the destroy check to Clear. Clear leaves with result 1 after
    // its wait, the game-over function with 2.
    source +=
        "    PUSHS \"M1\"\n"
        "    PUSHS \"app:/object/UfoMother301.tpo\"\n"
        "    PUSHF 1.0\n"
        "    PUSHI 1\n"
        "    NATIVE0 2000         ; CreateEnemy: the mothership\n"
        "    SETV 0\n" +
        Command(8, "the cannons come out") + Command(10, "and fire") + Command(13, "the panels slide out") +
        Command(15, "and fire") + HatchAnts(0) + HatchAnts(1) +
        "    NATIVE0 11           ; MissionStart\n"
        "    PUSHS \"CannonsDown\"\n"
        "    PUSHF 1.0\n"
        "    NATIVE0 2            ; RegisterEvent\n"
        "    LOAD 0\n"
        "    PUSHI 1\n"
        "    PUSHI 0\n"
        "    NATIVE0 23           ; Factor_ObjectPartsCount: no cannon left\n"
        "    PUSHS \"Clear\"\n"
        "    PUSHF 1.0\n"
        "    NATIVE0 2            ; RegisterEvent\n"
        "    LOAD 0\n"
        "    NATIVE0 113          ; Factor_ObjectDestroy: the mothership is gone\n"
        "    END\n"
        ".function CannonsDown\n" +
        Command(3, "the big cannon opens") + Command(5, "and fires its sweep") +
        "    END\n"
        ".function Clear\n"
        "    PUSHF 10.0\n"
        "    NATIVE0 72           ; Wait: the ship's ten seconds of blasts before it falls\n"
        "    PUSHI 1\n"
        "    NATIVE0 3            ; MissionExit\n"
        "    END\n"
        ".function MissionGameOverEvent\n"
        "    PUSHI 2\n"
        "    NATIVE0 3            ; MissionExit\n"
        "    END\n";
    return source;
}

std::vector<datakit::CpkFileSpec> MissionS08Entries() {
    const std::string batch =
        "REM The sample mission S08: the mothership. Its cannons and panels come\r\n"
        "REM out firing, its hatches drop ants; with both cannons down the big\r\n"
        "REM cannon charges and sweeps its laser. Clear once the ship is destroyed.\r\n"
        "mission S08\r\n";
    return MissionFiles("S08", MissionS08Source(), MissionS08Map(), "mothership.bat", batch);
}

}  // namespace sampledata
