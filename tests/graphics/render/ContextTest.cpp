/*
 * Checks which device calls Context and RenderState make, by comparing the text of a null device's
 * call log with what each step should send. The tests change state or bind something, apply it,
 * and filter the log by a call name; clearing the log in between ties calls to a step. Many cases
 * concern calls left out because the context already holds the same binding or state object.
 * Others follow the offsets of the shared dynamic vertex and index buffers, which append until a
 * run no longer fits and then start again at 0 with a discard.
 */
#include "graphics/render/Context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
    // The texture reference is given up once the view exists, leaving the view to keep the texture
    // alive. Attach takes over the view's creation reference, so the returned Ref is its owner.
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
        // The type is the last argument in the logged text, so the number after the last comma is
        // parsed and the closing bracket ends it. In these tests 4 is a discard and 5 an append; 0
        // means nothing was mapped.
        const auto maps = Calls("Map(");
        if (maps.empty()) return 0;
        const std::string& line = maps.back();
        return static_cast<uint32_t>(std::stoul(line.substr(line.rfind(',') + 1)));
    }
    // One step of a binding sequence: what it does, and the calls of one
    // kind (prefix) it must send.
    struct BindStep {
        const char* name;
        std::function<void()> bind;
        // An empty list means the step must send no call of that kind.
        std::vector<std::string> sent;
    };
    // The steps run on one context and build on each other: what a step may leave out depends on
    // what earlier ones bound, so their order matters. The log is cleared before each, so calls of
    // an earlier step are not counted again.
    void ExpectSent(const char* prefix, const std::vector<BindStep>& steps) {
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            Null().ClearCallLog();
            step.bind();
            EXPECT_EQ(Calls(prefix), step.sent);
        }
    }
    std::vector<uint8_t> VertexContents() {
        std::vector<uint8_t> bytes;
        Null().ReadContents(Dev().GetDynamicVertexBuffer()->Current()->buffer.Get(), 0, &bytes);
        return bytes;
    }
};

// A shader of one stage without bytecode: the null context checks only the
// stage of what it binds.
class StageShader final : public gpu::Shader {
public:
    explicit StageShader(gpu::ShaderStage stage) : m_stage(stage) {}
    gpu::ShaderStage GetStage() const override { return m_stage; }

private:
    gpu::ShaderStage m_stage;
};

// A dirty bit only makes ApplyRenderState look at a piece; whether a call goes out depends on the
// state object differing from the one bound. The second pass marks almost everything, sends
// nothing and still has to leave dirty at 0.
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

// The factor travels in the same device call as the blend object, so changing it alone must repeat
// that call with the object already in use.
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
    // One log line in all: no CreateBlendState came with it, so the object was found in the cache.
    EXPECT_EQ(Null().CallLog().size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    // Only one description was added here, so the other entry was there before the test. The
    // factor is not part of the key and adds none.
    EXPECT_EQ(s.BlendCacheSize(), 2u);
}

// Descriptions are looked up by their raw bytes, so code that fills them must keep padding bytes
// stable or it creates needless extra objects.
TEST_F(ContextTest, DescriptionsDifferingOnlyInPaddingAreTwoCacheEntries) {
    RenderState& s = m_context.State();
    const size_t before = s.BlendCacheSize();
    // The byte after the write mask is padding, and still part of the key.
    reinterpret_cast<uint8_t*>(&s.blend.RenderTarget[3].RenderTargetWriteMask)[1] = 1;
    s.dirty = xgl::gs::kDirtyBlend;
    m_context.ApplyRenderState();
    EXPECT_EQ(s.BlendCacheSize(), before + 1);
    EXPECT_EQ(Calls("CreateBlendState").size(), 1u);
    // With the byte back at 0 the key equals the earlier one again, so the old entry is found. The
    // log was not cleared, so the count of one creation covers both updates.
    reinterpret_cast<uint8_t*>(&s.blend.RenderTarget[3].RenderTargetWriteMask)[1] = 0;
    s.dirty = xgl::gs::kDirtyBlend;
    m_context.ApplyRenderState();
    EXPECT_EQ(s.BlendCacheSize(), before + 1);
    EXPECT_EQ(Calls("CreateBlendState").size(), 1u);
}

// 33 is the patch list with one control point, and larger patches follow it: four points give 33 +
// 4 - 1 = 36. For other topologies the number of control points is ignored, so the line list stays
// 2 even with 7 set.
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

// The stride is 1, so vertex counts are byte counts, and the buffer holds 256 bytes. 240 + 16 =
// 256 still fits and is appended at 240; 240 + 17 = 257 does not, so the second run discards and
// lands at 0.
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
        // Begin puts the write offset back to 0, so a case does not depend on how far the one
        // before it filled the buffer.
        m_context.Begin(Dev(), Dev().GetGpuDevice(), Dev().GetImmediateContext(), Dev().GetDynamicVertexBuffer(),
                        Dev().GetDynamicIndexBuffer());
        std::vector<uint8_t> first(c.firstBytes, 0x11), second(c.secondBytes, 0x22);
        m_context.DrawImmediate(c.firstBytes, first.data(), 1, 0, 0, nullptr);
        // Even the first run, at offset 0, is mapped as an append; a discard is kept for runs that
        // do not fit.
        EXPECT_EQ(LastMapType(), 5u);
        m_context.DrawImmediate(c.secondBytes, second.data(), 1, 0, 0, nullptr);
        EXPECT_EQ(LastMapType(), c.secondMap);
        // The offset ends just behind the second run: 240 + 16 = 256 in the first case, 0 + 17 =
        // 17 after the discard in the second.
        EXPECT_EQ(m_context.DynamicVertexOffset(), c.secondOffset + c.secondBytes);
        const auto contents = VertexContents();
        ASSERT_GE(contents.size(), c.secondOffset + c.secondBytes);
        // The first and last byte of the second run are checked, which shows that it was written
        // where the offset says and to its full length.
        EXPECT_EQ(contents[c.secondOffset], 0x22);
        EXPECT_EQ(contents[c.secondOffset + c.secondBytes - 1], 0x22);
        // The draw starts at vertex 0 even for appended runs, because the byte offset is part of
        // the vertex buffer binding.
        EXPECT_EQ(Calls("Draw(").back(), "Draw(" + std::to_string(c.secondBytes) + ",0)");
    }
}

// One byte more than the whole buffer cannot fit even after a discard. The draw is dropped and the
// map returns null, so callers of MapDynamicVertices must check the pointer before writing.
TEST_F(ContextTest, ImmediateDrawLargerThanTheBufferDrawsNothing) {
    std::vector<uint8_t> bytes(kVertexBytes + 1, 0);
    m_context.DrawImmediate(kVertexBytes + 1, bytes.data(), 1, 0, 0, nullptr);
    // The prefix without a bracket also covers DrawIndexed.
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_EQ(m_context.MapDynamicVertices(0, kVertexBytes + 1, 1), nullptr);
}

// Three 16-bit indices take 6 bytes, and the offset is rounded up to 8. The second run starts
// there, ends at 14 and leaves the offset at 16.
TEST_F(ContextTest, IndexRunsStartOnFourByteBoundaries) {
    const float vertices[3][4] = {};
    const uint16_t indices[3] = {0, 1, 2};
    m_context.DrawImmediate(3, vertices, 16, Context::kIndex16, 3, indices);
    EXPECT_EQ(m_context.DynamicIndexOffset(), 8u);
    m_context.DrawImmediate(3, vertices, 16, Context::kIndex16, 3, indices);
    EXPECT_EQ(m_context.DynamicIndexOffset(), 16u);
    // Both draws use start index 0, as the position of a run is given by the index buffer binding.
    // That is why the binding has to be sent twice.
    EXPECT_EQ(Calls("DrawIndexed(3,0,0)").size(), 2u);
    EXPECT_EQ(Calls("IASetIndexBuffer").size(), 2u);

    testsupport::TraceCapture trace;
    Null().ClearCallLog();
    // An unknown index format must stop the draw altogether, not turn it into an unindexed one,
    // and must name the value in the trace.
    m_context.DrawImmediate(3, vertices, 16, 7, 3, indices);
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_TRUE(trace.Contains("index format 7"));
}

// Colours are taken in order by the targets that are both flagged and bound, not by slot number.
// With 0 and 2 bound, target 2 gets the second colour, 0.75; with target 0 unbound it gets the
// first, 0.25.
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
        // The flag of a colour target is 4 shifted left by its slot, so this asks for slots 0 and
        // 2.
        m_context.Clear(2, colors, 1.0f, 0, (4u << 0) | (4u << 2));
        EXPECT_EQ(Calls("ClearRenderTargetView"), c.expected);
    }
    // The views belong to this test, so the context must let go of them before they go out of
    // scope.
    m_context.Unbind(Context::kUnbindTargets);
}

// A single slot is compared with what it already holds, so the repeat is left out. A run of two is
// sent each time, even if nothing in it has changed.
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
        // Empties the slots first, so the first bind of a case is a real change and not a repeat
        // of the case before.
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
    // Release ends in a delete of the object, but the storage is an array on the test's stack.
    // Doing nothing here keeps that memory from being handed to the heap.
    static void operator delete(void*) {}
};

// A check that compared nothing but remembered addresses would take the second sampler for the
// first and leave the slot empty on the device.
TEST_F(ContextTest, ANewObjectAtADestroyedObjectsAddressIsBoundAgain) {
    alignas(ReusedSampler) unsigned char storage[sizeof(ReusedSampler)];
    gpu::SamplerState* first = ::new (storage) ReusedSampler();
    m_context.SetSamplers(4, 0, 1, &first);
    // Someone clears the device behind the context's back; the object dies.
    Dev().GetImmediateContext()->ClearState();
    first->Release();
    gpu::SamplerState* second = ::new (storage) ReusedSampler();
    // The test means something only if both objects really share one address.
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    Null().ClearCallLog();
    m_context.SetSamplers(4, 0, 1, &second);
    EXPECT_EQ(Calls("SetSamplers(4,0,1)").size(), 1u);
    // The device must drop the sampler before it is destroyed, as its storage ends with this
    // function.
    Dev().GetImmediateContext()->ClearState();
    second->Release();
}

// The first call covers slots 13 and 14, and its whole range is refused: slot 13 is not bound on
// its own. The second names stage 6, one past the compute stage, 5.
TEST_F(ContextTest, OutOfRangeSlotsAreRefusedWithATrace) {
    testsupport::TraceCapture trace;
    gpu::Buffer* none[2] = {};
    m_context.SetConstantBuffers(4, 13, 2, none);
    m_context.SetConstantBuffers(6, 0, 1, none);
    EXPECT_TRUE(Calls("SetConstantBuffers").empty());
    EXPECT_TRUE(trace.Contains("Context::SetConstantBuffers"));
}

// A slot is skipped only when buffer, stride and offset all match what it
// holds: the dynamic buffer comes back at a new offset, or at offset 0 with
// another stride after a discard.
TEST_F(ContextTest, VertexSlotIsSentAgainWhenBufferStrideOrOffsetChanges) {
    const std::vector<uint8_t> bytes(64, 1);
    xgl::gs::VertexBuffer own;
    ASSERT_TRUE(own.Create(&Dev(), 4, 16, bytes.data()));
    gpu::Buffer* dynamicBuffer = Dev().GetDynamicVertexBuffer()->Current()->buffer.Get();
    const std::string dynamic = Ptr(dynamicBuffer);
    const std::string mine = Ptr(own.Current()->buffer.Get());
    // Mapping is what binds the dynamic buffer to slot 3. The contents do not matter here, so it
    // is unmapped at once to allow the next map.
    auto map = [&](uint32_t count, uint32_t stride) {
        EXPECT_NE(m_context.MapDynamicVertices(3, count, stride), nullptr);
        Dev().GetImmediateContext()->Unmap(dynamicBuffer, 0);
    };
    // 16 x 16 bytes fill the 256-byte buffer, so the next run discards and returns to offset 0
    // with the same stride: nothing to send. 8 x 32 bytes fill it again at 0, but with a new
    // stride. The single 32-byte vertex after that discards to 0 unchanged, and the next one is
    // appended at 32, which has to be sent.
    ExpectSent("IASetVertexBuffers", {
        {"dynamic, 16 x 16 bytes at 0", [&] { map(16, 16); }, {"IASetVertexBuffers(3,1," + dynamic + ",16,0)"}},
        {"the same again after a discard", [&] { map(16, 16); }, {}},
        {"8 x 32 bytes at 0 after a discard", [&] { map(8, 32); }, {"IASetVertexBuffers(3,1," + dynamic + ",32,0)"}},
        {"1 x 32 bytes at 0 after a discard", [&] { map(1, 32); }, {}},
        {"1 x 32 bytes behind it", [&] { map(1, 32); }, {"IASetVertexBuffers(3,1," + dynamic + ",32,32)"}},
        {"another buffer", [&] { m_context.SetVertexBuffer(3, &own); }, {"IASetVertexBuffers(3,1," + mine + ",16,0)"}},
        {"that buffer again", [&] { m_context.SetVertexBuffer(3, &own); }, {}},
        {"it in another slot", [&] { m_context.SetVertexBuffer(4, &own); }, {"IASetVertexBuffers(4,1," + mine + ",16,0)"}},
    });
}

// The index binding is skipped only when buffer, format and offset all match.
TEST_F(ContextTest, IndexBufferIsSentAgainWhenFormatOrOffsetChanges) {
    const float vertices[4][4] = {};
    const uint16_t shorts[32] = {};
    const uint32_t longs[16] = {};
    const uint16_t indices[3] = {0, 1, 2};
    xgl::gs::IndexBuffer own;
    ASSERT_TRUE(own.Create(&Dev(), 3, indices));
    const std::string dynamic = Ptr(Dev().GetDynamicIndexBuffer()->Current()->buffer.Get());
    const std::string mine = Ptr(own.Current()->buffer.Get());
    const uint32_t r16 = static_cast<uint32_t>(gpu::Format::R16_Uint), r32 = static_cast<uint32_t>(gpu::Format::R32_Uint);
    // Both 32 x 2 and 16 x 4 bytes make 64, which fills the dynamic index buffer, so each later
    // immediate draw discards and starts at 0. Offset and buffer stay the same, and only the
    // format tells the second step from the first; in the third nothing differs.
    ExpectSent("IASetIndexBuffer", {
        {"64 bytes of 16-bit indices at 0",
         [&] { m_context.DrawImmediate(4, vertices, 16, Context::kIndex16, 32, shorts); },
         {"IASetIndexBuffer(" + dynamic + "," + std::to_string(r16) + ",0)"}},
        {"64 bytes of 32-bit indices at 0 after a discard",
         [&] { m_context.DrawImmediate(4, vertices, 16, Context::kIndex32, 16, longs); },
         {"IASetIndexBuffer(" + dynamic + "," + std::to_string(r32) + ",0)"}},
        {"the same again after a discard",
         [&] { m_context.DrawImmediate(4, vertices, 16, Context::kIndex32, 16, longs); }, {}},
        {"another buffer", [&] { m_context.SetIndexBuffer(&own); },
         {"IASetIndexBuffer(" + mine + "," + std::to_string(r16) + ",0)"}},
        {"that buffer again", [&] { m_context.SetIndexBuffer(&own); }, {}},
    });
}

// The reference value is an argument of the call and not part of the state object. In the run 7,
// 7, 0 the first and last value are sent with the same object, and the repeated 7 sends nothing.
TEST_F(ContextTest, AChangedStencilReferenceIsSentWithTheSameStateObject) {
    RenderState& s = m_context.State();
    s.depthStencil.StencilEnable = 1;
    s.dirty = xgl::gs::kDirtyDepthStencil;
    m_context.ApplyRenderState();
    const auto first = Calls("OMSetDepthStencilState");
    ASSERT_EQ(first.size(), 1u);
    // Keeps the call text up to its first comma, that is the name and the object, so the expected
    // line can be built with another reference value.
    const std::string object = first[0].substr(0, first[0].find(','));
    for (uint32_t ref : {7u, 7u, 0u}) {
        SCOPED_TRACE(ref);
        Null().ClearCallLog();
        // Has to be worked out before the next line overwrites the old value.
        const bool changed = ref != s.stencilRef;
        s.stencilRef = ref;
        s.dirty = xgl::gs::kDirtyDepthStencil;
        m_context.ApplyRenderState();
        EXPECT_EQ(Calls("OMSetDepthStencilState"),
                  changed ? std::vector<std::string>{object + "," + std::to_string(ref) + ")"}
                          : std::vector<std::string>{});
    }
}

// The rectangles are not part of the rasterizer object: with scissoring on,
// every rasterizer update sends them, even when the object stays the same.
TEST_F(ContextTest, ScissorRectanglesAreSentWithEveryRasterizerUpdateWhileScissoringIsOn) {
    RenderState& s = m_context.State();
    struct Case {
        const char* name;
        uint32_t scissorEnable;
        gpu::Rect rect;
        size_t rasterizerCalls;
        std::vector<std::string> scissors;
    };
    // The cases depend on their order, each being compared with the state the one before it left.
    // Turning scissoring on or off changes the rasterizer object and sends it; moving the
    // rectangle does not.
    const Case kCases[] = {
        {"scissoring on", 1, {1, 2, 30, 40}, 1, {"RSSetScissorRects(1,1,2,30,40)"}},
        {"only the rectangle moved", 1, {5, 6, 70, 80}, 0, {"RSSetScissorRects(1,5,6,70,80)"}},
        {"nothing changed", 1, {5, 6, 70, 80}, 0, {"RSSetScissorRects(1,5,6,70,80)"}},
        {"scissoring off", 0, {5, 6, 70, 80}, 1, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Null().ClearCallLog();
        s.rasterizer.ScissorEnable = c.scissorEnable;
        s.scissors[0] = c.rect;
        s.scissorCount = 1;
        s.dirty = xgl::gs::kDirtyRasterizer;
        m_context.ApplyRenderState();
        EXPECT_EQ(Calls("RSSetState").size(), c.rasterizerCalls);
        EXPECT_EQ(Calls("RSSetScissorRects"), c.scissors);
    }
}

// Someone bound other targets on the device behind the context's back and
// edited the state without marking it: RestoreState puts the context's
// targets back and sends the pending state.
TEST_F(ContextTest, RestoreStateBindsTheKeptTargetsAgainAndSendsThePendingState) {
    auto t0 = MakeTarget();
    auto t1 = MakeTarget();
    auto other = MakeTarget();
    gpu::RenderTargetView* views[2] = {t0.Get(), t1.Get()};
    m_context.SetRenderTargetViews(2, views, nullptr);
    gpu::RenderTargetView* intruder = other.Get();
    // Goes straight to the device, so the context still believes that its own two targets are
    // bound.
    Dev().GetImmediateContext()->OMSetRenderTargets(1, &intruder, nullptr);
    m_context.ownerTag = 5;
    // No dirty bit is set with this edit, so RestoreState must send it without relying on the
    // caller's marks.
    m_context.State().rasterizer.CullMode = gpu::CullMode::Front;
    Null().ClearCallLog();

    m_context.RestoreState();
    EXPECT_EQ(m_context.ownerTag, Context::kNoOwner);
    // The log text gives only the number of targets and the depth view, so the targets themselves
    // are read back from the device below.
    EXPECT_EQ(Calls("OMSetRenderTargets"), std::vector<std::string>{"OMSetRenderTargets(2,(nil))"});
    EXPECT_EQ(Calls("RSSetState").size(), 1u);
    // Three slots are asked for, one more than were bound, to show that nothing is left behind
    // them.
    gpu::RenderTargetView* bound[3] = {};
    Dev().GetImmediateContext()->OMGetRenderTargets(3, bound, nullptr);
    EXPECT_EQ(bound[0], t0.Get());
    EXPECT_EQ(bound[1], t1.Get());
    EXPECT_EQ(bound[2], nullptr);
    // OMGetRenderTargets adds a reference to each view it returns, and these must be given back.
    for (gpu::RenderTargetView* v : bound)
        if (v) v->Release();
    // The shadow holds them again: the same targets are not sent twice.
    Null().ClearCallLog();
    m_context.SetRenderTargetViews(2, views, nullptr);
    EXPECT_TRUE(Calls("OMSetRenderTargets").empty());
    m_context.Unbind(Context::kUnbindTargets);
}

// Only the graphics stages (vertex to pixel) that hold a shader are sent a
// null; the compute stage keeps its shader, and an unbound stage binds anew.
TEST_F(ContextTest, UnbindingShadersClearsOnlyTheBoundGraphicsStages) {
    gpu::Ref<gpu::Shader> vertex, pixel, compute;
    vertex.Attach(new StageShader(gpu::ShaderStage::Vertex));
    pixel.Attach(new StageShader(gpu::ShaderStage::Pixel));
    compute.Attach(new StageShader(gpu::ShaderStage::Compute));
    m_context.BindShader(0, vertex.Get());
    m_context.BindShader(4, pixel.Get());
    m_context.BindShader(5, compute.Get());
    Null().ClearCallLog();

    m_context.Unbind(Context::kUnbindShaders);
    // Stages 1 to 3 hold no shader, so no null is sent for them.
    EXPECT_EQ(Calls("SetShader("), (std::vector<std::string>{"SetShader(0,(nil))", "SetShader(4,(nil))"}));
    EXPECT_EQ(m_context.BoundShader(4).object, nullptr);
    EXPECT_EQ(m_context.BoundShader(5).object, compute.Get());
    Null().ClearCallLog();
    // The vertex shader is the same object as before, so it is sent only if Unbind has also
    // emptied the context's own record of the stage.
    m_context.BindShader(0, vertex.Get());
    EXPECT_EQ(Calls("SetShader("), std::vector<std::string>{"SetShader(0," + Ptr(vertex.Get()) + ")"});
    // The vertex and compute shaders are still bound, so the device is cleared before the
    // references here end.
    Dev().GetImmediateContext()->ClearState();
}

}  // namespace
