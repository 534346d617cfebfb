#include "tools/sampledata/GameDataTables.h"

#include "base/data/Tpo.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/AirSupportData.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/WeaponNames.h"
#include "tools/sampledata/VersusData.h"
#include "tools/sampledata/DorozoData.h"
#include "tools/sampledata/WeaponKindsData.h"
#include "tools/sampledata/LaserMarkerData.h"
#include "tools/sampledata/PaleWingData.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/SoldierViewData.h"
#include "tools/sampledata/DeviceData.h"
#include "tools/sampledata/WaveData.h"
#include "tools/sampledata/AirSupportData.h"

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
// missions; the enemy factor by player count, a further factor, the
// percent and integer curves the online screens read, and the weapon
// levels the boxes give (from the lowest at the first mission to the
// highest at the last, in a window of that width; the table's weapons that
// drop are of levels 2 to 6).
TpoNode Difficulties() {
    const float scales[5][2] = {{0.5f, 1.0f}, {1.0f, 2.0f}, {2.0f, 4.0f}, {4.0f, 8.0f}, {8.0f, 16.0f}};
    const float drops[5][3] = {{2.0f, 4.0f, 2.0f}, {2.0f, 5.0f, 2.0f}, {3.0f, 6.0f, 2.0f}, {4.0f, 6.0f, 3.0f},
                               {5.0f, 6.0f, 3.0f}};
    std::vector<TpoNode> entries;
    for (int32_t d = 0; d < 5; ++d) {
        const float base = static_cast<float>(d + 1);
        entries.push_back(TpoNode::Array({PackageFloats({scales[d][0], scales[d][1]}), PackageFloats({1.0f, 1.2f, 1.4f, 1.6f}),
                                          TpoNode::Int(0), PackageFloats({1.0f}), TpoNode::Int(0), TpoNode::Int(0),
                                          PackageFloats({base, base * 2.0f}), PackageInts({d * 10, d * 10 + 20}),
                                          PackageFloats({drops[d][0], drops[d][1], drops[d][2]})}));
    }
    return TpoNode::Array(entries);
}

// An offline mode row: [0] name key, [1] description key, [2] picture,
// [3] menu music (none), [4] equipment file, [5] mission files (the
// mission and mission-text tables and the missions' thumbnail archive), [6]
// difficulties, [7] online 0, [8] number, [9] kind 0 (offline), [10] no
// versus maps, [11] the local player counts it allows.
TpoNode CampaignMode(const CampaignModeSpec& mode) {
    std::vector<TpoNode> counts;
    for (int32_t count : mode.playerCounts) counts.push_back(TpoNode::Int(count));
    return TpoNode::Array({TpoNode::String(mode.nameKey), TpoNode::String(mode.descriptionKey),
                           TpoNode::String(mode.picture), TpoNode::String(u""), TpoNode::String(u"SEQ.DAT"),
                           TpoNode::Array({TpoNode::String(kMissionTableFile), TpoNode::String(kMissionTextFile),
                                           TpoNode::String(u"app:/Menu/MissionThumb.rab")}),
                           Difficulties(), TpoNode::Int(0), TpoNode::Int(mode.contentId), TpoNode::Int(0),
                           TpoNode::String(u""), TpoNode::Array(std::move(counts))});
}

// The online play of a content over the same missions: [0] and [1] the
// name and description keys and [2] the picture the offline mode select
// shows it by (the first mode of its kind is listed there), [7] online, [9]
// mode type 1, the type a joined room's package is looked up by, [11] one
// local player.
TpoNode OnlineMode(int32_t contentId) {
    return TpoNode::Array({TpoNode::String(kOnlineModeNameKey), TpoNode::String(kOnlineModeDescriptionKey),
                           TpoNode::String(kOnlineModePicture), TpoNode::String(u""), TpoNode::String(u"SEQ.DAT"),
                           TpoNode::Array({TpoNode::String(kMissionTableFile), TpoNode::String(kMissionTextFile),
                                           TpoNode::String(u"app:/Menu/MissionThumb.rab")}),
                           Difficulties(), TpoNode::Int(1), TpoNode::Int(contentId), TpoNode::Int(1),
                           TpoNode::String(u""), TpoNode::Array({TpoNode::Int(1)})});
}

// The colours a player may pick for a soldier's body and trim, olive first:
// twelve colours, each in two palettes of four components.
std::vector<uint8_t> ColourFile() {
    constexpr float kPalette[12][3] = {
        {0.35f, 0.42f, 0.25f}, {0.55f, 0.47f, 0.33f}, {0.22f, 0.27f, 0.40f}, {0.45f, 0.45f, 0.45f},
        {0.60f, 0.18f, 0.15f}, {0.85f, 0.85f, 0.82f}, {0.16f, 0.16f, 0.17f}, {0.25f, 0.45f, 0.50f},
        {0.70f, 0.55f, 0.15f}, {0.40f, 0.25f, 0.45f}, {0.30f, 0.55f, 0.30f}, {0.75f, 0.40f, 0.20f},
    };
    std::vector<TpoNode> colours;
    for (const auto& rgb : kPalette) {
        const TpoNode palette = PackageFloats({rgb[0], rgb[1], rgb[2], 1.0f});
        colours.push_back(TpoNode::Array({palette, palette}));
    }
    datakit::TpoWriter writer;
    writer.Add(u"CustomColor", TpoNode::Array(colours));
    return writer.Write(datakit::Endian::Little);
}

// The weapon categories: a label text key per category id.
enum SampleWeaponCategory : int32_t {
    kCategoryRifle = 0,
    kCategoryLaser = 1,
    kCategoryLauncher = 2,
    kCategorySpecial = 3,
    kCategoryHammer = 4,
    kCategoryShield = 5,
    kCategoryCannon = 6,
    kCategoryEnergy = 7,
};

TpoNode SampleWeaponCategories() {
    std::vector<TpoNode> entries;
    for (const char16_t* key : {u"WeaponCategory_Rifle", u"WeaponCategory_Laser", u"WeaponCategory_Launcher",
                                u"WeaponCategory_Special", u"WeaponCategory_Hammer", u"WeaponCategory_Shield",
                                u"WeaponCategory_Cannon", u"WeaponCategory_Energy"})
        entries.push_back(TpoNode::Array({TpoNode::String(key)}));
    return TpoNode::Array(entries);
}

// A weapon slot: its title key, its default weapon and the categories it
// takes; the soldiers on foot take the four categories of hand-held arms.
TpoNode Slot(const char16_t* name, const char16_t* weapon,
             std::initializer_list<int32_t> categories = {kCategoryRifle, kCategoryLaser, kCategoryLauncher,
                                                          kCategorySpecial}) {
    return TpoNode::Array({TpoNode::String(name), TpoNode::String(weapon), PackageInts(categories)});
}

// The built classes: [0] class, [1] name, [2] parameter file, [3] armour
// base and per collected item, [4] weapon slots (title, default weapon,
// accepted categories: the Dorozo's hammer, shield and cannon and the Daze
// Vaver's energy laser are categories of their own; the Vuduvi's third
// slot is one its class does not choose: the equipment menu shows it fixed),
// [5] the colour file,
// the soldier file the headquarters shows and the class's pictures.
TpoNode SoldierInit() {
    TpoNode vuduvi = TpoNode::Array(
        {TpoNode::Int(0), TpoNode::String(u"Vuduvi"), TpoNode::String(kVuduviFile), PackageFloats({200.0f, 1.0f}),
         TpoNode::Array({Slot(u"Weapon_Slot1", u"Weapon_BasicShoot01"), Slot(u"Weapon_Slot2", u"Weapon_BasicShoot02"),
                         Slot(u"Weapon_Slot3", u"Weapon_BasicShoot01")}),
         SoldierPictureNode(u"Vuduvi", kVuduviColourFile, kVuduviFile)});
    TpoNode vuzErarid = TpoNode::Array(
        {TpoNode::Int(2), TpoNode::String(u"VuzErarid"), TpoNode::String(kVuzEraridFile), PackageFloats({150.0f, 1.0f}),
         TpoNode::Array({Slot(u"Weapon_Slot1", u"Weapon_BasicShoot01"), Slot(u"Weapon_Slot2", u"Weapon_BasicShoot02")}),
         SoldierPictureNode(u"VuzErarid", kVuzEraridColourFile, kVuzEraridFile)});
    TpoNode dorozo = TpoNode::Array(
        {TpoNode::Int(3), TpoNode::String(u"Dorozo"), TpoNode::String(kDorozoFile), PackageFloats({300.0f, 1.0f}),
         TpoNode::Array({Slot(u"Weapon_Slot1L", u"Weapon_ImpactHammer01", {kCategoryHammer}),
                         Slot(u"Weapon_Slot1R", u"Weapon_Shield01", {kCategoryShield}),
                         Slot(u"Weapon_Slot2L", u"Weapon_HeavyCannon01", {kCategoryCannon})}),
         SoldierPictureNode(u"Dorozo", kVuduviColourFile, kDorozoFile)});
    TpoNode paleWing = TpoNode::Array(
        {TpoNode::Int(1), TpoNode::String(u"DazeVaver"), TpoNode::String(kPaleWingFile), PackageFloats({150.0f, 1.0f}),
         TpoNode::Array({Slot(u"Weapon_Slot1", u"Weapon_VaverLaser01", {kCategoryEnergy}),
                         Slot(u"Weapon_Slot2", u"Weapon_BasicShoot01", {kCategoryRifle, kCategoryLaser})}),
         SoldierPictureNode(u"DazeVaver", kVuduviColourFile, kPaleWingFile)});
    return TpoNode::Array({vuduvi, vuzErarid, dorozo, paleWing});
}

std::vector<uint8_t> Table(TpoNode rows) {
    datakit::TpoWriter writer;
    writer.Add(u"table", std::move(rows));
    return writer.Write(datakit::Endian::Little);
}

TpoNode WeaponRow(const char16_t* name, float level, int32_t kind, const char16_t* file = kRifleFile,
                  int32_t category = kCategoryRifle) {
    return TpoNode::Array({TpoNode::String(name), TpoNode::String(file), TpoNode::Int(category), TpoNode::Int(0),
                           TpoNode::Float(level), TpoNode::Int(kind)});
}

// Weapon rows: [0] name, [1] parameter file (the first three the sample
// rifle's; the laser, beam and needle guns, the rocket, missile and grenade
// launchers, the cluster and napalm launchers, the smoke candles (shells, bombers), the
// chasing and bouncing lasers, the plasma cannon, the homing laser and
// missile launchers, the bomb, mine, decoy, sentry, barrier, support-unit and
// marker launchers, the string gun, the lightning gun, the pile bunker, the
// shock-wave and slash guns, the Dorozo's heavy cannon and the Daze Vaver's
// energy laser are other files on the rifle's body; the Dorozo's hammer and
// shield, the gatling, the pile banker, the blade and the hand grenade
// have models of their own; the laser marker and the call-fire marker are
// on the rifle's body again), [2] category (its label in
// "SoldierWeaponCategory"), [3] unused, [4] level, [5] acquisition kind: 1
// owned from the start (the soldiers on foot begin with a weapon or two of
// every hand-held category: the rifle and the needle gun, the laser and beam
// guns, the rocket and grenade launchers, the sentry launcher; the Dorozo
// and the Daze Vaver with their own), 0 dropped by enemies, 3 only from an
// add-on.
std::vector<uint8_t> WeaponTable() {
    return Table(TpoNode::Array({WeaponRow(u"Weapon_BasicShoot01", 1.0f, 1), WeaponRow(u"Weapon_BasicShoot02", 2.0f, 0, kRifleMk2File),
                                 WeaponRow(u"Weapon_BasicShoot03", 5.0f, 3, kNightRifleFile),
                                 WeaponRow(u"Weapon_LaserShoot01", 3.0f, 1, kLaserGunFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_BeamShoot01", 3.0f, 1, kBeamGunFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_NeedleShoot01", 3.0f, 1, kNeedleGunFile, kCategoryRifle),
                                 WeaponRow(u"Weapon_RocketLauncher01", 4.0f, 1, kRocketLauncherFile, kCategoryLauncher),
                                 WeaponRow(u"Weapon_MissileLauncher01", 5.0f, 0, kMissileLauncherFile, kCategoryLauncher),
                                 WeaponRow(u"Weapon_GrenadeLauncher01", 4.0f, 1, kGrenadeLauncherFile, kCategoryLauncher),
                                 WeaponRow(u"Weapon_ClusterLauncher01", 5.0f, 0, kClusterLauncherFile, kCategoryLauncher),
                                 WeaponRow(u"Weapon_NapalmLauncher01", 5.0f, 0, kNapalmLauncherFile, kCategoryLauncher),
                                 WeaponRow(u"Weapon_SmokeCandle01", 6.0f, 0, kSmokeCandleFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_LaserShoot02", 4.0f, 0, kChasingLaserFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_LaserShoot03", 4.0f, 0, kBouncingLaserFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_PlasmaShoot01", 5.0f, 0, kPlasmaGunFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_ImpactHammer01", 1.0f, 1, kImpactHammerFile, kCategoryHammer),
                                 WeaponRow(u"Weapon_Shield01", 1.0f, 1, kShieldFile, kCategoryShield),
                                 WeaponRow(u"Weapon_HeavyCannon01", 1.0f, 1, kHeavyCannonFile, kCategoryCannon),
                                 WeaponRow(u"Weapon_HomingShoot01", 4.0f, 0, kHomingLaserFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_HomingMissile01", 5.0f, 0, kHomingMissileFile, kCategoryLauncher),
                                 WeaponRow(u"Weapon_BombLauncher01", 4.0f, 0, kBombLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_MineLauncher01", 5.0f, 0, kMineLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_DecoyLauncher01", 5.0f, 0, kDecoyLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_SentryLauncher01", 6.0f, 1, kSentryLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_BarrierLauncher01", 6.0f, 0, kBarrierLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_SupportLauncher01", 6.0f, 0, kSupportLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_MarkerLauncher01", 5.0f, 0, kMarkerLauncherFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_StringShoot01", 4.0f, 0, kStringGunFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_LightningShoot01", 5.0f, 0, kLightningGunFile, kCategoryLaser),
                                 WeaponRow(u"Weapon_PileBunker01", 6.0f, 0, kPileBunkerFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_VaverLaser01", 1.0f, 1, kVaverLaserFile, kCategoryEnergy),
                                 WeaponRow(u"Weapon_ShockWave01", 6.0f, 0, kShockWaveGunFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_SlashWave01", 6.0f, 0, kSlashGunFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_Gatling01", 4.0f, 0, kGatlingFile, kCategoryRifle),
                                 WeaponRow(u"Weapon_PileBanker01", 5.0f, 0, kPileBankerFile, kCategoryHammer),
                                 WeaponRow(u"Weapon_Swing01", 3.0f, 0, kSwingFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_Throw01", 3.0f, 0, kThrowFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_LaserMarker01", 3.0f, 0, kLaserMarkerFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_LaserMarkerCallFire01", 6.0f, 0, kCallFireMarkerFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_SmokeCandle02", 6.0f, 0, kTransportCandleFile, kCategorySpecial),
                                 WeaponRow(u"Weapon_SmokeCandle03", 6.0f, 0, kBomberCandleFile, kCategorySpecial)}));
}

// The weapon text file: per weapon row of the table, its name and its
// description in languages 0, 1 and 2 (positions 0/1, 2/3, 4/5); the names
// are the sample's (SampleWeaponDisplayName: Japanese, then English for
// the other two).
// The description is a gold title line and a line on where the weapon comes
// from, then, after an empty line, a few lines more, so that the equipment
// screen's rule and scrolling have a paragraph and a long text to work on.
std::u16string SampleWeaponDescription(const std::u16string& name, int32_t kind) {
    const char16_t* origin = kind == 1   ? u"Issued to every soldier from the first sortie."
                             : kind == 3 ? u"Comes with an add-on."
                                         : u"Dropped by defeated enemies.";
    return u"<color=#FFD040>" + name + u"\n<color=#FFFFFF>" + origin +
           u"\n\nA sample weapon of the sample data: its model, sounds and numbers come from its parameter file."
           u"\nIts level stands beside its name; a higher level hits harder."
           u"\nPage Down or the right trigger scrolls this text down,\nPage Up or RB scrolls it back up.";
}

std::vector<uint8_t> WeaponText() {
    std::vector<uint8_t> table = WeaponTable();
    tpk::TpoDocument document;
    std::vector<TpoNode> rows;
    if (document.Attach(table.data(), table.size())) {
        const tpk::TpoValue* entries = document.FindValue(u"table");
        for (int32_t i = 0; entries && entries->GetElement(i); ++i) {
            const tpk::TpoValue* key = entries->GetElement(i)->GetElement(0);
            const std::u16string id = key && key->GetString() ? key->GetString() : u"";
            const tpk::TpoValue* kind = entries->GetElement(i)->GetElement(5);
            std::vector<TpoNode> texts;
            for (int32_t language = 0; language < 3; ++language) {
                const std::u16string name = SampleWeaponDisplayName(id, language);
                texts.push_back(TpoNode::String(name));
                texts.push_back(TpoNode::String(SampleWeaponDescription(name, kind ? kind->GetInt(0) : 0)));
            }
            rows.push_back(TpoNode::Array(std::move(texts)));
        }
        document.Detach();
    }
    datakit::TpoWriter writer;
    writer.Add(u"text_table", TpoNode::Array(rows));
    return writer.Write(datakit::Endian::Little);
}
constexpr const char16_t* kWeaponTextFile = u"app:/GameData/WeaponText.tpo";

}  // namespace

std::vector<uint8_t> BasePackage() {
    return CampaignPackage(u"S", u"Vexara",
                           {kCampaignModeNameKey, kCampaignModeDescriptionKey, u"Campaign.dds", 0, {1, 2}}, true,
                           {VersusMode()});
}

std::vector<uint8_t> CampaignPackage(const char16_t* packageName, const char16_t* displayName,
                                     const CampaignModeSpec& mode, bool online,
                                     std::vector<TpoNode> moreModes) {
    datakit::TpoWriter writer;
    writer.Add(u"PackageName", TpoNode::String(packageName));
    writer.Add(u"DisplayName", TpoNode::String(displayName));
    // The campaign first, the package's other offline modes after it, the
    // online play last.
    std::vector<TpoNode> modes = {CampaignMode(mode)};
    for (TpoNode& more : moreModes) modes.push_back(std::move(more));
    if (online) modes.push_back(OnlineMode(mode.contentId));
    writer.Add(u"ModeList", TpoNode::Array(std::move(modes)));
    writer.Add(u"SoldierInit", SoldierInit());
    writer.Add(u"SoldierWeaponCategory", SampleWeaponCategories());
    writer.Add(u"WeaponTable", TpoNode::String(kWeaponTableFile));
    writer.Add(u"WeaponText", TpoNode::String(kWeaponTextFile));
    return writer.Write(datakit::Endian::Little);
}

std::vector<datakit::CpkFileSpec> GameDataEntries() {
    return {
        ArchiveEntry("GameData", "WeaponTable.tpo", WeaponTable()),
        ArchiveEntry("GameData", "WeaponText.tpo", WeaponText()),
        ArchiveEntry("GameData", "Color_Vuduvi.tpo", ColourFile()),
        ArchiveEntry("GameData", "Color_VuzErarid.tpo", ColourFile()),
        ArchiveEntry("GameData", "MissionTable.tpo",
                     Table(TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Mission/S01"), TpoNode::String(u"S01")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S02"), TpoNode::String(u"S02")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S03"), TpoNode::String(u"S03")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S04"), TpoNode::String(u"S04")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S05"), TpoNode::String(u"S05")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S06"), TpoNode::String(u"S06")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S07"), TpoNode::String(u"S07")}),
                                           TpoNode::Array({TpoNode::String(u"app:/Mission/S08"), TpoNode::String(u"S08")})}))),
        ArchiveEntry("GameData", "MissionText.tpo",
                     Table(TpoNode::Array({TpoNode::Array({TpoNode::String(u"最初の出撃"), TpoNode::Int(0),
                                                           TpoNode::String(u"First sortie"),
                                                           TpoNode::String(u"Sample mission 1: ants on the sample map. Defeat every enemy."),
                                                           TpoNode::String(u"首次出击")}),
                                           TpoNode::Array({TpoNode::String(u"女王蟻"), TpoNode::Int(0),
                                                           TpoNode::String(u"The queen ant"),
                                                           TpoNode::String(u"Sample mission 2: a bigger ant among her swarm. Defeat every enemy."),
                                                           TpoNode::String(u"蚁后")}),
                                           TpoNode::Array({TpoNode::String(u"蟻塚の群れ"), TpoNode::Int(0),
                                                           TpoNode::String(u"The swarm at the hill"),
                                                           TpoNode::String(u"Sample mission 3: an ant hill and its swarm. Destroy the hill and the ants."),
                                                           TpoNode::String(u"蚁丘的蚁群")}),
                                           TpoNode::Array({TpoNode::String(u"戦車隊"), TpoNode::Int(0),
                                                           TpoNode::String(u"The tanks"),
                                                           TpoNode::String(u"Sample mission 4: board the tank beside you; a friendly tank drives ahead to the ants."),
                                                           TpoNode::String(u"坦克队")}),
                                           TpoNode::Array({TpoNode::String(u"歩行兵器"), TpoNode::Int(0),
                                                           TpoNode::String(u"The walkers"),
                                                           TpoNode::String(u"Sample mission 5: a four-legged tank on patrol and two walkers. A tank waits beside you."),
                                                           TpoNode::String(u"步行兵器")}),
                                           TpoNode::Array({TpoNode::String(u"巨大生物"), TpoNode::Int(0),
                                                           TpoNode::String(u"The giants"),
                                                           TpoNode::String(u"Sample mission 6: the giant monster and the long-legged walker. A tank waits beside you."),
                                                           TpoNode::String(u"巨型生物")}),
                                           TpoNode::Array({TpoNode::String(u"円盤襲来"), TpoNode::Int(0),
                                                           TpoNode::String(u"The saucers"),
                                                           TpoNode::String(u"Sample mission 7: six small flying saucers. Shoot them all down."),
                                                           TpoNode::String(u"飞碟来袭")}),
                                           TpoNode::Array({TpoNode::String(u"母船"), TpoNode::Int(0),
                                                           TpoNode::String(u"The mothership"),
                                                           TpoNode::String(u"Sample mission 8: the mothership, its guns and the ants it drops. Bring it down."),
                                                           TpoNode::String(u"母舰")})}))),
    };
}

}  // namespace sampledata
