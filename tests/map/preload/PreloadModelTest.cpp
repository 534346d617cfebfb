// Placed-model preloads made by a map load: the render object with its LOD,
// variation key, cull distance and shadow bit; the collision classes by
// class kind (bodies with their filter info and class code, a water area);
// a missing model; the animated preload's own model, occlusion box, cull
// distance, shadow key, default action and drawing; the drawn-at stamp.
#include "map/preload/Preload_Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/visibility/System.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/physics/RigidBody.h"
#include "map/preload/MapPreloads.h"
#include "map/rendering/MapRenderer.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/os/Os.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;
using map::Preload_AnimationModel;
using map::Preload_Model;

constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// The parameter document is optional; without one the record's params stay as they were made.
// Detail levels are left to the caller.
datakit::MapbClassSpec ModelClass(const char16_t* name, int32_t kind, float radius, uint32_t collision,
                                  const datakit::TpoWriter* params = nullptr) {
    datakit::MapbClassSpec record;
    record.name = name;
    record.kind = kind;
    record.radius = radius;
    record.collision = collision;
    if (params) record.params = params->Write(datakit::Endian::Little);
    return record;
}

// The record number is a position in placement.classes, so classes and entries have to be listed
// in matching order. The angles keep their defaults.
datakit::MapbEntrySpec Entry(int32_t record, float x, float y, float z) {
    datakit::MapbEntrySpec entry;
    entry.classIndex = record;
    entry.position[0] = x;
    entry.position[1] = y;
    entry.position[2] = z;
    return entry;
}

class PreloadModelTest : public maptest::MapDeviceRig {
protected:
    void SetUp() override {
        maptest::MapDeviceRig::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // set-up would go on with a rig that is half made.
        if (HasFatalFailure()) return;
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        // Has to come before a test loads its map, since the load makes the preloads that the
        // tests look for.
        map::InstallMapPreloads();
    }
    void TearDown() override {
        map::UninstallMapPreloads();
        // The map is unloaded while the visibility system still exists, because the render objects
        // of its preloads were set up in that system.
        if (map::MapMgr* manager = map::MapMgr::GetInstance()) manager->Unload();
        xgs::umbra::System::DestroyInstance();
        // The scales are global. One test changes them, and the tests after it would otherwise
        // load with its distances.
        map::GetMapLodScales() = map::MapLodScales();
        maptest::MapDeviceRig::TearDown();
    }
    // Writes "Map/Test.mac" with the placement and extra entries, its archive
    // of models and its collision container, and loads it.
    map::MapMgr* Load(const datakit::MapbSpec& placement, std::vector<datakit::ModelArchiveEntry> models,
                      const std::vector<datakit::MapCollisionModelSpec>& collision,
                      std::vector<datakit::MarcEntrySpec> extra = {}) {
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        datakit::MapoSpec objects;
        // One object record with default values for each placement entry, so the two tables have
        // the same length.
        objects.records.resize(placement.entries.size());
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        for (auto& entry : extra) files.entries.push_back(std::move(entry));
        EXPECT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        EXPECT_TRUE(WriteFile("Map/Test.rab", datakit::WriteModelArchive(models)));
        // The collision file sits in a container of its own. Load is given just the path of
        // Test.mac, so the model archive and this container must share its stem to belong to the
        // same map.
        datakit::MarcSpec container;
        container.entries.push_back(
            datakit::MarcEntry(u"collision.hkt", datakit::WriteMapModelCollisionFile(collision)));
        EXPECT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        map::MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        return manager;
    }
    // The name is the stem of the class's file in lower case: a box named "hut" goes with the
    // class "Hut.mdx".
    static datakit::MapCollisionModelSpec Box(const char16_t* model) {
        return {model, {{u"", "", {datakit::CollisionBox(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f)}, 13}}};
    }
    template <typename T>
    static const T* PreloadAt(map::MapMgr* manager, size_t index) {
        // Preloads stand in the order of the placement entries. An index past the end and a
        // preload of another type both give null, so the caller's null check covers both.
        if (index >= manager->preloads.size()) return nullptr;
        return dynamic_cast<const T*>(manager->preloads[index].Get());
    }
};

TEST_F(PreloadModelTest, APlacedModelIsOneItemWithItsLodKeyAndCullAndCastsShadows) {
    datakit::MapbSpec placement;
    datakit::MapbClassSpec hut = ModelClass(u"Hut.mdx", 2, 30.0f, 1);
    // The first level exists in the archive and the second does not, which shows that a level
    // without a model is dropped while the rest of the item is kept.
    hut.lods = {{u"Hut_lod.mdb", 400.0f}, {u"Nothing.mdb", 900.0f}};
    placement.classes = {hut};
    datakit::MapbEntrySpec entry = Entry(0, 3.0f, 4.0f, 5.0f);
    // The last word has a bit above its low half, so adding whole words would give 65546 instead
    // of the 10 expected below.
    const uint32_t key[4] = {1, 2, 3, 0x10004};
    std::copy(key, key + 4, entry.key);
    placement.entries = {entry};
    map::MapMgr* manager =
        Load(placement,
             {{u"Hut.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(2.0f, 1.0f, 3.0f, kGrey))},
              {u"Hut_lod.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(2.0f, 1.0f, 3.0f, kGrey))}},
             {Box(u"hut")});
    const Preload_Model* preload = PreloadAt<Preload_Model>(manager, 0);
    ASSERT_NE(preload, nullptr);
    const map::RenderObject& object = preload->Object();
    EXPECT_EQ(object.ownerPreload, preload);
    ASSERT_EQ(object.items.Count(), 1u);
    const map::RenderItem& item = object.items[0];
    EXPECT_TRUE(item.IsVisible());
    // The distance is kept squared: a radius of 30 gives 900.
    EXPECT_FLOAT_EQ(item.distance, 900.0f);
    EXPECT_FLOAT_EQ(preload->CullValue(), 900.0f);
    // The second LOD names no model of the archive: two levels.
    ASSERT_EQ(item.levels.Count(), 2u);
    const tpk::ut::SmartPtr<map::ModelRenderer> renderer = manager->GetMapRenderer().Models();
    ASSERT_TRUE(renderer);
    // The names are written with a capital in the archive and looked up here in lower case, so the
    // store must hold them under the lower-case form.
    EXPECT_EQ(renderer->Model(item.levels[0].model), manager->Resources()->Store().GetResource(u"hut.mdb", u"mb").Get());
    EXPECT_EQ(renderer->Model(item.levels[1].model),
              manager->Resources()->Store().GetResource(u"hut_lod.mdb", u"mb").Get());
    EXPECT_FLOAT_EQ(item.levels[1].switchDistance, 400.0f);
    // The key words' low halves add to 1 + 2 + 3 + 4.
    const float k = 1.0f / (9.0f + 16.0f + 25.0f + 1.0f) + (10.0f * 0.0033333334f + 4.0f);
    EXPECT_FLOAT_EQ(item.levels[0].key, k);
    EXPECT_FLOAT_EQ(Preload_Model::VariationKey(map::MapPlacement::PlacementMatrix(entry.position, entry.angles), 10), k);
    EXPECT_EQ(item.levels[0].tint, 0xFFFF);
    // The level points back at the item that holds it, so the items must not move in memory once
    // their levels are filled in.
    EXPECT_EQ(item.levels[1].item, &item);
    EXPECT_FLOAT_EQ(preload->Position().x, 3.0f);
    EXPECT_FLOAT_EQ(preload->Position().z, 5.0f);
    // The load ran the recorded set-up: the box of the model at the entry,
    // drawn opaque, casting shadows, culled beyond sqrt(900) + 5.
    ASSERT_NE(object.Library(), nullptr);
    EXPECT_EQ(object.Bitmask(), xgs::umbra::Object::kOpaqueBit | xgs::umbra::Object::kShadowBit);
    // The cull command works with the plain radius: the root of 900 plus 5 is 35, stored squared
    // as 1225.
    EXPECT_FLOAT_EQ(object.CullDistanceSquared(), 35.0f * 35.0f);
    // The squared distance from the centre to a corner of the box, whose half sizes are 2, 1 and
    // 3: 4 + 1 + 9 = 14.
    EXPECT_NEAR(object.radiusSquared, 4.0f + 1.0f + 9.0f, 1e-4f);
    EXPECT_FLOAT_EQ(object.Position().y, 4.0f);

    manager->Unload();
    EXPECT_TRUE(manager->preloads.empty());
}

TEST_F(PreloadModelTest, CollisionFollowsTheClassKind) {
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t collision;
        int bodies;
        uint32_t filterInfo;
        uint32_t classCode;
    };
    const Case kCases[] = {
        {"building kind 2", 2, 1, 1, 17, 0}, {"building kind 6", 6, 1, 1, 17, 0}, {"kind 3", 3, 1, 1, 15, 3},
        {"kind 0", 0, 1, 1, 13, 2},          {"kind 10: water", 10, 1, 0, 0, 0}, {"no collision flag", 2, 0, 0, 0, 0},
    };
    datakit::MapbSpec placement;
    for (const Case& c : kCases) {
        placement.classes.push_back(ModelClass(u"Hut.mdx", c.kind, 30.0f, c.collision));
        // The size is read before the entry is added, so entry i uses class i and stands at x = 10
        // i. That keeps the cases apart and lets the loop below find each one by its index.
        placement.entries.push_back(Entry(static_cast<int32_t>(placement.entries.size()),
                                          10.0f * static_cast<float>(placement.entries.size()), 0.0f, 0.0f));
    }
    map::MapMgr* manager =
        Load(placement, {{u"Hut.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1.0f, 1.0f, 1.0f, kGrey))}},
             {Box(u"hut")});
    // Kind 10 makes a water area and no body, although its collision flag is set. The other cases
    // must not add an area.
    EXPECT_EQ(manager->waterAreas.size(), 1u);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const Preload_Model* preload = PreloadAt<Preload_Model>(manager, i);
        ASSERT_NE(preload, nullptr);
        const map::RigidBody& body = preload->Body();
        ASSERT_EQ(body.Main() ? 1 : 0, c.bodies);
        // The water and the unflagged class have no body, so there is nothing more to look at.
        if (!body.Main()) continue;
        EXPECT_EQ(body.Main()->GetWorld(), World());
        EXPECT_EQ(body.Main()->GetCollisionFilterInfo(), c.filterInfo);
        EXPECT_EQ(body.Main()->GetProperty(map::kBodyPropertyClassWord), c.classCode);
        EXPECT_EQ(body.Main()->GetProperty(map::kBodyPropertyIndex), 0u);
    }
}

TEST_F(PreloadModelTest, AMissingModelIsTracedAndStillGetsItsBodies) {
    datakit::MapbSpec placement;
    placement.classes = {ModelClass(u"Hut.mdx", 0, 0.0f, 1)};
    // The place is off the origin, so the position check at the end cannot pass on a zero default.
    placement.entries = {Entry(0, 7.0f, 0.0f, 9.0f)};
    testsupport::TraceCapture trace;
    map::MapMgr* manager = Load(placement, {}, {Box(u"hut")});
    // The class names "Hut.mdx", but the file asked for is the lower-case stem with the ending
    // "mdb".
    EXPECT_TRUE(trace.Contains("load error name = hut.mdb"));
    const Preload_Model* preload = PreloadAt<Preload_Model>(manager, 0);
    ASSERT_NE(preload, nullptr);
    // Without a model there is nothing to draw and no visibility set-up either. The bodies come
    // from the collision file and do not depend on it.
    EXPECT_TRUE(preload->Object().items.Empty());
    EXPECT_EQ(preload->Object().Library(), nullptr);
    // A radius of 0 sets no distance limit.
    EXPECT_FLOAT_EQ(preload->CullValue(), -1.0f);
    ASSERT_NE(preload->Body().Main(), nullptr);
    EXPECT_EQ(preload->Body().Main()->GetWorld(), World());
    EXPECT_FLOAT_EQ(preload->Position().x, 7.0f);
}

TEST_F(PreloadModelTest, TheViewAndLodScalesOfTheConsoleApplyByKind) {
    // Has to be set before the load, since the preloads work the scales into their distances while
    // they are made.
    map::GetMapLodScales().SetFromConsole(0.5f);
    datakit::MapbSpec placement;
    datakit::MapbClassSpec building = ModelClass(u"Hut.mdx", 4, 100.0f, 0);
    // The level names the model itself. That is enough for a second level, and the archive needs
    // no other file.
    building.lods = {{u"Hut.mdb", 1000.0f}};
    datakit::MapbClassSpec other = ModelClass(u"Hut.mdx", 1, 100.0f, 0);
    other.lods = building.lods;
    placement.classes = {building, other};
    placement.entries = {Entry(0, 0.0f, 0.0f, 0.0f), Entry(1, 10.0f, 0.0f, 0.0f)};
    map::MapMgr* manager =
        Load(placement, {{u"Hut.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1.0f, 1.0f, 1.0f, kGrey))}}, {});
    struct Case {
        const char* name;
        size_t index;
        float view;
        float lod;
    };
    // Views: 0.5 + 0.5 x 0.2 for buildings, 0.5 + 0.5 x 0.5 else; LOD 0.5 + 0.5 x 0.3.
    const Case kCases[] = {{"building", 0, 0.6f, 0.65f}, {"other", 1, 0.75f, 0.65f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Preload_Model* preload = PreloadAt<Preload_Model>(manager, c.index);
        ASSERT_NE(preload, nullptr);
        // The scale is applied to the radius before squaring: 60 x 60 = 3600 for the building and
        // 75 x 75 = 5625 for the other. Scaling the square would give 6000 and 7500.
        EXPECT_FLOAT_EQ(preload->CullValue(), (100.0f * c.view) * (100.0f * c.view));
        ASSERT_EQ(preload->Object().items.Count(), 1u);
        ASSERT_EQ(preload->Object().items[0].levels.Count(), 2u);
        // The switch distance is scaled directly, to 650 for both kinds.
        EXPECT_FLOAT_EQ(preload->Object().items[0].levels[1].switchDistance, 1000.0f * c.lod);
    }
}

TEST_F(PreloadModelTest, ADividedModelGetsOneRenderObjectPerMeshGroup) {
    datakit::TpoWriter params;
    params.Add(u"DivideRenderType", TpoNode::Int(1));
    datakit::MapbSpec placement;
    placement.classes = {ModelClass(u"Pair.mdx", 0, 50.0f, 0, &params)};
    placement.entries = {Entry(0, 0.0f, 0.0f, 0.0f)};
    datakit::MdbSpec pair = datakit::BoxModelSpec(1.0f, 1.0f, 1.0f, kGrey);
    const float half[3] = {0.5f, 0.5f, 0.5f};
    const float centre[3] = {0.0f, 2.0f, 0.0f};
    // A second box, 2 above the first, makes the model two mesh groups, and so two render objects.
    pair.meshes.push_back(datakit::BoxMeshSpec(0, half, centre, 0));
    map::MapMgr* manager = Load(placement, {{u"Pair.mdb", u"Model", datakit::WriteMdb(pair)}}, {});
    const Preload_Model* preload = PreloadAt<Preload_Model>(manager, 0);
    ASSERT_NE(preload, nullptr);
    ASSERT_NE(preload->Divided(), nullptr);
    // The shared render object stays empty, or the model would be drawn once as a whole and again
    // in its parts.
    EXPECT_TRUE(preload->Object().items.Empty());
    ASSERT_EQ(preload->Divided()->Count(), 2u);
    for (uint64_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const map::RenderObject& object = (*preload->Divided())[g];
        ASSERT_EQ(object.items.Count(), 1u);
        // The level's value tells which group to draw, counted from 1: the first object holds 1
        // and the second 2.
        EXPECT_EQ(object.items[0].levels[0].value, g + 1);
        EXPECT_NE(object.Library(), nullptr);
        // Divided objects are set up with the build's shadow bit only.
        EXPECT_EQ(object.Bitmask(), xgs::umbra::Object::kOpaqueBit | xgs::umbra::Object::kShadowBit);
    }
}

// Adds nothing to the fixture; it gives the animated tests a suite name of their own.
class PreloadAnimationModelTest : public PreloadModelTest {};

TEST_F(PreloadAnimationModelTest, AnAnimatedModelHasItsOwnModelBoxCullShadowAndDefaultAction) {
    // Three documents' worth of cases come from two: the mill has a default action with both of
    // its files and turns its shadow off, while the plain one names a file for action 0 but no
    // default action, so that file must stay unread.
    datakit::TpoWriter mill;
    mill.Add(u"HAS_ANIMATION", TpoNode::Int(1));
    mill.Add(u"DefaultAction", TpoNode::Int(12));
    mill.Add(u"Action_012_Filename_00", TpoNode::String(u"mill.canm"));
    mill.Add(u"Action_012_Filename_01", TpoNode::String(u"mill.mta"));
    mill.Add(u"CasterShadow_Enable", TpoNode::Int(0));
    datakit::TpoWriter plain;
    plain.Add(u"HAS_ANIMATION", TpoNode::Int(1));
    plain.Add(u"Action_00_Filename_00", TpoNode::String(u"mill.canm"));
    datakit::MapbSpec placement;
    placement.classes = {ModelClass(u"Mill.mdx", 0, 0.0f, 1, &mill), ModelClass(u"Mill.mdx", 2, 10.0f, 0, &plain),
                         ModelClass(u"Sheet.mdx", 0, 0.0f, 0, &plain)};
    placement.entries = {Entry(0, 5.0f, 0.0f, 6.0f), Entry(1, 20.0f, 0.0f, 0.0f), Entry(2, -20.0f, 0.0f, 0.0f)};
    datakit::CanmSpec spin;
    // A constant track with a single key: the animation has something to load but leaves the model
    // where it stands.
    spin.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    datakit::CanmClipSpec clip;
    clip.name = u"spin";
    clip.length = 10.0f;
    clip.keyInterval = 10.0f;
    clip.keyCount = 1;
    clip.nodes = {datakit::CanmNode(u"Root", 0, 0)};
    spin.clips = {clip};
    map::MapMgr* manager =
        Load(placement,
             {{u"Mill.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1.0f, 3.0f, 1.0f, kGrey))},
              {u"Sheet.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(2.0f, 0.0f, 2.0f, kGrey))}},
             {Box(u"mill")},
             {datakit::MarcEntry(u"mill.canm", datakit::WriteCanm(spin)),
              datakit::MarcEntry(u"mill.mta", std::vector<uint8_t>(32, 0))});
    const auto* first = PreloadAt<Preload_AnimationModel>(manager, 0);
    const auto* second = PreloadAt<Preload_AnimationModel>(manager, 1);
    const auto* sheet = PreloadAt<Preload_AnimationModel>(manager, 2);
    ASSERT_TRUE(first && second && sheet);
    // Every animated preload has a model of its own.
    ASSERT_TRUE(first->Model() && second->Model());
    // Each preload's model differs from the other's and from the one in the store, although both
    // come from the same file. Sharing one would make two placed mills move together.
    EXPECT_NE(first->Model(), second->Model());
    EXPECT_NE(first->Model(), manager->Resources()->Store().GetResource(u"mill.mdb", u"mb").Get());
    // Action 12 read "Action_012_Filename_00" and "_01"; without
    // "DefaultAction" nothing is read.
    EXPECT_EQ(first->DefaultAction(), 12);
    EXPECT_TRUE(first->NodeAnimation());
    EXPECT_EQ(first->AnimatedMaterials().Count(), 1u);
    EXPECT_EQ(second->DefaultAction(), -1);
    EXPECT_FALSE(second->NodeAnimation());
    EXPECT_TRUE(second->AnimatedMaterials().Empty());

    struct Case {
        const char* name;
        const Preload_AnimationModel* preload;
        uint32_t bits;
        float cullSquared;
    };
    // The animated preloads are shown in the opaque and the translucent pass, unlike the placed
    // models above, which have the opaque bit alone.
    const uint32_t shown = xgs::umbra::Object::kOpaqueBit | xgs::umbra::Object::kTranslucentBit;
    const Case kCases[] = {
        // Radius 0: no cull command; "CasterShadow_Enable" 0 keeps the
        // shadow bit off.
        {"radius 0, no shadow", first, shown, 3.4028235e38f},
        // Radius 10 of a building: far 10 + 20.
        {"radius 10", second, shown, 30.0f * 30.0f},
        {"flat model", sheet, shown, 3.4028235e38f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.preload->Library(), nullptr);
        EXPECT_EQ(c.preload->Bitmask(), c.bits);
        EXPECT_FLOAT_EQ(c.preload->CullDistanceSquared(), c.cullSquared);
    }
    // The model stands at its entry; the occlusion box is centred there.
    EXPECT_FLOAT_EQ(first->Model()->InstanceData().nodes[0].world.m[3][0], 5.0f);
    // The cast picks the Position of Preload_Base, the place of the preload itself.
    EXPECT_FLOAT_EQ(static_cast<const map::Preload_Base*>(first)->Position().x, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<const map::Preload_Base*>(first)->Position().z, 6.0f);
    // The mill's bodies: kind 0's class.
    ASSERT_NE(first->Body().Main(), nullptr);
    EXPECT_EQ(first->Body().Main()->GetCollisionFilterInfo(), 13u);
}

TEST(PreloadAnimationModelBoxTest, AZeroAxisOfTheBoxGetsATinyX) {
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    // The identity's second row has just this one value, so the whole axis is now zero. The third
    // row keeps a tiny x, which shows that an axis counts as flat only when it is exactly zero,
    // not when it is merely short.
    box.m[1][1] = 0.0f;
    box.m[2][0] = 1e-6f;  // small but not zero
    box.m[2][2] = 0.0f;
    Preload_AnimationModel::FixFlatAxes(box);
    EXPECT_FLOAT_EQ(box.m[0][0], 1.0f);
    // The zero axis gets a small x and so a length above 0. The first and third rows must come
    // back unchanged.
    EXPECT_FLOAT_EQ(box.m[1][0], Preload_AnimationModel::kFlatAxis);
    EXPECT_FLOAT_EQ(box.m[2][0], 1e-6f);
    // A single 0 is put before the number with no fixed width, so 12 gives three digits and 3
    // gives two. File names in the parameters must follow this form to be found.
    EXPECT_EQ(Preload_AnimationModel::ActionPrefix(12), u"Action_012_");
    EXPECT_EQ(Preload_AnimationModel::ActionPrefix(3), u"Action_03_");
}

TEST_F(PreloadAnimationModelTest, DrawingMarksThePreloadAndTheTranslucentPassSetsTheDrawnFlag) {
    datakit::TpoWriter mill;
    mill.Add(u"HAS_ANIMATION", TpoNode::Int(1));
    datakit::MapbSpec placement;
    placement.classes = {ModelClass(u"Mill.mdx", 0, 0.0f, 0, &mill)};
    placement.entries = {Entry(0, 0.0f, 0.0f, 0.0f)};
    map::MapMgr* manager = Load(
        placement, {{u"Mill.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1.0f, 3.0f, 1.0f, kGrey))}}, {});
    // The preloads are held as changeable objects and PreloadAt merely returns a const view, so
    // the const can be taken off to set the stamp and call Render.
    auto* preload = const_cast<Preload_AnimationModel*>(PreloadAt<Preload_AnimationModel>(manager, 0));
    ASSERT_NE(preload, nullptr);
    const uint64_t frequency = pal::os::QueryPerformanceFrequency();
    // 2000 seconds back, twice the limit of 1000, so the preload counts as long out of sight
    // before it is drawn.
    const uint64_t longAgo = pal::os::QueryPerformanceCounter() - 2000 * frequency;
    xgs::umbra::RenderSetting setting;
    struct Case {
        const char* name;
        xgs::umbra::RenderPhase phase;
        uint8_t drawn;
    };
    const Case kCases[] = {
        {"opaque", xgs::umbra::kPhaseOpaque, 0},
        {"shadow", xgs::umbra::kPhaseShadow, 0},
        {"translucent", xgs::umbra::kPhaseTranslucent, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both values are set again for each pass, so a flag or stamp left by the pass before
        // cannot decide the result.
        preload->drawn = 0;
        preload->SetDrawnAt(longAgo);
        ASSERT_TRUE(preload->IsOutOfSightLong());
        preload->Render(m_context, c.phase, setting);
        EXPECT_EQ(preload->drawn.load(), c.drawn);
        // The stamp is renewed in all three passes, the shadow pass included, while the drawn flag
        // needs the translucent one.
        EXPECT_FALSE(preload->IsOutOfSightLong());
    }
}

TEST_F(PreloadModelTest, OutOfSightLongMeansMoreThanAThousandSecondsSinceTheLastDraw) {
    map::PreloadParam param;
    Preload_Model preload(param);
    struct Case {
        const char* name;
        double seconds;
        bool out;
    };
    // The cases stay one second away from the limit on each side, because the counter runs on
    // between setting the stamp and testing it.
    const Case kCases[] = {{"just drawn", 0.0, false}, {"999 s", 999.0, false}, {"1001 s", 1001.0, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Seconds become counter ticks: the frequency is the number of ticks in one second.
        const auto back = static_cast<uint64_t>(c.seconds * static_cast<double>(pal::os::QueryPerformanceFrequency()));
        preload.SetDrawnAt(pal::os::QueryPerformanceCounter() - back);
        EXPECT_EQ(preload.IsOutOfSightLong(), c.out);
    }
    // Starts from the oldest possible stamp, so the result below can come only from MarkDrawn
    // writing the present time.
    preload.SetDrawnAt(0);
    preload.MarkDrawn();
    EXPECT_FALSE(preload.IsOutOfSightLong());
}

}  // namespace
