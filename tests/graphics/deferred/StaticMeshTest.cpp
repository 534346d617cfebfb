// Generated sphere and box meshes: sizes, the box's fixed table and strip,
// the sphere's poles and seam, refusals of sizes 16-bit indices cannot
// hold, and release through deferred destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/deferred/StaticMesh.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using xgl::ren::StaticMesh;

// Builds meshes on the null backend and checks the bytes that reached their buffers, so no picture
// is needed. Contents reads a buffer back as floats or 16-bit indices, and the tests compare these
// with values worked out from the slice, stack and extent arguments. The backend's live-object
// counter and its forced failure cover release and the error path.
class StaticMeshTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override { ASSERT_TRUE(Start("null")); }
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a failed read is
    // recorded and the test goes on. Bytes short of a whole T are dropped by the division.
    template <typename T>
    static std::vector<T> Contents(const xgl::platform::Buffer& buffer) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Null().ReadContents(buffer.Resource()->buffer.Get(), 0, &bytes));
        std::vector<T> out(bytes.size() / sizeof(T));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }
};

TEST_F(StaticMeshTest, SphereSizesFollowSlicesAndStacks) {
    struct Case {
        uint32_t slices, stacks, vertices, indices;
    };
    // Vertices are (slices + 1) x (stacks + 1) and indices 2 x slices x stacks: 3 by 2 gives 4 x 3
    // = 12 and 2 x 3 x 2 = 12.
    const Case kCases[] = {{10, 10, 121, 200}, {100, 100, 10201, 20000}, {3, 2, 12, 12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.slices << " x " << c.stacks);
        StaticMesh mesh;
        ASSERT_TRUE(mesh.CreateSphere(c.slices, c.stacks));
        EXPECT_EQ(c.vertices, mesh.GetVertexBuffer()->Current()->vertexCount);
        EXPECT_EQ(24u, mesh.GetVertexBuffer()->Current()->stride);
        EXPECT_EQ(c.indices, mesh.GetIndexCount());
        EXPECT_EQ(5u, mesh.GetTopology());
        mesh.Release();
    }
}

TEST_F(StaticMeshTest, SphereRunsFromTheLowerToTheUpperPoleAndItsSeamRepeatsColumnZero) {
    StaticMesh mesh;
    ASSERT_TRUE(mesh.CreateSphere(10, 10));
    const auto v = Contents<float>(*mesh.GetVertexBuffer());
    ASSERT_EQ(121u * 6, v.size());
    EXPECT_NEAR(-1.0f, v[1], 1e-6f);            // row 0: y = -1
    EXPECT_NEAR(1.0f, v[110 * 6 + 1], 1e-6f);   // row 10: y = +1
    // A row holds 11 vertices of six floats, and column 10 repeats column 0: in row 1 those are
    // vertices 11 and 21.
    for (uint32_t row = 0; row <= 10; ++row)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[(row * 11) * 6 + i], v[(row * 11 + 10) * 6 + i], 1e-5f);
    // Every vertex lies on the unit sphere and its normal is its position.
    for (size_t k = 0; k < 121; ++k) {
        const float* p = &v[k * 6];
        EXPECT_NEAR(1.0f, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-5f);
        // Twelve bytes are the three position floats; the normal after them must match bit for
        // bit.
        EXPECT_EQ(0, std::memcmp(p, p + 3, 12));
    }
    const auto idx = Contents<uint16_t>(*mesh.GetIndexBuffer());
    // Column 0 is never indexed; the first pair joins rows 0 and 1 at column 1.
    EXPECT_EQ(1, idx[0]);
    EXPECT_EQ(12, idx[1]);
    // A multiple of 11 is a column 0 vertex.
    for (uint16_t i : idx) EXPECT_NE(0, i % 11);
    mesh.Release();
}

TEST_F(StaticMeshTest, BoxScalesItsTableByTheHalfExtentsAndKeepsFaceNormals) {
    StaticMesh mesh;
    // Three different extents make a swapped axis visible.
    ASSERT_TRUE(mesh.CreateBox({1.0f, 2.0f, 3.0f, 0.0f}));
    const auto v = Contents<float>(*mesh.GetVertexBuffer());
    ASSERT_EQ(24u * 6, v.size());
    const float vertex4[6] = {1, 2, 3, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vertex4[i], v[4 * 6 + i]) << i;
    // The normal stays at length 1: scaled along with the position it would read -3 in z.
    const float vertex16[6] = {-1, -2, -3, 0, 0, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vertex16[i], v[16 * 6 + i]) << i;
    const auto idx = Contents<uint16_t>(*mesh.GetIndexBuffer());
    ASSERT_EQ(35u, idx.size());
    EXPECT_EQ(35u, mesh.GetIndexCount());
    EXPECT_EQ(23, idx[34]);
    EXPECT_EQ(3, idx[4]);
    mesh.Release();
}

TEST_F(StaticMeshTest, SizesBeyondSixteenBitIndicesAreRefusedWithATrace) {
    testsupport::TraceCapture trace;
    StaticMesh mesh;
    // 257 x 257 vertices, where 16-bit indices reach only 65,536.
    EXPECT_FALSE(mesh.CreateSphere(256, 256));  // 66,049 vertices
    EXPECT_FALSE(mesh.GetResource());
    EXPECT_FALSE(mesh.CreateSphere(0, 4));
    EXPECT_TRUE(trace.Contains("does not fit 16-bit indices"));
    // 256 x 256 vertices use indices 0 to 65,535 exactly. The same handle still works after two
    // refusals.
    EXPECT_TRUE(mesh.CreateSphere(255, 255));  // 65,536 vertices: the most there can be
}

TEST_F(StaticMeshTest, AFailedVertexBufferLeavesTheHandleEmpty) {
    StaticMesh mesh;
    // Armed only now, after SetUp has started the device, so the failure falls on the box's first
    // buffer.
    Null().FailNextCreate("CreateBuffer");
    EXPECT_FALSE(mesh.CreateBox({1, 1, 1, 0}));
    EXPECT_FALSE(mesh.GetResource());
    EXPECT_EQ(nullptr, mesh.GetDevice());
}

TEST_F(StaticMeshTest, ReleaseGivesTheBuffersBackAfterQueuedWork) {
    // Counted after SetUp, so the device's own objects are part of the baseline and the box adds
    // just its vertex and index buffers.
    const int64_t before = Null().GetCounters().live;
    {
        StaticMesh mesh;
        ASSERT_TRUE(mesh.CreateBox({1, 1, 1, 0}));
        EXPECT_EQ(before + 2, Null().GetCounters().live);
        mesh.Release();
    }
    // Destruction is queued behind earlier work, so the count is sure to have dropped only once
    // the device is idle.
    Dev().WaitIdle();
    EXPECT_EQ(before, Null().GetCounters().live);
}

}  // namespace
