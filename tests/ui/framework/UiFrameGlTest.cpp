// A window frame drawn by the UI system core on the OpenGL backend into a
// 64 x 64 picture with a depth-stencil buffer: the kit's window model
// stretched to the frame (its corner bracket in the edge colour, its panel in
// the fill colour), and content drawn over the frame's right half and beyond
// it that shows only inside the frame, clipped by the scissor in screen space
// and by the stencil in the menu space.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "UiGlRig.h"
#include "UiWindowRig.h"
#include "graphics/deferred/DrawUtility.h"

namespace ui_frame_gl_test {

using xgl::ren::DrawUtility;

constexpr uint32_t kSize = 64;

class UiFrameGlTest : public uiglrig::UiGlTest {
protected:
    UiFrameGlTest() : UiGlTest(kSize) {}
    void MountData() override { data = std::make_unique<uiwindowrig::WindowData>(); }
    void UnmountData() override { data.reset(); }

    std::unique_ptr<uiwindowrig::WindowData> data;
};

// Red content from the frame's middle to far past its right and bottom
// edges, in frame pixels.
void RedFromMiddle(xgl::gs::Context& context, float middle) {
    const float quad[4][3] = {{1000, -1000, 0}, {middle, -1000, 0}, {1000, 1000, 0}, {middle, 1000, 0}};
    const float red[4] = {1, 0, 0, 1};
    DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, red, 5, quad, 4);
}

TEST_F(UiFrameGlTest, TheWindowStretchesToTheFrameAndItsContentIsClippedToIt) {
    struct Case {
        const char* name;
        int32_t mode;
        ui::FrameBase::Rect rect;
        float cornerScale;
        float z;
    };
    // Both put the frame over pixels 16 to 48 of the picture: in screen
    // space directly; in the menu space a 100-pixel frame 1.83 units before
    // a camera whose half field of view is 0.5 rad fills half the picture.
    const Case kCases[] = {
        {"screen space, scissor", ui::Base::kSpaceScreen, {16, 16, 32, 32}, 2.0f, 0.0f},
        {"menu space, stencil", ui::Base::kSpaceMenuScaledText, {-50, -50, 100, 100}, 6.0f,
         -100.0f / std::tan(0.5f)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uiwindowrig::WindowFrame::InitParam param;
        param.mode = c.mode;
        param.rect = c.rect;
        param.cornerScale = c.cornerScale;
        param.z = c.z;
        const float middle = static_cast<float>(c.rect.width) / 2.0f;
        param.content = [middle](xgl::gs::Context& context) { RedFromMiddle(context, middle); };
        xgs::ui::ObjectWeak made = core.Create<uiwindowrig::WindowFrame>(param);
        const std::vector<uint8_t> picture = Frame();
        auto at = [&](uint32_t x, uint32_t y) { return &picture[(static_cast<size_t>(y) * kSize + x) * 4]; };
        const uint8_t* bracket = at(18, 16);
        EXPECT_LT(bracket[0], 40);
        EXPECT_LT(bracket[1], 40);
        EXPECT_GT(bracket[2], 200) << "edge colour at the top-left corner";
        const uint8_t* panel = at(24, 32);
        EXPECT_LT(panel[0], 40);
        EXPECT_GT(panel[1], 200) << "fill colour inside";
        EXPECT_LT(panel[2], 40);
        const uint8_t* content = at(40, 32);
        EXPECT_GT(content[0], 200) << "content inside the frame";
        EXPECT_LT(content[1], 40);
        for (const auto& outside : {std::pair<uint32_t, uint32_t>{56, 32}, {40, 56}, {8, 8}}) {
            const uint8_t* p = at(outside.first, outside.second);
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << "clipped at " << outside.first << "," << outside.second;
        }
        core.Clear();
    }
}

}  // namespace ui_frame_gl_test
