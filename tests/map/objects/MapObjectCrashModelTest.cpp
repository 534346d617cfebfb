// A broken map object's collapse: the detail table, the node-to-collision
// naming rules, the shapes debris may use, merging and the initial motion;
// then across the joins, a placed model broken by a damage record becomes a
// collapse of falling piece bodies and a fixed remainder at the next
// update of the map manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/visibility/System.h"
#include "framework/scene/SceneCamera.h"
#include "game/objects/cameras/CameraMessage.h"
#include "graphics/model/ModelResource.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/objects/MapObject_Model.h"
#include "map/preload/MapPreloads.h"
#include "map/preload/Preload_Model.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/Body.h"
#include "tests/map/MapRig.h"
#include "tests/game/objects/cameras/ShakeCamera.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace crash_model_test {

namespace ph = pal::physics;
using map::MapObject_CrashModel;
using tpk::mt::Vector;

// The first value is a squared distance, so 40000 stands for 200 units. Distance, impact and
// remainder set a starting detail, higher meaning coarser, and the debris flag, the live count and
// online play can then override it.
TEST(CrashModelDetail, TheDistanceImpactRemainderAndDebrisRulesPickTheDetail) {
    struct Case {
        const char* name;
        float d2;
        float impact;
        bool fixedRemainder;
        uint16_t flags;
        // Pieces already live: 50 leave the detail alone, 51 take it from 0 to 3 and 161 to 4.
        int32_t live;
        bool online;
        int32_t detail;
    } const kCases[] = {
        {"near, no impact, no remainder", 400.0f, 0.0f, false, 0, 0, false, 0},
        {"the same with 51 live pieces", 400.0f, 0.0f, false, 0, 51, false, 3},
        {"the same with 161 live pieces", 400.0f, 0.0f, false, 0, 161, false, 4},
        {"far, impact, remainder", 40001.0f, 1.0f, true, 0, 0, false, 3},
        {"exactly 40000 is the next band", 40000.0f, 1.0f, true, 0, 0, false, 2},
        {"an impact of 1e-6 counts as none", 40001.0f, 1e-6f, true, 0, 0, false, 2},
        {"coarsest debris", 0.0f, 0.0f, false, map::kDamageCoarsestDebris, 0, false, 4},
        {"online fine detail becomes 1", 400.0f, 0.0f, false, 0, 0, true, 1},
        {"online coarser detail becomes 4", 9000.0f, 1.0f, true, 0, 0, true, 4},
        {"50 live pieces keep the detail", 2600.0f, 1.0f, true, 0, 50, false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapObject_CrashModel::ChooseDetail(c.d2, c.impact, c.fixedRemainder, c.flags, c.live, c.online),
                  c.detail);
    }
}

// Returns 0 for no match, 1 for an equal name and 2 for the _hk rule. That rule drops the suffix
// and compares one character fewer than is left: wallx_hk leaves 5, so 4 are compared and wall
// fits; wall_a_hk leaves 6, and the fifth character, an underscore, has no partner in wall.
TEST(CrashModelMapping, NodeNamesMatchEntriesExactlyOrByTheHkRule) {
    struct Case {
        const char* name;
        std::u16string node;
        std::u16string entry;
        int32_t match;
    } const kCases[] = {
        {"walk takes wall_hk: n = 4, three characters compared", u"walk", u"wall_hk", 2},
        {"exact", u"wall", u"wall", 1},
        {"wall_a_hk: five characters of a four-character name", u"wall", u"wall_a_hk", 0},
        {"wallx_hk: the first four agree", u"wall", u"wallx_hk", 2},
        {"no suffix, not equal", u"wall", u"walls", 0},
        {"the suffix alone compares nothing", u"anything", u"_hk", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map::res::Holder_CollisionMapping::Match(c.node, c.entry), c.match);
    }
}

// Collision entries with the given own names, each a unit box.
struct NamedBodies {
    // The table holds plain pointers and `keep` the references, so this struct must outlive
    // whatever is built on `bodies`. An entry's index is its place in the name list.
    explicit NamedBodies(const std::vector<std::string>& names) {
        box = ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        for (const std::string& name : names) {
            ph::RigidBodyInfo info;
            info.m_shape = box.Get();
            info.m_motionType = ph::MotionType::Fixed;
            keep.push_back(ph::RigidBody::Create(info));
            keep.back()->SetName(name);
            bodies.push_back(keep.back().Get());
        }
    }
    ph::Ref<ph::Shape> box;
    std::vector<ph::Ref<ph::RigidBody>> keep;
    map::MapCollisionTable::Bodies bodies;
};

// A model resource whose nodes carry the names (kept by the caller).
tpm::res::ModelResource NodeModel(const std::vector<std::u16string>& names) {
    tpm::res::ModelResource model;
    for (const auto& name : names) {
        tpm::res::ResourceNode node;
        // Only the pointer is stored. A temporary name list would leave the nodes pointing at
        // freed text.
        node.name = name.c_str();
        model.nodes.push_back(node);
    }
    return model;
}

// Entries are tried in list order and the first that matches is taken, even when a later one is
// equal: wall goes to wallx_hk at 0.
TEST(CrashModelMapping, TheFirstMatchingEntryWinsAndMixedNamingIsTraced) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int32_t index;
    } const kCases[] = {
        {"wallx_hk before wall", {"wallx_hk", "wall"}, 0},
        {"wall_a_hk does not match: wall", {"wall_a_hk", "wall"}, 1},
        {"nothing matches", {"roof"}, -1},
    };
    const std::vector<std::u16string> wall = {u"WALL"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tpm::res::ModelResource model = NodeModel(wall);
        NamedBodies bodies(c.entries);
        const map::res::Holder_Collision collision(bodies.bodies);
        map::res::Holder_CollisionMapping mapping;
        mapping.Build(u"m.hkt.map", model, collision);
        EXPECT_EQ(mapping.Find(model.nodes[0].name), c.index) << "upper case names are lowered";
    }
    // One exact and one suffix match in one mapping: traced with the
    // mapping's name; a built mapping is not built again.
    const std::vector<std::u16string> names = {u"Roof", u"wallb"};
    const tpm::res::ModelResource model = NodeModel(names);
    // Roof is equal to roof, and wallb fits walla_hk because four characters are compared, so one
    // mapping mixes both rules.
    NamedBodies bodies({"roof", "walla_hk"});
    const map::res::Holder_Collision collision(bodies.bodies);
    map::res::Holder_CollisionMapping mapping;
    testsupport::TraceCapture trace;
    mapping.Build(u"house.hkt.map", model, collision);
    EXPECT_TRUE(trace.Contains("house.hkt.map :: 崩壊モデルに複数の命名規則が使用されてます"));
    EXPECT_EQ(mapping.Find(model.nodes[0].name), 0);
    EXPECT_EQ(mapping.Find(model.nodes[1].name), 1);
    trace.Clear();
    // In this table wallb would be an exact match at index 0; the answer stays 1, which shows the
    // second Build changed nothing.
    NamedBodies others({"wallb"});
    mapping.Build(u"house.hkt.map", model, map::res::Holder_Collision(others.bodies));
    EXPECT_EQ(mapping.Find(model.nodes[1].name), 1);
    EXPECT_FALSE(trace.Contains("命名規則"));
}

TEST(CrashModelShapes, ConvexShapesAreKeptOthersBecomeBoxesWithAWarning) {
    const ph::Ref<ph::Shape> box = ph::CreateBoxShape({1.0f, 2.0f, 3.0f, 0.0f});
    const ph::Shape* one[] = {box.Get()};
    const ph::Ref<ph::Shape> single = ph::CreateListShape(one, 1);
    testsupport::TraceCapture trace;
    // The pointers are compared, so it must be the same shape, not a copy.
    EXPECT_EQ(MapObject_CrashModel::GetCollapseShape(u"beam", single.Get()).Get(), box.Get())
        << "a list of one child gives the child";
    EXPECT_TRUE(trace.Lines().empty());

    // The second box has half size 1 and is moved to x = 4, so it covers 3 to 5; with the first
    // from -1 to 1 the list is no single convex shape.
    const ph::Ref<ph::Shape> other = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    ph::Transform moved;
    moved.translation = {4.0f, 0.0f, 0.0f, 0.0f};
    const ph::Ref<ph::Shape> shifted = ph::CreateConvexTransformShape(other.Get(), moved);
    const ph::Shape* two[] = {box.Get(), shifted.Get()};
    const ph::Ref<ph::Shape> list = ph::CreateListShape(two, 2);
    const ph::Ref<ph::Shape> made = MapObject_CrashModel::GetCollapseShape(u"beam", list.Get());
    EXPECT_TRUE(trace.Contains("警告 :: beam :: 崩壊モデルにConvex以外のシェイプ(HK_SHAPE_LIST::HK_SHAPE_BOX,"
                               "HK_SHAPE_CONVEX_TRANSFORM,)が使用されています"));
    ASSERT_TRUE(made);
    // The bounding box is not centred on the origin, so the plain box is wrapped in a transform
    // that carries its offset. Along x the half size is (5 + 1) / 2 = 3 and the centre (5 - 1) / 2
    // = 2.
    ASSERT_EQ(made->GetType(), ph::ShapeType::ConvexTransform);
    ASSERT_NE(made->GetWrappedShape(), nullptr);
    const ph::Vector4 half = made->GetWrappedShape()->GetHalfExtents();
    // The list spans x -1..5, y -2..2, z -3..3: centred at x = 2.
    EXPECT_NEAR(half.x, 3.0f, 0.05f);
    EXPECT_NEAR(half.y, 2.0f, 0.05f);
    EXPECT_NEAR(half.z, 3.0f, 0.05f);
    EXPECT_NEAR(made->GetWrappedTransform().translation.x, 2.0f, 0.05f);

    trace.Clear();
    // Even without a shape the caller gets one to build a body from, a box of half size 1, plus a
    // trace.
    const ph::Ref<ph::Shape> none = MapObject_CrashModel::GetCollapseShape(u"beam", nullptr);
    EXPECT_TRUE(trace.Contains("警告 :: beam :: Shapeが見つかりません"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetType(), ph::ShapeType::Box);
    EXPECT_NEAR(none->GetHalfExtents().x, 1.0f, 1e-5f);

    // -1 marks a missing shape, since a real half-diagonal cannot be negative. For half sizes 1,
    // 2, 3 it is the root of 1 + 4 + 9, about 3.74.
    EXPECT_FLOAT_EQ(MapObject_CrashModel::GetShapeHalfDiagonal(nullptr), -1.0f);
    EXPECT_NEAR(MapObject_CrashModel::GetShapeHalfDiagonal(box.Get()), std::sqrt(14.0f), 0.05f);
    // The cast compares bytes up to the first zero byte. That works for these two characters,
    // which contain none; ASCII text in UTF-16 has a zero in each character, so the next check
    // compares strings instead.
    EXPECT_STREQ(reinterpret_cast<const char*>(MapObject_CrashModel::GetShapeTypeName(7)),
                 reinterpret_cast<const char*>(u"不明"));
    EXPECT_EQ(std::u16string(MapObject_CrashModel::GetShapeTypeName(-1)), u"HK_SHAPE_ALL");
    // The radius is the length of the half sizes: the root of 400 + 400, about 28.28, so the
    // sphere encloses the box.
    const ph::Ref<ph::Shape> sphere = MapObject_CrashModel::MakeSphereShape({20.0f, 0.0f, 20.0f, 0.0f});
    ASSERT_TRUE(sphere);
    EXPECT_NEAR(sphere->GetRadius(), std::sqrt(800.0f), 1e-3f);
    const ph::Ref<ph::Shape> over =
        MapObject_CrashModel::MakeBoxOverPoints({{-1.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 2.0f, 1.0f, 1.0f}});
    ASSERT_TRUE(over);
    EXPECT_NEAR(over->GetHalfExtents().x, 2.0f, 1e-3f);
    EXPECT_NEAR(over->GetHalfExtents().y, 1.0f, 1e-3f);
}

// Three fall-mode-0 nodes on the x axis at 0, 1 and 3.
std::vector<MapObject_CrashModel::CrashGroup> Row() {
    // One group whose nodes differ only in x; their order in the list is also their order of
    // distance from node 0.
    std::vector<MapObject_CrashModel::CrashGroup> groups(1);
    groups[0].fallMode = 0;
    for (float x : {0.0f, 1.0f, 3.0f}) {
        MapObject_CrashModel::CandidateNode node;
        node.world.m[3][0] = x;
        groups[0].nodes.push_back(node);
    }
    return groups;
}

// Neighbours of node 0 lie 1 and 3 units away. The count includes the node itself, so 2 allows one
// neighbour and 1 or 0 none.
TEST(CrashModelMerging, TheCountCapsNeighboursAndTheRadiusLimitsThem) {
    const auto groups = Row();
    MapObject_CrashModel::CrashParams params;
    params.mergeRadius = 10.0f;
    struct Case {
        const char* name;
        int32_t count;
        float radius;
        size_t kept;
    } const kCases[] = {{"count 1 keeps none", 1, 10.0f, 0},
                        {"count 2 keeps the nearest", 2, 10.0f, 1},
                        {"count 3 keeps both", 3, 10.0f, 2},
                        {"radius 2 leaves the far one", 3, 2.0f, 1},
                        {"no count: no merging", 0, 10.0f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        params.mergeCount = c.count;
        params.mergeRadius = c.radius;
        const auto list = MapObject_CrashModel::CollectNeighbours(groups, 0, 0, false, params);
        ASSERT_EQ(list.size(), c.kept);
        if (!list.empty()) {
            EXPECT_EQ(list[0].node, 1u);
        }
    }
    // Another fall mode takes no part.
    auto other = Row();
    other[0].fallMode = -1;
    // The radius is still 10 from the last row, so with count 3 both neighbours would be taken if
    // the fall mode allowed it.
    params.mergeCount = 3;
    EXPECT_TRUE(MapObject_CrashModel::CollectNeighbours(other, 0, 0, false, params).empty());
}

// Resting pieces settle above 95 % of the frame's pieces resting: exactly
// 95 % is not enough, 96 % and 39 of 40 are.
TEST(CrashModelSettling, MoreThanNineteenTwentiethsRestingStartsSettling) {
    struct Case {
        bool pending;
        int32_t resting, counted;
        bool settles;
    };
    // With nothing counted settling starts at once, and a pending piece starts it even with 0 of 5
    // resting. 39 of 40 is 97.5 %.
    const Case kCases[] = {{false, 19, 20, false}, {false, 95, 100, false}, {false, 96, 100, true},
                           {false, 39, 40, true},  {false, 0, 0, true},     {true, 0, 5, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.resting << " of " << c.counted << (c.pending ? ", pending" : ""));
        EXPECT_EQ(MapObject_CrashModel::StartsSettling(c.pending, c.resting, c.counted), c.settles);
    }
}

TEST(CrashModelMotion, TheDivisorScalesAndZeroVectorsGiveNoNaN) {
    MapObject_CrashModel::InitParam param;
    param.impact = 1.0f;
    param.damagePosition = {0.0f, 0.0f, 0.0f, 1.0f};
    param.damageDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    const Vector p{1.0f, 2.0f, 3.0f, 1.0f};
    Vector v1, w1, v2, w2;
    MapObject_CrashModel::ComputeInitialMotion(param, 2.0f, p, 1.0f, v1, w1);
    MapObject_CrashModel::ComputeInitialMotion(param, 2.0f, p, 2.0f, v2, w2);
    // A lower bound keeps the ratio checks below from passing on zero vectors.
    EXPECT_GT(tpk::mt::Vec3Length(v1), 0.1f);
    EXPECT_LE(tpk::mt::Vec3Length(v1), 30.0f + 1e-3f);
    EXPECT_LE(tpk::mt::Vec3Length(w1), 1.0f + 1e-4f);
    // The divisor acts once on the velocity and twice on the spin: 2 halves v and quarters w.
    EXPECT_NEAR(v2.x, 0.5f * v1.x, 1e-5f);
    EXPECT_NEAR(v2.z, 0.5f * v1.z, 1e-5f);
    EXPECT_NEAR(w2.y, 0.25f * w1.y, 1e-5f);
    // Away from the hit.
    EXPECT_GT(tpk::mt::Vec3Dot(v1, p), 0.0f);

    // The rows make vectors vanish: the direction, the offset from hit to piece, or, with the
    // piece straight along the direction, their cross product. Normalising such a vector unguarded
    // would divide by zero.
    struct Case {
        const char* name;
        float impact;
        Vector direction;
        Vector at;
    } const kCases[] = {
        {"no direction, impact", 1.0f, {0, 0, 0, 0}, {1, 2, 3, 1}},
        {"no direction, no impact", 0.0f, {0, 0, 0, 0}, {1, 2, 3, 1}},
        {"the piece at the hit, impact", 1.0f, {0, 0, 1, 0}, {0, 0, 0.025f, 1}},
        {"the piece at the hit, no impact", 0.0f, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {"along the direction, no impact", 0.0f, {0, 0, 1, 0}, {0, 0, 5, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        param.impact = c.impact;
        param.damageDirection = c.direction;
        Vector v, w;
        MapObject_CrashModel::ComputeInitialMotion(param, 2.0f, c.at, 1.0f, v, w);
        for (float f : {v.x, v.y, v.z, w.x, w.y, w.z}) EXPECT_TRUE(std::isfinite(f));
    }
}

// ---------------------------------------------------------------- joins

constexpr float kHutGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// The hut's crash model: three pieces on nodes "Left", "Right" and "Top".
std::vector<uint8_t> HutCrashModel() {
    datakit::MdbSpec spec;
    // Nodes and material refer to names by index here: 0 Root, 1 to 3 the pieces, 4 Grey.
    spec.names = {u"Root", u"Left", u"Right", u"Top", u"Grey"};
    spec.nodes[0].name = 0;
    // With the hut at x = 10 these offsets put the pieces at x 8.5, 11.5 and 10.
    const float at[3][3] = {{-1.5f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f}};
    const float half[3] = {0.5f, 0.5f, 0.5f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        datakit::MdbNodeSpec node;
        node.parent = 0;
        node.name = i + 1;
        node.boxFlag = 1;
        for (int k = 0; k < 3; ++k) {
            // Elements 12 to 14 are the translation of the 4x4 matrix; the rest of it stays as it
            // was.
            node.local[12 + k] = at[i][k];
            node.halfExtents[k] = half[k];
        }
        spec.nodes.push_back(node);
        // Mesh i hangs on node i + 1, since node 0 is the root and has no mesh.
        spec.meshes.push_back(datakit::BoxMeshSpec(i + 1, half, origin, 0));
    }
    // Links the nodes once the list is complete; an earlier call would miss the later ones.
    datakit::LinkMdbNodes(spec.nodes);
    spec.materials.push_back(datakit::LitMaterialSpec(4, kHutGrey));
    spec.materials[0].templateName = u"map_lit";
    return datakit::WriteMdb(spec);
}

// Runs the whole path: files are written, the map is loaded from them, a damage record breaks the
// hut, and the manager's next Update turns the queued request into a collapse and a fixed
// remainder. The tests then drive the physics step and the collapse's Update and SafeUpdate by
// hand.
class CrashModelJoinTest : public maptest::MapDeviceRig {
protected:
    void SetUp() override {
        maptest::MapDeviceRig::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so the failure has to
        // be asked for before going on.
        if (HasFatalFailure()) return;
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        map::InstallMapPreloads();
        map::InstallCollapseFactory();
        // The counters are static and outlive a test; pieces left from an earlier one would change
        // the detail and block new debris.
        map::CrashDebrisCounters::live = map::CrashDebrisCounters::fine = map::CrashDebrisCounters::coarse = 0;
    }
    void TearDown() override {
        map::UninstallCollapseFactory();
        map::UninstallMapPreloads();
        // The map is unloaded while the visibility system and the rig it was built on still exist;
        // the system goes next and the rig last.
        if (map::MapMgr* manager = map::MapMgr::GetInstance()) manager->Unload();
        xgs::umbra::System::DestroyInstance();
        maptest::MapDeviceRig::TearDown();
    }
    // One hut of `kind` at x = 10 whose object record names the crash
    // pieces; `pieceCollision` names the effect piece's collision.
    map::MapMgr* Load(int32_t kind, bool pieceCollision, bool holder = false, const char16_t* effectName = nullptr,
                      float pieceHalf = 0.5f) {
        const char16_t* const effectType = effectName;
        datakit::MapbSpec placement;
        datakit::MapbClassSpec hut;
        hut.name = u"Hut.mdx";
        hut.kind = kind;
        hut.durability = 40.0f;
        hut.radius = 50.0f;
        hut.collision = 1;
        datakit::TpoWriter params;
        // The type names the object record of the same name below, which supplies the crash
        // pieces.
        params.Add(u"Type", datakit::TpoNode::String(u"hut"));
        if (holder) params.Add(u"CrashHolderType", datakit::TpoNode::Int(1));
        if (effectType) params.Add(u"CrashEffectType", datakit::TpoNode::String(effectType));
        // Written only when changed, so the other tests run on the default of 1.
        if (m_quakeScale != 1.0f) params.Add(u"QuakeScale", datakit::TpoNode::Float(m_quakeScale));
        hut.params = params.Write(datakit::Endian::Little);
        placement.classes = {hut};
        datakit::MapbEntrySpec entry;
        entry.position[0] = 10.0f;
        entry.key[0] = 3;
        placement.entries = {entry};
        datakit::MapoSpec objects;
        objects.records.resize(1);
        objects.objects.push_back(maptest::CrashPartObject(u"hut", pieceCollision));
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        // Three files make up the map: placement and object records in the first, the hut and its
        // crash model in the second, their collision in the third. All are rewritten by each call.
        EXPECT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        datakit::MdbSpec hutModel = datakit::BoxModelSpec(2.0f, 1.0f, 2.0f, kHutGrey);
        hutModel.materials[0].templateName = u"map_lit";
        EXPECT_TRUE(WriteFile("Map/Test.rab", datakit::WriteModelArchive({{u"Hut.mdb", u"Model", datakit::WriteMdb(hutModel)},
                                                                          {u"HutCrash.mdb", u"Model", HutCrashModel()}})));
        const datakit::MapCollisionModelSpec hutBody{
            u"hut", {{u"", "", {datakit::CollisionBox(2.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f)}, 13}}};
        // The body names fit the nodes by the _hk rule, not by equality: left_hk leaves 4
        // characters, so Left only has to agree in lef.
        datakit::MapCollisionModelSpec crash{u"hutcrash", {}};
        for (const char16_t* name : {u"left_hk", u"right_hk", u"top_hk"})
            crash.bodies.push_back(
                {name, "", {datakit::CollisionBox(pieceHalf, pieceHalf, pieceHalf, 0.0f, 0.0f, 0.0f)}, 13});
        datakit::MarcSpec container;
        container.entries.push_back(
            datakit::MarcEntry(u"collision.hkt", datakit::WriteMapModelCollisionFile({hutBody, crash})));
        EXPECT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        map::MapMgr* manager = Manager();
        // An EXPECT, not an ASSERT, because the function returns a value; on a failed load the
        // manager is returned all the same.
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        return manager;
    }
    // The map parameters with the "hut_dust" debris effect: burst and impact
    // documents of the same dust, type_setting of kind 2 doubling its size.
    bool WriteEffectParams(bool impactElement = true, const datakit::TpoWriter* havok = nullptr) {
        auto document = [](float limitSpeed) {
            datakit::TpoWriter doc;
            doc.Add(u"air_resistance", datakit::TpoNode::Float(0.96f));
            doc.Add(u"type_setting",
                    datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f)}),
                                             datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f)}),
                                             datakit::TpoNode::Array({datakit::TpoNode::Float(2.0f)})}));
            doc.Add(u"min_scale", datakit::TpoNode::Float(0.5f));
            doc.Add(u"max_scale", datakit::TpoNode::Float(1.0f));
            doc.Add(u"size_inc", datakit::TpoNode::Float(0.01f));
            doc.Add(u"texture_name", datakit::TpoNode::String(u"土砂_01.dds"));
            doc.Add(u"limit_speed", datakit::TpoNode::Float(limitSpeed));
            return datakit::TpoNode::Data(doc.Write(datakit::Endian::Little));
        };
        // Element 0 is the burst document and element 1 the impact one. Leaving the second out
        // gives a definition that can start but has no dust for contacts.
        std::vector<datakit::TpoNode> elements{document(0.0f)};
        if (impactElement) elements.push_back(document(0.5f));
        datakit::TpoWriter effects;
        effects.Add(u"hut_dust", datakit::TpoNode::Array(elements));
        datakit::TpoWriter file;
        file.Add(u"Effect", datakit::TpoNode::Data(effects.Write(datakit::Endian::Little)));
        // Both tables live in one file and writing replaces it, so second-wave settings have to
        // come in through here rather than in a separate write.
        if (havok) file.Add(u"Havok", datakit::TpoNode::Data(havok->Write(datakit::Endian::Little)));
        return WriteFile("MAP/MAP_PARAMS.TPO", file.Write(datakit::Endian::Little));
    }
    // Breaks the loaded hut and returns its collapse, its bodies in the world.
    MapObject_CrashModel* BreakHut(map::MapMgr* manager, uint16_t flags = map::kDamageBreak) {
        // The message only queues the request; Update builds the collapse, and OnWorldStepBegin
        // puts its bodies into the world, without which SafeUpdate tests no piece. Null means
        // there was not exactly one collapse.
        tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
        DamageInfo damage = Break(flags);
        hut->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
        manager->Update();
        const auto crashes = Live<MapObject_CrashModel>();
        if (crashes.size() != 1) return nullptr;
        manager->OnWorldStepBegin();
        return crashes[0];
    }
    // A break 28 units from the hut: with second-wave factor 1 every piece is
    // held. The collapse, its bodies not yet in the world.
    MapObject_CrashModel* BreakHutFarAway(map::MapMgr* manager) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
        DamageInfo damage = Break(map::kDamageBreak);
        // Far enough left of the hut to hold back every piece; OnWorldStepBegin is left to the
        // caller.
        damage.position = {-20.0f, 0.0f, 0.0f, 1.0f};
        hut->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
        manager->Update();
        const auto crashes = Live<MapObject_CrashModel>();
        return crashes.size() == 1 ? crashes[0] : nullptr;
    }
    template <typename T>
    std::vector<T*> Live() {
        // Objects made by the last update are pending until this call and would be missing from
        // the list. The pointers returned do not keep the objects alive.
        m_system->ActivatePending();
        std::vector<T*> out;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
        return out;
    }
    float m_quakeScale = 1.0f;  // "QuakeScale" of the next Load's hut
    static DamageInfo Break(uint16_t flags) {
        DamageInfo damage;
        damage.flags = flags;
        // An amount of 1 against the hut's durability of 40 breaks nothing by itself; the flags
        // decide. The hit lies on the hut's left side, at 10 - 2 = 8, and points into it.
        damage.amount = 1.0f;
        damage.radius = 1.0f;
        damage.position = {8.0f, 0.0f, 0.0f, 1.0f};
        damage.direction = {1.0f, 0.0f, 0.0f, 0.0f};
        return damage;
    }
};

TEST_F(CrashModelJoinTest, ABrokenModelFallsApartAndLeavesItsRemainder) {
    map::MapMgr* manager = Load(2, true);
    ASSERT_EQ(manager->objects.size(), 1u);
    tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
    auto* model = dynamic_cast<map::MapObject_Model*>(hut.Get());
    ASSERT_NE(model, nullptr);
    DamageInfo damage = Break(map::kDamageBreak);
    // The message only queues a request, so nothing is torn down while the damage is being
    // handled; the hut goes and the collapse comes in Update.
    EXPECT_TRUE(model->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage));
    EXPECT_EQ(manager->PendingCollapseCount(), 1u);
    EXPECT_FALSE(hut->IsRemoving()) << "the model stands until the manager's update";
    manager->Update();
    EXPECT_TRUE(hut->IsRemoving()) << "the request took its requester along";

    const auto crashes = Live<map::MapObject_CrashModel>();
    ASSERT_EQ(crashes.size(), 1u);
    const map::MapObject_CrashModel& crash = *crashes[0];
    // No camera: d2 = 100 (to the origin) gives c = 0 - 0 - 0, detail 0.
    EXPECT_EQ(crash.Detail(), 0);
    ASSERT_EQ(crash.Pieces().size(), 3u) << "one piece per node with a body";
    EXPECT_EQ(crash.MadeCount(), 3);
    EXPECT_EQ(map::CrashDebrisCounters::live, 3);
    EXPECT_EQ(map::CrashDebrisCounters::fine, 3);
    for (const auto& piece : crash.Pieces()) {
        ASSERT_NE(piece->body.Main(), nullptr);
        EXPECT_EQ(piece->body.Main()->GetCollisionFilterInfo(), 21u);
        EXPECT_EQ(piece->held, 0);
        EXPECT_NE(piece->render, nullptr);
        // The piece moves off the hit (at x = 8, pointing +x).
        EXPECT_GT(piece->body.Main()->GetLinearVelocity().x, 0.0f);
        EXPECT_NEAR(piece->floorHeight, 0.0f, 1e-5f);
    }
    // The pieces stand where their nodes were: at x 8.5, 11.5 and 10.
    float xs = 0.0f;
    // The sum does not depend on the order of the pieces: 8.5 + 11.5 + 10 = 30.
    for (const auto& piece : crash.Pieces()) xs += piece->body.Main()->GetPosition().x;
    EXPECT_NEAR(xs, 30.0f, 1e-3f);

    const auto fixed = Live<map::MapObject_FixedCrashModel>();
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0]->Items().Count(), 2u) << "the effect piece and the main model";
    EXPECT_FALSE(fixed[0]->MainCollision().IsEmpty());
    EXPECT_FALSE(fixed[0]->PieceCollision().IsEmpty());
    EXPECT_EQ(fixed[0]->MainCollision().Main()->GetCollisionFilterInfo(), 16u);
    EXPECT_EQ(fixed[0]->PieceCollision().Main()->GetCollisionFilterInfo(), 15u);
    EXPECT_FLOAT_EQ(fixed[0]->Items()[0].distance, 900.0f);
    EXPECT_FLOAT_EQ(fixed[0]->Items()[1].distance, 900.0f) << "max(radius², the piece's value)";
    EXPECT_TRUE(fixed[0]->CastsShadow());

    // A piece more than 10 units below its floor is dropped and its count
    // given back; 9.5 units below it stays.
    crash.Pieces()[0]->body.Main()->SetPosition({10.0f, crash.Pieces()[0]->removeHeight - 10.5f, 0.0f, 1.0f});
    crash.Pieces()[1]->body.Main()->SetPosition({10.0f, crash.Pieces()[1]->removeHeight - 9.5f, 0.0f, 1.0f});
    // The bodies were moved but are not in the world, so this call must leave even the piece below
    // the limit.
    crashes[0]->SafeUpdate();
    EXPECT_EQ(crash.Pieces().size(), 3u) << "not in the world yet: nothing is tested";
    manager->OnWorldStepBegin();
    // Now the same call drops the piece at 10.5 below and keeps the one at 9.5; dropping lowers
    // made, live and fine by one each.
    crashes[0]->SafeUpdate();
    EXPECT_EQ(crash.Pieces().size(), 2u);
    EXPECT_EQ(crash.MadeCount(), 2);
    EXPECT_EQ(map::CrashDebrisCounters::live, 2);
    EXPECT_EQ(map::CrashDebrisCounters::fine, 2);
    EXPECT_FALSE(crashes[0]->IsRemoving());
    EXPECT_FALSE(crash.Settling()) << "nothing rests yet";
    // The map's unload takes the collapse and its remainder along.
    manager->Unload();
    // These checks read through raw pointers, which relies on Unload marking the objects for
    // removal without destroying them yet.
    EXPECT_TRUE(crashes[0]->IsRemoving());
    EXPECT_EQ(map::CrashDebrisCounters::live, 0);
    EXPECT_TRUE(crash.Pieces().empty());
    EXPECT_TRUE(fixed[0]->IsRemoving());
    EXPECT_TRUE(fixed[0]->MainCollision().IsEmpty());
}

TEST_F(CrashModelJoinTest, ACollapseWhosePiecesAllFellIsRemoved) {
    map::MapMgr* manager = Load(2, true);
    tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
    DamageInfo damage = Break(map::kDamageBreak);
    hut->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
    manager->Update();
    const auto crashes = Live<map::MapObject_CrashModel>();
    ASSERT_EQ(crashes.size(), 1u);
    manager->OnWorldStepBegin();
    for (const auto& piece : crashes[0]->Pieces())
        piece->body.Main()->SetPosition({10.0f, piece->removeHeight - 11.0f, 0.0f, 1.0f});
    crashes[0]->Update(xgs::game::UpdateContext{});
    EXPECT_FALSE(crashes[0]->WaveSoundPlayed()) << "no piece was held back";
    crashes[0]->SafeUpdate();
    EXPECT_TRUE(crashes[0]->Pieces().empty());
    EXPECT_FALSE(crashes[0]->Finished()) << "the pieces lived in this frame";
    // The first SafeUpdate drops the pieces, the second finds none and finishes; with no dust
    // effect the collapse is removed in the same call.
    crashes[0]->SafeUpdate();
    EXPECT_TRUE(crashes[0]->Finished());
    EXPECT_TRUE(crashes[0]->IsRemoving());
    EXPECT_EQ(map::CrashDebrisCounters::live, 0);
    EXPECT_EQ(map::CrashDebrisCounters::fine, 0);
}

TEST_F(CrashModelJoinTest, HeldPiecesWaitForTheirDelayAndTheSecondWave) {
    // "map_hut": second-wave factor 1; a hit 28 units away holds every piece.
    datakit::TpoWriter havok;
    havok.Add(u"map_hut", datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f), datakit::TpoNode::Float(1.0f)}));
    datakit::TpoWriter file;
    file.Add(u"Havok", datakit::TpoNode::Data(havok.Write(datakit::Endian::Little)));
    ASSERT_TRUE(WriteFile("MAP/MAP_PARAMS.TPO", file.Write(datakit::Endian::Little)));
    map::MapMgr* manager = Load(1, true, true);
    // Has to come after the file is written and before the break, which uses the second-wave
    // factor.
    ASSERT_TRUE(manager->LoadMapParams());
    MapObject_CrashModel* made = BreakHutFarAway(manager);
    ASSERT_NE(made, nullptr);
    MapObject_CrashModel& crash = *made;
    ASSERT_EQ(crash.Pieces().size(), 3u);
    EXPECT_TRUE(crash.SecondWave());
    for (const auto& piece : crash.Pieces()) {
        EXPECT_EQ(piece->held, 1);
        // g in [5.5, 20.5) seconds of 30 steps.
        EXPECT_GE(piece->delay, 165);
        // 5.5 x 30 = 165 and 20.5 x 30 = 615; the upper end is excluded, so the test accepts 165
        // to 614.
        EXPECT_LT(piece->delay, 615);
        EXPECT_EQ(piece->body.Main()->GetMotionType(), ph::MotionType::Fixed);
        EXPECT_NE(piece->bodyInfo.m_motionType, ph::MotionType::Fixed) << "kept moving for the release";
    }
    manager->OnWorldStepBegin();
    // Shortens one wait to a single step: the first Update takes it to 0 and plays the wave sound,
    // the second takes it below 0, and the SafeUpdate after that lets the piece go.
    crash.Pieces()[0]->delay = 1;
    const xgs::game::UpdateContext step;
    crash.Update(step);
    EXPECT_TRUE(crash.WaveSoundPlayed()) << "a delay reached exactly 0";
    crash.SafeUpdate();
    EXPECT_EQ(crash.Pieces()[0]->body.Main()->GetMotionType(), ph::MotionType::Fixed) << "0 still waits";
    crash.Update(step);
    crash.SafeUpdate();
    EXPECT_NE(crash.Pieces()[0]->body.Main()->GetMotionType(), ph::MotionType::Fixed) << "released";
    EXPECT_EQ(crash.Pieces()[1]->body.Main()->GetMotionType(), ph::MotionType::Fixed);
    EXPECT_EQ(crash.Pieces()[0]->sinceRelease, 1);
    EXPECT_TRUE(crash.Settling()) << "a waiting piece lets resting ones settle";
}

TEST_F(CrashModelJoinTest, WithoutAPieceCollisionNothingIsRequested) {
    map::MapMgr* manager = Load(2, false);
    tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
    auto* model = dynamic_cast<map::MapObject_Model*>(hut.Get());
    ASSERT_NE(model, nullptr);
    DamageInfo damage = Break(map::kDamageBreak);
    // The damage record carries the break flag as before, yet with no piece collision no request
    // is queued, so Update has nothing to replace the hut with.
    model->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
    EXPECT_EQ(manager->PendingCollapseCount(), 0u);
    manager->Update();
    EXPECT_FALSE(hut->IsRemoving()) << "the model stays standing";
    EXPECT_TRUE(Live<map::MapObject_CrashModel>().empty());
}

TEST_F(CrashModelJoinTest, SilentBreaksAndFullCountersMakeNoDebris) {
    struct Case {
        const char* name;
        uint16_t flags;
        int32_t fine;
    } const kCases[] = {{"silent", map::kDamageBreakSilently, 0}, {"fine counter 301", map::kDamageBreak, 301}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        map::MapMgr* manager = Load(2, true);
        // Set after loading and just before the break, so only the break meets the full counter.
        // The silent row gets 0 and stops the debris by its flag alone.
        map::CrashDebrisCounters::fine = c.fine;
        tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
        DamageInfo damage = Break(c.flags);
        hut->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
        manager->Update();
        EXPECT_TRUE(Live<map::MapObject_CrashModel>().empty());
        EXPECT_EQ(map::CrashDebrisCounters::live, 0);
        EXPECT_EQ(Live<map::MapObject_FixedCrashModel>().size(), 1u) << "the remainder stays";
        manager->Unload();
        // The unloaded objects are really removed here; otherwise Live could find the first row's
        // remainder in the second and count two.
        m_system->ProcessRemovals();
        map::CrashDebrisCounters::fine = 0;
    }
}

TEST_F(CrashModelJoinTest, TheFallModeFollowsTheKind) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t fallMode;
    } const kCases[] = {{"kind 11", 11, 0}, {"kind 1", 1, 0}, {"kind 5", 5, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        map::MapMgr* manager = Load(c.kind, true);
        // The request is read back through a factory of our own.
        struct Capture : map::CollapseFactory {
            // Starts at a value no row expects, so a collapse that is never requested, or one with
            // another number of piece entries, fails the check.
            int32_t fallMode = -2;
            void CreateFixedRemainder(const map::CollapseRequest&) override {}
            void CreateCollapse(const map::CollapseRequest& request) override {
                auto* param = dynamic_cast<MapObject_CrashModel::InitParam*>(request.param.Get());
                if (param && param->pieces.size() == 1) fallMode = param->pieces[0].fallMode;
            }
        } capture;
        // The factory is a global pointer to a local of this round; the standard one is installed
        // again before the round ends.
        map::MapMgr::SetCollapseFactory(&capture);
        tpk::ut::SmartPtr<xgs::game::SceneObject> hut = manager->objects[0].Lock();
        DamageInfo damage = Break(map::kDamageBreak);
        hut->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage);
        manager->Update();
        EXPECT_EQ(capture.fallMode, c.fallMode);
        map::InstallCollapseFactory();
        manager->Unload();
        m_system->ProcessRemovals();
    }
}

// ---------------------------------------------------------------- contacts

// A body of the given motion with an owner stamp (0: none).
ph::Ref<ph::RigidBody> OwnedBody(const ph::Shape* shape, ph::MotionType motion, uint64_t owner) {
    ph::RigidBodyInfo info;
    info.m_shape = shape;
    info.m_motionType = motion;
    info.m_mass = motion == ph::MotionType::Fixed ? 0.0f : 1.0f;
    ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
    // An owner of 0 adds no property at all, which is how the row for a body without owner is
    // made.
    if (body && owner) body->AddProperty(map::kBodyPropertyOwner, owner);
    return body;
}

TEST(CrashModelContacts, OwnersDetailAndTheSideOfAFixedTriangleDecide) {
    const ph::Ref<ph::Shape> box = ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    // P, Q, R = (0, 0, 0), (1, 0, 0), (0, 0, 1): (Q - P) x (Q - R) = (0, 1, 0).
    const ph::Ref<ph::Shape> triangle =
        ph::CreateTriangleShape({0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint32_t indices[] = {0, 1, 2};
    ph::MeshSubPartDesc part;
    part.vertices = vertices;
    part.vertexCount = 3;
    part.indices = indices;
    part.triangleCount = 1;
    const ph::Ref<ph::Shape> mesh = ph::CreateTriangleMeshShape(&part, 1);
    const ph::Shape* children[] = {triangle.Get()};
    ph::Transform flip;
    flip.rotation = {1.0f, 0.0f, 0.0f, 0.0f};  // half a turn about x
    // The child itself is turned, so its normal becomes (0, -1, 0); a downward contact then runs
    // along it and is refused.
    const ph::Ref<ph::Shape> compound = ph::CreateCompoundShape(children, &flip, 1);
    ASSERT_TRUE(box && triangle && mesh && compound);
    const ph::Vector4 up{0.0f, 1.0f, 0.0f, 0.0f}, down{0.0f, -1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        // Two different stamps stand for pieces of two collapses, equal ones for pieces of the
        // same. Different ones are kept apart from detail 3 on; equal ones still touch at 3.
        uint64_t owners[2];
        const ph::Shape* second;  // the second body's shape; a triangle-bearing one is fixed
        bool secondFixed;
        // A normal is compared in the body's own frame: up, seen from a body turned half about x,
        // is down, so the contact counts as coming against the triangle and is kept.
        bool turned;  // the fixed body half a turn about x
        ph::Vector4 normal;
        int32_t detail;
        bool accepted;
    } const kCases[] = {
        {"two crash models at detail 3", {1, 2}, box.Get(), false, false, up, 3, false},
        {"two crash models at detail 4", {1, 2}, box.Get(), false, false, up, 4, false},
        {"two crash models at detail 2", {1, 2}, box.Get(), false, false, up, 2, true},
        {"its own pieces at detail 3", {1, 1}, box.Get(), false, false, up, 3, true},
        {"a body without owner", {1, 0}, box.Get(), false, false, up, 0, false},
        {"a fixed box", {1, 2}, box.Get(), true, false, up, 0, true},
        {"along a fixed triangle's normal", {1, 2}, triangle.Get(), true, false, up, 0, false},
        {"against a fixed triangle's normal", {1, 2}, triangle.Get(), true, false, down, 0, true},
        {"the normal taken into the body's turned frame", {1, 2}, triangle.Get(), true, true, up, 0, true},
        {"along a mesh triangle's normal", {1, 2}, mesh.Get(), true, false, up, 0, false},
        {"a compound's turned triangle", {1, 2}, compound.Get(), true, false, down, 0, false},
    };
    // The same contacts with the fixed body first: the layer's normal then
    // points the other way, the verdict stays.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ph::Ref<ph::RigidBody> piece = OwnedBody(box.Get(), ph::MotionType::SphereInertia, c.owners[0]);
        const ph::Ref<ph::RigidBody> other =
            OwnedBody(c.second, c.secondFixed ? ph::MotionType::Fixed : ph::MotionType::SphereInertia, c.owners[1]);
        ASSERT_TRUE(piece && other);
        if (c.turned) other->SetRotation({1.0f, 0.0f, 0.0f, 0.0f});
        ph::ContactPointAddedEvent event;
        event.bodies[0] = piece.Get();
        event.bodies[1] = other.Get();
        event.normal = c.normal;
        // A container holds its triangle behind a child key, so the event must name the child; a
        // bare shape has no children and gets the invalid key.
        event.shapeKeys[1] = c.second->IsContainer() ? c.second->GetChildKey(0) : ph::kInvalidShapeKey;
        EXPECT_EQ(MapObject_CrashModel::AcceptContact(event, c.detail), c.accepted);
        // Bodies, keys and the sign of the normal change together, as they describe one and the
        // same contact; changing only some would describe another contact.
        std::swap(event.bodies[0], event.bodies[1]);
        std::swap(event.shapeKeys[0], event.shapeKeys[1]);
        event.normal = {-c.normal.x, -c.normal.y, -c.normal.z, 0.0f};
        EXPECT_EQ(MapObject_CrashModel::AcceptContact(event, c.detail), c.accepted) << "fixed body first";
    }
}

// Decides new contact points of the body it is attached to as the crash
// models' listener does, at detail 0.
class CrashFilterListener : public ph::ContactListener {
public:
    // Every offered point counts, refused or not; setting reject makes the world drop the point.
    void ContactPointAddedCallback(ph::ContactPointAddedEvent& event) override {
        ++offered;
        if (!MapObject_CrashModel::AcceptContact(event, 0)) {
            event.reject = true;
            ++rejected;
        }
    }
    int offered = 0;
    int rejected = 0;
};

TEST(CrashModelContacts, ABoxFallsThroughAGroundTriangleSeenFromBehindAndRestsOnOneSeenFromTheFront) {
    struct Case {
        const char* name;
        bool flipped;  // the triangles wound so that (Q - P) x (Q - R) points up
        bool rests;
    } const kCases[] = {{"seen from the front", false, true}, {"seen from behind", true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ph::WorldInfo worldInfo;
        worldInfo.gravity = {0.0f, -9.8f, 0.0f, 0.0f};
        const ph::Ref<ph::World> world = ph::World::Create(worldInfo);
        // A 20 x 20 square at y 0 of two triangles wound so that
        // (Q - P) x (Q - R) points down: boxes on top are in front.
        const float vertices[] = {-10, 0, -10, 10, 0, -10, 10, 0, 10, -10, 0, 10};
        // Front, first triangle: P = (-10, 0, -10), Q = (10, 0, 10), R = (10, 0, -10), so Q - P =
        // (20, 0, 20), Q - R = (0, 0, 20) and the cross product is (0, -400, 0), downwards. Back
        // swaps two indices per triangle and turns the sign.
        const uint32_t front[] = {0, 2, 1, 0, 3, 2};
        const uint32_t back[] = {0, 1, 2, 0, 2, 3};
        ph::MeshSubPartDesc part;
        part.vertices = vertices;
        part.vertexCount = 4;
        part.indices = c.flipped ? back : front;
        part.triangleCount = 2;
        const ph::Ref<ph::Shape> mesh = ph::CreateTriangleMeshShape(&part, 1);
        // Ground and box both need an owner: a body without one is refused, and then the box would
        // fall through in both rows.
        const ph::Ref<ph::RigidBody> ground = OwnedBody(mesh.Get(), ph::MotionType::Fixed, 1);
        const ph::Ref<ph::Shape> cube = ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        const ph::Ref<ph::RigidBody> box = OwnedBody(cube.Get(), ph::MotionType::SphereInertia, 2);
        ASSERT_TRUE(world && ground && box);
        box->SetPosition({0.0f, 1.0f, 0.0f, 1.0f});
        CrashFilterListener listener;
        box->AddContactListener(&listener);
        world->AddEntity(ground.Get());
        world->AddEntity(box.Get());
        // 90 steps are 1.5 seconds. Free fall covers about 11 units in that time, far past -1; a
        // held box ends with its centre at half its height, 0.5.
        for (int step = 0; step < 90; ++step) world->Step(1.0f / 60.0f);
        // Shows that contacts were offered at all, so falling through comes from the refusals and
        // not from a missed collision.
        EXPECT_GT(listener.offered, 0);
        EXPECT_EQ(listener.rejected > 0, !c.rests);
        if (c.rests) {
            EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.1f);
        } else {
            EXPECT_LT(box->GetPosition().y, -1.0f) << "it passed through";
        }
        // The listener is the last local made and so the first destroyed; the box must let go of
        // it before that.
        box->RemoveContactListener(&listener);
        world->RemoveEntity(box.Get());
        world->RemoveEntity(ground.Get());
    }
}

TEST_F(CrashModelJoinTest, TheCollapseStartsItsDustAndTurnsReportedContactsIntoIt) {
    ASSERT_TRUE(WriteEffectParams());
    map::MapMgr* manager = Load(2, true, false, u"hut_dust");
    // Load, then parameters, then break: the effect is looked up by name when the collapse is
    // made.
    ASSERT_TRUE(manager->LoadMapParams());
    MapObject_CrashModel* crash = BreakHut(manager);
    ASSERT_NE(crash, nullptr);
    ASSERT_NE(crash->Effect(), nullptr);
    auto* effect = dynamic_cast<map::MapDestoryEffect_Test*>(crash->Effect().get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Burst().GetCore().RingCount(), 3u) << "one burst particle per piece";
    // Kind 2's factor 2 x 1.5 on the impact scale range [0.5, 1].
    EXPECT_FLOAT_EQ(effect->Impact().GetCore().Param().m_size_max, 3.0f);
    const xgs::game::UpdateContext step;
    crash->Update(step);
    crash->Update(step);

    // The physics step reports a piece striking at 4 units a second.
    ph::RigidBody* body = crash->Pieces()[1]->body.Main();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(crash->Pieces()[1]->body.AttachedListener(), &crash->Contacts()) << "moving pieces are heard";
    ph::ContactPointEvent event;
    event.bodies[0] = body;
    event.position = {11.0f, -0.5f, 0.0f, 1.0f};
    // Negative means closing, so -4 is a strike at 4; the record keeps the positive speed.
    event.separatingVelocity = -4.0f;
    crash->Contacts().ContactPointCallback(event);
    // A copy, since the step below empties the collapse's own list while r still refers to this
    // one.
    const std::vector<map::CrashContactRecord> pending = crash->PendingContacts();
    ASSERT_EQ(pending.size(), 1u);
    const map::CrashContactRecord& r = pending[0];
    EXPECT_FLOAT_EQ(r.separatingSpeed, 4.0f);
    EXPECT_FLOAT_EQ(r.contactPosition.y, -0.5f);
    EXPECT_FLOAT_EQ(r.bodyPosition.x, body->GetPosition().x);
    EXPECT_FLOAT_EQ(r.pieceExtents.x, 0.5f) << "the drawn box";
    EXPECT_FLOAT_EQ(r.pieceVelocity.w, 1.0f);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.released, 1) << "no second wave";
    // These are the hut's half sizes 2, 1, 2, each with 0.01 added, multiplied to about 4.08; the
    // piece's own 0.5 does not enter.
    EXPECT_NEAR(r.volume, 2.01f * 1.01f * 2.01f, 1e-4f);
    // A contact with a body that is no piece of this collapse is not kept.
    ph::ContactPointEvent stranger = event;
    // The ground body comes from the collapse but is no piece, so the callback finds no piece for
    // it and keeps nothing.
    stranger.bodies[0] = crash->GroundBody().Main();
    crash->Contacts().ContactPointCallback(stranger);
    EXPECT_EQ(crash->PendingContacts().size(), 1u);

    crash->Update(step);
    EXPECT_TRUE(crash->PendingContacts().empty()) << "taken by the step";
    EXPECT_EQ(effect->Impact().GetCore().RingCount(), 1u) << "the third step is ready for dust";
}

TEST_F(CrashModelJoinTest, AReleasedPieceThrowsEarthAndIsHeard) {
    // "map_hut": second-wave factor 1; a hit 28 units away holds every piece.
    datakit::TpoWriter havok;
    havok.Add(u"map_hut", datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f), datakit::TpoNode::Float(1.0f)}));
    ASSERT_TRUE(WriteEffectParams(true, &havok));
    map::MapMgr* manager = Load(1, true, true, u"hut_dust");
    ASSERT_TRUE(manager->LoadMapParams());
    MapObject_CrashModel* made = BreakHutFarAway(manager);
    ASSERT_NE(made, nullptr);
    MapObject_CrashModel& crash = *made;
    manager->OnWorldStepBegin();
    auto* effect = dynamic_cast<map::MapDestoryEffect_Test*>(crash.Effect().get());
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(crash.SecondWave());
    const uint64_t burst = effect->Burst().GetCore().RingCount();
    EXPECT_EQ(burst, 3u);
    const MapObject_CrashModel::CrashPiece& piece = *crash.Pieces()[0];
    EXPECT_EQ(piece.body.AttachedListener(), nullptr) << "a held piece is not heard yet";
    // From 0 a single Update takes the delay below zero, and the SafeUpdate after it rebuilds the
    // body as a moving one.
    crash.Pieces()[0]->delay = 0;
    crash.Update(xgs::game::UpdateContext{});
    crash.SafeUpdate();
    ASSERT_NE(piece.body.Main()->GetMotionType(), ph::MotionType::Fixed);
    EXPECT_EQ(piece.body.AttachedListener(), &crash.Contacts()) << "the rebuilt body is heard";
    EXPECT_EQ(effect->EmissionCount(), 4) << "one release emission after the three of the start";
    // Its contacts now say it was held and moves.
    ph::ContactPointEvent event;
    // Asked for again because the release rebuilds the body; a pointer taken before could be
    // stale.
    event.bodies[0] = piece.body.Main();
    event.separatingVelocity = -1.0f;
    crash.Contacts().ContactPointCallback(event);
    ASSERT_EQ(crash.PendingContacts().size(), 1u);
    EXPECT_EQ(crash.PendingContacts()[0].released, 1);
    // Held pieces have no listener, so the callback is fed by hand; the record's released mark
    // must still tell the two apart.
    event.bodies[0] = crash.Pieces()[1]->body.Main();
    crash.Contacts().ContactPointCallback(event);
    ASSERT_EQ(crash.PendingContacts().size(), 2u);
    EXPECT_EQ(crash.PendingContacts()[1].released, 0) << "still held";
}

TEST_F(CrashModelJoinTest, ACollapseWhosePiecesAllFellWaitsForItsDust) {
    ASSERT_TRUE(WriteEffectParams());
    map::MapMgr* manager = Load(2, true, false, u"hut_dust");
    ASSERT_TRUE(manager->LoadMapParams());
    MapObject_CrashModel* crash = BreakHut(manager);
    ASSERT_NE(crash, nullptr);
    ASSERT_NE(crash->Effect(), nullptr);
    for (const auto& piece : crash->Pieces())
        piece->body.Main()->SetPosition({10.0f, piece->removeHeight - 11.0f, 0.0f, 1.0f});
    const xgs::game::UpdateContext step;
    // The first call drops the pieces, the second finds the list empty and finishes, yet the dust
    // holds the removal back.
    crash->SafeUpdate();
    crash->SafeUpdate();
    EXPECT_TRUE(crash->Finished());
    EXPECT_EQ(map::CrashDebrisCounters::live, 0);
    EXPECT_FALSE(crash->IsRemoving()) << "the burst's dust is still in the air";
    int steps = 0;
    // The bound stops the loop should the dust never finish; the range checked below is far under
    // it.
    while (!crash->Effect()->finished && steps < 400) {
        crash->Update(step);
        crash->SafeUpdate();
        // Both change in the same round: not removed while dust is left, removed as soon as it is
        // gone.
        EXPECT_EQ(crash->IsRemoving(), crash->Effect()->finished);
        ++steps;
    }
    // G = 1.5 x |(0.5, 0.5, 0.5)|: lives from 38 to 98 steps.
    EXPECT_GE(steps, 38);
    EXPECT_LE(steps, 100);
    crash->SafeUpdate();
    EXPECT_TRUE(crash->IsRemoving());
}

TEST_F(CrashModelJoinTest, MissingDefinitionsAreTracedAndTheCollapseRunsWithoutThem) {
    struct Case {
        const char* name;
        const char16_t* effect;
        bool impactElement;
        // Whether an effect object exists after the break. With no entry there is none and the
        // trace comes at once; with only the burst document it exists, and the trace waits until a
        // step has a contact to process.
        bool made;
        const char* trace;
    } const kCases[] = {
        {"no entry", u"hut_none", true, false, "エフェクトの定義名が見つかりません(hut_none)"},
        {"no impact element", u"hut_dust", false, true, "エフェクトの定義名が見つかりません(hut_dust)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteEffectParams(c.impactElement));
        map::MapMgr* manager = Load(2, true, false, c.effect);
        ASSERT_TRUE(manager->LoadMapParams());
        // Starts after loading, so it catches only what the break and the step trace.
        testsupport::TraceCapture trace;
        MapObject_CrashModel* crash = BreakHut(manager);
        ASSERT_NE(crash, nullptr);
        EXPECT_EQ(crash->Effect() != nullptr, c.made);
        EXPECT_EQ(trace.Contains(c.trace), !c.made) << "the start traces only a missing entry";
        ASSERT_FALSE(crash->Pieces().empty());
        ph::ContactPointEvent event;
        event.bodies[0] = crash->Pieces()[0]->body.Main();
        event.separatingVelocity = -4.0f;
        // Leaves one contact waiting, for which the step needs the impact document.
        crash->Contacts().ContactPointCallback(event);
        trace.Clear();
        crash->Update(xgs::game::UpdateContext{});
        EXPECT_TRUE(trace.Contains(c.trace)) << "the step looks the impact document up";
        // The contact is used up although no dust can be made for it, so contacts do not pile up.
        EXPECT_TRUE(crash->PendingContacts().empty());
        manager->Unload();
        m_system->ProcessRemovals();
    }
}

TEST_F(CrashModelJoinTest, AtTheCoarsestDetailPiecesBounceFreezeAndWakeOnTheirLastBounce) {
    // Bodies of half size 5 outlast detail 4's minimum half-diagonal of 7.
    map::MapMgr* manager = Load(2, true, false, nullptr, 5.0f);
    // The debris flag forces detail 4. A piece of half size 5 has a half-diagonal of 5 x 1.732 =
    // 8.66 and stays above the minimum of 7; the usual 0.5 gives 0.87.
    MapObject_CrashModel* crash = BreakHut(manager, map::kDamageBreak | map::kDamageCoarsestDebris);
    ASSERT_NE(crash, nullptr);
    ASSERT_EQ(crash->Detail(), 4);
    ASSERT_FALSE(crash->Pieces().empty());
    MapObject_CrashModel::CrashPiece& piece = *crash->Pieces()[0];
    ph::RigidBody* body = piece.body.Main();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetCollisionFilterInfo(), 27u);
    // Moving below the floor: damped, the fall turned up; no kick after bounce 2.
    piece.bounces = 5;
    body->SetPosition({10.0f, piece.floorHeight - 1.0f, 0.0f, 1.0f});
    body->SetLinearVelocity({1.0f, -2.0f, 0.5f, 0.0f});
    body->SetAngularVelocity({0.2f, 0.0f, 0.0f, 0.0f});
    crash->SafeUpdate();
    ph::Vector4 v = body->GetLinearVelocity();
    // The factor 0.93 takes x from 1 to 0.93 and z from 0.5 to 0.465. The fall of -2 comes back as
    // 0.84 upwards, less 0.001 / 0.866, so about 0.8388.
    EXPECT_NEAR(v.x, 0.93f, 1e-5f);
    // The settled layer's push (0, -0.001) on a body of mass |h| = |(0.5, 0.5, 0.5)|.
    EXPECT_NEAR(v.y, 0.84f - 0.001f / std::sqrt(0.75f), 1e-5f);
    EXPECT_NEAR(v.z, 0.465f, 1e-5f);
    EXPECT_NEAR(body->GetAngularVelocity().x, 0.2f * 0.93f, 1e-5f) << "|v|² = 5.25, capped at 0.93";
    EXPECT_EQ(piece.bounces, 6);
    // At rest below the floor: frozen.
    body->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    body->SetAngularVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    // A second call in the same place, now without motion: it is counted as bounce 7 as well, and
    // the body is made fixed.
    crash->SafeUpdate();
    EXPECT_EQ(body->GetMotionType(), ph::MotionType::Fixed);
    EXPECT_EQ(piece.bounces, 7);
    // On its 55th bounce step it moves again, then only the fall test holds.
    piece.bounces = 54;
    // The count goes from 54 to 55, and the frozen body gets a moving type back; the next call
    // leaves the count at 55, so this happens once.
    crash->SafeUpdate();
    EXPECT_EQ(body->GetMotionType(), ph::MotionType::BoxInertia);
    EXPECT_EQ(piece.bounces, 55);
    crash->SafeUpdate();
    EXPECT_EQ(piece.bounces, 55);
    EXPECT_EQ(piece.removeRequested, 0);
}

using camtest::ShakeCamera;

TEST_F(CrashModelJoinTest, FallingPiecesRaiseDustOnTheGroundAndShakeTheCamera) {
    ASSERT_TRUE(WriteEffectParams());
    // A hut this small shakes only with a strong quake scale.
    m_quakeScale = 100.0f;
    // The quake scale set above goes into the hut's parameters while loading; set later it would
    // have no effect.
    map::MapMgr* manager = Load(2, true, false, u"hut_dust");
    ASSERT_TRUE(manager->LoadMapParams());
    m_system->GetView(0).requested = {0, 0, 64, 64};
    xgs::game::SceneCamera::InitParamBase cameraParam;
    cameraParam.world = tpk::mt::kIdentityMatrix;
    cameraParam.cell = m_system->GetCell();
    auto* camera = new ShakeCamera(cameraParam);
    m_system->RegisterView(cameraParam.self);
    m_system->Step(0);
    // Ground under the hut, owned by a body of the map.
    const ph::Ref<ph::Shape> slab = ph::CreateBoxShape({60.0f, 1.0f, 60.0f, 0.0f});
    ph::RigidBodyInfo info;
    info.m_shape = slab.Get();
    info.m_motionType = ph::MotionType::Fixed;
    info.m_collisionFilterInfo = 15;
    // Centre -3 with half height 1 puts the top at -2; the lower pieces start with their
    // undersides at -0.5 and fall 1.5 units.
    info.SetPlacement({10.0f, -3.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    map::RigidBody ground;
    ASSERT_TRUE(ground.Create(info));
    // The contact filter refuses a body without an owner, and the pieces would then fall through
    // the slab.
    ground.SetUserInfo(&ground, -1, 1, nullptr);
    MapObject_CrashModel* crash = BreakHut(manager);
    ASSERT_NE(crash, nullptr);
    auto* effect = dynamic_cast<map::MapDestoryEffect_Test*>(crash->Effect().get());
    ASSERT_NE(effect, nullptr);
    // Drops any shakes of the break itself, so those checked come from the fall.
    camera->shakes.clear();
    const xgs::game::UpdateContext step;
    size_t dust = 0;
    for (int i = 0; i < 240 && dust == 0; ++i) {
        // The order matters: the world step reports contacts, Update turns them into dust and
        // SafeUpdate then looks at the pieces. There are at most 240 rounds, 4 seconds, and the
        // loop stops at the first dust.
        World()->Step(1.0f / 60.0f);
        crash->Update(step);
        crash->SafeUpdate();
        dust = effect->Impact().GetCore().RingCount();
    }
    EXPECT_GT(dust, 0u) << "a piece struck the ground";
    // An empty list would make the loop below check nothing, so the test stops here instead.
    ASSERT_FALSE(camera->shakes.empty());
    for (const CameraShakeRequest& shake : camera->shakes) {
        EXPECT_FLOAT_EQ(shake.scale, 3.0f);
        EXPECT_EQ(shake.mode, 1);
        EXPECT_GT(shake.strength, 1e-4f);
        EXPECT_LE(shake.strength, 0.3f);
    }
    // The ground gave its own address as owner, so it is taken down before this local ends.
    ground.Destroy();
    manager->OnWorldStepBegin();
}

}  // namespace crash_model_test
