// Structure preloads made by a map load: the parts array and its body
// groups (the core, own groups keyed by the part count, the filter infos
// and class codes), the three render objects with their distance values and
// shadow, nested bodies past the list limit, a part without a position, and
// the transform rule of the structure's list shape.
#include "map/preload/Preload_Structure.h"

#include <gtest/gtest.h>

#include <vector>

#include "animation_physics/visibility/System.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/preload/MapPreloads.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace preload_structure_test {

namespace ph = pal::physics;
using map::Preload_Structure;

constexpr float kStone[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// The part stands at (x, 1, 0) relative to the structure. The default model name is lower case
// while the archive entry is "Block.mdb", so the tests also rely on a lookup that ignores case.
datakit::MapoPieceSpec Part(uint8_t kind, uint8_t flags, float x, const char16_t* model = u"block.mdb") {
    datakit::MapoPieceSpec part;
    part.kind = kind;
    part.flags = flags;
    part.model = model;
    part.hasPosition = true;
    part.position = {x, 1.0f, 0.0f};
    return part;
}

class PreloadStructureTest : public maptest::MapObjectsRig {
protected:
    // One structure of class kind `kind` (radius 50) at (5, 0, 7) with the
    // object record's part lists; the archive holds "Block.mdb" and its
    // one-box collision.
    map::MapMgr* Load(const datakit::MapoObjectSpec& object, int32_t kind = 0, const datakit::TpoWriter* params = nullptr) {
        datakit::MapbSpec placement;
        datakit::MapbClassSpec tower;
        tower.name = u"Tower.mosb";
        tower.kind = kind;
        tower.radius = 50.0f;
        if (params) tower.params = params->Write(datakit::Endian::Little);
        placement.classes = {tower};
        datakit::MapbEntrySpec entry;
        entry.position[0] = 5.0f;
        entry.position[2] = 7.0f;
        // The two key words feed the level key of the render items; their sum, 3, appears in the
        // first test's expected value.
        entry.key[0] = 1;
        entry.key[1] = 2;
        placement.entries = {entry};
        datakit::MapoSpec objects;
        objects.records.resize(1);
        objects.objects = {object};
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        EXPECT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        datakit::MdbSpec block = datakit::BoxModelSpec(0.5f, 0.5f, 0.5f, kStone);
        block.materials[0].templateName = u"map_lit";
        EXPECT_TRUE(WriteFile("Map/Test.rab", datakit::WriteModelArchive({{u"Block.mdb", u"Model", datakit::WriteMdb(block)}})));
        datakit::MarcSpec container;
        // The collision entry is named after the model without its extension. The tests expect the
        // 13 given with its box again as the filter info of a core made of kind-0 parts.
        container.entries.push_back(datakit::MarcEntry(
            u"collision.hkt",
            datakit::WriteMapModelCollisionFile(
                {{u"block", {{u"", "", {datakit::CollisionBox(0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f)}, 13}}}})));
        EXPECT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        map::MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        return manager;
    }
    // Gives null both when nothing was preloaded and when slot 0 holds another type, so one
    // ASSERT_NE covers the two failures.
    static const Preload_Structure* Structure(map::MapMgr* manager) {
        return manager->preloads.empty() ? nullptr : dynamic_cast<const Preload_Structure*>(manager->preloads[0].Get());
    }
    // A part's first body is Main and further ones are Extras, so both have to be counted to see
    // how many bodies its shapes became.
    static uint32_t BodyCount(const map::RigidBody& body) {
        return (body.Main() ? 1u : 0u) + static_cast<uint32_t>(body.Extras().size());
    }
};

TEST_F(PreloadStructureTest, AStructureOfKindZeroPartsIsOneCoreWithOneBody) {
    datakit::MapoObjectSpec object;
    object.radius = 20.0f;
    for (int i = 0; i < 3; ++i) object.pieces.push_back(Part(0, 0, static_cast<float>(2 * i)));
    map::MapMgr* manager = Load(object);
    const Preload_Structure* preload = Structure(manager);
    ASSERT_NE(preload, nullptr);
    ASSERT_EQ(preload->Parts().Count(), 1u);
    EXPECT_EQ(preload->Core(), &preload->Parts()[0]);
    // The core stands for many records at once, so it names none. The groups split off from it do
    // carry their record.
    EXPECT_EQ(preload->Core()->pieceRecord, nullptr);
    const map::RigidBody& body = preload->Core()->body;
    ASSERT_EQ(BodyCount(body), 1u);
    EXPECT_EQ(body.Main()->GetWorld(), World());
    EXPECT_EQ(body.Main()->GetCollisionFilterInfo(), 13u);
    EXPECT_EQ(body.Main()->GetProperty(map::kBodyPropertyClassWord), 2u);
    EXPECT_EQ(body.Main()->GetProperty(map::kBodyPropertyIndex), 0u);
    // Three parts, three items of the default object at the placement.
    const map::RenderObject& object0 = preload->Object(Preload_Structure::ObjectKind::Default);
    ASSERT_EQ(object0.items.Count(), 3u);
    // Part 2 is at x = 4 in the structure and the placement at x = 5, which gives 9; z is the
    // placement's 7 alone.
    EXPECT_FLOAT_EQ(object0.items[2].position[0], 9.0f);
    EXPECT_FLOAT_EQ(object0.items[2].position[2], 7.0f);
    // Key words 1 and 2: s = 3; part 1 stands at (2, 1, 0).
    EXPECT_FLOAT_EQ(object0.items[1].levels[0].key, 1.0f / (4.0f + 1.0f + 1.0f) + (3.0f * 0.0033333334f + 1.0f));
    // D = min(20, 50) squared; no second list, no kind-3 object.
    EXPECT_FLOAT_EQ(preload->DistanceValue(), 400.0f);
    EXPECT_FALSE(preload->HasSecondList());
    EXPECT_TRUE(preload->Object(Preload_Structure::ObjectKind::Kind3).items.Empty());
    EXPECT_NE(object0.Library(), nullptr);
    EXPECT_TRUE(object0.Bitmask() & xgs::umbra::Object::kShadowBit);
}

TEST_F(PreloadStructureTest, BreakablePartsGetGroupsKeyedByThePartCount) {
    datakit::MapoObjectSpec object;
    object.radius = 0.0f;
    // Flags 1 or 2 on kinds 2 and 4 split a part off; the mix also has flags 0 and 3, which do
    // not. The kind-1 part has no flags and so joins the core, where it changes the filter info.
    object.pieces = {Part(0, 0, 0.0f), Part(2, 1, 2.0f), Part(2, 0, 4.0f), Part(1, 0, 6.0f), Part(4, 2, 8.0f),
                     Part(2, 3, 10.0f)};
    object.secondList = true;
    object.secondViewDistance = 30.0f;
    object.secondPieces = {Part(3, 0, 12.0f)};
    map::MapMgr* manager = Load(object);
    const Preload_Structure* preload = Structure(manager);
    ASSERT_NE(preload, nullptr);
    const map::CrashRecords records = map::CrashRecords::Of(manager);
    // The records of the second list follow those of the first, so index 6 is the roof after the
    // six pieces.
    const std::vector<const uint8_t*> parts =
        Preload_Structure::PartRecords(records, manager->objectTable ? map::MapObjectTable::Record(manager->objectTable, 0) : nullptr, false);
    ASSERT_EQ(parts.size(), 7u);
    // The kind-2 part with flags 1 is met first: key 1; then kind 4 with
    // flags 2 and the kind-3 roof. Flags 0 and 3 stay with the core.
    ASSERT_EQ(preload->Parts().Count(), 4u);
    // The body count is worked out from the records alone and has to agree with the parts the
    // preload really made: the core and three groups.
    EXPECT_EQ(Preload_Structure::CountBodies(records, map::MapObjectTable::Record(manager->objectTable, 0)), 4);
    // A new group takes the number of parts so far as its key. The core is already counted, so the
    // first group gets 1, and the others follow in record order.
    EXPECT_EQ(preload->Parts()[1].pieceRecord, parts[1]);
    EXPECT_EQ(preload->Parts()[2].pieceRecord, parts[4]);
    EXPECT_EQ(preload->Parts()[3].pieceRecord, parts[6]);
    struct Case {
        const char* name;
        size_t part;
        uint32_t filterInfo;
        uint32_t classCode;
        uint32_t index;
        // This is the position of the part's item within its own render object, not within the
        // record list. The kind-4 part is record 4, but the kind-1 part before it went to another
        // object, so its index is 3. The roof is first in the kind-3 object and starts again at 0.
        int32_t itemIndex;
    } const kCases[] = {
        // The core holds the effect part: filter 14 whatever its class.
        {"core with a kind-1 part", 0, 14, 2, 0, 0},
        {"first record kind 2", 1, 17, 0, 1, 1},
        {"kind 4 with flags 2", 2, 13, 2, 2, 3},
        {"kind 3 in the second list", 3, 17, 0, 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const map::StructurePart& part = preload->Parts()[c.part];
        ASSERT_EQ(BodyCount(part.body), 1u);
        EXPECT_EQ(part.body.Main()->GetCollisionFilterInfo(), c.filterInfo);
        EXPECT_EQ(part.body.Main()->GetProperty(map::kBodyPropertyClassWord), c.classCode);
        // The index property equals the part's place in Parts(), which lets a body be traced back
        // to its part.
        EXPECT_EQ(part.body.Main()->GetProperty(map::kBodyPropertyIndex), c.index);
        EXPECT_EQ(part.itemIndex, c.itemIndex);
    }
    // The default object: kinds 0, 2, 2, 4, 2; kind 1 and kind 3 apart.
    EXPECT_EQ(preload->Object(Preload_Structure::ObjectKind::Default).items.Count(), 5u);
    EXPECT_EQ(preload->Object(Preload_Structure::ObjectKind::Kind1).items.Count(), 1u);
    EXPECT_EQ(preload->Object(Preload_Structure::ObjectKind::Kind3).items.Count(), 1u);
    // A view distance of 0 gives 0; the second list's 30 gives 900.
    EXPECT_FLOAT_EQ(preload->DistanceValue(), 0.0f);
    EXPECT_FLOAT_EQ(preload->SecondDistanceValue(), 900.0f);
}

TEST_F(PreloadStructureTest, ManyKindZeroPartsNestTheirShapesIntoOneBodyPerChildList) {
    datakit::MapoObjectSpec object;
    object.radius = 10.0f;
    // 70 parts are more than one child list takes. They still form a single core, since the limit
    // splits bodies and not parts.
    for (int i = 0; i < 70; ++i) object.pieces.push_back(Part(0, 0, static_cast<float>(i)));
    map::MapMgr* manager = Load(object);
    const Preload_Structure* preload = Structure(manager);
    ASSERT_NE(preload, nullptr);
    ASSERT_EQ(preload->Parts().Count(), 1u);
    // 70 shapes: a list of 60 and one of 10.
    const map::RigidBody& body = preload->Core()->body;
    ASSERT_EQ(BodyCount(body), 2u);
    // The first list becomes Main and the overflow goes to Extras, in order: 60 and then 70 - 60 =
    // 10.
    EXPECT_EQ(body.Main()->GetShape()->GetChildCount(), 60u);
    EXPECT_EQ(body.Extras()[0]->GetShape()->GetChildCount(), 10u);
    // The extra body must be put into the world as well, or the last ten parts would have no
    // collision there.
    EXPECT_EQ(body.Extras()[0]->GetWorld(), World());
}

TEST_F(PreloadStructureTest, APartNamingAModelWithoutAPositionIsSkippedWithATrace) {
    datakit::MapoObjectSpec object;
    object.radius = 10.0f;
    datakit::MapoPieceSpec lost = Part(2, 1, 0.0f);
    // The part keeps its model name, and its kind 2 with flags 1 would otherwise have earned it a
    // group of its own.
    lost.hasPosition = false;
    object.pieces = {Part(0, 0, 0.0f), lost, Part(2, 1, 3.0f)};
    datakit::TpoWriter params;
    // Shadow casting is on when the class has no params, as the first test shows; this key with 0
    // turns it off.
    params.Add(u"CasterShadow_Enable", datakit::TpoNode::Int(0));
    // The capture has to exist before Load, because the skipped part is traced while the preload
    // is made.
    testsupport::TraceCapture trace;
    map::MapMgr* manager = Load(object, 0, &params);
    const Preload_Structure* preload = Structure(manager);
    ASSERT_NE(preload, nullptr);
    EXPECT_TRUE(trace.Contains("names a model but no position; skipped"));
    // Not counted, no item, no group: the second breakable part is part 1.
    ASSERT_EQ(preload->Parts().Count(), 2u);
    EXPECT_EQ(preload->Object(Preload_Structure::ObjectKind::Default).items.Count(), 2u);
    // Item 0 belongs to the core's part. Had the lost part left a gap in the list, this index
    // would be 2 and the group would point at the wrong item.
    EXPECT_EQ(preload->Parts()[1].itemIndex, 1);
    EXPECT_FALSE(preload->CastsShadow());
    EXPECT_FALSE(preload->Object(Preload_Structure::ObjectKind::Default).Bitmask() & xgs::umbra::Object::kShadowBit);
}

// The tolerance applies to position and rotation alike: 0.0009 stays under 0.001 and counts as the
// identity, while 0.002 in either one needs a wrapper. BuildStructureShape is static and works on
// plain records, so no map is loaded.
TEST(StructureShape, APartTransformWithinAThousandthOfTheIdentityIsNotWrapped) {
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    struct Case {
        const char* name;
        float x;
        float qy;
        bool wrapped;
    } const kCases[] = {
        {"identity", 0.0f, 0.0f, false},
        {"0.0009 off", 0.0009f, 0.0f, false},
        {"0.002 along x", 0.002f, 0.0f, true},
        {"turned 0.002", 0.0f, 0.002f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Preload_Structure::PartShapeRecord record;
        // The record is given a plain pointer; the reference in box, held outside the loop, keeps
        // the shape alive for all cases.
        record.shapes = {box.Get()};
        record.position = {c.x, 0.0f, 0.0f, 0.0f};
        record.rotation = {0.0f, c.qy, 0.0f, 1.0f};
        // Starts as true so that the check below proves the function itself writes false when one
        // list is enough.
        bool nested = true;
        ph::Ref<ph::Shape> list = Preload_Structure::BuildStructureShape({record}, nested);
        ASSERT_TRUE(list);
        EXPECT_FALSE(nested);
        // Even a single shape comes back inside a list, so callers can go through the children in
        // the same way for one part or many.
        ASSERT_EQ(list->GetChildCount(), 1u);
        ph::ChildShapeBuffer buffer;
        const ph::Shape* child = list->GetChild(list->GetChildKey(0), buffer);
        // Without a wrapper the child is the very box passed in, so comparing pointers is enough.
        // A wrapped child is a separate Transform shape.
        EXPECT_EQ(child == box.Get(), !c.wrapped);
        if (c.wrapped) {
            EXPECT_EQ(child->GetType(), ph::ShapeType::Transform);
        }
    }
}

}  // namespace preload_structure_test
