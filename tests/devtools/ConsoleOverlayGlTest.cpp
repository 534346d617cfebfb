// The on-screen console drawn on the OpenGL backend offscreen, once on its
// own and once after the scene's views have drawn a lit model: every glyph
// of the known line shows its ink, and the text drawn after the views lands
// on exactly the pixels of the text drawn alone, whatever state the view
// passes left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "devtools/console/ConsoleOverlay.h"
#include "framework/debug/DebugSystem.h"
#include "graphics/font/Font.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"

namespace console_overlay_gl_test {

namespace gpu = pal::gpu;
using sceneviewtest::Placed;

// Capitals and digits only: each leaves ink in its cell at 18 pixels.
constexpr const char16_t* kLine = u"VIEWS 0123 WXYZ";
// Where the console starts its first line, in back-buffer pixels.
constexpr int kTextLeft = 8, kTextTop = 8;

struct Cell {
    float left, top, right, bottom;  // layout units, before the line's placement
};

void CollectCells(void* user, uint32_t, const xgl::Font::Vertex* vertices, uint32_t count) {
    auto* cells = static_cast<std::vector<Cell>*>(user);
    for (uint32_t i = 0; i + 6 <= count; i += 6) cells->push_back({vertices[i + 2].x, vertices[i + 2].y, vertices[i].x, vertices[i].y});
}

class ConsoleOverlayGlTest : public sceneviewtest::SceneViewGl {
protected:
    void SetUp() override {
        if (!StartViews()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        UseBoxModels();
        m_debug = xgs::debug::System::CreateInstance();
        ASSERT_NE(m_debug->GetFont(), nullptr) << "the default gothic face is not installed (fonts-ipafont-gothic)";
        m_overlay = tpk::ut::MakeShared<devtools::ConsoleOverlay>();
        m_debug->AddModule(m_overlay);
    }
    void TearDown() override {
        m_overlay.Reset();
        if (xgs::debug::System::GetInstance()) xgs::debug::System::DestroyInstance();
        SceneViewGl::TearDown();
    }

    // The console drawn over black into a back-buffer-sized target, as the
    // frame's overlay step draws it (the viewport over the whole target).
    std::vector<uint8_t> DrawConsole() {
        xgl::gs::Texture target;
        EXPECT_TRUE(MakeTarget(target, Width(), Height(), gpu::Format::R8G8B8A8_Unorm));
        OnRenderThread([&](xgl::gs::Context& context) {
            const xgl::gs::TextureResource* targets[1] = {target.Resource().Get()};
            context.SetRenderTargets(1, targets, nullptr);
            gpu::Viewport viewport;
            viewport.Width = static_cast<float>(Width());
            viewport.Height = static_cast<float>(Height());
            context.SetViewport(viewport);
            const float black[1][4] = {{0, 0, 0, 1}};
            context.Clear(1, black, 1.0f, 0, 4);
        });
        m_overlay->DrawOverlay();
        std::vector<uint8_t> picture;
        OnRenderThread([&](xgl::gs::Context& context) {
            picture = ReadBack(context, target.Resource()->resource.Get(), Width() * 4, Height());
            context.SetRenderTargets(0, nullptr, nullptr);
        });
        return picture;
    }
    // The cells of the known line's glyphs (render thread: the layout may
    // make glyphs).
    std::vector<Cell> Cells() {
        std::vector<Cell> cells;
        OnRenderThread([&](xgl::gs::Context&) { m_debug->GetFont()->LayoutText(kLine, &CollectCells, &cells); });
        return cells;
    }
    static uint32_t Width() { return Dev().GetWidth(); }
    static uint32_t Height() { return Dev().GetHeight(); }
    int InkIn(const std::vector<uint8_t>& picture, const Cell& cell) const {
        int ink = 0;
        for (int y = kTextTop + static_cast<int>(cell.top); y < kTextTop + static_cast<int>(cell.bottom); ++y)
            for (int x = kTextLeft + static_cast<int>(cell.left); x < kTextLeft + static_cast<int>(cell.right); ++x)
                ink += picture[(static_cast<size_t>(y) * Width() + x) * 4] > 96 ? 1 : 0;
        return ink;
    }

    xgs::debug::System* m_debug = nullptr;
    tpk::ut::SmartPtr<devtools::ConsoleOverlay> m_overlay;
};

TEST_F(ConsoleOverlayGlTest, TextDrawnAfterTheViewsLandsWhereTheTextDrawnAloneLands) {
    Model(u"red.mdb", Placed(0, 0, 0));
    Camera(0, {0, 0, 96, 64}, Placed(0, 0, -8));
    m_scene->Step(0);
    m_overlay->AppendLogLine(kLine);
    m_debug->ActivateModule(u"xgs_console", true);
    ASSERT_EQ(m_overlay->ShownText().front(), kLine);

    // Alone, the first time the font meets these glyphs.
    const std::vector<uint8_t> alone = DrawConsole();
    ASSERT_EQ(alone.size(), static_cast<size_t>(Width()) * Height() * 4);
    const std::vector<Cell> cells = Cells();
    ASSERT_EQ(cells.size(), 13u);
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_GT(InkIn(alone, cells[i]), 8) << "glyph " << i << " has no ink";

    // The views draw the lit model; the console follows them.
    const std::vector<uint8_t> view = Frame(0);
    ASSERT_GT(sceneviewtest::Count(view, 96, 64, 0), 40) << "the views drew nothing";
    const std::vector<uint8_t> over = DrawConsole();
    ASSERT_EQ(over.size(), alone.size());
    int differing = 0;
    for (size_t i = 0; i < alone.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) {
            if (std::abs(alone[i + k] - over[i + k]) <= 2) continue;
            if (++differing <= 5) {
                const size_t pixel = i / 4;
                ADD_FAILURE() << "pixel (" << pixel % Width() << "," << pixel / Width() << ") channel " << k << ": "
                              << int(over[i + k]) << " after the views, " << int(alone[i + k]) << " alone";
            }
            break;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace console_overlay_gl_test
