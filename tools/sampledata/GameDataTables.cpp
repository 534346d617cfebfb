#include "tools/sampledata/GameDataTables.h"

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

TpoNode PackageFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> nodes;
    for (float v : values) nodes.push_back(TpoNode::Float(v));
    return TpoNode::Array(nodes);
}

TpoNode PackageInts(std::initializer_list<int32_t> values) {
    std::vector<TpoNode> nodes;
    for (int32_t v : values) nodes.push_back(TpoNode::Int(v));
    return TpoNode::Array(nodes);
}

// Easy to Inferno: the progress scale grows from low to high over the
// missions; the enemy factor by player count, a further factor, and the
// percent and integer curves the online screens read.
TpoNode Difficulties() {
    const float scales[5][2] = {{0.5f, 1.0f}, {1.0f, 2.0f}, {2.0f, 4.0f}, {4.0f, 8.0f}, {8.0f, 16.0f}};
    std::vector<TpoNode> entries;
    for (int32_t d = 0; d < 5; ++d) {
        const float base = static_cast<float>(d + 1);
        entries.push_back(TpoNode::Array({PackageFloats({scales[d][0], scales[d][1]}), PackageFloats({1.0f, 1.2f, 1.4f, 1.6f}),
                                          TpoNode::Int(0), PackageFloats({1.0f}), TpoNode::Int(0), TpoNode::Int(0),
                                          PackageFloats({base, base * 2.0f}), PackageInts({d * 10, d * 10 + 20})}));
    }
    return TpoNode::Array(entries);
}

// Mode 0: the offline campaign. [3] no menu music yet, [4] the equipment
// save, [5] mission and mission-text tables, [6] difficulties, [7] offline,
// [8] the main game, [9] mode type 0.
TpoNode CampaignMode() {
    return TpoNode::Array({TpoNode::String(u"Campaign"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""),
                           TpoNode::String(u"SEQ.DAT"),
                           TpoNode::Array({TpoNode::String(kMissionTableFile), TpoNode::String(kMissionTextFile)}),
                           Difficulties(), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0)});
}

// The Vuduvi: class 0, its parameter file, armour base and per item, the
// rifle in its first slot, its colour file.
TpoNode SoldierInit() {
    TpoNode vuduvi = TpoNode::Array(
        {TpoNode::Int(0), TpoNode::String(u"Vuduvi"), TpoNode::String(kVuduviFile), PackageFloats({200.0f, 1.0f}),
         TpoNode::Array({TpoNode::Array(
             {TpoNode::String(u"Slot1"), TpoNode::String(u"Weapon_BasicShoot01"), PackageInts({0})})}),
         TpoNode::Array({TpoNode::String(u"app:/GameData/Color_Vuduvi.tpo")})});
    return TpoNode::Array({vuduvi});
}

std::vector<uint8_t> Table(TpoNode rows) {
    datakit::TpoWriter writer;
    writer.Add(u"table", std::move(rows));
    return writer.Write(datakit::Endian::Little);
}

// Weapon rows: [0] name, [1] parameter file, [2] category, [3] unused,
// [4] level, [5] acquisition kind (1: owned from the start).
std::vector<uint8_t> WeaponTable() {
    return Table(TpoNode::Array({TpoNode::Array({TpoNode::String(u"Weapon_BasicShoot01"), TpoNode::String(kRifleFile),
                                                 TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(1.0f),
                                                 TpoNode::Int(1)})}));
}

}  // namespace

std::vector<uint8_t> BasePackage() {
    datakit::TpoWriter writer;
    writer.Add(u"PackageName", TpoNode::String(u"S"));
    writer.Add(u"DisplayName", TpoNode::String(u"Vexara"));
    writer.Add(u"ModeList", TpoNode::Array({CampaignMode()}));
    writer.Add(u"SoldierInit", SoldierInit());
    writer.Add(u"WeaponTable", TpoNode::String(kWeaponTableFile));
    return writer.Write(datakit::Endian::Little);
}

std::vector<datakit::CpkFileSpec> GameDataEntries() {
    return {
        ArchiveEntry("GameData", "WeaponTable.tpo", WeaponTable()),
        ArchiveEntry("GameData", "MissionTable.tpo",
                     Table(TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Mission/S01"), TpoNode::String(u"S01")})}))),
        ArchiveEntry("GameData", "MissionText.tpo",
                     Table(TpoNode::Array({TpoNode::Array({TpoNode::String(u"最初の出撃"), TpoNode::Int(0),
                                                           TpoNode::String(u"First sortie"), TpoNode::Int(0),
                                                           TpoNode::String(u"首次出击")})}))),
    };
}

}  // namespace sampledata
