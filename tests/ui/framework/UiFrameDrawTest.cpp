// The screen bases and window frames drawing through a UI system core on the
// null GPU backend's render thread: the text pixel scale and the cameras of
// both spaces follow the display size, the safe area outlines the title-safe
// rectangle, and a model frame puts its corner nodes at its size and clips
// its content with the scissor or the stencil; window files that cannot be
// used leave a frame without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "UiRig.h"
#include "UiWindowRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "ui/framework/Ui3DSpace.h"
#include "ui/framework/UiSafeArea.h"

namespace ui_frame_draw_test {

using tpk::mt::Matrix;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;
using xgs::ui::ObjectWeak;

// A screen of a chosen space mode that draws nothing but its draw state.
class StateScreen : public ui::Base {
public:
    struct InitParam : InitParamBase {
        int32_t mode = kSpaceMenuScaledText;
    };
    explicit StateScreen(InitParamBase& param) : Base(param) {
        const auto* own = dynamic_cast<InitParam*>(&param);
        SetKind(kKindScreen, own ? own->mode : kSpaceMenu);
    }
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context& context) override { SetupDrawState(context); }
};

// A 3-D space whose subclass never writes its camera.
class Space : public Ui3DSpace {
public:
    using Ui3DSpace::Ui3DSpace;
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context& context) override { SetupDrawState(context); }
};

using UiFrameDrawTest = uiwindowrig::DrawRig;

TEST_F(UiFrameDrawTest, TextScaleAndCamerasFollowTheDisplaySize) {
    struct Case {
        uint32_t width, height;
        float pixelScale;
    };
    const Case kCases[] = {{1280, 720, 2.0f}, {1920, 1080, 3.0f}, {1024, 768, 768.0f * 2.0f / 720.0f}};
    xgl::Font font;
    ui::SetMenuFont(&font);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        Begin(c.width, c.height);
        const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
        const float cot = 1.0f / std::tan(0.5f);
        struct Mode {
            int32_t mode;
            float pixelScale;
        };
        for (const Mode& m : {Mode{ui::Base::kSpaceMenuScaledText, c.pixelScale}, Mode{ui::Base::kSpaceScreen, 1.0f},
                              Mode{ui::Base::kSpaceMenu, 1.0f}}) {
            SCOPED_TRACE(m.mode);
            font.SetPixelScale(9.0f, 9.0f);
            font.SetScale(4.0f, 4.0f);
            StateScreen::InitParam param;
            param.mode = m.mode;
            ObjectWeak keep;
            StateScreen* screen = Make<StateScreen>(param, &keep);
            Frame();
            EXPECT_FLOAT_EQ(font.DrawParam().pixelScaleX, m.pixelScale);
            EXPECT_FLOAT_EQ(font.DrawParam().pixelScaleY, m.pixelScale);
            EXPECT_FLOAT_EQ(font.DrawParam().scaleX, 1.0f);
            EXPECT_EQ(font.DrawParam().wrapWidth, xgl::Font::kNoWrap);
            // What the renderer's camera got at the draw.
            const Matrix& view = DeferredRenderSystem::Get()->view;
            const Matrix& projection = DeferredRenderSystem::Get()->projection;
            if (m.mode == ui::Base::kSpaceScreen) {
                EXPECT_FLOAT_EQ(view.m[3][2], 0.0f);
                // The screen's bottom-right pixel corner at (1, -1).
                EXPECT_FLOAT_EQ(static_cast<float>(c.width) * projection.m[0][0] + projection.m[3][0], 1.0f);
                EXPECT_FLOAT_EQ(static_cast<float>(c.height) * projection.m[1][1] + projection.m[3][1], -1.0f);
            } else {
                EXPECT_FLOAT_EQ(view.m[1][1], -0.1f);
                EXPECT_FLOAT_EQ(view.m[3][2], -10.0f);
                EXPECT_NEAR(projection.m[1][1], cot, 1e-5f);
                EXPECT_NEAR(projection.m[0][0], cot / aspect, 1e-5f);
            }
            screen->RequestClose();
            Frame();
        }
        // A 3-D space draws in perspective at the display's aspect, with the
        // identity view, whatever its space mode.
        Space::InitParam param;
        ObjectWeak keep;
        Space* space = Make<Space>(param, &keep);
        space->SetKind(ui::Base::kKindBackground, ui::Base::kSpaceScreen);
        Frame();
        const Matrix& view = DeferredRenderSystem::Get()->view;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(view.m[r][k], r == k ? 1.0f : 0.0f);
        EXPECT_NEAR(DeferredRenderSystem::Get()->projection.m[0][0], cot / aspect, 1e-5f);
        EXPECT_FLOAT_EQ(DeferredRenderSystem::Get()->projection.m[2][3], -1.0f);
        Stop();
    }
    ui::SetMenuFont(nullptr);
}

TEST_F(UiFrameDrawTest, TheSafeAreaOutlinesTheTitleSafeRectangleOfA1920By1080Display) {
    Begin(1920, 1080);
    const xgl::gs::Device::SafeArea& area = Dev().GetSafeArea();
    EXPECT_EQ(area.x, 192);
    EXPECT_EQ(area.y, 108);
    EXPECT_EQ(area.width, 1536);
    EXPECT_EQ(area.height, 864);
    ASSERT_TRUE(ui::ProvideSafeAreaFactory());
    EXPECT_EQ(xgs::ui::RegisterUiScreenFactories(core->Factories()), 1);
    xgs::ui::ObjectInitParamBase param;
    ObjectWeak made = core->CreateObject(u"ui_safearea", param);
    auto overlay = xgs::ui::LockAs<UiSafeArea>(made);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->GetKind(), ui::Base::kKindOverlay);
    EXPECT_EQ(overlay->GetLayer(), 7);
    EXPECT_EQ(overlay->GetSpaceMode(), ui::Base::kSpaceScreen);
    EXPECT_EQ(overlay->GetRect()->width, 1920);
    EXPECT_EQ(overlay->GetRect()->height, 1080);
    EXPECT_EQ(overlay->GetTransition(), nullptr);
    Null().ClearCallLog();
    Frame();
    const std::vector<float> strip = uiwindowrig::LastFivePointStrip();
    const std::vector<float> expected = {192, 108, 0, 192, 972, 0, 1728, 972, 0, 1728, 108, 0, 192, 108, 0};
    EXPECT_EQ(strip, expected);
    xgs::ui::ClearUiScreenFactories();
}

TEST_F(UiFrameDrawTest, AModelFramePutsItsCornersAtItsSizeAndClipsItsContent) {
    Begin(640, 360);
    uiwindowrig::WindowData data;
    testsupport::TraceCapture trace;
    uiwindowrig::WindowFrame::InitParam menu;
    ObjectWeak keepMenu;
    uiwindowrig::WindowFrame* frame = Make<uiwindowrig::WindowFrame>(menu, &keepMenu);
    ASSERT_TRUE(frame->HasWindow());
    for (int32_t corner = 0; corner < UiFrame_Model::kCorners; ++corner) EXPECT_EQ(frame->GetCornerNode(corner), corner + 1);
    Null().ClearCallLog();
    Frame();
    EXPECT_EQ(frame->draws, 1);
    tpm::ModelGpuData& nodes = frame->GetWindowModel()->Nodes();
    const Matrix& rb = nodes.nodes[4].world;
    EXPECT_FLOAT_EQ(rb.m[0][0], 10.0f);
    EXPECT_FLOAT_EQ(rb.m[1][1], 10.0f);
    EXPECT_FLOAT_EQ(rb.m[2][2], 10.0f);
    EXPECT_FLOAT_EQ(rb.m[3][0], 300.0f);
    EXPECT_FLOAT_EQ(rb.m[3][1], 200.0f);
    EXPECT_FLOAT_EQ(nodes.nodes[1].world.m[3][0], 0.0f);
    // What the GPU got for "RB": three rows of its matrix, by columns.
    std::vector<uint8_t> bones;
    ASSERT_TRUE(Null().ReadContents(nodes.bones.Current()->buffer.Get(), 0, &bones));
    ASSERT_GE(bones.size(), 5u * 48u);
    float row[12];
    std::memcpy(row, bones.data() + 4 * 48, sizeof(row));
    EXPECT_EQ(std::vector<float>(row, row + 12), (std::vector<float>{10, 0, 0, 300, 0, 10, 0, 200, 0, 0, 10, 0}));
    // Menu space: a stencil clip under a reference of its own, switched off
    // again at the end.
    const std::vector<std::string> stencil = Calls({"OMSetDepthStencilState("});
    bool referenced = false;
    for (const std::string& line : stencil) referenced |= line.find(",0)") == std::string::npos;
    EXPECT_TRUE(referenced);

    // Screen space: the scissor over the frame's rectangle.
    uiwindowrig::WindowFrame::InitParam flat;
    flat.mode = ui::Base::kSpaceScreen;
    flat.rect = {20, 30, 300, 200};
    // The clip reaches the GPU with the content's first draw.
    flat.content = [](xgl::gs::Context& context) {
        const float dot[3][3] = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}};
        const float red[4] = {1, 0, 0, 1};
        DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, red, 4, dot, 3);
    };
    ObjectWeak keepFlat;
    Make<uiwindowrig::WindowFrame>(flat, &keepFlat);
    Null().ClearCallLog();
    Frame();
    const std::vector<std::string> scissors = Calls({"RSSetScissorRects("});
    EXPECT_NE(std::find(scissors.begin(), scissors.end(), "RSSetScissorRects(1,20,30,320,230)"), scissors.end());

    // A model without "RB" leaves that node where the model put it.
    uiwindowrig::WindowFrame::InitParam noCorner;
    noCorner.file = u"app:/Menu/NoRB.tpo";
    ObjectWeak keepNoCorner;
    uiwindowrig::WindowFrame* partial = Make<uiwindowrig::WindowFrame>(noCorner, &keepNoCorner);
    ASSERT_TRUE(partial->HasWindow());
    EXPECT_EQ(partial->GetCornerNode(3), -1);
    const Matrix before = partial->GetWindowModel()->Nodes().nodes[4].world;
    Frame();
    const tpm::ModelGpuData& partialNodes = partial->GetWindowModel()->Nodes();
    EXPECT_EQ(std::memcmp(&partialNodes.nodes[4].world, &before, sizeof(Matrix)), 0);
    EXPECT_FLOAT_EQ(partialNodes.nodes[2].world.m[3][0], 300.0f);
    EXPECT_FALSE(trace.Contains("UiFrame_Model("));

    // Window files that cannot be used: one trace line each; the frame
    // still draws (without a window), opens and closes.
    struct Case {
        const char16_t* file;
        const char* trace;
    };
    const Case kCases[] = {{u"app:/Menu/Missing.tpo", "UiFrame_Model( window file not read"},
                           {u"app:/Menu/Text.tpo", "UiFrame_Model( not a parameter document"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.trace);
        trace.Clear();
        uiwindowrig::WindowFrame::InitParam param;
        param.file = c.file;
        ObjectWeak keep;
        uiwindowrig::WindowFrame* bare = Make<uiwindowrig::WindowFrame>(param, &keep);
        EXPECT_FALSE(bare->HasWindow());
        EXPECT_EQ(bare->GetWindowModel(), nullptr);
        Frame();
        Frame();
        EXPECT_EQ(bare->draws, 2);
        int lines = 0;
        for (const std::string& line : trace.Lines()) lines += line.find("UiFrame_Model(") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1);
        EXPECT_TRUE(trace.Contains(c.trace));
        bare->RequestClose();
        EXPECT_TRUE(bare->IsClosed());
        Frame();
        EXPECT_TRUE(keep.Expired());
    }
}

}  // namespace ui_frame_draw_test
