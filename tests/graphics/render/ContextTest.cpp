#include "graphics/render/Context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "graphics/device/Buffer.h"
#include "tests/graphics/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;
using xgl::gs::Context;
using xgl::gs::RenderState;

namespace {

class ContextTest : public rendertest::RenderFixture {
protected:
    gpu::Ref<gpu::RenderTargetView> MakeTarget() {
        gpu::Texture2DDesc desc;
        desc.Width = desc.Height = 4;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = gpu::Format::R8G8B8A8_Unorm;
        desc.BindFlags = gpu::kBindRenderTarget;
        gpu::Texture2D* texture = nullptr;
        EXPECT_EQ(Dev().GetGpuDevice()->CreateTexture2D(desc, nullptr, &texture), gpu::kOk);
        gpu::RenderTargetView* view = nullptr;
        EXPECT_EQ(Dev().GetGpuDevice()->CreateRenderTargetView(texture, nullptr, &view), gpu::kOk);
        texture->Release();
        gpu::Ref<gpu::RenderTargetView> ref;
        ref.Attach(view);
        return ref;
    }
    // Map type of the last map of the dynamic vertex buffer.
    static uint32_t LastMapType() {
        const auto maps = Calls("Map(");
        if (maps.empty()) return 0;
        const std::string& line = maps.back();
        return static_cast<uint32_t>(std::stoul(line.substr(line.rfind(',') + 1)));
    }
    std::vector<uint8_t> VertexContents() {
        std::vector<uint8_t> bytes;
        Null().ReadContents(Dev().GetDynamicVertexBuffer()->Current()->buffer.Get(), 0, &bytes);
        return bytes;
    }
};

TEST_F(ContextTest, ApplyingTheSameStateTwiceSendsNothingTheSecondTime) {
    RenderState& s = m_context.State();
    s.blend.RenderTarget[0].BlendEnable = 1;
    s.rasterizer.CullMode = gpu::CullMode::None;
    s.dirty = xgl::gs::kDirtyAll;
    m_context.ApplyRenderState();
    EXPECT_EQ(Calls("OMSetBlendState").size(), 1u);
    EXPECT_EQ(Calls("RSSetState").size(), 1u);
    Null().ClearCallLog();
    // Every piece marked, nothing changed (the factor bit alone always resends).
    s.dirty = xgl::gs::kDirtyAll & ~xgl::gs::kDirtyBlendFactor;
    m_context.ApplyRenderState();
    EXPECT_EQ(Null().CallLog(), std::vector<std::string>{});
    EXPECT_EQ(s.dirty, 0u);
}

TEST_F(ContextTest, BlendFactorChangeSendsTheSameBlendObjectAgain) {
    RenderState& s = m_context.State();
    s.blend.RenderTarget[0].BlendEnable = 1;
    s.dirty = xgl::gs::kDirtyBlend;
    m_context.ApplyRenderState();
    const auto first = Calls("OMSetBlendState");
    ASSERT_EQ(first.size(), 1u);
    Null().ClearCallLog();
    s.blendFactor[0] = 0.5f;
    s.dirty = xgl::gs::kDirtyBlendFactor;
    m_context.ApplyRenderState();
    const auto second = Calls("OMSetBlendState");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(Null().CallLog().size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(s.BlendCacheSize(), 2u);
}

TEST_F(ContextTest, DescriptionsDifferingOnlyInPaddingAreTwoCacheEntries) {
    RenderState& s = m_context.State();
    const size_t before = s.BlendCacheSize();
    // The byte after the write mask is padding, and still part of the key.
    reinterpret_cast<uint8_t*>(&s.blend.RenderTarget[3].RenderTargetWriteMask)[1] = 1;
    s.dirty = xgl::gs::kDirtyBlend;
    m_context.ApplyRenderState();
    EXPECT_EQ(s.BlendCacheSize(), before + 1);
    EXPECT_EQ(Calls("CreateBlendState").size(), 1u);
    reinterpret_cast<uint8_t*>(&s.blend.RenderTarget[3].RenderTargetWriteMask)[1] = 0;
    s.dirty = xgl::gs::kDirtyBlend;
    m_context.ApplyRenderState();
    EXPECT_EQ(s.BlendCacheSize(), before + 1);
    EXPECT_EQ(Calls("CreateBlendState").size(), 1u);
}

TEST_F(ContextTest, TopologyIsSentAsTheValueItStandsFor) {
    struct Case {
        const char* name;
        uint32_t topology, controlPoints;
        const char* sent;
    };
    const Case kCases[] = {
        {"patch list of 4", 33, 4, "IASetPrimitiveTopology(36)"},
        {"line list", 2, 7, "IASetPrimitiveTopology(2)"},
        {"patch list of 1", 33, 1, "IASetPrimitiveTopology(33)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Null().ClearCallLog();
        m_context.State().topology = c.topology;
        m_context.State().controlPoints = c.controlPoints;
        m_context.State().dirty = xgl::gs::kDirtyTopology;
        m_context.ApplyRenderState();
        EXPECT_EQ(Calls("IASetPrimitiveTopology"), std::vector<std::string>{c.sent});
    }
}

TEST_F(ContextTest, ImmediateDrawsDiscardOnlyWhenTheBytesDoNotFit) {
    struct Case {
        const char* name;
        uint32_t firstBytes, secondBytes;
        uint32_t secondMap;
        uint32_t secondOffset;
    };
    const Case kCases[] = {
        {"exactly fills", 240, 16, 5, 240},
        {"one byte more", 240, 17, 4, 0},
        {"fits with room", 16, 16, 5, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_context.Begin(Dev(), Dev().GetGpuDevice(), Dev().GetImmediateContext(), Dev().GetDynamicVertexBuffer(),
                        Dev().GetDynamicIndexBuffer());
        std::vector<uint8_t> first(c.firstBytes, 0x11), second(c.secondBytes, 0x22);
        m_context.DrawImmediate(c.firstBytes, first.data(), 1, 0, 0, nullptr);
        EXPECT_EQ(LastMapType(), 5u);
        m_context.DrawImmediate(c.secondBytes, second.data(), 1, 0, 0, nullptr);
        EXPECT_EQ(LastMapType(), c.secondMap);
        EXPECT_EQ(m_context.DynamicVertexOffset(), c.secondOffset + c.secondBytes);
        const auto contents = VertexContents();
        ASSERT_GE(contents.size(), c.secondOffset + c.secondBytes);
        EXPECT_EQ(contents[c.secondOffset], 0x22);
        EXPECT_EQ(contents[c.secondOffset + c.secondBytes - 1], 0x22);
        EXPECT_EQ(Calls("Draw(").back(), "Draw(" + std::to_string(c.secondBytes) + ",0)");
    }
}

TEST_F(ContextTest, ImmediateDrawLargerThanTheBufferDrawsNothing) {
    std::vector<uint8_t> bytes(kVertexBytes + 1, 0);
    m_context.DrawImmediate(kVertexBytes + 1, bytes.data(), 1, 0, 0, nullptr);
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_EQ(m_context.MapDynamicVertices(0, kVertexBytes + 1, 1), nullptr);
}

TEST_F(ContextTest, IndexRunsStartOnFourByteBoundaries) {
    const float vertices[3][4] = {};
    const uint16_t indices[3] = {0, 1, 2};
    m_context.DrawImmediate(3, vertices, 16, Context::kIndex16, 3, indices);
    EXPECT_EQ(m_context.DynamicIndexOffset(), 8u);
    m_context.DrawImmediate(3, vertices, 16, Context::kIndex16, 3, indices);
    EXPECT_EQ(m_context.DynamicIndexOffset(), 16u);
    EXPECT_EQ(Calls("DrawIndexed(3,0,0)").size(), 2u);
    EXPECT_EQ(Calls("IASetIndexBuffer").size(), 2u);

    testsupport::TraceCapture trace;
    Null().ClearCallLog();
    m_context.DrawImmediate(3, vertices, 16, 7, 3, indices);
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_TRUE(trace.Contains("index format 7"));
}

TEST_F(ContextTest, ClearTakesOneColourPerFlaggedAndBoundTarget) {
    auto t0 = MakeTarget();
    auto t2 = MakeTarget();
    const float colors[2][4] = {{0.25f, 0, 0, 1}, {0.75f, 0, 0, 1}};
    struct Case {
        const char* name;
        bool bindFirst;
        std::vector<std::string> expected;
    };
    const std::string p0 = Ptr(t0.Get()), p2 = Ptr(t2.Get());
    const Case kCases[] = {
        {"both bound", true,
         {"ClearRenderTargetView(" + p0 + ",0.25,0,0,1)", "ClearRenderTargetView(" + p2 + ",0.75,0,0,1)"}},
        {"target 0 unbound", false, {"ClearRenderTargetView(" + p2 + ",0.25,0,0,1)"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        gpu::RenderTargetView* views[3] = {c.bindFirst ? t0.Get() : nullptr, nullptr, t2.Get()};
        m_context.SetRenderTargetViews(3, views, nullptr);
        Null().ClearCallLog();
        m_context.Clear(2, colors, 1.0f, 0, (4u << 0) | (4u << 2));
        EXPECT_EQ(Calls("ClearRenderTargetView"), c.expected);
    }
    m_context.Unbind(Context::kUnbindTargets);
}

TEST_F(ContextTest, SingleSlotBindsAreSkippedWhenUnchangedOthersAlwaysSent) {
    gpu::SamplerDesc desc;
    gpu::SamplerState* a = nullptr;
    ASSERT_EQ(Dev().GetGpuDevice()->CreateSamplerState(desc, &a), gpu::kOk);
    gpu::SamplerState* pair[2] = {a, a};
    struct Case {
        const char* name;
        uint32_t count;
        size_t calls;
    };
    const Case kCases[] = {{"count 1 twice", 1, 1}, {"count 2 twice", 2, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_context.Unbind(Context::kUnbindSamplers);
        Null().ClearCallLog();
        m_context.SetSamplers(4, 3, c.count, pair);
        m_context.SetSamplers(4, 3, c.count, pair);
        EXPECT_EQ(Calls("SetSamplers").size(), c.calls);
    }
    m_context.Unbind(Context::kUnbindSamplers);
    a->Release();
}

// A sampler whose storage the test reuses, so that a new object takes the
// address of a destroyed one.
class ReusedSampler final : public gpu::SamplerState {
public:
    void GetDesc(gpu::SamplerDesc* desc) const override { *desc = gpu::SamplerDesc{}; }
    static void operator delete(void*) {}
};

TEST_F(ContextTest, ANewObjectAtADestroyedObjectsAddressIsBoundAgain) {
    alignas(ReusedSampler) unsigned char storage[sizeof(ReusedSampler)];
    gpu::SamplerState* first = ::new (storage) ReusedSampler();
    m_context.SetSamplers(4, 0, 1, &first);
    // Someone clears the device behind the context's back; the object dies.
    Dev().GetImmediateContext()->ClearState();
    first->Release();
    gpu::SamplerState* second = ::new (storage) ReusedSampler();
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    Null().ClearCallLog();
    m_context.SetSamplers(4, 0, 1, &second);
    EXPECT_EQ(Calls("SetSamplers(4,0,1)").size(), 1u);
    Dev().GetImmediateContext()->ClearState();
    second->Release();
}

TEST_F(ContextTest, OutOfRangeSlotsAreRefusedWithATrace) {
    testsupport::TraceCapture trace;
    gpu::Buffer* none[2] = {};
    m_context.SetConstantBuffers(4, 13, 2, none);
    m_context.SetConstantBuffers(6, 0, 1, none);
    EXPECT_TRUE(Calls("SetConstantBuffers").empty());
    EXPECT_TRUE(trace.Contains("Context::SetConstantBuffers"));
}

}  // namespace
