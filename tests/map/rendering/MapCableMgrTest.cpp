// Cables: the cable section's checks, the kinds read from their ".erb"
// files (a skipped kind keeps its slot), the wires probed between two posts
// of the physics world (as many as the smaller kind has), their ten-segment
// sag, their disappearance once a post is gone, and the build that
// registers nothing when every connection fails.
#include "map/rendering/MapCableMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/System.h"
#include "graphics/render/Context.h"
#include "map/loading/MapMgr.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace map_cable_mgr_test {

namespace ph = pal::physics;
using datakit::TpoNode;
using map::MapCableMgr;

// A scene object that stands for a map object the wires hang on.
class Post : public xgs::game::SceneObject {
public:
    explicit Post(InitParamBase& param) : SceneObject(param) {}
};

// The length of offsets sets how many wires a kind has, one per entry: three for "b" and two for
// "c" in SetUp. The wire counts checked further down follow from this.
std::vector<uint8_t> Kind(const char16_t* texture, float width, std::vector<float> offsets) {
    return datakit::WriteCableKind(texture, width, offsets);
}

// The cable section of a placement file with these points, pairs and names.
std::vector<uint8_t> Section(const std::vector<datakit::MapbCablePointSpec>& points,
                             const std::vector<std::array<uint16_t, 2>>& pairs, const std::vector<std::u16string>& names) {
    return datakit::WriteCableSection(points, pairs, names);
}

// Fixture that joins the map rig with an archive of cable kinds and fixed physics posts. Tests
// hand m_resources and World() to the code under test, and AddPost supplies the bodies that a
// wire's ends can find.
class MapCableMgrTest : public maptest::MapDeviceRig {
protected:
    void SetUp() override {
        MapDeviceRig::SetUp();
        // A fatal assertion in the base SetUp leaves that function but not this one, so its
        // outcome is tested before anything is built on a half-made rig.
        if (HasFatalFailure()) return;
        m_umbra = xgs::umbra::System::CreateInstance();
        Manager();
        datakit::MarcSpec mac;
        // "a" has no file; "b" three wires, "c" two; "d" is no parameter file.
        mac.entries.push_back(datakit::MarcEntry(u"b.erb", Kind(u"wire_b", 0.2f, {-1.0f, 0.0f, 1.0f})));
        mac.entries.push_back(datakit::MarcEntry(u"c.erb", Kind(u"wire_c", 0.1f, {-0.5f, 0.5f})));
        // This entry and the empty one below are both present in the archive, unlike "a", yet
        // neither may yield a kind. They cover a file that is found but holds no usable
        // parameters.
        mac.entries.push_back(datakit::MarcEntry(u"d.erb", std::vector<uint8_t>(64, 0x5A)));
        mac.entries.push_back(datakit::MarcEntry(u"e.erb", std::vector<uint8_t>()));
        ASSERT_TRUE(WriteFile("Map/Kinds.mac", datakit::WriteMarc(mac)));
        datakit::DdsSpec dds;
        ASSERT_TRUE(WriteFile("Map/Kinds.rab",
                              datakit::WriteModelArchive({{u"wire_b.dds", u"Texture", datakit::WriteDds(dds)},
                                                          {u"wire_c.dds", u"Texture", datakit::WriteDds(dds)}})));
        ASSERT_TRUE(m_resources.Load(u"APP:/MAP/KINDS.MAC", u"APP:/MAP/KINDS.RAB", false));
        m_box = ph::CreateBoxShape({0.3f, 3.0f, 0.3f, 0.0f});
    }
    // The bodies leave the world first, while it still exists, then the references are dropped,
    // and the map, the visibility system and the rig go in that order. SetUp made them the other
    // way round.
    void TearDown() override {
        for (auto& body : m_bodies)
            if (body->GetWorld()) World()->RemoveEntity(body.Get());
        m_bodies.clear();
        TearDownMap();
        xgs::umbra::System::DestroyInstance();
        MapDeviceRig::TearDown();
    }
    // A fixed post of the world at (x, 3, z), owned by a new scene object.
    Post* AddPost(float x, float z) {
        xgs::game::SceneObject::InitParamBase record;
        Post* post = m_system->CreateTyped<Post>(record);
        ph::RigidBodyInfo info;
        info.m_shape = m_box.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_position[0] = x;
        info.m_position[1] = 3.0f;
        info.m_position[2] = z;
        ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
        // The owner property is a plain 64-bit integer holding the post's address. It ties the
        // body to its scene object without keeping a reference, so removing the post does not by
        // itself take the body out of the world.
        body->SetProperty(xgs::havok::kPropertyOwner, reinterpret_cast<uint64_t>(post));
        World()->AddEntity(body.Get());
        // The reference kept here lets TearDown find the body again and remove it if it is still
        // in a world.
        m_bodies.push_back(body);
        return post;
    }
    // Returns null unless the manager has exactly one block, so a caller's null check also catches
    // surplus blocks. The cast relies on the block being a CableBlock, and the pointer is borrowed
    // from the manager, which must outlive its use.
    const MapCableMgr::CableBlock* OnlyBlock(const MapCableMgr& cables) {
        if (cables.Blocks().size() != 1) return nullptr;
        return static_cast<const MapCableMgr::CableBlock*>(cables.Blocks()[0].Get());
    }

    xgs::umbra::System* m_umbra = nullptr;
    map::MapResources m_resources;
    ph::Ref<ph::Shape> m_box;
    std::vector<ph::Ref<ph::RigidBody>> m_bodies;
};

TEST_F(MapCableMgrTest, ASkippedKindKeepsItsSlotSoLaterKindsKeepTheirNames) {
    // The capture has to exist before LoadKinds runs, because the message about the bad file is
    // emitted during loading.
    testsupport::TraceCapture trace;
    const std::vector<uint8_t> section = Section({}, {}, {u"a", u"b.erb", u"c.x.y", u"d", u"e"});
    map::CableSection view;
    ASSERT_TRUE(view.Open(section.data(), section.size()));
    MapCableMgr cables(nullptr);
    cables.LoadKinds(&m_resources, view);
    // Five names give five slots although four of them end up null. If failed kinds were dropped,
    // "b" would move from index 1 to 0 and the kind numbers stored in the cable points would pick
    // the wrong wires.
    ASSERT_EQ(cables.Kinds().size(), 5u);
    EXPECT_EQ(cables.KindAt(0), nullptr) << "no a.erb";
    ASSERT_NE(cables.KindAt(1), nullptr);
    // Pointers are compared, so the kind must refer to the very texture resource the archive store
    // hands out and not to an equal copy.
    EXPECT_EQ(cables.KindAt(1)->texture.Get(), m_resources.Store().GetResource(u"wire_b.dds", u"dds").Get());
    EXPECT_FLOAT_EQ(cables.KindAt(1)->width, 0.2f);
    EXPECT_EQ(cables.KindAt(1)->offsets, (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(cables.KindAt(2), nullptr) << "\"c.x.y\" looks for c.x.erb";
    EXPECT_EQ(cables.KindAt(3), nullptr);
    EXPECT_TRUE(trace.Contains("invalid TPO data : "));
    EXPECT_EQ(cables.KindAt(4), nullptr) << "an empty e.erb";
    // An index one past the last slot gives null just as a skipped kind does, so callers of KindAt
    // need a single check for both.
    EXPECT_EQ(cables.KindAt(5), nullptr);
}

TEST_F(MapCableMgrTest, TheSectionsTablesMustLieInsideIt) {
    const std::vector<uint8_t> good = Section({{{0.0f, 0.0f, 0.0f}, 0}}, {{0, 0}}, {u"b"});
    struct Case {
        const char* name;
        size_t word;      // header word to change
        uint32_t value;
        const char* trace;
    };
    // Each case damages one header word of an otherwise good section and names the table that the
    // trace must blame. Read as a signed 32-bit number, 0xFFFFFFF0 is -16, which makes it the
    // negative offset of the last case.
    const Case kCases[] = {
        {"points past the end", 1, 1000, "cable points"},
        {"connections past the end", 3, 0x40000000, "cable connections"},
        {"names at a negative offset", 4, 0xFFFFFFF0u, "cable kind names"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        // The header is addressed in 32-bit words, so word 3 is overwritten at byte 12. A fresh
        // copy of the good bytes is taken in each round, which keeps the damage of one case out of
        // the next.
        std::memcpy(bytes.data() + 4 * c.word, &c.value, 4);
        testsupport::TraceCapture trace;
        map::CableSection view;
        EXPECT_FALSE(view.Open(bytes.data(), bytes.size()));
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    map::CableSection view;
    // The bytes are intact here and just the stated length is short, so Open has to judge by the
    // size it is given.
    EXPECT_FALSE(view.Open(good.data(), 20));
    ASSERT_TRUE(view.Open(good.data(), good.size()));
    std::u16string name;
    EXPECT_TRUE(view.Name(0, name));
    EXPECT_EQ(name, u"b");
    // A name whose end lies past the section is not read.
    map::CableSection cut;
    // Two bytes are one UTF-16 unit, enough to cut off the end of the name. Open still succeeds
    // because it checks the tables, while the extent of a string is checked when Name reads it.
    ASSERT_TRUE(cut.Open(good.data(), good.size() - 2));
    EXPECT_FALSE(cut.Name(0, name));
}

TEST_F(MapCableMgrTest, AWireSagsHalfAUnitAtMidSpanInExactlyTenSegments) {
    // Two spans ten times apart must give the same half-unit sag, which shows that the drop does
    // not grow with the length of the wire.
    for (float span : {10.0f, 100.0f}) {
        SCOPED_TRACE(span);
        const float s[4] = {1.0f, 6.0f, 2.0f, 1.0f};
        const float e[4] = {1.0f + span, 8.0f, 2.0f, 1.0f};
        map::MapLinePoint points[2 * MapCableMgr::kWireSegments + 2];
        // Filling the array with 0xFF marks points that were not written. The array has two points
        // more than the ten segments need, so a write past the twentieth would show.
        std::memset(points, 0xFF, sizeof(points));
        MapCableMgr::WirePoints(s, e, 0.3f, points);
        // Segment 5 starts at mid-span, half a unit below the straight line.
        EXPECT_NEAR(points[10].position[0], 1.0f + 0.5f * span, 1e-3f * span);
        EXPECT_NEAR(points[10].position[1], 7.0f - 0.5f, 1e-4f);
        EXPECT_NEAR(points[0].position[1], 6.0f, 1e-6f);
        EXPECT_NEAR(points[19].position[0], 1.0f + span, 1e-3f * span);
        EXPECT_NEAR(points[19].position[1], 8.0f, 1e-4f);
        // Segment k owns points 2k and 2k + 1. Its v is k / 10 at both ends, so segment 3 carries
        // 0.3 twice and v steps from one segment to the next instead of running along it.
        for (uint32_t k = 0; k < MapCableMgr::kWireSegments; ++k) {
            EXPECT_NEAR(points[2 * k].v, 0.1f * static_cast<float>(k), 1e-5f);
            EXPECT_EQ(points[2 * k].v, points[2 * k + 1].v) << "both ends of a segment carry its start";
            EXPECT_FLOAT_EQ(points[2 * k].halfWidth, 0.3f);
            EXPECT_FLOAT_EQ(points[2 * k].pad0, 1.0f);
        }
        // Nothing past the ten segments.
        uint32_t untouched = 0xFFFFFFFFu;
        // The bytes are compared because a float with all bits set is a NaN, which is unequal even
        // to itself.
        EXPECT_EQ(std::memcmp(&points[20], &untouched, 4), 0);
    }
}

TEST_F(MapCableMgrTest, WiresHangBetweenTwoPostsAndGoForGoodWhenOneIsGone) {
    AddPost(0.0f, 0.0f);
    Post* far = AddPost(10.0f, 0.0f);
    // Kinds: b three wires at the start, c two at the end.
    const std::vector<uint8_t> section =
        Section({{{0.0f, 5.0f, 0.0f}, 1}, {{10.0f, 5.0f, 0.0f}, 2}}, {{0, 1}}, {u"a", u"b", u"c"});
    MapCableMgr cables(nullptr);
    const size_t before = Manager()->commandQueue.Size();
    map::MapMgr::BuildCableBlocks(&cables, &m_resources, section.data(), section.size(), World());
    EXPECT_TRUE(World()->GetPhantoms().empty()) << "the probe is taken out again";
    const MapCableMgr::CableBlock* block = OnlyBlock(cables);
    ASSERT_NE(block, nullptr);
    // Kind "b" offers three wires and kind "c" two, so the smaller count wins and the third wire
    // of "b" is left out. Two wires with two ends each make the four points checked next.
    ASSERT_EQ(block->Wires().size(), 2u);
    ASSERT_EQ(block->Points().size(), 4u);
    for (const auto& wire : block->Wires()) {
        EXPECT_EQ(wire.alive, 1);
        EXPECT_LT(block->Points()[wire.start].position[0], 1.0f) << "starts at the first post";
        EXPECT_GT(block->Points()[wire.end].position[0], 9.0f) << "ends at the second";
        EXPECT_FLOAT_EQ(block->Points()[wire.end].position[3], 1.0f);
    }
    // Slot 0 belongs to "a", which has no file, so kind 1 is "b" and kind 2 is "c". The first
    // wire's two ends lie next to each other in the point table, each with the kind of its own
    // connection point.
    EXPECT_EQ(block->Points()[0].kind, 1u);
    EXPECT_EQ(block->Points()[1].kind, 2u);
    // A create and a shadow-caster request.
    EXPECT_EQ(Manager()->commandQueue.Size() - before, 96u + 32u);
    Manager()->OnWorldStepBegin();
    EXPECT_NE(block->Library(), nullptr);
    EXPECT_TRUE(block->Bitmask() & xgs::umbra::Object::kShadowBit);

    // OnlyBlock hands out a const pointer, but Render changes the block: it records how many wires
    // it drew and clears the alive flag of lost ones.
    auto* drawn = const_cast<MapCableMgr::CableBlock*>(block);
    xgl::gs::Context context;
    xgs::umbra::RenderSetting setting;
    drawn->Render(context, xgs::umbra::kPhaseOpaque, setting);
    EXPECT_EQ(drawn->LastDrawnWires(), 2u);
    far->Remove();
    // Removing the post does not touch the wires. Their alive flag is still 1 after this and after
    // the two passes below, and the loss is noticed when a pass that draws cables next looks at
    // them.
    m_system->ProcessRemovals();
    // The depth pass and the translucent pass draw no cables and look at none.
    drawn->Render(context, xgs::umbra::kPhaseOccluder, setting);
    drawn->Render(context, xgs::umbra::kPhaseTranslucent, setting);
    EXPECT_EQ(block->Wires()[0].alive, 1);
    drawn->Render(context, xgs::umbra::kPhaseShadow, setting);
    EXPECT_EQ(drawn->LastDrawnWires(), 0u);
    // Both wires hang on the removed post, so one shadow pass retires the two of them. The opaque
    // pass that follows must then draw none.
    EXPECT_EQ(block->Wires()[0].alive, 0);
    EXPECT_EQ(block->Wires()[1].alive, 0);
    drawn->Render(context, xgs::umbra::kPhaseOpaque, setting);
    EXPECT_EQ(drawn->LastDrawnWires(), 0u);
}

TEST_F(MapCableMgrTest, ABlockWhoseConnectionsAllFailRegistersNothing) {
    // Just one post stands in the world, at the origin, so a point at x = 30 or beyond finds no
    // body to hang on.
    AddPost(0.0f, 0.0f);
    struct Case {
        const char* name;
        std::vector<datakit::MapbCablePointSpec> points;
        std::vector<std::array<uint16_t, 2>> pairs;
        const char* trace;
    };
    // The third case puts both ends near the post, so the kind number 9 in a list of two is what
    // makes it fail. In the last one, the pair refers to point 3 while the table has a single
    // point.
    const Case kCases[] = {
        {"an end in the air", {{{0.0f, 5.0f, 0.0f}, 1}, {{30.0f, 5.0f, 0.0f}, 1}}, {{0, 1}}, nullptr},
        {"both ends in the air", {{{50.0f, 5.0f, 0.0f}, 1}, {{60.0f, 5.0f, 0.0f}, 1}}, {{0, 1}}, nullptr},
        {"a kind past the list", {{{0.0f, 5.0f, 0.0f}, 9}, {{0.0f, 5.0f, 0.5f}, 1}}, {{0, 1}}, nullptr},
        {"a point past the table", {{{0.0f, 5.0f, 0.0f}, 1}}, {{0, 3}}, "names points 0 and 3 of 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        const std::vector<uint8_t> section = Section(c.points, c.pairs, {u"a", u"b"});
        MapCableMgr cables(nullptr);
        const size_t before = Manager()->commandQueue.Size();
        map::MapMgr::BuildCableBlocks(&cables, &m_resources, section.data(), section.size(), World());
        EXPECT_TRUE(cables.Blocks().empty());
        // An unchanged queue size shows that a block without wires leaves no create request
        // behind, which an empty block list alone would not prove.
        EXPECT_EQ(Manager()->commandQueue.Size(), before);
        // A null trace means that the case makes no claim about messages, not that silence is
        // required.
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
}

}  // namespace map_cable_mgr_test

namespace map_cable_mgr_test {

TEST_F(MapCableMgrTest, WithoutCablesTheProbeStillComesAndGoes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> section;  // empty: none (offset 0)
    };
    // The first case passes a null pointer with size 0, the second a valid section with a point
    // but no pair. Both must end without blocks, though the second still opens its section.
    const Case kCases[] = {{"no cable data", {}}, {"no pairs", Section({{{0.0f, 5.0f, 0.0f}, 1}}, {}, {u"a", u"b"})}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MapCableMgr cables(nullptr);
        map::MapMgr::BuildCableBlocks(&cables, &m_resources, c.section.empty() ? nullptr : c.section.data(),
                                      c.section.size(), World());
        EXPECT_TRUE(World()->GetPhantoms().empty());
        EXPECT_TRUE(cables.Blocks().empty());
        EXPECT_FALSE(cables.HasGrid()) << "registration was closed";
        // The section stays readable on the manager after the build: one point where data was
        // given, none where the pointer was null.
        EXPECT_EQ(cables.Section().PointCount(), c.section.empty() ? 0u : 1u);
    }
    // Without a cable manager the probe comes and goes all the same.
    map::MapMgr::BuildCableBlocks(nullptr, &m_resources, nullptr, 0, World());
    EXPECT_TRUE(World()->GetPhantoms().empty());
}

}  // namespace map_cable_mgr_test
