#include "tools/sampledata/AirSupportData.h"

#include <string>

#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/VehicleModelKit.h"

namespace sampledata {

// ---- air strikes: the bombing plane, the scripted strikes, the cave wall ----

namespace {

using datakit::TpoNode;

constexpr float kPlaneGrey[4] = {0.42f, 0.45f, 0.48f, 1.0f};
constexpr float kPlaneDark[4] = {0.08f, 0.08f, 0.09f, 1.0f};
constexpr float kPlaneGlass[4] = {0.3f, 0.5f, 0.62f, 1.0f};
constexpr float kPlaneRed[4] = {0.75f, 0.1f, 0.08f, 1.0f};
constexpr float kStoneGrey[4] = {0.43f, 0.4f, 0.36f, 1.0f};
constexpr float kStoneDark[4] = {0.3f, 0.27f, 0.24f, 1.0f};

// The wall's blocks: 3 across, 2 high, each 4 wide, 3 high, 2 deep; its
// node at the middle of its lower face.
constexpr float kBlockHalf[3] = {1.95f, 1.45f, 1.0f};
constexpr float kBlockHeight = 3.0f;

std::u16string PieceName(int32_t i) { return u"piece" + std::u16string(1, static_cast<char16_t>(u'0' + i)); }

void PieceAt(int32_t i, float (&at)[3]) {
    at[0] = static_cast<float>(i % 3 - 1) * 4.0f;
    at[1] = static_cast<float>(i / 3) * kBlockHeight;
    at[2] = 0.0f;
}

std::vector<uint8_t> CaveWallModelArchive() {
    VehicleBoxModel model({u"Stone", u"StoneDark"});
    model.Materials({kStoneGrey, kStoneDark});
    const float root[3] = {6.0f, 3.0f, 1.0f};
    model.RootBox(root, kBlockHeight);
    for (int32_t i = 0; i < kCaveWallPieces; ++i) {
        float at[3];
        PieceAt(i, at);
        const std::u16string name = PieceName(i);
        const int32_t node = model.Node(0, name.c_str(), at);
        const float centre[3] = {0.0f, kBlockHeight * 0.5f, 0.0f};
        model.Box(node, kBlockHalf, centre, (i + i / 3) % 2);
    }
    return model.Archive(u"CaveWall.mdb");
}

std::vector<uint8_t> CaveWallRagdoll() {
    datakit::RagdollSpec spec;
    for (int32_t i = 0; i < kCaveWallPieces; ++i) {
        float at[3];
        PieceAt(i, at);
        datakit::RagdollBoneSpec bone;
        const std::u16string name = PieceName(i);
        bone.name = std::string(name.begin(), name.end());
        bone.from[0] = at[0] - 0.95f;
        bone.to[0] = at[0] + 0.95f;
        bone.from[1] = bone.to[1] = at[1] + kBlockHeight * 0.5f;
        bone.radius = 1.0f;
        bone.mass = 200.0f;
        spec.bones.push_back(bone);
    }
    return datakit::WriteRagdollCollisionFile(spec);
}

std::vector<uint8_t> CaveWallRagdollBinding() {
    datakit::RagdollBinding binding;
    for (int32_t i = 0; i < kCaveWallPieces; ++i) binding.AddBone(PieceName(i), PieceName(i), kBlockHeight);
    return binding.Write(datakit::Endian::Big);
}

// The stick of bombs: heavy dim rounds falling from the plane, each
// bursting 9 units wide.
TpoNode BombStick() {
    return ChildEmitterNode(kStrikeBombs, kStrikeInterval, u"RocketBullet01_LowLight", 0.0f, 0.0f, 0.0f, 1.5f, 1.0f, 1.6f,
                            9.0f, 240, {1.0f, 0.55f, 0.25f, 1.0f}, DimRocketCustom());
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

// Length along z, nose at +z: a 20-unit fuselage, a 24-unit wing.
std::vector<uint8_t> BombingPlaneModelArchive() {
    VehicleBoxModel model({u"Paint", u"Dark", u"Glass", u"Marking"});
    model.Materials({kPlaneGrey, kPlaneDark, kPlaneGlass, kPlaneRed});
    const float root[3] = {12.0f, 3.0f, 10.0f};
    model.RootBox(root, 0.0f);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float fuselage[3] = {1.2f, 1.3f, 8.0f};
    model.Box(0, fuselage, centre, 0);
    const float nose[3] = {0.9f, 0.9f, 1.2f}, noseAt[3] = {0.0f, 0.1f, 9.1f};
    model.Box(0, nose, noseAt, 2);
    const float canopy[3] = {0.7f, 0.45f, 1.4f}, canopyAt[3] = {0.0f, 1.5f, 5.2f};
    model.Box(0, canopy, canopyAt, 2);
    const float wing[3] = {12.0f, 0.22f, 2.0f}, wingAt[3] = {0.0f, 0.0f, 1.0f};
    model.Box(0, wing, wingAt, 0);
    const float bay[3] = {0.8f, 0.2f, 2.5f}, bayAt[3] = {0.0f, -1.35f, 0.5f};
    model.Box(0, bay, bayAt, 1);
    const float fin[3] = {0.18f, 1.9f, 1.3f}, finAt[3] = {0.0f, 2.8f, -7.0f};
    model.Box(0, fin, finAt, 0);
    const float tailPlane[3] = {4.2f, 0.16f, 1.0f}, tailPlaneAt[3] = {0.0f, 0.4f, -7.3f};
    model.Box(0, tailPlane, tailPlaneAt, 0);
    for (const float side : {-1.0f, 1.0f}) {
        const float engine[3] = {0.75f, 0.75f, 2.0f}, engineAt[3] = {side * 4.5f, -0.55f, 2.2f};
        model.Box(0, engine, engineAt, 0);
        const float prop[3] = {1.6f, 0.12f, 0.06f}, propAt[3] = {side * 4.5f, -0.55f, 4.3f};
        model.Box(0, prop, propAt, 1);
        const float roundel[3] = {0.9f, 0.05f, 0.9f}, roundelAt[3] = {side * 8.5f, 0.25f, 1.0f};
        model.Box(0, roundel, roundelAt, 3);
    }
    return model.Archive(u"BombingPlane.mdb");
}

std::vector<uint8_t> BombingPlaneParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"BombingPlane"));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/BombingPlane.rab"),
                                                                   TpoNode::String(u"BombingPlane.mdb")}),
                                                   TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Little);
}

// The plane runs in at 4 a step, 60 over the point; the stick of 8 bombs
// released 2 steps apart is 84 long and centred on the point (adjust 0.75
// = (interval + 1) / (2 x interval)); each bomb is aimed 40 ahead.
std::vector<uint8_t> DemoAirStrikeParameters(const char16_t* planeFile) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DemoAirStrike"));
    writer.Add(u"bombing_plane_object", TpoNode::String(planeFile));
    writer.Add(u"bombing_plane_speed", TpoNode::Float(kStrikeSpeed));
    writer.Add(u"bombing_plane_target_adjust", TpoNode::Float(0.75f));
    writer.Add(u"bombing_plane_target_distance", TpoNode::Float(40.0f));
    writer.Add(u"bombing_plane_height", TpoNode::Float(kStrikeHeight));
    writer.Add(u"bombing_plane_spread", TpoNode::Float(4.0f));
    writer.Add(u"bombing_plane_damage", TpoNode::Float(2000.0f));
    writer.Add(u"bombing_plane_param", BombStick());
    return writer.Write(datakit::Endian::Little);
}

// Twelve shells out of the sky from 150 away, 8 steps apart.
std::vector<uint8_t> DemoIndirectFireParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DemoIndirectFire"));
    writer.Add(u"indirect_fire_param",
               ChildEmitterNode(12, 8, u"RocketBullet01_LowLight", 1.2f, 0.3f, 150.0f, 2.5f, 0.0f, 1.0f, 7.0f, 240,
                                {1.0f, 0.7f, 0.4f, 1.0f}, DimRocketCustom()));
    writer.Add(u"indirect_fire_damage", TpoNode::Float(1500.0f));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> CaveWallParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"CaveWall"));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/CaveWall.rab"),
                                                                   TpoNode::String(u"CaveWall.mdb")}),
                                                   TpoNode::Int(0)}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/CaveWall.hkt"),
                                           TpoNode::Data(CaveWallRagdollBinding())}));
    return writer.Write(datakit::Endian::Little);
}

// Two planes 60 up, one second apart, their lines 30 apart across the
// throw; each lays six bombs 2 steps apart in a 60-long stick centred on
// the candle. The candle gives the bombs its damage and its blast radius as
// their spread.
std::vector<uint8_t> BomberCandleParameters() {
    const TpoNode stick = ChildEmitterNode(6, kStrikeInterval, u"RocketBullet01_LowLight", 0.0f, 0.0f, 0.0f, 1.5f, 1.0f,
                                           1.6f, 9.0f, 240, {1.0f, 0.55f, 0.25f, 1.0f}, DimRocketCustom());
    const TpoNode bombers = TpoNode::Array(
        {TpoNode::String(kBombingPlaneFile), TpoNode::Int(2), TpoNode::Int(60), TpoNode::Float(kStrikeHeight),
         TpoNode::Float(kStrikeSpeed), TpoNode::Float(0.75f), TpoNode::Float(40.0f), TpoNode::Float(0.0f), TpoNode::Int(0),
         TpoNode::Array({TpoNode::Float(30.0f)}), stick});
    return SmokeCandleWeapon(2, bombers);
}

std::string BomberBatch() {
    return "REM The bomber candle on the open test grid: the Vuduvi under pad 0\r\n"
           "REM throws it, it smokes red, and two bombing planes come in from\r\n"
           "REM behind him side by side and bomb the giant ants around it.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_SmokeCandle02\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -8 0 45 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 8 0 40 3.1415927\r\n";
}

std::string AirStrikeBatch() {
    return "REM An air strike on the open test grid: a red line on the radar marks\r\n"
           "REM the strike 100 ahead, a bombing plane flies in over the Vuduvi under\r\n"
           "REM pad 0 and lays a stick of eight bombs along the line onto the giant\r\n"
           "REM ants there.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 -40 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 70 3.1415927 4\r\n"
           "object DemoAirStrike.tpo 0 0 60 0\r\n";
}

std::string CaveWallBatch() {
    return "REM A cave wall of six stone blocks on the open test grid, 30 ahead of\r\n"
           "REM the Vuduvi under pad 0, and an artillery salvo of twelve shells\r\n"
           "REM falling on it out of the sky.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "object CaveWall.tpo 0 0 30 0\r\n"
           "object DemoIndirectFire.tpo 0 0 30 0\r\n";
}

std::vector<datakit::CpkFileSpec> AirStrikeEntries() {
    return {
        ArchiveEntry("object", "BombingPlane.rab", BombingPlaneModelArchive()),
        ArchiveEntry("object", "BombingPlane.tpo", BombingPlaneParameters()),
        ArchiveEntry("object", "DemoAirStrike.tpo", DemoAirStrikeParameters()),
        ArchiveEntry("object", "DemoIndirectFire.tpo", DemoIndirectFireParameters()),
        ArchiveEntry("object", "CaveWall.rab", CaveWallModelArchive()),
        ArchiveEntry("object", "CaveWall.hkt", CaveWallRagdoll()),
        ArchiveEntry("object", "CaveWall.tpo", CaveWallParameters()),
        ArchiveEntry("bat", "airstrike.bat", Bytes(AirStrikeBatch())),
        ArchiveEntry("bat", "cavewall.bat", Bytes(CaveWallBatch())),
        ArchiveEntry("Weapon", "Weapon_SmokeCandle02.tpo", BomberCandleParameters()),
        ArchiveEntry("bat", "bomber.bat", Bytes(BomberBatch())),
    };
}

}  // namespace sampledata
