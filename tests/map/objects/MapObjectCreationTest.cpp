// Map objects made by a map load: one per placement entry by its class's
// extension, aligned with the entries and the preloads, each preload's
// bodies owned by its object; tree and prop entries joining the one tree
// group with their seeds; terrain entries; the inner load steps; the
// animated model playing its node animation only after it was drawn; the
// missions' breakable limit in a sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/System.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObjectStartup.h"
#include "map/objects/MapObject_AnimationModel.h"
#include "map/objects/MapObject_Model.h"
#include "map/objects/MapObject_Shf.h"
#include "map/objects/MapObject_Structure.h"
#include "map/objects/MapObject_AnyObject.h"
#include "map/objects/MapObject_Tree.h"
#include "map/objects/MapObject_Trees.h"
#include "map/physics/RigidBody.h"
#include "map/preload/MapPreloads.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/preload/Preload_Model.h"
#include "map/preload/Preload_Shf.h"
#include "map/rendering/ShfRender.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/Body.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"
#include "tools/datakit/map/ShfbWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;
using map::MapObject_AnimationModel;
using map::MapObject_Base;
using map::MapObject_Trees;
using SceneHandle = tpk::ut::SmartPtr<xgs::game::SceneObject>;

constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kPi = 3.1415927f;

// The extension of the name decides which object a placement entry gets; radius and collision are
// the same for every class here. The parameters are written out during this call, so the writer
// must hold its entries before it is passed; null leaves the record's own default.
datakit::MapbClassSpec Class(const char16_t* name, int32_t kind, float durability,
                             const datakit::TpoWriter* params = nullptr) {
    datakit::MapbClassSpec record;
    record.name = name;
    record.kind = kind;
    record.durability = durability;
    record.radius = 50.0f;
    record.collision = 1;
    if (params) record.params = params->Write(datakit::Endian::Little);
    return record;
}

// record is an index into the placement's classes, so it depends on their order. Key words past
// the fourth are dropped, and missing ones keep the spec's defaults. A seed of 0 leaves the seed
// to be derived from the keys.
datakit::MapbEntrySpec Entry(int32_t record, float x, std::vector<uint32_t> key = {}, uint32_t seed = 0) {
    datakit::MapbEntrySpec entry;
    entry.classIndex = record;
    entry.position[0] = x;
    entry.seed = seed;
    for (size_t k = 0; k < key.size() && k < 4; ++k) entry.key[k] = key[k];
    return entry;
}

// The sails turn once about z in 120 frames, looping; they stand 2 up.
std::vector<uint8_t> SailsAnimation() {
    datakit::CanmSpec spec;
    // Track 0 is the constant offset that keeps the sails 2 up, track 1 the rotation about z; the
    // node below refers to them by these indices, so their order matters.
    spec.tracks = {datakit::ConstantTrack(0.0f, 2.0f, 0.0f),
                   datakit::KeyedTrack({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, kPi}, {0.0f, 0.0f, 2.0f * kPi}})};
    datakit::CanmClipSpec clip;
    clip.name = u"turn";
    clip.flags = 1;
    // Three keys 60 frames apart span (3 - 1) * 60 = 120 frames, which has to agree with the
    // clip's length and with the three angles of the keyed track.
    clip.keyInterval = 60.0f;
    clip.keyCount = 3;
    clip.length = 120.0f;
    clip.nodes = {datakit::CanmNode(u"sails", 0, 1)};
    spec.clips = {clip};
    return datakit::WriteCanm(spec);
}

class MapObjectCreationTest : public maptest::MapObjectsRig {
protected:
    // Writes the map file, the model archive and the collision container, then has the manager
    // load them, so every call replaces the files of the one before. Failures are reported with
    // EXPECT because gtest's ASSERT macros need a function returning void; the caller gets the
    // manager even when the load failed and must check what it relies on.
    map::MapMgr* Load(const datakit::MapbSpec& placement, std::vector<datakit::MarcEntrySpec> extra = {}) {
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        datakit::MapoSpec objects;
        // One default record per placement entry, so that the second table has as many rows as the
        // first.
        objects.records.resize(placement.entries.size());
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        for (auto& entry : extra) files.entries.push_back(std::move(entry));
        EXPECT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        EXPECT_TRUE(WriteFile(
            "Map/Test.rab",
            datakit::WriteModelArchive({{u"Hut.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(2.0f, 1.0f, 3.0f, kGrey))},
                                        {u"Mill.mdb", u"Model", maptest::MillModel(kGrey)}})));
        // The box has the same extents as the Hut model above, so distances in the tests can be
        // worked out from the model: 2 along x, 1 along y, 3 along z. The mill gets no collision
        // entry.
        const datakit::MapCollisionModelSpec hut{
            u"hut", {{u"", "", {datakit::CollisionBox(2.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f)}, 13}}};
        datakit::MarcSpec container;
        container.entries.push_back(datakit::MarcEntry(u"collision.hkt", datakit::WriteMapModelCollisionFile({hut})));
        EXPECT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        map::MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        return manager;
    }
    // Gives an empty handle both for an index past the end and for an entry that made no object,
    // so a test expecting nothing at an index should check the list's size as well.
    static SceneHandle At(map::MapMgr* manager, size_t index) {
        return index < manager->objects.size() ? manager->objects[index].Lock() : SceneHandle();
    }
    // The only trunk is the Hut model, which Load puts into every archive, so a tree needs no
    // further model file.
    static datakit::MarcEntrySpec TreeRules(const char16_t* name) {
        datakit::TreeRuleSpec tree;
        tree.trunks = {{1.0f, {u"Hut"}}};
        return datakit::MarcEntry(name, datakit::TreeRules(tree).Write());
    }
    static datakit::MarcEntrySpec PropRules(const char16_t* name) {
        datakit::PropRuleSpec prop;
        prop.models = {{1.0f, {u"Hut"}}};
        return datakit::MarcEntry(name, datakit::PropRules(prop).Write());
    }
};

TEST_F(MapObjectCreationTest, EveryEntryGetsTheObjectOfItsClassAtItsIndex) {
    datakit::TpoWriter animated;
    // This parameter is what sets the mill apart from the hut: both classes end in .mdx, but only
    // the one with HAS_ANIMATION becomes an animated model.
    animated.Add(u"HAS_ANIMATION", TpoNode::Int(1));
    datakit::MapbSpec placement;
    // Each class stands for one outcome: plain model, animated model, unknown extension, tree with
    // rules, tree without rules, structure, terrain without data, and a known extension in the
    // wrong case.
    placement.classes = {Class(u"Hut.mdx", 2, 40.0f), Class(u"Mill.mdx", 0, 25.0f, &animated),
                         Class(u"Odd.xyz", 0, 1.0f),  Class(u"Oak.trb", 0, 1.0f),
                         Class(u"Gone.trb", 0, 1.0f), Class(u"Shed.mosb", 1, 60.0f),
                         Class(u"Gone.shfb", 0, 1.0f), Class(u"Hut.MDX", 2, 40.0f)};
    // Entry i uses class i and stands at x = 10 * i, so an object that slipped to a neighbouring
    // index shows up by its type or its position, as with the mill expected at 10.
    for (int32_t i = 0; i < 8; ++i) placement.entries.push_back(Entry(i, 10.0f * static_cast<float>(i)));
    testsupport::TraceCapture trace;
    // Only the oak's rules are packed; both Gone classes name files that the map does not contain.
    map::MapMgr* manager = Load(placement, {TreeRules(u"Oak.trb")});
    ASSERT_EQ(manager->objects.size(), 8u);
    ASSERT_EQ(manager->preloads.size(), 8u);

    // The handle is kept for the whole test because the raw pointer taken from it below is used
    // until the end.
    const SceneHandle hut = At(manager, 0);
    auto* model = dynamic_cast<map::MapObject_Model*>(hut.Get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetPreload().Get(), manager->preloads[0].Get());
    EXPECT_EQ(model->placement, map::MapPlacement::Entry(manager->placement, 0));
    EXPECT_EQ(model->PlacementIndex(), 0);
    EXPECT_FLOAT_EQ(model->maxDurability, 40.0f);
    EXPECT_FLOAT_EQ(model->durability, 40.0f);
    EXPECT_EQ(model->Kind(), 2);
    EXPECT_FLOAT_EQ(model->GetWorld().m[3][0], 0.0f);

    const SceneHandle mill = At(manager, 1);
    ASSERT_NE(dynamic_cast<MapObject_AnimationModel*>(mill.Get()), nullptr);
    // The animated model has to ask for updates, since its clock advances only in Update.
    EXPECT_NE(mill->GetRequestedFlags() & xgs::game::SceneObject::UpdateFlags::Update, 0);
    EXPECT_FLOAT_EQ(mill->GetWorld().m[3][0], 10.0f);

    EXPECT_FALSE(At(manager, 2)) << "an unknown extension makes nothing";
    // The object list holds the group at this index, not the tree itself; the tree is reached
    // through the group's index table, which uses the same placement index.
    const SceneHandle group = At(manager, 3);
    auto* trees = dynamic_cast<MapObject_Trees*>(group.Get());
    ASSERT_NE(trees, nullptr) << "a tree entry's object is the tree group";
    ASSERT_GT(trees->IndexTable().size(), 3u);
    const tpk::ut::SmartPtr<map::MapObject_IAnyObject> oak = trees->IndexTable()[3].Lock();
    ASSERT_NE(dynamic_cast<map::MapObject_Tree*>(oak.Get()), nullptr) << "the tree stands at its placement index";
    EXPECT_EQ(trees->BodyCount(), 1u) << "its trunk is hit through its body";
    EXPECT_EQ(trees->Kind(), 2);
    EXPECT_FLOAT_EQ(trees->maxDurability, 1.0f);
    EXPECT_FALSE(At(manager, 4)) << "a tree whose rules are missing";
    // The structure is made although its record in map.mapo is a default one without any pieces.
    ASSERT_NE(dynamic_cast<map::MapObject_Structure*>(At(manager, 5).Get()), nullptr);
    EXPECT_FALSE(At(manager, 6)) << "a terrain piece whose data is missing";
    EXPECT_FALSE(At(manager, 7)) << "extensions compare exactly";

    // The preloads' bodies name their objects once the recorded commands ran.
    EXPECT_EQ(manager->preloadOwners.at(manager->preloads[0].Get()), hut.Get());
    EXPECT_EQ(manager->preloadOwners.at(manager->preloads[1].Get()), mill.Get());
    const auto* preload = dynamic_cast<const map::Preload_Model*>(manager->preloads[0].Get());
    ASSERT_TRUE(preload && preload->Body().Main());
    // The owner property leads from a body back to its scene object, the opposite direction to the
    // preloadOwners map above; both have to name the same object.
    EXPECT_EQ(xgs::havok::PropertyPointer<xgs::game::SceneObject>(
                  preload->Body().Main()->GetProperty(xgs::havok::kPropertyOwner)),
              hut.Get());
    EXPECT_EQ(preload->Body().Main()->GetWorld(), World()) << "the bodies are added during the load";
    // Compared by address: the object uses the body inside its preload and has no copy of its own.
    EXPECT_EQ(model->GetRigidBody(), &preload->Body());

    // The inner steps, timed in order.
    std::vector<size_t> at;
    // Finds the trace line that starts with each label and " = ". The search does not stop at the
    // first match, so the last line for a label counts. The positions must then rise strictly,
    // which proves the order of the steps.
    for (const char16_t* label : map::MapMgr::kObjectSteps) {
        // Narrows each char16_t to a char, which keeps the text intact only while the labels are
        // plain ASCII.
        const std::string text(label, label + std::char_traits<char16_t>::length(label));
        size_t found = std::string::npos;
        for (size_t i = 0; i < trace.Lines().size(); ++i)
            if (trace.Lines()[i].rfind(text + " = ", 0) == 0) found = i;
        ASSERT_NE(found, std::string::npos) << text;
        at.push_back(found);
    }
    for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]);
    EXPECT_FALSE(manager->IsLoading());
}

TEST_F(MapObjectCreationTest, TreeSeedsComeFromTheSeedWordOrTheKeys) {
    datakit::MapbSpec placement;
    placement.classes = {Class(u"Oak.trb", 0, 1.0f), Class(u"Bush.mlb", 0, 1.0f)};
    // Without a seed word the four key words are added: 1 + 2 + 3 + 4 = 10 and 1 + 2 + 3 + 5 = 11.
    // The third entry has the keys of the first, but its seed word 77 wins. In the last,
    // 0xFFFFFFFF + 2 wraps in 32 bits to 1.
    placement.entries = {Entry(0, 0.0f, {1, 2, 3, 4}), Entry(0, 5.0f, {1, 2, 3, 5}), Entry(0, 9.0f, {1, 2, 3, 4}, 77),
                         Entry(1, 12.0f, {0xFFFFFFFFu, 2, 0, 0})};
    map::MapMgr* manager = Load(placement, {TreeRules(u"Oak.trb"), PropRules(u"Bush.mlb")});
    const SceneHandle group = At(manager, 0);
    auto* trees = dynamic_cast<MapObject_Trees*>(group.Get());
    ASSERT_NE(trees, nullptr);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(At(manager, i).Get(), group.Get()) << "one scene object for all";
    ASSERT_GE(trees->IndexTable().size(), 4u);
    struct Case {
        const char* name;
        uint32_t seed;
        bool tree;
    };
    const Case kCases[] = {{"keys 1, 2, 3, 4", 10u, true},
                           {"keys 1, 2, 3, 5", 11u, true},
                           {"the seed word", 77u, true},
                           {"the sum wraps", 1u, false}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kCases[i].name);
        const tpk::ut::SmartPtr<map::MapObject_IAnyObject> member = trees->IndexTable()[i].Lock();
        ASSERT_TRUE(member);
        // Trees and props sit in the same index table but are different types, so the cast has to
        // follow the kind of the entry before the seed can be read.
        if (kCases[i].tree) {
            auto* tree = dynamic_cast<map::MapObject_Tree*>(member.Get());
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->Seed(), kCases[i].seed);
        } else {
            auto* prop = dynamic_cast<map::MapObject_AnyObject*>(member.Get());
            ASSERT_NE(prop, nullptr);
            EXPECT_EQ(prop->Seed(), kCases[i].seed);
        }
    }
}

TEST_F(MapObjectCreationTest, ATerrainEntryWithoutItsPieceStillTakesASlotInTheTerrainList) {
    datakit::MapbSpec placement;
    placement.classes = {Class(u"Gone.shfb", 0, 1.0f), Class(u"Hut.mdx", 2, 40.0f)};
    placement.entries = {Entry(0, 0.0f), Entry(1, 5.0f)};
    map::MapMgr* manager = Load(placement);
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> terrain;
    // Load has already made the objects once. The list is emptied so that the count after the
    // second call comes from that call alone.
    manager->objects.clear();
    EXPECT_TRUE(manager->CreateObjects(terrain));
    // Only the terrain entry adds to this list, and it does so with an empty pointer; the hut adds
    // nothing. The object list still gets one slot for each of the two entries.
    ASSERT_EQ(terrain.size(), 1u);
    EXPECT_FALSE(terrain[0].Lock());
    EXPECT_EQ(manager->objects.size(), 2u);
}

TEST_F(MapObjectCreationTest, AnInterruptedPreloadStepCountsAsNoPreload) {
    datakit::MapbSpec placement;
    placement.classes = {Class(u"Hut.mdx", 2, 40.0f)};
    placement.entries = {Entry(0, 0.0f), Entry(0, 8.0f)};
    map::MapMgr* manager = Load(placement);
    // Leaves two placement entries with a single preload, as if the preload step had stopped after
    // the first. Creation must check the preload list's length instead of assuming it matches the
    // entries; entry 1 still gets its object, only without a preload.
    manager->preloads.resize(1);
    manager->objects.clear();
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> terrain;
    manager->CreateObjects(terrain);
    ASSERT_EQ(manager->objects.size(), 2u);
    auto* second = dynamic_cast<MapObject_Base*>(At(manager, 1).Get());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->GetPreload());
    EXPECT_EQ(second->PlacementIndex(), 1);
}

// A 9 x 9 piece of four blocks with oaks growing on two cells.
std::vector<uint8_t> Piece() {
    datakit::ShfbSpec spec;
    // 9 x 9 height points enclose 8 x 8 cells, and blocks of 4 x 4 cells divide these into 2 x 2
    // blocks.
    spec.width = spec.depth = 9;
    spec.cellX = spec.cellZ = 2.0f;
    for (uint32_t i = 0; i < 81; ++i) spec.heights.push_back(static_cast<float>(i % 5));
    datakit::ShfbTileBlocks(spec, 4, 4, {});
    datakit::ShfbGrowSpec grow;
    grow.entries = {datakit::ShfbTreeEntry(0.0f)};
    grow.names = {u"Oak.trb"};
    // Two bytes for each of the 64 cells. 0xFF means nothing grows, and any other value is an
    // index into the entries.
    grow.grid.assign(8 * 8 * 2, 0xFF);
    // The first bytes of cell 0 and cell 27, which is row 3, column 3 as 3 * 8 + 3 = 27, are
    // pointed at entry 0, the oak.
    grow.grid[0] = grow.grid[2 * 27] = 0;
    spec.grow = grow;
    return datakit::WriteShfb(spec);
}

// Overwrites four bytes in the host's byte order. memcpy is used because the offset in a byte
// vector need not suit a float's alignment. There is no bounds check, so at + 4 must lie within
// the file.
void PutFloat(std::vector<uint8_t>& file, size_t at, float value) { std::memcpy(file.data() + at, &value, 4); }

// A piece whose height field the physics layer cannot take (cell sizes of
// 0, below 0 or not a number, heights without bounds) is left out whole,
// with one line naming it; its blocks' recorded occlusion set-up goes with
// it, and the rest of the map is made and steps.
TEST_F(MapObjectCreationTest, ARefusedTerrainPieceIsLeftOutWithOneLineAndTheRestOfTheMapIsMade) {
    struct Case {
        const char* name;
        // Byte offset of the float to overwrite in the written piece. Patching the finished file
        // leaves everything else in it valid, so a refusal can come only from this one value.
        size_t field;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case kCases[] = {{"cell 0", 24, 0.0f},           {"cell -4", 28, -4.0f},
                           {"cell not a number", 24, nan}, {"lowest height -inf", 48, -inf},
                           {"highest height inf", 52, inf}};
    // All cases run on the same manager, so each one has to end with the map unloaded.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> broken = Piece();
        PutFloat(broken, c.field, c.value);
        datakit::MapbSpec placement;
        placement.classes = {Class(u"Field.shfb", 0, 1.0f), Class(u"Broken.shfb", 0, 1.0f), Class(u"Hut.mdx", 2, 40.0f)};
        placement.entries = {Entry(0, 0.0f), Entry(1, 20.0f), Entry(2, 50.0f)};
        // Made anew for each case, so that the count of refusal lines below does not include those
        // of earlier cases.
        testsupport::TraceCapture trace;
        map::MapMgr* manager = Load(placement, {datakit::MarcEntry(u"Field.shfb", Piece()),
                                                datakit::MarcEntry(u"Broken.shfb", broken), TreeRules(u"Oak.trb")});
        ASSERT_EQ(manager->preloads.size(), 3u);
        EXPECT_TRUE(manager->preloads[0]);
        // The refused piece keeps its slot as an empty preload; were it removed, the hut would
        // move from index 2 to 1 and no longer match its entry.
        EXPECT_FALSE(manager->preloads[1]);
        EXPECT_EQ(manager->TerrainPreloadCount(), 1u);
        EXPECT_NE(dynamic_cast<map::MapObject_Model*>(At(manager, 2).Get()), nullptr);
        const auto* field = dynamic_cast<const map::Preload_Shf*>(manager->preloads[0].Get());
        ASSERT_TRUE(field && field->Terrain() && field->Renderer());
        EXPECT_EQ(field->Terrain()->Body()->GetWorld(), World());
        // Dropping the broken piece's recorded set-up must not take the good piece's with it: each
        // of its blocks still has to reach its occlusion library.
        for (const auto& block : field->Renderer()->Blocks()) EXPECT_NE(block->Library(), nullptr);
        std::vector<std::string> lines;
        // Either word is enough to collect a line, so a second message about the broken piece and
        // a refusal of anything else both break the count of one.
        for (const std::string& line : trace.Lines())
            if (line.find("Broken") != std::string::npos || line.find("refused") != std::string::npos)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("Broken refused"), std::string::npos) << lines[0];
        // The good piece's two oaks; nothing grows on the refused one.
        const SceneHandle group = manager->treeGroup.Lock();
        // No placement entry is a tree here, so the group exists only because of the oaks that
        // grow on the terrain.
        auto* trees = dynamic_cast<MapObject_Trees*>(group.Get());
        ASSERT_NE(trees, nullptr);
        EXPECT_EQ(trees->Members().size(), 2u);
        // Runs the recorded physics commands as a world step would, to show that the refused piece
        // left nothing behind that fails there.
        manager->OnWorldStepBegin();
        manager->Unload();
    }
}

TEST_F(MapObjectCreationTest, TheAnimatedModelTurnsItsSailsOnlyOnStepsAfterItWasDrawn) {
    datakit::TpoWriter animated;
    animated.Add(u"HAS_ANIMATION", TpoNode::Int(1));
    // The default action number selects the file: action 0 leads to Action_00_Filename_00, and so
    // to the sails.canm packed into the map below.
    animated.Add(u"DefaultAction", TpoNode::Int(0));
    animated.Add(u"Action_00_Filename_00", TpoNode::String(u"sails.canm"));
    datakit::MapbSpec placement;
    placement.classes = {Class(u"Mill.mdx", 0, 25.0f, &animated)};
    placement.entries = {Entry(0, 30.0f)};
    map::MapMgr* manager = Load(placement, {datakit::MarcEntry(u"sails.canm", SailsAnimation())});
    const SceneHandle object = At(manager, 0);
    auto* mill = dynamic_cast<MapObject_AnimationModel*>(object.Get());
    ASSERT_NE(mill, nullptr);
    auto* preload = dynamic_cast<map::Preload_AnimationModel*>(mill->GetPreload().Get());
    ASSERT_TRUE(preload && preload->Model() && preload->NodeAnimation());
    // Points into the model's own instance data, which Update changes in place, so the checks
    // below see each new pose without another lookup.
    tpm::InstanceNode* sails = preload->Model()->InstanceData().FindNode(u"sails");
    ASSERT_NE(sails, nullptr);
    const xgs::game::UpdateContext step;
    // Turns a frame count into the expected angle: 21 frames are 21 / 120 of a turn, 63 degrees,
    // so m[0][0] is about 0.454. The sine is compared without its sign, which leaves the direction
    // of rotation untested.
    auto expectAngle = [&](float frames) {
        const float angle = frames / 120.0f * 2.0f * kPi;
        EXPECT_NEAR(sails->local.m[0][0], std::cos(angle), 2e-3f);
        EXPECT_NEAR(std::fabs(sails->local.m[0][1]), std::fabs(std::sin(angle)), 2e-3f);
        EXPECT_NEAR(sails->local.m[3][1], 2.0f, 1e-4f);
        EXPECT_NEAR(sails->world.m[3][0], 30.0f, 1e-3f) << "the hierarchy follows the object";
    };
    // Not drawn: only the clock runs.
    const tpk::mt::Matrix before = sails->local;
    // Each update adds one frame to the clock whether the model was drawn or not, so twenty of
    // them give 20 while the node's matrix stays exactly as it was.
    preload->drawn = 0;
    for (int i = 0; i < 20; ++i) mill->Update(step);
    EXPECT_FLOAT_EQ(mill->clock, 20.0f);
    EXPECT_EQ(sails->local.m[0][0], before.m[0][0]);
    // Drawn: the pose at the clock, and the flag taken.
    preload->drawn = 1;
    // The clock advances before the pose is taken, so this step shows frame 21, not 20.
    mill->Update(step);
    // The update clears the flag, so one drawing pays for one pose; the nine updates that follow
    // leave the sails at frame 21 while the clock runs on to 30.
    EXPECT_EQ(preload->drawn.load(), 0);
    expectAngle(21.0f);
    for (int i = 0; i < 9; ++i) mill->Update(step);
    expectAngle(21.0f);
    // The next pose jumps straight to frame 31 instead of going on from 21, because it is taken
    // from the clock and not from the last pose.
    preload->drawn = 1;
    mill->Update(step);
    expectAngle(31.0f);
    // Past the loop's end one length comes off the clock.
    mill->clock = 130.0f;
    // The step makes the clock 131, and taking off the length of 120 leaves 11, both as the stored
    // clock and as the frame shown.
    preload->drawn = 1;
    mill->Update(step);
    EXPECT_FLOAT_EQ(mill->clock, 11.0f);
    expectAngle(11.0f);
}

TEST_F(MapObjectCreationTest, ClipTimesLoopOrHoldTheEnd) {
    struct Case {
        const char* name;
        float clock, length;
        bool loops;
        float t, clockAfter;
    };
    // A clip played once holds its end at 100 while its clock stays at 150. A looping one takes
    // off a single length and writes that back, so 250 becomes 150, which is still past the end:
    // the function does not reduce the clock fully when it is more than one length over.
    const Case kCases[] = {
        {"inside", 50.0f, 100.0f, true, 50.0f, 50.0f},
        {"once, past the end", 150.0f, 100.0f, false, 100.0f, 150.0f},
        {"looping, past the end", 250.0f, 100.0f, true, 150.0f, 150.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A copy, because ClipTime changes the clock passed to it and the table is constant.
        float clock = c.clock;
        EXPECT_FLOAT_EQ(MapObject_AnimationModel::ClipTime(clock, c.length, c.loops), c.t);
        EXPECT_FLOAT_EQ(clock, c.clockAfter);
    }
}

TEST_F(MapObjectCreationTest, TheMissionsLimitReachesTheObjectsWhoseBodiesMeetTheSphere) {
    datakit::MapbSpec placement;
    placement.classes = {Class(u"Hut.mdx", 2, 40.0f)};
    placement.entries = {Entry(0, 0.0f), Entry(0, 100.0f)};
    map::MapMgr* manager = Load(placement);
    auto* near = dynamic_cast<MapObject_Base*>(At(manager, 0).Get());
    auto* far = dynamic_cast<MapObject_Base*>(At(manager, 1).Get());
    ASSERT_TRUE(near && far);
    // The hut reaches 2 units along x from its centre.
    EXPECT_EQ(map::SetBreakableLimitInSphere(*manager, {5.0f, 0.0f, 0.0f, 1.0f}, 3.5f, 0.0f), 1u);
    EXPECT_EQ(near->maxDurability, 0.0f);
    EXPECT_EQ(far->maxDurability, 40.0f);
    // With radius 2.5 the sphere begins at x = 2.5, half a unit past the hut, although the hut's
    // centre and the limit would otherwise allow a change; nothing is touched and the count is 0.
    EXPECT_EQ(map::SetBreakableLimitInSphere(*manager, {5.0f, 0.0f, 0.0f, 1.0f}, 2.5f, 1.0f), 0u);
    // Spans x from -10 to 110 and so takes in both huts.
    EXPECT_EQ(map::SetBreakableLimitInSphere(*manager, {50.0f, 0.0f, 0.0f, 1.0f}, 60.0f, 1.0f), 2u);
    // The limit replaces the old value instead of only lowering it: the near hut goes up from 0 to
    // 1, the far one down from 40 to 1.
    EXPECT_EQ(near->maxDurability, 1.0f);
    EXPECT_EQ(far->maxDurability, 1.0f);
}

}  // namespace
