// The two expansion shaders on the OpenGL backend: the vertices they
// generate for a few leaf and billboard instances, read back from the
// output buffer, equal a reference on the CPU of the same rule over the
// same tables (leaves placed by the shape table from the kind's leaf
// record, spread, raised, swayed, turned with the tree, sized by the block
// plus the boost, atlas cells; billboards standing on the foot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/math/Quaternion.h"
#include "map/rendering/LeafRenderer.h"
#include "map/rendering/TreeRenderers.h"
#include "map/resource/MapResourceHolders.h"
#include "map/resource/MapVariationTables.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/map/rendering/LeafBlockFixture.h"

namespace map_leaf_renderer_gl_test {

using map::LeafInstance;
using map::LeafRenderer;
using map::LeafVertex;

// Runs the expansion shaders through LeafRenderer on an offscreen OpenGL device and compares the
// vertices they write with expected ones. For leaves, the test uploads blocks, colours and tables,
// adds instances, draws phase 0, and then passes the same instances with the record's own time and
// wind to ReferenceLeaves. That function restates the shader's rule, so a change to one needs the
// same change in the other. Billboards are simple enough for the expected values to be written out
// in the test.
struct V3 {
    float x, y, z;
};
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector would divide by zero. The callers avoid it: the normal is tested for length first,
// and the up vector has a y of 1.
V3 Normalize(V3 a) { return Scale(a, 1.0f / Length(a)); }
// Turns v by a unit quaternion with its scalar part in q[3], as v + 2u x (u x v + q[3]v). The half
// turn (0,1,0,0) takes (1,0,0) to (-1,0,0).
V3 Rotate(const float (&q)[4], V3 v) {
    const V3 u{q[0], q[1], q[2]};
    return Add(v, Scale(Cross(u, Add(Cross(u, v), Scale(v, q[3]))), 2.0f));
}
// The % operator keeps the sign of a, so a negative remainder is lifted by n: -7 with n = 5 gives
// -2 and then 3. n must not be zero.
uint32_t PosMod(int64_t a, uint32_t n) {
    const int64_t r = a % n;
    return static_cast<uint32_t>(r < 0 ? r + n : r);
}

// The leaf rule of the expansion shader, for one instance.
void ReferenceLeaves(const LeafInstance& in, const map::LeafParams& block, const float (&colour)[4], uint32_t cells,
                     const map::MapVariationTables& tables, float time, float wind, std::vector<LeafVertex>& out) {
    map::TreeRecord view;
    view.leafParams = block;
    // Clamped because it indexes the four points of a shape row.
    const uint32_t t = static_cast<uint32_t>(std::clamp(view.Int(map::TreeRecord::kShapeVector), 0, 3));
    const auto& shapes = tables.Shapes();
    const auto& leaves = tables.Angles();
    // The leaf record supplies the first shape row; leaf i then takes row start + i, wrapping at
    // the end of the table.
    const int32_t start = leaves[PosMod(view.Int(map::TreeRecord::kLeafTable), leaves.size())].random;
    // The side of the largest square atlas, up to 4 by 4, that the cell count fills: 4 cells give
    // 2, and 12 would give 3.
    const uint32_t side = cells >= 16 ? 4 : cells >= 9 ? 3 : cells >= 4 ? 2 : 1;
    const float u = view.Float(map::TreeRecord::kSpreadU), w = view.Float(map::TreeRecord::kSpreadW),
                a = view.Float(map::TreeRecord::kOffsetA);
    const V3 pos{in.position[0], in.position[1], in.position[2]};
    const float boost = in.sizeBoost;
    for (uint32_t i = 0; i < in.leafCount; ++i) {
        const map::MapShapePoint& point = shapes[PosMod(int64_t{start} + i, shapes.size())].points[t];
        const V3 d{point.point[0], point.point[1], point.point[2]};
        const V3 n{point.unit[0], point.unit[1], point.unit[2]};
        // The four sizes lie 16 bytes apart and repeat every fourth leaf, so leaf 5 uses the
        // second size.
        const float size = view.Float((i & 3u) * 16) + boost;
        // The boost that enlarges a leaf also draws the crown in: spreads of 2 and 3 with a boost
        // of 0.25 become 1.75 and 2.85.
        V3 local{d.x * (u - boost), d.y * (w - 0.6f * boost) + a, d.z * (u - boost)};
        // The sway grows with height and is zero at or below the foot. It is applied before the
        // rotation, so its direction turns with the tree.
        local.x += std::sin(time * 2.0f + pos.x * 0.1f + pos.z * 0.1f + static_cast<float>(i)) * wind * 0.05f *
                   std::max(local.y, 0.0f);
        const V3 centre = Add(pos, Rotate(in.rotation, local));
        const float yaw = static_cast<float>(i) * 2.3999632f;
        const V3 right = Rotate(in.rotation, {std::cos(yaw), 0.0f, std::sin(yaw)});
        // Perpendicular to right at any yaw, and leaning 45 degrees, since its level and upright
        // parts are equally long.
        const V3 up = Rotate(in.rotation, Normalize({-std::sin(yaw), 1.0f, std::cos(yaw)}));
        const V3 normal = Rotate(in.rotation, Length(n) > 1e-6f ? Normalize(n) : V3{0.0f, 1.0f, 0.0f});
        const uint32_t cell = i % (side * side);
        // Bit 0 of c selects right over left and bit 1 top over bottom, so corner 3 is the upper
        // right.
        for (uint32_t c = 0; c < 4; ++c) {
            const float cx = (c & 1u) ? 1.0f : -1.0f, cy = (c & 2u) ? 1.0f : -1.0f;
            const V3 p = Add(centre, Scale(Add(Scale(right, cx), Scale(up, cy)), size * 0.5f));
            LeafVertex v{};
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            std::copy(colour, colour + 4, v.color);
            v.normal[0] = normal.x;
            v.normal[1] = normal.y;
            v.normal[2] = normal.z;
            // Texture coordinates count in cells and v runs downwards: cell 3 of a 2 by 2 atlas
            // has its upper right corner at (2, 1).
            v.uv[0] = static_cast<float>(cell % side) + (cx > 0.0f ? 1.0f : 0.0f);
            v.uv[1] = static_cast<float>(cell / side) + (cy > 0.0f ? 0.0f : 1.0f);
            v.size = size;
            v.leaf = static_cast<float>(i);
            out[(in.firstLeaf + i) * 4 + c] = v;
        }
    }
}

void ExpectVertex(const LeafVertex& got, const LeafVertex& want) {
    const float* g = &got.position[0];
    const float* e = &want.position[0];
    // Treats the vertex as 20 consecutive floats, including those the reference leaves at zero.
    // The tolerance is 0.0002 up to a size of 1 and relative above it, so 0.06 at 300.
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(g[k], e[k], 2e-4f * std::max(1.0f, std::fabs(e[k]))) << "float " << k;
}

class LeafRendererGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        m_tables.Generate();
    }
    void TearDown() override {
        // gtest calls TearDown after a skipped SetUp too, when there is no started device to wait
        // for.
        if (IsSkipped()) return;
        m_leaves.reset();
        Dev().WaitIdle();
        DeviceOn::TearDown();
    }
    std::vector<LeafVertex> Output(const xgl::gs::StructuredBuffer& buffer, uint32_t vertices) {
        std::vector<LeafVertex> out(vertices);
        OnRenderThread([&](xgl::gs::Context& context) {
            const std::vector<uint8_t> bytes =
                ReadBack(context, buffer.Current()->buffer.Get(), vertices * sizeof(LeafVertex), 1);
            std::memcpy(out.data(), bytes.data(), bytes.size());
        });
        return out;
    }

    map::MapVariationTables m_tables;
    std::unique_ptr<LeafRenderer> m_leaves;
    xgs::umbra::RenderSetting m_setting;
};

using leaftest::Block;

TEST_F(LeafRendererGlTest, TheGeneratedLeavesEqualTheReferenceOfTheShadersRule) {
    m_leaves = std::make_unique<LeafRenderer>(nullptr, nullptr);
    ASSERT_TRUE(m_leaves->Leaves().HasShader());
    // The second block has the leaf table index -7 to exercise the wrapping of negative indices.
    const map::LeafParams blocks[2] = {Block(6, 1, 5, 2.0f, 3.0f, 4.0f, {0.5f, 1.0f, 1.5f, 2.0f}),
                                       Block(5, 3, -7, 1.5f, 2.5f, 1.0f, {1.0f, 1.0f, 0.75f, 0.5f})};
    const float colours[2][4] = {{0.2f, 0.6f, 0.1f, 1.0f}, {0.5f, 0.4f, 0.1f, 0.8f}};
    for (uint32_t i = 0; i < 2; ++i) {
        // Different ids keep the blocks apart, so block i gets index i and a tree's kind can serve
        // as both its parameter and colour index.
        m_leaves->AddLeafParams(blocks[i], 100 + i);
        m_leaves->AddLeafColour(colours[i]);
    }
    m_leaves->Upload(&m_tables);
    const auto texture = tpk::ut::MakeShared<map::res::Holder_Texture>(tpm::res::ResourceArchive(),
                                                                       tpk::ut::SmartPtr<tpm::res::ResourceBase>());
    const int32_t record = m_leaves->AddLeafTexture(texture, 4);
    struct Tree {
        uint32_t kind, leaves;
        float position[3];
        float boost, yaw;
    };
    // The leaf counts 6, 3 and 4 make the instances start at leaves 0, 6 and 9. The second tree
    // shows that the instance's count decides, not the 5 in its block.
    const Tree kTrees[] = {{0, 6, {10.0f, 2.0f, -5.0f}, 0.0f, 0.0f},
                           {1, 3, {-40.0f, 0.0f, 12.5f}, 0.8667f, 1.2f},
                           {0, 4, {100.0f, 7.0f, 300.0f}, 0.25f, -2.5f}};
    for (const Tree& t : kTrees) {
        LeafInstance* in = m_leaves->AddLeafInstances(record, t.leaves);
        ASSERT_NE(in, nullptr);
        in->paramIndex = t.kind;
        in->colorIndex = t.kind;
        std::copy(t.position, t.position + 3, in->position);
        in->sizeBoost = t.boost;
        const tpk::mt::Quaternion q{0.0f, std::sin(t.yaw * 0.5f), 0.0f, std::cos(t.yaw * 0.5f)};
        in->rotation[0] = q.x;
        in->rotation[1] = q.y;
        in->rotation[2] = q.z;
        in->rotation[3] = q.w;
    }
    auto& r = *m_leaves->Leaves().Records()[0];
    const uint32_t total = r.leafTotal;
    OnRenderThread([&](xgl::gs::Context& context) { m_leaves->Draw(context, 0, m_setting); });
    ASSERT_EQ(r.quads, total);
    // Sized by the capacity, which exceeds the 13 leaves in use; the comparison stops at the
    // leaves generated.
    std::vector<LeafVertex> want(r.capacity * 4);
    for (const LeafInstance& in : r.instances)
        ReferenceLeaves(in, blocks[in.paramIndex], colours[in.colorIndex], 4, m_tables, r.constants.mapTime,
                        r.constants.windPower, want);
    const std::vector<LeafVertex> got = Output(r.output, total * 4);
    for (uint32_t v = 0; v < total * 4; ++v) {
        SCOPED_TRACE(v);
        ExpectVertex(got[v], want[v]);
    }
}

TEST_F(LeafRendererGlTest, TheGeneratedBillboardsStandOnTheirTreesFeet) {
    m_leaves = std::make_unique<LeafRenderer>(nullptr, nullptr);
    const float colour[4] = {0.3f, 0.5f, 0.2f, 1.0f};
    m_leaves->AddLeafColour(colour);
    m_leaves->Upload(&m_tables);
    const int32_t record = m_leaves->AddBillboardTexture(tpk::ut::MakeShared<map::res::Holder_Texture>(
        tpm::res::ResourceArchive(), tpk::ut::SmartPtr<tpm::res::ResourceBase>()));
    struct Far {
        float height;
        float expected;
        float position[3];
    };
    // A height of 12 is kept, -1 is replaced by 10, and 5000 is cut to 1000.
    const Far kFar[] = {{12.0f, 12.0f, {1.0f, 2.0f, 3.0f}}, {-1.0f, 10.0f, {50.0f, 0.0f, -20.0f}},
                        {5000.0f, 1000.0f, {0.0f, 0.0f, 0.0f}}};
    for (const Far& f : kFar) {
        map::BillboardInstance in{};
        in.values[0] = 2;
        // The height travels as the bits of a float in an integer word, so it is copied and not
        // converted.
        std::memcpy(&in.values[1], &f.height, 4);
        std::copy(f.position, f.position + 3, in.position);
        m_leaves->AddBillboardInstance(record, in);
    }
    OnRenderThread([&](xgl::gs::Context& context) { m_leaves->Draw(context, 0, m_setting); });
    auto& r = *m_leaves->Billboards().Records()[0];
    const std::vector<LeafVertex> got = Output(r.output, 12);
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(i * 4 + c);
            const LeafVertex& v = got[i * 4 + c];
            const float h = kFar[i].expected;
            // All four corners carry the foot as their position, and the offset holds the corner
            // itself: at height 12 it spans -4.2 to 4.2 across and 0 to 12 upwards.
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.position[k], kFar[i].position[k]);
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v.color[k], colour[k]);
            EXPECT_FLOAT_EQ(v.offset[0], ((c & 1u) ? 1.0f : -1.0f) * h * 0.35f);
            EXPECT_FLOAT_EQ(v.offset[1], (c & 2u) ? h : 0.0f);
            EXPECT_FLOAT_EQ(v.uv[0], (c & 1u) ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(v.uv[1], (c & 2u) ? 0.0f : 1.0f);
            EXPECT_FLOAT_EQ(v.facing, 1.0f);
            EXPECT_FLOAT_EQ(v.leaf, 2.0f);
        }
    }
}

}  // namespace map_leaf_renderer_gl_test
