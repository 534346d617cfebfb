// The map's model renderer on the null backend: the rotation list, the
// choice of levels when a render object queues itself, the queue's order
// and the instance records it writes (placement rows, tints, seeds), the
// split of draws that would not fit the dynamic buffer, meshes of kind 1,
// and debris (its build, its drawn flag and its time stamp).
#include "map/loading/MapModelRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "map/loading/MapPreload.h"
#include "map/rendering/RenderDebris.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/os/Os.h"
#include "tests/graphics/model/ModelTestSupport.h"

namespace map_model_renderer_test {

using map::ModelRenderer;
using map::RenderItem;
using map::RenderObject;
using tpk::mt::Quaternion;

constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
// The material's tint differs in all three colour channels and from both white and the blue used
// below, so a record shows which source its tint came from.
constexpr float kOwnTint[4] = {0.5f, 0.6f, 0.7f, 1.0f};
constexpr uint32_t kStride = 64;  // 48 placement bytes, a tint, a seed

// Rotations are shared when the components lie close enough: 0.004 off in all four still matches,
// 0.006 off in a single one does not. The identity gets the marker kNoRotation and takes no slot.
TEST(ModelRendererRotationTest, TheIdentityIsNotStoredAndNearRotationsShareAnEntry) {
    ModelRenderer renderer;
    EXPECT_EQ(renderer.FindOrAddRotation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}), RenderItem::kNoRotation);
    EXPECT_TRUE(renderer.GetEnv().rotations.empty());
    const Quaternion a{0.1f, 0.2f, 0.3f, 0.9f};
    ASSERT_EQ(renderer.FindOrAddRotation(a), 0u);
    struct Case {
        const char* name;
        Quaternion q;
        uint16_t index;
        size_t stored;
    };
    // The cases run in order on one renderer and build on each other. The second adds entry 1, and
    // the third must still find entry 0 although another rotation was the last one used.
    const Case kCases[] = {
        {"0.004 off in all four", {0.104f, 0.204f, 0.304f, 0.904f}, 0, 1},
        {"0.006 off in one", {0.1f, 0.2f, 0.306f, 0.9f}, 1, 2},
        {"the first again, after the cache moved", {0.1f, 0.2f, 0.3f, 0.9f}, 0, 2},
        {"the identity", {0.0f, 0.0f, 0.0f, 1.0f}, RenderItem::kNoRotation, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderer.FindOrAddRotation(c.q), c.index);
        EXPECT_EQ(renderer.GetEnv().rotations.size(), c.stored);
        // Rotations and matrices grow in step, since one index serves both lists.
        EXPECT_EQ(renderer.GetEnv().rotationMatrices.size(), c.stored);
    }
    // An item without rotation has no matrix at all, so whoever uses the result must treat null as
    // the identity.
    EXPECT_EQ(renderer.GetEnv().RotationMatrix(RenderItem::kNoRotation), nullptr);
}

// A render object of one item with levels switching at 0, 100 and 400, each
// level in a group of its own (groups without models: only queued).
struct Levelled {
    RenderObject object;
    // The levels point at these groups, inside the struct itself, so a Levelled must stay where it
    // was built and not be copied.
    map::RenderModelGroup groups[3];
    explicit Levelled(float distance) {
        object.items.Append();
        RenderItem& item = object.items.Back();
        item.distance = distance;
        item.flags = RenderItem::kVisible;
        const float at[3] = {0.0f, 100.0f, 400.0f};
        for (int i = 0; i < 3; ++i) {
            RenderObject::Unit unit;
            unit.switchDistance = at[i];
            unit.group = &groups[i];
            item.levels.Append(unit);
        }
        // The back pointers are set once the levels are in the list, on the stored units. The
        // local unit in the loop above is merely copied in.
        for (auto& unit : object.items[0].levels) unit.item = &object.items[0];
    }
    // The level queued, -1 for none.
    int Queued(const ModelRenderer& renderer) const {
        // A group counts as queued when its stamp equals that of the queue's current pass. The
        // count alone is not enough, as it keeps its old value from an earlier pass.
        for (int i = 0; i < 3; ++i)
            if (groups[i].stamp == renderer.GetEnv().stamp && groups[i].count > 0) return i;
        return -1;
    }
};

TEST(ModelRendererLevelTest, AQueuedItemTakesTheLevelOfItsDistanceUnlessItIsBeyondItsMaximum) {
    struct Case {
        const char* name;
        float maximum;
        float d;
        bool enabled;
        int level;
    };
    // A maximum of 0 means no limit. Both bounds are strict: nothing is queued at distance 0, nor
    // at 100 with a maximum of 100. With switches at 0, 100 and 400, a distance of 150 lies past
    // the second and takes level 1.
    const Case kCases[] = {
        {"at the model", 0.0f, 0.0f, true, -1},
        {"near", 0.0f, 50.0f, true, 0},
        {"past the first switch", 0.0f, 150.0f, true, 1},
        {"past the last switch", 0.0f, 500.0f, true, 2},
        {"at its maximum distance", 100.0f, 100.0f, true, -1},
        {"inside its maximum distance", 100.0f, 50.0f, true, 0},
        {"disabled", 0.0f, 50.0f, false, -1},
    };
    xgl::gs::Context context;
    const xgs::umbra::RenderSetting setting;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ModelRenderer renderer;
        Levelled levelled(c.maximum);
        levelled.object.items[0].SetVisible(c.enabled);
        // Opening the queue starts a pass and must come before Render, because Queued compares the
        // groups with that pass's stamp.
        renderer.Queue().Open();
        renderer.Render(levelled.object, context, xgs::umbra::kPhaseOpaque, setting, c.d);
        EXPECT_EQ(levelled.Queued(renderer), c.level);
    }
}

TEST(ModelRendererLevelTest, TheTranslucentPhaseQueuesNothingAndAUnitIsQueuedOncePerPass) {
    ModelRenderer renderer;
    Levelled levelled(0.0f);
    xgl::gs::Context context;
    const xgs::umbra::RenderSetting setting;
    renderer.Queue().Open();
    renderer.Render(levelled.object, context, xgs::umbra::kPhaseTranslucent, setting, 50.0f);
    EXPECT_EQ(renderer.Queue().Head(), nullptr);
    renderer.Render(levelled.object, context, xgs::umbra::kPhaseOpaque, setting, 50.0f);
    renderer.Render(levelled.object, context, xgs::umbra::kPhaseOpaque, setting, 50.0f);
    ASSERT_EQ(renderer.Queue().Head(), &levelled.groups[0]);
    EXPECT_EQ(levelled.groups[0].count, 1u);
    // Units are chained through their own next pointer. Queueing the same unit twice would have to
    // link it to itself, so the second Render has to leave the list as it is.
    EXPECT_EQ(levelled.groups[0].units->next, nullptr);
    // A new pass forgets the old queue without touching the groups.
    renderer.Queue().Open();
    EXPECT_EQ(renderer.Queue().Head(), nullptr);
    renderer.Render(levelled.object, context, xgs::umbra::kPhaseShadow, setting, 50.0f);
    // The count is still 1 and not 2: the group's stamp is out of date in the new pass, so its
    // first push starts the count afresh.
    EXPECT_EQ(levelled.groups[0].count, 1u);
}

// Where no view is shown the renderer only keeps its books: the level Render
// would choose, the owning preload's drawn stamp in the opaque phase, and
// nothing queued.
TEST(ModelRendererLevelTest, AccountingChoosesRendersLevelsAndStampsThePreloadWithoutQueueing) {
    map::PreloadParam param;
    map::Preload_Base preload(param);
    // The stamp is put 2,000 seconds back in performance-counter ticks, long enough for the
    // preload to count as out of sight unless the case renews it.
    const uint64_t longAgo = pal::os::QueryPerformanceCounter() - 2000 * pal::os::QueryPerformanceFrequency();
    xgl::gs::Context context;
    const xgs::umbra::RenderSetting setting;
    struct Case {
        const char* name;
        xgs::umbra::RenderPhase phase;
        float d;
        bool stamped;
    };
    const Case kCases[] = {{"opaque, near", xgs::umbra::kPhaseOpaque, 50.0f, true},
                           {"opaque, past the last switch", xgs::umbra::kPhaseOpaque, 500.0f, true},
                           {"occluder", xgs::umbra::kPhaseOccluder, 150.0f, false},
                           {"shadow", xgs::umbra::kPhaseShadow, 150.0f, false},
                           {"translucent: nothing chosen", xgs::umbra::kPhaseTranslucent, 150.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Drawing and accounting get a renderer and an object each, so the levels they choose can
        // be compared without one run affecting the other.
        ModelRenderer drawing, accounting;
        Levelled drawn(0.0f), accounted(0.0f);
        accounted.object.ownerPreload = &preload;
        // The old stamp is restored for each case; otherwise the opaque cases would leave the
        // preload freshly stamped for those after them.
        preload.SetDrawnAt(longAgo);
        drawing.Queue().Open();
        accounting.Queue().Open();
        drawing.Render(drawn.object, context, c.phase, setting, c.d);
        accounting.Account(accounted.object, c.phase, c.d);
        EXPECT_EQ(accounted.object.items[0].currentLevel, drawn.object.items[0].currentLevel);
        EXPECT_EQ(accounting.Queue().Head(), nullptr);
        // The opaque phase renews the stamp even past the last switch distance, while depth and
        // shadow choose a level but leave the stamp alone.
        EXPECT_EQ(preload.IsOutOfSightLong(), !c.stamped);
    }
}

// The model renderer with models of the instanced template on the null
// device.
class ModelRendererDrawTest : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        if (HasFatalFailure()) return;
        // The template has to be written before Model() loads anything, since the materials built
        // there refer to it by name.
        WriteTemplate("MAP_LIT", datakit::WriteInstancedLitModelEffect());
    }
    void TearDown() override {
        // The holders keep the loaded models alive, so they are let go before the fixture takes
        // its device down.
        m_holders.clear();
        ModelFixture::TearDown();
    }
    // A box model of the instanced template whose material tint is kOwnTint;
    // `meshes` boxes on its root node.
    tpk::ut::SmartPtr<map::res::Holder> Model(float half, int meshes = 1) {
        datakit::MdbSpec spec = datakit::BoxModelSpec(half, half, half, kGrey);
        spec.materials[0].templateName = u"map_lit";
        spec.materials[0].params.push_back({{kOwnTint[0], kOwnTint[1], kOwnTint[2], kOwnTint[3]}, "change_color", 3});
        spec.materials[0].params.push_back({{}, "interior_random_seed", 2});
        // Counting starts at 1 because the spec already has its first box. The extra ones are
        // small boxes above it on the same node, at y = half + 0.5 for the second.
        for (int i = 1; i < meshes; ++i) {
            const float small[3] = {0.5f, 0.5f, 0.5f};
            const float centre[3] = {0.0f, half + 0.5f * i, 0.0f};
            spec.meshes.push_back(datakit::BoxMeshSpec(0, small, centre, 0));
        }
        tpk::ut::SmartPtr<tpm::res::ModelResource> model = Load(datakit::WriteMdb(spec));
        EXPECT_TRUE(model);
        // A failed load is reported and gives an empty pointer, so tests assert on the result
        // before they use it.
        if (!model) return {};
        tpk::ut::SmartPtr<map::res::Holder> holder(new map::res::Holder_Model(m_archive, model));
        m_holders.push_back(holder);
        return holder;
    }
    // Describes an item moved by x without rotation. The key ends up as the seed of the instance
    // record, and a null tint leaves the material's own colour in force.
    static map::RenderItemDesc At(const tpk::ut::SmartPtr<map::res::Holder>& model, float x, float key = 0.0f,
                                  const map::TintTable::Colour* tint = nullptr) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.m[3][0] = x;
        map::RenderItemDesc desc;
        map::RenderItemDesc::Init(desc, world, model, 0.0f, tint, key);
        return desc;
    }
    // The instance records of the last `count` records written.
    std::vector<uint8_t> LastRecords(uint32_t count) {
        std::vector<uint8_t> bytes;
        xgl::gs::VertexBuffer* buffer = m_context.DynamicVertexBuffer();
        EXPECT_TRUE(Null().ReadContents(buffer->Current()->buffer.Get(), 0, &bytes));
        // The dynamic offset is the end of what has been written so far, so the last records are
        // the count x 64 bytes before it. This holds as long as nothing else is written to the
        // buffer after the draw.
        const uint32_t end = m_context.DynamicVertexOffset();
        if (bytes.size() < end || end < count * kStride) return {};
        return std::vector<uint8_t>(bytes.begin() + (end - count * kStride), bytes.begin() + end);
    }
    static float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
        float value = 0.0f;
        // An offset outside the bytes reads as 0, which lets a short record fail its comparison
        // instead of reading past the vector.
        if (offset + 4 <= bytes.size()) std::memcpy(&value, &bytes[offset], 4);
        return value;
    }
    // Draws what the queue holds in the given phase, which need not be the phase the items were
    // queued with. Shaders are unbound and the log cleared first, so that earlier draws do not
    // show in the result.
    void Draw(ModelRenderer& renderer, int32_t phase) {
        m_context.Unbind(xgl::gs::Context::kUnbindShaders);
        Null().ClearCallLog();
        renderer.Queue().internal_Render(m_context, renderer.GetEnv(), phase, m_setting);
    }

    tpm::res::ResourceArchive m_archive;
    std::vector<tpk::ut::SmartPtr<map::res::Holder>> m_holders;
    xgs::umbra::RenderSetting m_setting;
};

TEST_F(ModelRendererDrawTest, TheQueueDrawsEachModelOnceNewestFirstWithItsUnitsInReversePushOrder) {
    ModelRenderer renderer;
    const auto a = Model(1.0f);
    const auto b = Model(2.0f);
    ASSERT_TRUE(a && b);
    // The offsets used below rest on a record of 64 bytes, so the stride the loaded mesh reports
    // is checked before anything else.
    ASSERT_EQ(static_cast<const tpm::res::ModelResource*>(static_cast<map::res::Holder_Model*>(a.Get())->Model())
                  ->meshes[0]
                  .instanceStride,
              static_cast<int32_t>(kStride));
    const map::TintTable::Colour blue{0.2f, 0.3f, 0.4f, 1.0f};
    map::RenderItemDescList list;
    list.Append(At(a, 1.0f, 11.0f));
    list.Append(At(b, 5.0f, 0.0f, &blue));
    list.Append(At(a, 2.0f, 22.0f));
    RenderObject object;
    ASSERT_TRUE(renderer.BuildRenderObject(object, list, 0.0f, nullptr, nullptr));
    ASSERT_EQ(object.items.Count(), 3u);
    // The blue is the first colour given, so it takes index 0 in the colour list, and the unit
    // stores that index instead of the colour.
    EXPECT_EQ(object.items[1].levels[0].tint, 0u);
    // A tint index beyond the colour list.
    object.items[2].levels[0].tint = 7;
    renderer.Queue().Open();
    renderer.Render(object, m_context, xgs::umbra::kPhaseOpaque, m_setting, 10.0f);
    Draw(renderer, xgs::umbra::kPhaseOpaque);
    // A, B, A pushed: B's group was queued last, so it draws first.
    EXPECT_EQ(Calls("DrawIndexedInstanced("),
              (std::vector<std::string>{"DrawIndexedInstanced(36,1,0,0,0)", "DrawIndexedInstanced(36,2,0,0,0)"}));
    // Three items need two draws, as both A's share a group and go out as two instances of one
    // call.
    EXPECT_EQ(renderer.Queue().DrawCalls(), 2u);
    EXPECT_EQ(renderer.DrawnItems(xgs::umbra::kPhaseOpaque), 3u);
    // A's two records, written last: the unit pushed last first.
    const std::vector<uint8_t> records = LastRecords(2);
    ASSERT_EQ(records.size(), 2u * kStride);
    struct Case {
        const char* name;
        uint32_t record;
        float x;
        float tint[3];
        float seed;
    };
    // The item at x = 2 was pushed after the one at x = 1 and so fills record 0. Its tint index 7
    // lies past the list and gives white, whereas an item without a tint falls back to the
    // material's colour.
    const Case kCases[] = {
        {"second A, tint past the list: white", 0, 2.0f, {1.0f, 1.0f, 1.0f}, 22.0f},
        {"first A, no tint: the material's own", 1, 1.0f, {kOwnTint[0], kOwnTint[1], kOwnTint[2]}, 11.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Three rows of four floats fill bytes 0 to 47, the tint starts at 48 and the seed lies at
        // 60. The rotation's diagonal is found at 0, 20 and 40, and x is the fourth float of the
        // first row, at 12.
        const size_t at = size_t{c.record} * kStride;
        // Rows of the identity rotation with the translation in w.
        EXPECT_FLOAT_EQ(FloatAt(records, at + 0), 1.0f);
        EXPECT_FLOAT_EQ(FloatAt(records, at + 12), c.x);
        EXPECT_FLOAT_EQ(FloatAt(records, at + 20), 1.0f);
        EXPECT_FLOAT_EQ(FloatAt(records, at + 40), 1.0f);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(FloatAt(records, at + 48 + 4 * k), c.tint[k]);
        EXPECT_FLOAT_EQ(FloatAt(records, at + 60), c.seed);
    }
    // B's one record, before A's: its colour from the list.
    const std::vector<uint8_t> all = LastRecords(3);
    // B was drawn first, so its single record lies directly before A's two and is the first of the
    // last three.
    EXPECT_FLOAT_EQ(FloatAt(all, 12), 5.0f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(FloatAt(all, 48 + 4 * k), blue[static_cast<size_t>(k)]);
}

TEST_F(ModelRendererDrawTest, ARotatedPlacementWritesItsRotationsColumnsAsRows) {
    ModelRenderer renderer;
    const auto a = Model(1.0f);
    ASSERT_TRUE(a);
    map::RenderItemDescList list;
    list.Append(At(a, 3.0f));
    // A quarter turn about y: x goes to -z.
    tpk::mt::Matrix turn = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::RotateY(turn, 1.5707964f);
    // The translation is set after RotateY, so x stays 3 whatever that call does to the row.
    turn.m[3][0] = 3.0f;
    list[0].matrix = turn;
    RenderObject object;
    ASSERT_TRUE(renderer.BuildRenderObject(object, list, 0.0f, nullptr, nullptr));
    // The object's build has added the turn to the rotation list; its matrix is prepared here,
    // before the draw that writes it into the record.
    renderer.BuildRotationMatrices();
    ASSERT_NE(object.items[0].rotation, RenderItem::kNoRotation);
    renderer.Queue().Open();
    renderer.Render(object, m_context, xgs::umbra::kPhaseOpaque, m_setting, 10.0f);
    Draw(renderer, xgs::umbra::kPhaseOpaque);
    const std::vector<uint8_t> record = LastRecords(1);
    ASSERT_EQ(record.size(), kStride);
    // Row k of the record starts at byte 16k and holds column k of the world matrix. For k = 0 and
    // r = 2, byte 8 must match m[2][0]. The tolerance allows for the turn having gone through a
    // quaternion.
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(std::to_string(k) + "," + std::to_string(r));
            EXPECT_NEAR(FloatAt(record, 16 * k + 4 * r), turn.m[r][k], 1e-5f);
        }
    EXPECT_FLOAT_EQ(FloatAt(record, 12), 3.0f);
}

TEST_F(ModelRendererDrawTest, PhasesDrawOnlyModelsWithTheirBitAndMeshesOfKindOneNever) {
    ModelRenderer renderer;
    const auto a = Model(1.0f);
    ASSERT_TRUE(a);
    map::RenderItemDescList list;
    list.Append(At(a, 1.0f));
    RenderObject object;
    ASSERT_TRUE(renderer.BuildRenderObject(object, list, 0.0f, nullptr, nullptr));
    struct Case {
        const char* name;
        int32_t phase;
        size_t draws;
    };
    // An opaque model: phases 0, 1 and 3, not the translucent one.
    const Case kCases[] = {{"depth", 0, 1}, {"opaque", 1, 1}, {"translucent", 2, 0}, {"shadow", 3, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        renderer.Queue().Open();
        // The item is queued as opaque in every round and just the phase of the draw changes, so a
        // missing draw is the doing of the draw's own phase test and not of Render.
        renderer.Render(object, m_context, xgs::umbra::kPhaseOpaque, m_setting, 10.0f);
        Draw(renderer, c.phase);
        EXPECT_EQ(Calls("DrawIndexedInstanced(").size(), c.draws);
    }
    auto* holder = static_cast<map::res::Holder_Model*>(a.Get());
    // The kind is changed in the loaded model itself and stays changed, which is why this comes
    // after the phase cases that need the mesh to draw.
    const_cast<tpm::res::ModelResource*>(holder->Model())->meshes[0].kind = 1;
    renderer.Queue().Open();
    renderer.Render(object, m_context, xgs::umbra::kPhaseOpaque, m_setting, 10.0f);
    Draw(renderer, xgs::umbra::kPhaseOpaque);
    EXPECT_TRUE(Calls("DrawIndexedInstanced(").empty());
}

TEST_F(ModelRendererDrawTest, InstancesBeyondTheDynamicBufferAreDrawnInChunksThatAddUp) {
    ModelRenderer renderer;
    const auto a = Model(1.0f);
    ASSERT_TRUE(a);
    const int32_t index = renderer.FindOrAddModelGroup(a);
    map::RenderModelGroup* group = renderer.Group(index);
    ASSERT_NE(group, nullptr);
    auto* holder = static_cast<map::res::Holder_Model*>(a.Get());
    ASSERT_EQ(renderer.FindMesh(*group, &holder->Model()->meshes[0]), 0);
    // The buffer's size in bytes divided by the 64-byte record is the most instances one draw can
    // take.
    const uint32_t perDraw = m_context.DynamicVertexBuffer()->Current()->byteWidth / kStride;
    ASSERT_GT(perDraw, 1u);
    // One unit more than three full buffers needs a fourth draw. If a buffer held 1,000 records,
    // 3,001 units would make at least four chunks.
    const uint32_t total = 3 * perDraw + 1;
    const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // The vector gets its full size at once because the queue links the units by address; growing
    // it while pushing would move units that are already linked.
    std::vector<map::RenderUnit_Dynamic> units(total);
    renderer.Queue().Open();
    for (map::RenderUnit_Dynamic& unit : units) {
        unit.group = group;
        unit.world = &world;
        unit.mesh = 0;
        renderer.Queue().Push(*group, group->meshGroups[0], unit);
    }
    Draw(renderer, xgs::umbra::kPhaseOpaque);
    const std::vector<std::string> draws = Calls("DrawIndexedInstanced(");
    ASSERT_EQ(draws.size(), 4u) << ::testing::PrintToString(draws);
    uint32_t sum = 0;
    for (const std::string& line : draws) {
        unsigned count = 0, instances = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "DrawIndexedInstanced(%u,%u", &count, &instances), 2);
        // No chunk may exceed the buffer, and together they must reach the total, so neither lost
        // nor repeated instances go unnoticed in the sum.
        EXPECT_LE(instances, perDraw);
        sum += instances;
    }
    EXPECT_EQ(sum, total);
}

TEST_F(ModelRendererDrawTest, DebrisOfOneMeshOrOfAllMeshesAndItsDrawnFlag) {
    ModelRenderer renderer;
    const auto a = Model(1.0f, 2);
    ASSERT_TRUE(a);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.m[3][1] = 10.0f;
    map::RenderItemDesc desc;
    tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
    placement.m[3][0] = 4.0f;
    map::RenderItemDesc::Init(desc, placement, a, 0.0f, nullptr, 0.0f);
    // Without a single mesh: one unit per mesh; the root node's box.
    map::RenderDebris whole;
    ASSERT_TRUE(whole.Build(renderer, nullptr, world, desc, false));
    // With no mesh named, the two boxes of the model give one unit each, in mesh order, so unit 1
    // draws mesh 1.
    EXPECT_EQ(whole.UnitCount(), 2u);
    EXPECT_EQ(whole.Unit(1).mesh, 1);
    // The centre comes from the placement in the description, at x = 4, not from the separate
    // world matrix, whose x is 0.
    EXPECT_FLOAT_EQ(whole.Centre()[0], 4.0f);
    EXPECT_FLOAT_EQ(whole.HalfExtents()[0], 1.0f);
    EXPECT_EQ(whole.Bitmask(), xgs::umbra::Object::kOpaqueBit);
    // This is the largest finite float, so distance does not cull the debris.
    EXPECT_EQ(whole.CullDistanceSquared(), 3.4028235e38f);
    // A single mesh: one unit.
    desc.meshGroup = 1;
    map::RenderDebris piece;
    ASSERT_TRUE(piece.Build(renderer, nullptr, world, desc, false));
    ASSERT_EQ(piece.UnitCount(), 1u);
    // Asking for one mesh leaves a single unit at index 0, but it keeps the model's mesh number 1.
    EXPECT_EQ(piece.Unit(0).mesh, 1);
    // The box keeps the world matrix that was passed to Build, here with y = 10, apart from the
    // placement in the description.
    EXPECT_EQ(piece.BoxMatrix().m[3][1], 10.0f);

    // Drawn only in the main pass: the flag stays clear; in a depth view
    // after it, it is set.
    renderer.Queue().Open();
    // Render queues the unit and sets the flags, and the draw itself follows in Draw. The flag is
    // therefore checked right after Render, before anything is drawn.
    piece.Render(m_context, xgs::umbra::kPhaseOpaque, m_setting);
    EXPECT_EQ(piece.Flags() & map::RenderDebris::kDrawn, 0u);
    Draw(renderer, xgs::umbra::kPhaseOpaque);
    EXPECT_EQ(Calls("DrawIndexedInstanced(").size(), 1u);
    renderer.Queue().Open();
    piece.Render(m_context, xgs::umbra::kPhaseShadow, m_setting);
    EXPECT_EQ(piece.Flags() & map::RenderDebris::kDrawn, map::RenderDebris::kDrawn);
    // The translucent pass is not one of the debris's.
    piece.SetLastDrawn(0);
    piece.Render(m_context, xgs::umbra::kPhaseTranslucent, m_setting);
    // The stamp was set to 0 and the translucent pass did not renew it, so the piece counts as
    // unseen. The occluder pass below does renew it.
    EXPECT_TRUE(piece.NotSeenFor(1.0f));
    piece.Render(m_context, xgs::umbra::kPhaseOccluder, m_setting);
    EXPECT_FALSE(piece.NotSeenFor(60.0f));
    // The world matrix's rows, translation included, go to the stream.
    const tpk::mt::Matrix moved = [&] {
        tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
        m.m[3][2] = -6.0f;
        return m;
    }();
    // A matrix set after Build must reach the existing unit, which is read directly below without
    // another build.
    piece.SetMatrix(moved);
    // Twelve floats are the 48 placement bytes of a record, so WriteInstance may fill no more than
    // the three rows. Float 11 is the fourth of the third row, where the z translation goes.
    float rows[12];
    piece.Unit(0).WriteInstance(renderer.GetEnv(), rows);
    EXPECT_FLOAT_EQ(rows[11], -6.0f);
    EXPECT_FLOAT_EQ(rows[10], 1.0f);
}

}  // namespace map_model_renderer_test
