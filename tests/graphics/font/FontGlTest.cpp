// Text drawn offscreen on the OpenGL backend (EGL on Mesa's software
// renderer) through the process device's render thread: the picture holds
// the atlas coverage exactly where the layout puts each glyph and nothing
// anywhere else; the bordered effect rings the ink in the border colour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/font/Font.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace font_gl_test {

using xgl::Font;
namespace gpu = pal::gpu;

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 80;
constexpr float kOriginX = 8.0f;
constexpr float kOriginY = 4.0f;

struct Quad {
    float left, top, right, bottom;  // layout units, before the translation
    float u, v;                      // texel of the top-left corner
    int16_t rect[4];
};

void CollectQuads(void* user, uint32_t, const Font::Vertex* vertices, uint32_t count) {
    auto* quads = static_cast<std::vector<Quad>*>(user);
    for (uint32_t i = 0; i + 6 <= count; i += 6) {
        const Font::Vertex& tl = vertices[i + 2];
        const Font::Vertex& br = vertices[i];
        quads->push_back({tl.x, tl.y, br.x, br.y, tl.u, tl.v, {tl.rect[0], tl.rect[1], tl.rect[2], tl.rect[3]}});
    }
}

class FontGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        Font::InitParam param;
        param.size = 32;
        ASSERT_TRUE(m_font.Create(param)) << "the default gothic face is not installed (fonts-ipafont-gothic)";
    }
    void TearDown() override {
        m_font.Release();
        DeviceOn::TearDown();
    }

    // Draws the text at (kOriginX, kOriginY) in white on black and returns
    // the picture (RGBA rows), the atlas page 0 (one byte per texel) and the
    // quads of the same layout.
    void Draw(const char16_t* text, std::vector<uint8_t>& picture, std::vector<uint8_t>& page,
              std::vector<Quad>& quads) {
        xgl::gs::Texture target;
        ASSERT_TRUE(MakeTarget(target, kWidth, kHeight, gpu::Format::R8G8B8A8_Unorm));
        OnRenderThread([&](xgl::gs::Context& context) {
            const xgl::gs::TextureResource* targets[1] = {target.Resource().Get()};
            context.SetRenderTargets(1, targets, nullptr);
            gpu::Viewport viewport;
            viewport.Width = static_cast<float>(kWidth);
            viewport.Height = static_cast<float>(kHeight);
            context.SetViewport(viewport);
            const float black[1][4] = {{0, 0, 0, 1}};
            context.Clear(1, black, 1.0f, 0, 4);
            const float white[4] = {1, 1, 1, 1};
            m_font.BeginDraw(context);
            m_font.DrawFormat(context, kOriginX, kOriginY, white, u"%ls", text);
            m_font.EndDraw(context);
            picture = ReadBack(context, target.Resource()->resource.Get(), kWidth * 4, kHeight);
            xgl::GlyphCache& cache = m_font.Cache();
            const uint32_t pageSize = cache.GetPage(0).texture.Width();
            page = ReadBack(context, cache.GetPage(0).texture.Resource()->resource.Get(), pageSize, pageSize);
            m_pageSize = pageSize;
            // The glyphs drawn are cached: laying the text out again places them
            // where the draw did.
            m_font.LayoutText(text, &CollectQuads, &quads);
            context.SetRenderTargets(0, nullptr, nullptr);
        });
    }

    // Coverage of the texel a pixel centre falls on, kept inside the glyph's
    // rectangle as the effects keep it.
    uint8_t PageAt(const std::vector<uint8_t>& page, const Quad& q, float u, float v) const {
        u = std::fmin(std::fmax(u, q.rect[0] + 0.5f), q.rect[2] - 0.5f);
        v = std::fmin(std::fmax(v, q.rect[1] + 0.5f), q.rect[3] - 0.5f);
        return page[static_cast<size_t>(std::floor(v)) * m_pageSize + static_cast<size_t>(std::floor(u))];
    }
    // The quad that covers a pixel, grown by `grow` on every side; null when none.
    static const Quad* QuadAt(const std::vector<Quad>& quads, uint32_t x, uint32_t y, float grow) {
        const float px = static_cast<float>(x) + 0.5f - kOriginX, py = static_cast<float>(y) + 0.5f - kOriginY;
        for (const Quad& q : quads)
            if (px > q.left - grow && px < q.right + grow && py > q.top - grow && py < q.bottom + grow) return &q;
        return nullptr;
    }
    static const uint8_t* Pixel(const std::vector<uint8_t>& picture, uint32_t x, uint32_t y) {
        return &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
    }

    Font m_font;
    uint32_t m_pageSize = 0;
};

TEST_F(FontGlTest, GlyphCoverageLandsWhereTheLayoutSays) {
    const char16_t* text = u"AH g\nWA";
    std::vector<uint8_t> picture, page;
    std::vector<Quad> quads;
    Draw(text, picture, page, quads);
    ASSERT_EQ(quads.size(), 5u);
    // Whole-pixel quads put every pixel centre on a texel centre, so the
    // filtered sample is that texel's coverage.
    for (const Quad& q : quads) {
        ASSERT_EQ(q.left, std::floor(q.left)) << "the face's advances are not whole pixels";
        ASSERT_EQ(q.right, std::floor(q.right));
    }
    EXPECT_EQ(quads[3].left, 0.0f);
    EXPECT_EQ(quads[3].top, 32.0f);

    uint32_t inked = 0, wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t red = Pixel(picture, x, y)[0];
            const Quad* q = QuadAt(quads, x, y, 0.0f);
            int expected = 0;
            if (q) {
                const float u = q->u + (static_cast<float>(x) + 0.5f - kOriginX - q->left);
                const float v = q->v + (static_cast<float>(y) + 0.5f - kOriginY - q->top);
                expected = PageAt(page, *q, u, v);
            }
            if (std::abs(red - expected) > 1) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << "," << y << ") red " << int(red) << " expected " << expected;
            }
            inked += red > 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(inked, 100u) << "the glyphs left no coverage";
}

TEST_F(FontGlTest, BorderedTextRingsTheInkInTheBorderColour) {
    const float red[4] = {1, 0, 0, 1};
    constexpr float kBorder = 1.0f;
    m_font.SetBorder(Font::kMaterialBordered, red, kBorder);
    std::vector<uint8_t> picture, page;
    std::vector<Quad> quads;
    Draw(u"H", picture, page, quads);
    ASSERT_EQ(quads.size(), 1u);
    const Quad& q = quads[0];
    uint32_t white = 0, ring = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = Pixel(picture, x, y);
            // The quad already reaches the border width beyond the glyph's
            // cell; beyond it nothing is drawn.
            if (!QuadAt(quads, x, y, 0.0f)) {
                EXPECT_EQ(p[0], 0) << x << "," << y;
                continue;
            }
            const float u = q.u + (static_cast<float>(x) + 0.5f - kOriginX - q.left);
            const float v = q.v + (static_cast<float>(y) + 0.5f - kOriginY - q.top);
            const uint8_t glyph = PageAt(page, q, u, v);
            // Green and blue come only from the glyph's own coverage.
            EXPECT_EQ(p[1], p[2]);
            if (glyph == 255) {
                EXPECT_GE(p[1], 254) << "full ink is drawn in the text colour at " << x << "," << y;
                ++white;
            }
            if (glyph == 0 && p[0] > 0) {
                EXPECT_EQ(p[1], 0) << "the ring outside the ink is the border colour at " << x << "," << y;
                const bool nearInk = PageAt(page, q, u - 1, v) || PageAt(page, q, u + 1, v) ||
                                     PageAt(page, q, u, v - 1) || PageAt(page, q, u, v + 1) ||
                                     PageAt(page, q, u - 1, v - 1) || PageAt(page, q, u + 1, v + 1) ||
                                     PageAt(page, q, u - 1, v + 1) || PageAt(page, q, u + 1, v - 1);
                EXPECT_TRUE(nearInk) << "border far from any ink at " << x << "," << y;
                ++ring;
            }
        }
    }
    EXPECT_GT(white, 20u);
    EXPECT_GT(ring, 20u);
}

}  // namespace font_gl_test
