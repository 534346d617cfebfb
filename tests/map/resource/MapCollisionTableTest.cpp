/*
 * Writes small collision files in memory, loads them with LoadHkt and checks under which keys the
 * table files the bodies, which names they keep and which sub-shapes get the special layer. The
 * later tests follow the loaded bodies through Holder_Collision into a map::RigidBody. Data runs
 * from a model spec through the writer's bytes and the table to the holder, so a table has to be
 * loaded before Find can feed a holder. The holder tests share a fixture that brings up the map
 * manager first, because they look at the manager's entity batch.
 */
#include "map/resource/MapCollisionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/math/Rotation.h"
#include "base/text/TextConvert.h"
#include "map/physics/RigidBody.h"
#include "map/resource/Holder_Collision.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "tests/map/MapRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/physics/MapCollisionWriter.h"

namespace {

namespace ph = pal::physics;
using datakit::CollisionBox;
using map::MapCollisionTable;
using map::ResourceKey;

std::vector<ph::Ref<ph::Shape>> Boxes(uint32_t count) {
    std::vector<ph::Ref<ph::Shape>> boxes;
    for (uint32_t i = 0; i < count; ++i) boxes.push_back(ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f}));
    return boxes;
}

// Borrows the pointers without taking references, so the vector of Refs has to outlive the result.
// Passing a temporary from Boxes would leave dangling pointers once the full expression ends.
std::vector<const ph::Shape*> Raw(const std::vector<ph::Ref<ph::Shape>>& shapes) {
    std::vector<const ph::Shape*> raw;
    for (const auto& s : shapes) raw.push_back(s.Get());
    return raw;
}

// A name splits into key and body name: 門 with 扉.左 is found under 門.hkt and its body is called
// 扉.左. A body without a part name takes the model name for both, so rock.hkt holds a body named
// rock.
TEST(MapCollisionTableTest, BodiesAreFiledByModelUnderTheirOwnNamesInFileOrder) {
    datakit::MapCollisionModelSpec house{u"house01", {}};
    // part3 stands before part1 on purpose: a table that sorted its bodies by name would fail the
    // comparison below.
    house.bodies.push_back({u"part3", "", {CollisionBox(1, 1, 1, 0, 0, 0)}, 13});
    house.bodies.push_back({u"part1", "", {CollisionBox(1, 1, 1, 0, 2, 0)}, 13});
    datakit::MapCollisionModelSpec rock{u"rock", {{u"", "", {CollisionBox(1, 1, 1, 0, 0, 0)}, 13}}};
    // Only the first '.' splits.
    datakit::MapCollisionModelSpec gate{u"門", {{u"扉.左", "", {CollisionBox(1, 1, 1, 0, 0, 0)}, 13}}};
    const std::vector<uint8_t> bytes = datakit::WriteMapModelCollisionFile({house, rock, gate});
    ASSERT_FALSE(bytes.empty());
    MapCollisionTable table;
    ASSERT_TRUE(table.LoadHkt(bytes.data(), bytes.size()));
    struct Case {
        const char16_t* key;
        std::vector<std::u16string> names;
    };
    const Case kCases[] = {
        {u"house01.hkt", {u"part3", u"part1"}},
        {u"rock.hkt", {u"rock"}},
        {u"門.hkt", {u"扉.左"}},
    };
    // Four bodies make three entries, since the two house parts share one key.
    EXPECT_EQ(table.EntryCount(), 3u);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.key)));
        const MapCollisionTable::Bodies* bodies = table.Find(ResourceKey::Make(c.key));
        ASSERT_NE(bodies, nullptr);
        // This has to be fatal, because the loop below indexes the bodies by the expected count.
        ASSERT_EQ(bodies->size(), c.names.size());
        // GetName gives Shift-JIS bytes, so they are converted before being compared with the
        // UTF-16 literals.
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(tpk::ut::ch::ShiftJisToUtf16((*bodies)[i]->GetName()), c.names[i]);
    }
    // The full name with its part is no key; parts are reached through their model's entry.
    EXPECT_EQ(table.Find(ResourceKey::Make(u"house01.part3.hkt")), nullptr);
    table.Clear();
    EXPECT_TRUE(table.IsEmpty());
}

TEST(MapCollisionTableTest, ANameThatIsNotShiftJisIsFiledUnderItsConversionAndTraced) {
    // Here the name is handed over as raw bytes in the second field and both UTF-16 names stay
    // empty. 0xFF and 0xFE cannot start a Shift-JIS character, which is what makes the name
    // invalid.
    datakit::MapCollisionModelSpec odd{u"", {{u"", "ab\xFF\xFE.wall", {CollisionBox(1, 1, 1, 0, 0, 0)}, 13}}};
    const std::vector<uint8_t> bytes = datakit::WriteMapModelCollisionFile({odd});
    ASSERT_FALSE(bytes.empty());
    MapCollisionTable table;
    // The capture has to exist before LoadHkt runs, or the trace line would be missed.
    testsupport::TraceCapture trace;
    ASSERT_TRUE(table.LoadHkt(bytes.data(), bytes.size()));
    EXPECT_TRUE(trace.Contains("is not Shift-JIS"));
    // The expected key goes through the same conversion, so the test doesn't depend on what the
    // bad bytes turn into. Just the valid start, "ab", is pinned.
    const std::u16string key = tpk::ut::ch::ShiftJisToUtf16("ab\xFF\xFE") + u".hkt";
    EXPECT_EQ(key.substr(0, 2), u"ab");
    const MapCollisionTable::Bodies* bodies = table.Find(ResourceKey::Make(key.c_str()));
    ASSERT_NE(bodies, nullptr);
    EXPECT_EQ((*bodies)[0]->GetName(), "wall");
}

TEST(MapCollisionTableTest, ARefusedFileLeavesTheTableEmptyWithOneTraceLine) {
    // Two kinds of bad input are tried: bytes that are no collision file, and a null pointer with
    // size 0. Both answer false and leave nothing in the table.
    const std::vector<uint8_t> garbage(64, 0x5A);
    MapCollisionTable table;
    testsupport::TraceCapture trace;
    EXPECT_FALSE(table.LoadHkt(garbage.data(), garbage.size()));
    EXPECT_FALSE(table.LoadHkt(nullptr, 0));
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(trace.Contains("MapCollisionTable : collision.hkt refused"));
}

// MarkLayers looks at bits 8 to 15 of the user data and answers 24 when they are not all zero,
// else 0. With 0xFF02FF that byte is 0x02, so the answer is 24; with 0xFFFF0000 it is 0x00, so the
// answer is 0 although higher bits are set.
TEST(MapCollisionTableTest, MarkedSubShapesTakeTheSpecialLayer) {
    auto box = [](uint32_t userData) {
        ph::Ref<ph::Shape> b = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
        b->SetUserData(userData);
        return b;
    };
    struct Case {
        const char* name;
        uint32_t userData;
        int32_t result;
    };
    const Case kCases[] = {
        {"byte 1 set", 0x0100, 24},
        {"byte 0 only", 0x0001, 0},
        {"byte 1 among others", 0xFF02FF, 24},
        {"bytes 2 and 3 only", 0xFFFF0000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ph::Ref<ph::Shape> b = box(c.userData);
        EXPECT_EQ(MapCollisionTable::MarkLayers(b.Get()), c.result);
    }
    // A null shape counts as unmarked.
    EXPECT_EQ(MapCollisionTable::MarkLayers(nullptr), 0);

    // A list gives the marked child the layer and walks on.
    ph::Ref<ph::Shape> marked = box(0x0100), plain = box(0x0001), other = box(0x0200);
    // Two marked children with a plain one between them show that the walk doesn't stop at the
    // first hit. The plain box stands in the list twice, and both of its slots have to stay 0.
    const ph::Shape* children[] = {plain.Get(), marked.Get(), plain.Get(), other.Get()};
    ph::Ref<ph::Shape> list = ph::CreateListShape(children, 4);
    // The list answers 0 because it has already stored the layer in its own child slots, so
    // nothing is left for a parent to apply.
    EXPECT_EQ(MapCollisionTable::MarkLayers(list.Get()), 0);
    EXPECT_EQ(list->GetChildFilterInfo(0), 0u);
    EXPECT_EQ(list->GetChildFilterInfo(1), 24u);
    EXPECT_EQ(list->GetChildFilterInfo(2), 0u);
    EXPECT_EQ(list->GetChildFilterInfo(3), 24u);

    // A transform passes its marked child's layer up; so does a compound.
    ph::Ref<ph::Shape> over = ph::CreateTransformShape(marked.Get(), ph::Transform{});
    // The 24 is returned instead of stored, so whoever holds the transform has to apply it.
    EXPECT_EQ(MapCollisionTable::MarkLayers(over.Get()), 24);
    ph::Ref<ph::Shape> overPlain = ph::CreateTransformShape(plain.Get(), ph::Transform{});
    EXPECT_EQ(MapCollisionTable::MarkLayers(overPlain.Get()), 0);
    // A list over that transform gives its child the layer.
    const ph::Shape* wrapped[] = {overPlain.Get(), over.Get()};
    ph::Ref<ph::Shape> outer = ph::CreateListShape(wrapped, 2);
    // The layer climbs from the marked box through the transform and ends in slot 1 of the list,
    // so the list itself again answers 0.
    EXPECT_EQ(MapCollisionTable::MarkLayers(outer.Get()), 0);
    EXPECT_EQ(outer->GetChildFilterInfo(0), 0u);
    EXPECT_EQ(outer->GetChildFilterInfo(1), 24u);

    // Mesh triangles: the material's user data decides, its filter info changes.
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const uint32_t indices[] = {0, 2, 1, 1, 2, 3};
    const uint16_t materialIndices[] = {0, 1};
    ph::MeshMaterial materials[2];
    // Word 0 is the filter info that marking may replace, and word 2 carries the byte that is
    // tested. Both materials start at 13, so a change to 24 can come from marking alone.
    materials[0].words[0] = 13;
    materials[0].words[2] = 0x0001;
    materials[1].words[0] = 13;
    materials[1].words[3] = 0x1;  // the high word alone does not mark
    materials[1].words[2] = 0x0100;
    ph::MeshSubPartDesc part;
    part.vertices = vertices;
    part.vertexCount = 4;
    part.indices = indices;
    part.triangleCount = 2;
    part.materialIndices = materialIndices;
    part.materials = materials;
    part.materialCount = 2;
    ph::Ref<ph::Shape> mesh = ph::CreateTriangleMeshShape(&part, 1);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(MapCollisionTable::MarkLayers(mesh.Get()), 0);
    // Triangle 0 keeps 13, as 0x0001 leaves byte 1 at zero; triangle 1 has 0x0100 and moves to 24.
    // The materials are read through child keys, not plain triangle indices.
    EXPECT_EQ(mesh->GetMeshMaterial(mesh->GetChildKey(0))->words[0], 13u);
    EXPECT_EQ(mesh->GetMeshMaterial(mesh->GetChildKey(1))->words[0], 24u);
}

TEST(MapCollisionTableTest, LoadingMarksTheShapesOfTheFile) {
    datakit::MapCollisionModelSpec shed{u"shed", {}};
    // The second box carries the mark 0x0100 and the first has none. Two shapes in one body load
    // as a list, which gives the layer a slot to go to.
    shed.bodies.push_back({u"frame", "", {CollisionBox(1, 1, 1, 0, 0, 0), CollisionBox(1, 1, 1, 0, 3, 0, 0x0100)}, 13});
    MapCollisionTable table;
    const std::vector<uint8_t> bytes = datakit::WriteMapModelCollisionFile({shed});
    ASSERT_TRUE(table.LoadHkt(bytes.data(), bytes.size()));
    const MapCollisionTable::Bodies* bodies = table.Find(ResourceKey::Make(u"shed.hkt"));
    ASSERT_NE(bodies, nullptr);
    const ph::Shape* list = (*bodies)[0]->GetShape();
    ASSERT_EQ(list->GetType(), ph::ShapeType::List);
    // The test never calls MarkLayers itself, so the 24 below shows that LoadHkt has done the
    // marking.
    EXPECT_EQ(list->GetChildFilterInfo(0), 0u);
    EXPECT_EQ(list->GetChildFilterInfo(1), 24u);
}

// Up to 65 shapes stay in one flat list. From 66 on, the list holds inner lists of up to 60, the
// last one taking the rest: 66 gives 60 and 6, 121 gives 60, 60 and 1.
TEST(MapCollisionTableTest, ListShapesGroupSixtyAtATimeFromSixtySixOn) {
    struct Case {
        uint32_t shapes;
        bool nested;
        std::vector<uint32_t> groups;  // children per group (nested), or of the one list
    };
    const Case kCases[] = {
        {1, false, {1}}, {65, false, {65}}, {66, true, {60, 6}}, {120, true, {60, 60}}, {121, true, {60, 60, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shapes);
        const auto boxes = Boxes(c.shapes);
        std::vector<int32_t> filters(c.shapes);
        // Distinct filter values make a swapped or shifted child visible.
        for (uint32_t i = 0; i < c.shapes; ++i) filters[i] = static_cast<int32_t>(1000 + i);
        // Starts as the opposite of the expected answer, so the check fails unless the call writes
        // the flag.
        bool nested = !c.nested;
        ph::Ref<ph::Shape> list = map::res::BuildMapListShape(Raw(boxes), filters.data(), nested);
        ASSERT_TRUE(list);
        EXPECT_EQ(nested, c.nested);
        ph::ChildShapeBuffer buffer;
        if (!c.nested) {
            ASSERT_EQ(list->GetChildCount(), c.groups[0]);
            EXPECT_EQ(list->GetChildFilterInfo(c.shapes - 1), 1000u + c.shapes - 1);
            continue;
        }
        ASSERT_EQ(list->GetChildCount(), c.groups.size());
        for (uint32_t r = 0; r < c.groups.size(); ++r) {
            const ph::Shape* group = list->GetChild(r, buffer);
            ASSERT_EQ(group->GetType(), ph::ShapeType::List);
            ASSERT_EQ(group->GetChildCount(), c.groups[r]);
            // The filters run on across groups: with 66 shapes, child 5 of group 1 has 1000 + 60 +
            // 5 = 1065, the value given to box 65.
            for (uint32_t k = 0; k < c.groups[r]; ++k) EXPECT_EQ(group->GetChildFilterInfo(k), 1000u + 60 * r + k);
            EXPECT_EQ(group->GetChild(0, buffer), boxes[60 * r].Get());
        }
    }
    // With no shapes there is no list, yet the flag is still written: it goes in true and has to
    // come back false.
    bool nested = true;
    EXPECT_FALSE(map::res::BuildMapListShape({}, nullptr, nested));
    EXPECT_FALSE(nested);
}

class HolderCollisionTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        // Called for its effect alone, so that the manager is there before a test creates bodies.
        Manager();
    }
    // A placement 10 units along x, turned a quarter about y.
    static tpk::mt::Matrix Placement() {
        tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::RotateY(m, 1.5707964f);
        // The position goes into row 3 after the rotation, so it stands as written whatever
        // RotateY did to the matrix.
        m.SetRow(3, {10.0f, 0.0f, 0.0f, 1.0f});
        return m;
    }
};

TEST_F(HolderCollisionTest, OneEntryBecomesOneFixedBodyAtThePlacement) {
    datakit::MapCollisionModelSpec rock{u"rock", {{u"", "", {CollisionBox(1, 2, 3, 0, 0, 0)}, 13}}};
    MapCollisionTable table;
    const std::vector<uint8_t> bytes = datakit::WriteMapModelCollisionFile({rock});
    ASSERT_TRUE(table.LoadHkt(bytes.data(), bytes.size()));
    map::res::Holder_Collision holder(*table.Find(ResourceKey::Make(u"rock.hkt")));
    ASSERT_EQ(holder.Entries().size(), 1u);
    EXPECT_EQ(holder.Entries()[0].name, u"rock");
    map::RigidBody body;
    // The file gives the body 13, so the 17 expected below shows that the caller's filter info is
    // the one used.
    ASSERT_TRUE(holder.CreateBodies(body, Placement(), 17));
    ASSERT_NE(body.Main(), nullptr);
    EXPECT_TRUE(body.Extras().empty());
    const ph::RigidBody& made = *body.Main();
    EXPECT_EQ(made.GetMotionType(), ph::MotionType::Fixed);
    EXPECT_FLOAT_EQ(made.GetFriction(), 0.8f);
    EXPECT_FLOAT_EQ(made.GetRestitution(), 0.5f);
    EXPECT_FLOAT_EQ(made.GetLinearDamping(), 0.0f);
    EXPECT_FLOAT_EQ(made.GetAngularDamping(), 0.0f);
    EXPECT_EQ(made.GetCollisionFilterInfo(), 17u);
    EXPECT_EQ(made.GetQualityType(), ph::kQualityFixed);
    EXPECT_FLOAT_EQ(made.GetPosition().x, 10.0f);
    // A quarter turn about y has a quaternion y of sin(45°) = 0.7071068. The absolute value is
    // taken because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(made.GetRotation().y), 0.7071068f, 1e-5f);
    // The template shape itself, not a copy.
    EXPECT_EQ(made.GetShape(), (*table.Find(ResourceKey::Make(u"rock.hkt")))[0]->GetShape());
    // Creating the body puts it into the manager's entity batch as one pending add.
    EXPECT_EQ(Manager()->entityBatch.Adds().size(), 1u);
}

// The first group goes to the main body and each further group to one extra: 65 entries need no
// extra, 66 need one (60 + 6) and 121 need two (60 + 60 + 1).
TEST_F(HolderCollisionTest, SeveralEntriesBecomeListBodies) {
    struct Case {
        uint32_t entries;
        size_t extras;
    };
    const Case kCases[] = {{2, 0}, {65, 0}, {66, 1}, {121, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entries);
        datakit::MapCollisionModelSpec pile{u"pile", {}};
        // The stones all have the same name and still count as separate entries, which the child
        // counts below depend on.
        for (uint32_t i = 0; i < c.entries; ++i)
            pile.bodies.push_back({u"stone", "", {CollisionBox(0.5f, 0.5f, 0.5f, 0, static_cast<float>(i), 0)}, 13});
        MapCollisionTable table;
        const std::vector<uint8_t> bytes = datakit::WriteMapModelCollisionFile({pile});
        ASSERT_TRUE(table.LoadHkt(bytes.data(), bytes.size()));
        map::res::Holder_Collision holder(*table.Find(ResourceKey::Make(u"pile.hkt")));
        map::RigidBody body;
        ASSERT_TRUE(holder.CreateBodies(body, Placement(), 13));
        ASSERT_NE(body.Main(), nullptr);
        EXPECT_EQ(body.Extras().size(), c.extras);
        EXPECT_EQ(body.Main()->GetShape()->GetType(), ph::ShapeType::List);
        // The main body holds all entries while they fit one list, so 2 gives 2 and 65 gives 65;
        // from 66 on it holds a full group of 60.
        EXPECT_EQ(body.Main()->GetShape()->GetChildCount(), std::min<uint32_t>(c.entries, c.entries < 66 ? 65 : 60));
        EXPECT_FLOAT_EQ(body.Main()->GetFriction(), 0.8f);
        EXPECT_EQ(body.Main()->GetCollisionFilterInfo(), 13u);
        // The batch is flushed after Destroy and before the body, holder and table of this round
        // go out of scope, so the next case starts without pending work.
        body.Destroy();
        Manager()->entityBatch.Flush(World());
    }
}

TEST_F(HolderCollisionTest, AHolderWithoutShapesLeavesTheWrapperAsItWas) {
    map::res::Holder_Collision empty(MapCollisionTable::Bodies{});
    map::RigidBody body;
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({1, 1, 1, 0});
    ph::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_motionType = ph::MotionType::Fixed;
    // The wrapper gets a body of its own first, so there is a pointer to compare after the refused
    // call.
    ASSERT_TRUE(body.Create(info));
    ph::RigidBody* before = body.Main();
    // An empty holder has to answer false before it touches the wrapper; otherwise the body made
    // above would be gone.
    EXPECT_FALSE(empty.CreateBodies(body, Placement(), 13));
    EXPECT_EQ(body.Main(), before);
}

}  // namespace
