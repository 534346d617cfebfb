// The compute utility: blur taps, dispatch sizes, program choice and
// binding pattern on the null backend's call log, and on the OpenGL
// backend each pass against a CPU reference of its maths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/deferred/ComputeUtility.h"
#include "graphics/device/Buffer.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace gpu = pal::gpu;
using deferredtest::FloatToHalf;
using deferredtest::HalfToFloat;
using xgl::ren::ComputeUtility;

// An RGB image of floats, row by row.
struct Image {
    uint32_t width = 0, height = 0;
    // Three floats per texel without row padding, so rgb must hold width * height * 3 values. At
    // does no bounds check; its callers clamp or loop within the size.
    std::vector<float> rgb;
    // Widening to size_t comes before the multiplication, so the index is not computed in 32 bits.
    const float* At(uint32_t x, uint32_t y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    float* At(uint32_t x, uint32_t y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
// The vector starts out all zero. ReferenceBlur depends on that, because it adds its taps straight
// into the output.
Image MakeImage(uint32_t w, uint32_t h) { return {w, h, std::vector<float>(static_cast<size_t>(w) * h * 3)}; }
// The weights sum to one within float rounding, so a grey texel's luma is its own value.
float Luma(const float* c) { return 0.298912f * c[0] + 0.586611f * c[1] + 0.114478f * c[2]; }

// CPU references of the four passes.
Image ReferenceResize(const Image& src, uint32_t w, uint32_t h, uint32_t tw, uint32_t th) {
    // Rounds up, so a partial tile at the right or bottom edge still gets a texel: 37 wide in
    // tiles of 5 gives (37 + 4) / 5 = 8.
    Image out = MakeImage((w + tw - 1) / tw, (h + th - 1) / th);
    for (uint32_t ty = 0; ty < out.height; ++ty)
        for (uint32_t tx = 0; tx < out.width; ++tx) {
            // The last tile ends at the image edge. With w = 37 and tw = 5, tile 7 starts at 35
            // and stops at 37, two columns instead of five.
            const uint32_t x1 = std::min(tx * tw + tw, w), y1 = std::min(ty * th + th, h);
            float sum[3] = {0, 0, 0};
            for (uint32_t y = ty * th; y < y1; ++y)
                for (uint32_t x = tx * tw; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += src.At(x, y)[c];
            // Divides by the texels really summed, not by tw * th; otherwise clipped tiles would
            // come out too dark.
            const float n = static_cast<float>((x1 - tx * tw) * (y1 - ty * th));
            for (int c = 0; c < 3; ++c) out.At(tx, ty)[c] = sum[c] / n;
        }
    return out;
}
// The tone is applied before the threshold, so border, fade and maximum are all measured on the
// toned colour.
Image ReferenceHighPass(const Image& src, float tone, float border, float fade, float maximum) {
    Image out = MakeImage(src.width, src.height);
    for (uint32_t y = 0; y < src.height; ++y)
        for (uint32_t x = 0; x < src.width; ++x) {
            float b[3];
            for (int c = 0; c < 3; ++c) b[c] = tone * src.At(x, y)[c];
            const float l = Luma(b);
            // A ramp from 0 at border - fade to 1 at border: with border 0.6 and fade 0.3, a luma
            // of 0.45 gives 0.5. fade must be above zero because it divides.
            float f = std::clamp((l - border + fade) / fade, 0.0f, 1.0f);
            // Luma is linear, so this scales all channels alike and keeps the hue. A toned luma of
            // 1.2 under a maximum of 0.9 gets the factor 0.75 and ends at 0.9.
            if (l > maximum) f *= maximum / l;
            for (int c = 0; c < 3; ++c) out.At(x, y)[c] = b[c] * f;
        }
    return out;
}
// The taps come from the utility itself, so this reference covers how they are applied to the
// image; the weights and offsets have their own test in GaussTapsTest.
Image ReferenceBlur(const Image& src, bool vertical) {
    ComputeUtility::GaussTap taps[ComputeUtility::kGaussTaps];
    ComputeUtility::GaussTaps(taps, vertical);
    Image out = MakeImage(src.width, src.height);
    for (uint32_t y = 0; y < src.height; ++y)
        for (uint32_t x = 0; x < src.width; ++x)
            for (const auto& t : taps) {
                // The cast to int comes first because dx can be negative and x is unsigned.
                // Offsets past an edge repeat the edge texel: at x = 0 in a horizontal blur, the
                // centre and all seven negative taps read column 0.
                const int sx = std::clamp(static_cast<int>(x) + t.dx, 0, static_cast<int>(src.width) - 1);
                const int sy = std::clamp(static_cast<int>(y) + t.dy, 0, static_cast<int>(src.height) - 1);
                for (int c = 0; c < 3; ++c) out.At(x, y)[c] += t.weight * src.At(sx, sy)[c];
            }
    return out;
}
float ReferenceTone(float value, const float* texel, float target, float lerp, float power) {
    // The floor keeps a black texel from making measured zero when power is 1, which would divide
    // by zero below.
    const float l = std::max(Luma(texel), 0.0001f);
    // power blends between ignoring the texel (0, measured equals target, goal 1) and following it
    // fully (1, goal target / l). With target 0.4, power 0.8 and luma 1, measured is 0.88 and the
    // goal about 0.4545; from 0.5, a lerp of 0.25 then moves the value to about 0.4886.
    const float measured = target + std::clamp(power, 0.0f, 1.0f) * (l - target);
    return value + lerp * (target / measured - value);
}

TEST(GaussTapsTest, TapsAreSymmetricSumToOneAndPeakInTheCentre) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ComputeUtility::GaussTap taps[ComputeUtility::kGaussTaps];
        ComputeUtility::GaussTaps(taps, vertical);
        float sum = 0.0f;
        for (const auto& t : taps) sum += t.weight;
        EXPECT_NEAR(1.0f, sum, 1e-6f);
        // 1 / sqrt(18 pi) before the taps are normalised, a little more after.
        EXPECT_NEAR(0.1346f, taps[0].weight, 5e-4f);
        EXPECT_EQ(0, taps[0].dx);
        EXPECT_EQ(0, taps[0].dy);
        // The order of the taps matters here: index 0 is the centre, 1 to 7 step outwards on the
        // positive side, and 8 to 14 mirror them in the same order.
        for (int i = 1; i <= 7; ++i) {
            EXPECT_EQ(taps[i].weight, taps[7 + i].weight);
            EXPECT_LT(taps[i].weight, taps[i - 1].weight);
            EXPECT_EQ(vertical ? 0 : i, taps[i].dx);
            EXPECT_EQ(vertical ? i : 0, taps[i].dy);
            EXPECT_EQ(-taps[i].dx, taps[7 + i].dx);
            EXPECT_EQ(-taps[i].dy, taps[7 + i].dy);
        }
    }
}

// Checks the calls a pass makes rather than its pixels. m_a serves as source and m_b as
// destination, both 100 by 60, which is where the expected group counts come from.
class ComputeUtilityNullTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        ASSERT_TRUE(m_utility.Create());
        ASSERT_TRUE(MakeTarget(m_a, 100, 60));
        ASSERT_TRUE(MakeTarget(m_b, 100, 60));
        ASSERT_TRUE(m_tone->CreateToneBuffer());
        Dev().WaitIdle();
    }
    // Everything made on the device is released before the base class tears down.
    void TearDown() override {
        m_utility.Release();
        m_a.Release();
        m_b.Release();
        m_tone.reset();
        DeviceOn::TearDown();
    }
    // Builds the text the call log is expected to hold for binding this program, so the pointer
    // has to be printed in the same way as the log prints it.
    std::string ShaderCall(const xgl::gs::ComputeShader& shader) {
        char text[64];
        std::snprintf(text, sizeof(text), "SetShader(5,%p)", static_cast<void*>(shader.Native()));
        return text;
    }
    ComputeUtility m_utility;
    xgl::gs::Texture m_a, m_b;
    // Held by pointer so that TearDown can destroy it ahead of the base's TearDown instead of
    // leaving it to the fixture's destructor.
    std::unique_ptr<xgl::gs::StructuredBuffer> m_tone = std::make_unique<xgl::gs::StructuredBuffer>();
};

TEST_F(ComputeUtilityNullTest, ResizeDispatchesOneGroupPerSixteenTilesAndPicksItsProgram) {
    struct Case {
        const char* name;
        uint32_t tw, th;
        const char* dispatch;
        bool twoByTwo;
    };
    // The output size is rounded up to tiles, then to groups of 16 by 16 texels. Tiles of 2x4 turn
    // 100x60 into 50x15, hence 4 by 1 groups. That case also shows that a width of 2 alone does
    // not select the 2x2 program.
    const Case kCases[] = {
        {"8x8 tiles", 8, 8, "Dispatch(1,1,1)", false},
        {"2x2 tiles", 2, 2, "Dispatch(4,2,1)", true},
        {"2x4 tiles", 2, 4, "Dispatch(4,1,1)", false},
        {"1x1 tiles", 1, 1, "Dispatch(7,4,1)", false},
    };
    const auto& r = *m_utility.GetResource();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Null().ClearCallLog();
        OnRenderThread([&](xgl::gs::Context& ctx) { m_utility.Resize(ctx, m_b, m_a, 100, 60, c.tw, c.th); });
        const auto calls = Calls({"Dispatch", "SetShader(5"});
        ASSERT_EQ(3u, calls.size());
        EXPECT_EQ(ShaderCall(c.twoByTwo ? r.resize2x2 : r.resize), calls[0]);
        EXPECT_EQ(c.dispatch, calls[1]);
        // The program must be unbound after the dispatch. "(nil)" is how glibc prints a null
        // pointer with %p.
        EXPECT_EQ("SetShader(5,(nil))", calls[2]);
    }
}

TEST_F(ComputeUtilityNullTest, ResizeClearsItsConstantSlotWhileTheOtherPassesLeaveTheirsBound) {
    struct Case {
        const char* name;
        std::function<void(xgl::gs::Context&)> pass;
        const char* dispatch;
        bool clearsConstants;
    };
    // The high pass size of 33x17 is one texel over a multiple of 16 on each axis, so it needs 3
    // by 2 groups and would lose its edge if the count rounded down. Tone dispatches a single
    // group whatever the source size.
    const Case kCases[] = {
        {"resize", [&](xgl::gs::Context& ctx) { m_utility.Resize(ctx, m_b, m_a, 100, 60, 8, 8); }, "Dispatch(1,1,1)",
         true},
        {"high pass", [&](xgl::gs::Context& ctx) { m_utility.HighPass(ctx, m_b, m_a, *m_tone, 33, 17, 1, 0.5f, 4); },
         "Dispatch(3,2,1)", false},
        {"blur", [&](xgl::gs::Context& ctx) { m_utility.GaussBlur(ctx, m_b, m_a, 100, 60, true); },
         "Dispatch(7,4,1)", false},
        {"tone", [&](xgl::gs::Context& ctx) { m_utility.ToneLerp(ctx, *m_tone, m_a, 0.5f, 0.1f, 1.0f); },
         "Dispatch(1,1,1)", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Start from an empty constant slot each time.
        OnRenderThread([](xgl::gs::Context& ctx) {
            gpu::Buffer* none = nullptr;
            ctx.SetConstantBuffers(5, 2, 1, &none);
        });
        // Cleared after the slot is emptied, so that this unbinding is not counted among the
        // pass's own calls.
        Null().ClearCallLog();
        OnRenderThread(c.pass);
        const auto calls = Calls({"UpdateSubresource", "SetConstantBuffers(5", "Dispatch"});
        // Stops here if calls are missing, since the lines below index the first three.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(0u, calls[0].rfind("UpdateSubresource", 0));
        EXPECT_EQ("SetConstantBuffers(5,2,1)", calls[1]);
        EXPECT_EQ(c.dispatch, calls[2]);
        // The extra call expected of resize is the one that empties its constant slot after the
        // dispatch.
        EXPECT_EQ(c.clearsConstants ? 4u : 3u, calls.size());
        // Resources and views bound by the pass are gone afterwards.
        OnRenderThread([](xgl::gs::Context& ctx) {
            EXPECT_EQ(nullptr, ctx.BoundResource(5, 0).object);
            EXPECT_EQ(nullptr, ctx.BoundResource(5, 1).object);
            EXPECT_EQ(nullptr, ctx.computeUavs[0].object);
            EXPECT_EQ(nullptr, ctx.computeShader.object);
        });
    }
}

TEST_F(ComputeUtilityNullTest, AnEmptyTileIsRefusedWithATrace) {
    testsupport::TraceCapture trace;
    Null().ClearCallLog();
    OnRenderThread([&](xgl::gs::Context& ctx) { m_utility.Resize(ctx, m_b, m_a, 100, 60, 0, 8); });
    EXPECT_TRUE(Calls({"Dispatch"}).empty());
    EXPECT_TRUE(trace.Contains("empty tile"));
}

// On the OpenGL backend each pass must compute what its CPU reference does.
class ComputeUtilityGlTest : public deferredtest::DeviceOn {
protected:
    // Neither side is a multiple of 2 or 16, so even-sized tiles are clipped at both edges and the
    // last group on each axis is partly filled.
    static constexpr uint32_t kW = 37, kH = 21;

    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(m_utility.Create());
        ASSERT_TRUE(MakeTarget(m_src, kW, kH));
        ASSERT_TRUE(MakeTarget(m_dest, kW, kH));
        ASSERT_TRUE(m_tone->CreateToneBuffer());
        m_input = MakeImage(kW, kH);
        // A fixed seed and wrapping unsigned arithmetic give the same image on every run. The top
        // 24 bits convert to float exactly and scale to values between 0 and 3, bright enough to
        // reach the high pass's cap.
        uint32_t seed = 12345;
        for (float& v : m_input.rgb) {
            seed = seed * 1664525u + 1013904223u;
            // Quantised to half floats as the texture stores them.
            v = HalfToFloat(FloatToHalf(static_cast<float>(seed >> 8) / 16777216.0f * 3.0f));
        }
        std::vector<uint16_t> halves(static_cast<size_t>(kW) * kH * 4);
        for (uint32_t i = 0; i < kW * kH; ++i)
            for (int c = 0; c < 4; ++c) halves[i * 4 + c] = FloatToHalf(c < 3 ? m_input.rgb[i * 3 + c] : 1.0f);
        // halves is captured by reference, so this relies on OnRenderThread returning after the
        // upload has run. A row is kW texels of four 2-byte halves.
        OnRenderThread([&](xgl::gs::Context& ctx) {
            ctx.Immediate()->UpdateSubresource(m_src.Resource()->resource.Get(), 0, nullptr, halves.data(), kW * 8, 0);
        });
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped, and in that case nothing below was
        // created.
        if (IsSkipped()) return;
        m_utility.Release();
        m_src.Release();
        m_dest.Release();
        m_tone.reset();
        DeviceOn::TearDown();
    }
    // Reads back the whole destination and keeps its top left w by h texels, because a resize
    // fills just that corner. Rows are therefore stepped by kW, not w, and alpha is dropped.
    Image Read(xgl::gs::Context& ctx, uint32_t w, uint32_t h) {
        const auto bytes = ReadBack(ctx, m_dest.Resource()->resource.Get(), kW * 8, kH);
        Image out = MakeImage(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    uint16_t half;
                    std::memcpy(&half, &bytes[(static_cast<size_t>(y) * kW + x) * 8 + c * 2], 2);
                    out.At(x, y)[c] = HalfToFloat(half);
                }
        return out;
    }
    float ReadTone(xgl::gs::Context& ctx) {
        const auto bytes = ReadBack(ctx, m_tone->Resource()->buffer.Get(), 4, 1);
        float v;
        std::memcpy(&v, bytes.data(), 4);
        return v;
    }
    static void ExpectNear(const Image& expected, const Image& actual) {
        ASSERT_EQ(expected.rgb.size(), actual.rgb.size());
        // The tolerance is absolute plus relative, as half floats get coarser with size: between 2
        // and 4 they lie 1/512 apart. A failed ASSERT leaves this helper, not the calling test.
        for (size_t i = 0; i < expected.rgb.size(); ++i)
            ASSERT_NEAR(expected.rgb[i], actual.rgb[i], 2e-3f + std::fabs(expected.rgb[i]) * 2e-3f)
                << "texel " << i / 3 % expected.width << "," << i / 3 / expected.width << " channel " << i % 3;
    }

    ComputeUtility m_utility;
    xgl::gs::Texture m_src, m_dest;
    std::unique_ptr<xgl::gs::StructuredBuffer> m_tone = std::make_unique<xgl::gs::StructuredBuffer>();
    Image m_input;
};

TEST_F(ComputeUtilityGlTest, ResizeAveragesClippedTiles) {
    struct Case {
        uint32_t tw, th;
    };
    // 2x2 runs the dedicated program and the rest the general one. With 2x2 the corner tile holds
    // a single texel; 5x3 covers sides that are not powers of two.
    for (const Case& c : {Case{2, 2}, Case{8, 8}, Case{2, 4}, Case{5, 3}}) {
        SCOPED_TRACE(testing::Message() << c.tw << "x" << c.th);
        const Image expected = ReferenceResize(m_input, kW, kH, c.tw, c.th);
        OnRenderThread([&](xgl::gs::Context& ctx) {
            m_utility.Resize(ctx, m_dest, m_src, kW, kH, c.tw, c.th);
            ExpectNear(expected, Read(ctx, expected.width, expected.height));
        });
    }
}

TEST_F(ComputeUtilityGlTest, HighPassScalesByToneAndCapsBrightness) {
    // 0.5 is the value a new tone buffer starts with, which the pass reads from m_tone. Toned
    // input reaches 1.5, so the range spans the cut-off, the ramp and the cap.
    const Image expected = ReferenceHighPass(m_input, 0.5f, 0.6f, 0.3f, 0.9f);
    OnRenderThread([&](xgl::gs::Context& ctx) {
        m_utility.HighPass(ctx, m_dest, m_src, *m_tone, kW, kH, 0.6f, 0.3f, 0.9f);
        ExpectNear(expected, Read(ctx, kW, kH));
    });
}

TEST_F(ComputeUtilityGlTest, GaussBlurMatchesInBothDirectionsWithEdgesClamped) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const Image expected = ReferenceBlur(m_input, vertical);
        OnRenderThread([&](xgl::gs::Context& ctx) {
            m_utility.GaussBlur(ctx, m_dest, m_src, kW, kH, vertical);
            ExpectNear(expected, Read(ctx, kW, kH));
        });
    }
}

TEST_F(ComputeUtilityGlTest, ToneMovesTowardTheTargetScaleByTheLerpFactor) {
    float expected = 0.5f;  // the tone buffer's starting value
    // Each step starts from the value the previous one left in the buffer, so the pass must read
    // back its own result as well as write it.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // The measured brightness comes from texel (0, 0) of the source alone.
        expected = ReferenceTone(expected, m_input.At(0, 0), 0.4f, 0.25f, 0.8f);
        OnRenderThread([&](xgl::gs::Context& ctx) {
            m_utility.ToneLerp(ctx, *m_tone, m_src, 0.4f, 0.25f, 0.8f);
            EXPECT_NEAR(expected, ReadTone(ctx), 1e-4f);
        });
    }
}

}  // namespace
