/*
 * Checks the GPU buffer wrappers on the device supplied by the fixture: the description and views
 * that each kind receives, refusal of empty sizes, replacement of a live buffer, and updates sent
 * through the command ring. Creating a buffer puts a record behind Current(), and the tests read
 * the native buffer's description or stored bytes back through that record. Releases and pushed
 * updates take effect later on the render thread, so the tests call Dev().WaitIdle() before
 * checking their results.
 */
#include "graphics/device/Buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/graphics/device/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;
using namespace xgl::gs;

namespace {

class BufferTest : public devicetest::DeviceFixture {};

TEST_F(BufferTest, StructuredBufferOfOneElementGetsBothViews) {
    StructuredBuffer buffer;
    ASSERT_TRUE(buffer.Create(4, 1, nullptr));
    BufferResource* r = buffer.Current();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->byteWidth, 4u);
    ASSERT_TRUE(r->srv);
    ASSERT_TRUE(r->uav);
    gpu::ShaderResourceViewDesc sd;
    r->srv->GetDesc(&sd);
    // A structured view carries no format of its own, because the element size comes from the
    // buffer's StructureByteStride, checked below.
    EXPECT_EQ(sd.Format, gpu::Format::Unknown);
    EXPECT_EQ(sd.ViewDimension, gpu::SrvDimension::BufferEx);
    EXPECT_EQ(sd.Buffer.NumElements, 1u);
    EXPECT_EQ(sd.Buffer.Flags, 0u);
    gpu::BufferDesc bd;
    r->buffer->GetDesc(&bd);
    EXPECT_EQ(bd.BindFlags, 0x88u);
    EXPECT_EQ(bd.MiscFlags, 0x40u);
    EXPECT_EQ(bd.StructureByteStride, 4u);
    EXPECT_EQ(buffer.GetDevice(), &Dev());
}

TEST_F(BufferTest, RawBufferGetsTypelessWordViews) {
    xgl::platform::Buffer buffer;
    gpu::BufferDesc desc;
    desc.ByteWidth = 64;
    desc.BindFlags = gpu::kBindShaderResource | gpu::kBindUnorderedAccess;
    desc.MiscFlags = gpu::kMiscBufferAllowRawViews;
    BufferResource* r = buffer.Create(&Dev(), desc, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->srv && r->uav);
    gpu::ShaderResourceViewDesc sd;
    r->srv->GetDesc(&sd);
    EXPECT_EQ(sd.Format, gpu::Format::R32_Typeless);
    // Raw views address 4-byte words, so 64 bytes give 16 elements in both views.
    EXPECT_EQ(sd.Buffer.NumElements, 16u);
    EXPECT_EQ(sd.Buffer.Flags, gpu::kBufferExSrvFlagRaw);
    gpu::UnorderedAccessViewDesc ud;
    r->uav->GetDesc(&ud);
    EXPECT_EQ(ud.Format, gpu::Format::R32_Typeless);
    EXPECT_EQ(ud.ViewDimension, gpu::UavDimension::Buffer);
    EXPECT_EQ(ud.Buffer.NumElements, 16u);
    EXPECT_EQ(ud.Buffer.Flags, gpu::kBufferUavFlagRaw);
}

TEST_F(BufferTest, KindsFillTheirDescriptionAndGetNoViews) {
    const uint16_t indices[3] = {0, 1, 2};
    const float vertices[12] = {};
    struct Case {
        const char* name;
        uint32_t bind;
        uint32_t byteWidth;
    };
    // Byte widths follow from the Create calls below: 4 vertices of 12 bytes make 48, 3 indices of
    // 16 bits make 6, and the constant buffer takes its 64 directly.
    const Case kCases[] = {{"vertex", 1, 48}, {"index", 2, 6}, {"constant", 4, 64}};
    VertexBuffer vb;
    IndexBuffer ib;
    ConstantBuffer cb;
    ASSERT_TRUE(vb.Create(&Dev(), 4, 12, vertices));
    ASSERT_TRUE(ib.Create(&Dev(), 3, indices));
    ASSERT_TRUE(cb.CreateNative(&Dev(), 64, nullptr));
    // Must stay in the order of kCases, since the loop pairs the two arrays by index.
    BufferResource* records[] = {vb.Current(), ib.Current(), cb.Current()};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kCases[i].name);
        gpu::BufferDesc d;
        records[i]->buffer->GetDesc(&d);
        EXPECT_EQ(d.BindFlags, kCases[i].bind);
        EXPECT_EQ(d.ByteWidth, kCases[i].byteWidth);
        EXPECT_EQ(d.Usage, gpu::Usage::Default);
        EXPECT_EQ(d.CPUAccessFlags, 0u);
        EXPECT_FALSE(records[i]->srv);
        EXPECT_FALSE(records[i]->uav);
    }
    EXPECT_EQ(vb.Current()->vertexCount, 4u);
    EXPECT_EQ(vb.Current()->stride, 12u);
    EXPECT_EQ(ib.Current()->startOffset, 0u);
    EXPECT_EQ(ib.Current()->format, gpu::Format::R16_Uint);
    EXPECT_EQ(ib.Current()->indexCount, 3u);
    std::vector<uint8_t> bytes;
    // No WaitIdle comes first, so this relies on the initial data being in the buffer once Create
    // has returned.
    ASSERT_TRUE(Null().ReadContents(ib.Current()->buffer.Get(), 0, &bytes));
    EXPECT_EQ(std::memcmp(bytes.data(), indices, 6), 0);
}

// Each kind gets a zero count while its other arguments stay usable, so the count alone causes the
// refusal. The last call multiplies 0x40000000 by 8, which is 2^33; its low 32 bits are zero, so a
// 32-bit product would lose the real size.
TEST_F(BufferTest, ZeroCountFailsAndLeavesTheHandleEmpty) {
    testsupport::TraceCapture trace;
    VertexBuffer vb;
    EXPECT_FALSE(vb.Create(&Dev(), 0, 16, nullptr));
    EXPECT_EQ(vb.Current(), nullptr);
    EXPECT_FALSE(vb.HasRecord());
    EXPECT_FALSE(vb.Resource());
    IndexBuffer ib;
    EXPECT_FALSE(ib.Create(&Dev(), 0, nullptr));
    EXPECT_EQ(ib.Current(), nullptr);
    StructuredBuffer sb;
    EXPECT_FALSE(sb.Create(4, 0, nullptr));
    EXPECT_EQ(sb.Current(), nullptr);
    EXPECT_TRUE(trace.Contains("zero byte width"));
    // A count whose byte size wraps 32 bits is refused, not truncated.
    EXPECT_FALSE(vb.Create(&Dev(), 0x40000000u, 8, nullptr));
}

TEST_F(BufferTest, RecreatingReleasesTheOldRecordOnTheRenderThread) {
    VertexBuffer vb;
    ASSERT_TRUE(vb.Create(&Dev(), 3, 16, nullptr));
    // A weak pointer watches the old record without keeping it alive; a strong one here would stop
    // it from ever expiring.
    tpk::ut::WeakPtr<BufferResource> first(vb.Resource());
    ASSERT_TRUE(vb.Create(&Dev(), 6, 16, nullptr));
    EXPECT_FALSE(first.Expired());  // the release waits in the ring
    Dev().WaitIdle();
    EXPECT_TRUE(first.Expired());
    // With the ring drained, the handle is the only owner of the new record.
    EXPECT_EQ(vb.Resource().StrongCount(), 1);
    EXPECT_EQ(vb.Current()->vertexCount, 6u);
}

TEST_F(BufferTest, ToneBufferStartsAtOneHalf) {
    StructuredBuffer tone;
    ASSERT_TRUE(tone.CreateToneBuffer());
    Dev().WaitIdle();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Null().ReadContents(tone.Current()->buffer.Get(), 0, &bytes));
    ASSERT_EQ(bytes.size(), 4u);
    float value = 0;
    std::memcpy(&value, bytes.data(), 4);
    EXPECT_EQ(value, 0.5f);
}

// An update travels through the ring as whole 16-byte units: its bytes
// arrive complete, and the command behind it is read from the right unit.
TEST_F(BufferTest, PushUpdatesOfManyUnitsArriveWholeAndKeepTheRingInStep) {
    struct Case {
        const char* name;
        uint32_t size;
        bool accepted;
    };
    // The largest update the ring takes in one piece; the last two cases sit on either side of it.
    constexpr uint32_t kReserve = Device::kRingReserveBytes;
    const Case kCases[] = {
        {"one byte", 1, true},           {"one unit", 16, true},
        {"one byte into a second unit", 17, true}, {"seven units less a byte", 111, true},
        {"a whole ring block", kReserve, true},    {"a byte more than a ring block", kReserve + 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StructuredBuffer data, follower;
        // The buffer is 16 bytes larger than the biggest accepted update. That leaves a byte to
        // inspect after a full-block update, and means that the refused size would still fit the
        // buffer, so only the ring's limit can refuse it.
        ASSERT_TRUE(data.Create(4, (kReserve + 16) / 4, nullptr));
        ASSERT_TRUE(follower.Create(4, 1, nullptr));
        std::vector<uint8_t> bytes(c.size);
        // The pattern depends on position and size, so bytes that are shifted or left out show up
        // in the comparison.
        for (uint32_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + c.size);
        const uint32_t marker = 0xC0FFEE00u + c.size;
        testsupport::TraceCapture trace;
        EXPECT_EQ(data.PushUpdate(bytes.data(), c.size), c.accepted);
        EXPECT_EQ(trace.Contains("exceed one ring block"), !c.accepted);
        // Pushed straight behind the update under test. If that update moved the ring by the wrong
        // number of units, for example one instead of two for 17 bytes, this command would be read
        // from the wrong place and the marker would not arrive.
        ASSERT_TRUE(follower.PushUpdate(&marker, 4));
        Dev().WaitIdle();
        std::vector<uint8_t> stored;
        ASSERT_TRUE(Null().ReadContents(data.Current()->buffer.Get(), 0, &stored));
        if (c.accepted) {
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin()));
            // The first byte after the update is still zero, so the padding that fills its last
            // 16-byte unit was not written to the buffer.
            EXPECT_EQ(stored[c.size], 0);
        } else {
            // A refused update must leave the whole buffer untouched, not store the part that
            // would have fitted.
            EXPECT_EQ(std::count(stored.begin(), stored.end(), 0), static_cast<long>(stored.size()));
        }
        ASSERT_TRUE(Null().ReadContents(follower.Current()->buffer.Get(), 0, &stored));
        uint32_t got = 0;
        std::memcpy(&got, stored.data(), 4);
        EXPECT_EQ(got, marker);
    }
}

TEST_F(BufferTest, DeviceDynamicBuffers) {
    VertexBufferResource* v = Dev().GetDynamicVertexBuffer()->Current();
    IndexBufferResource* i = Dev().GetDynamicIndexBuffer()->Current();
    ASSERT_TRUE(v && i);
    // With a stride of 1 the vertex count is also the size in bytes, 0x100000 or 1 MiB. Callers
    // with other strides therefore cannot read it as a number of their own vertices.
    EXPECT_EQ(v->vertexCount, 0x100000u);
    EXPECT_EQ(v->stride, 1u);
    EXPECT_EQ(i->indexCount, 0x8000u);
    EXPECT_EQ(i->format, gpu::Format::R16_Uint);
    gpu::BufferDesc d;
    v->buffer->GetDesc(&d);
    EXPECT_EQ(d.Usage, gpu::Usage::Dynamic);
    EXPECT_EQ(d.CPUAccessFlags, 0x10000u);
    EXPECT_EQ(d.BindFlags, 1u);
}

}  // namespace
