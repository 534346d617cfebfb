// The widget bases' geometry and the shared helpers: a pixel and a depth
// placed in the perspective space, world points projected to the screen
// (mirrored behind the camera), labels kept clear of each other, integer
// text and the transform tween.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "ui/hud/HudBase.h"
#include "ui/hud/HudLabels.h"
#include "ui/hud/HudTransformTween.h"

namespace hud_base_test {

using tpk::mt::Vector;

class PlainWidget : public HudBase {
public:
    explicit PlainWidget(HudDrawMode mode) : HudBase(InitParamBase{}) { SetDrawMode(mode); }
    void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}
};

constexpr HudViewport kFullHd{0, 0, 1920, 1080};

TEST(HudBaseTest, ScreenToHudPlacesAPixelAtItsDepthWithYDown) {
    const PlainWidget widget(HudDrawMode::Perspective);
    // The visible half height at depth 600 with a field of view of 1 radian.
    const float halfHeight = 600.0f * std::tan(0.5f);
    const float halfWidth = halfHeight * 1920.0f / 1080.0f;
    struct Case {
        const char* name;
        Vector pixel;
        Vector expected;
    };
    const Case kCases[] = {
        {"centre", {960.0f, 540.0f, -600.0f, 1.0f}, {0.0f, 0.0f, -600.0f, 1.0f}},
        {"top left", {0.0f, 0.0f, -600.0f, 1.0f}, {-halfWidth, -halfHeight, -600.0f, 1.0f}},
        {"bottom right, deeper",
         {1920.0f, 1080.0f, -1200.0f, 1.0f},
         {2.0f * halfWidth, 2.0f * halfHeight, -1200.0f, 1.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector p = widget.ScreenToHud(c.pixel, kFullHd);
        EXPECT_NEAR(p.x, c.expected.x, 0.05f);
        EXPECT_NEAR(p.y, c.expected.y, 0.05f);
        EXPECT_NEAR(p.z, c.expected.z, 0.05f);
        EXPECT_EQ(p.w, 1.0f);
    }
}

TEST(HudBaseTest, ScreenModeViewsPixelsAndPerspectiveModeFlipsY) {
    const PlainWidget screen(HudDrawMode::Screen);
    const PlainWidget perspective(HudDrawMode::Perspective);
    EXPECT_EQ(screen.GetViewMatrix(kFullHd).m[1][1], 1.0f);
    EXPECT_EQ(perspective.GetViewMatrix(kFullHd).m[1][1], -1.0f);
    // The pixel projection maps the viewport's corners to the clip corners.
    const Vector corner = Vector::Transform({1920.0f, 1080.0f, 0.0f, 1.0f}, screen.GetProjection(kFullHd));
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, -1.0f);
    // The perspective: cot(0.5) over the aspect, near 0.01 and far 4000.
    const tpk::mt::Matrix p = perspective.GetProjection(kFullHd);
    EXPECT_NEAR(p.m[1][1], 1.0f / std::tan(0.5f), 1e-5f);
    EXPECT_NEAR(p.m[0][0], p.m[1][1] * 1080.0f / 1920.0f, 1e-5f);
    EXPECT_NEAR(p.m[3][2], -0.01f * 4000.0f / (4000.0f - 0.01f), 1e-6f);
}

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override { xgs::game::System::CreateInstance(); }
    void TearDown() override {
        m_camera.Reset();
        xgs::game::System::DestroyInstance();
    }
    xgs::game::SceneCamera& Camera(const xgs::game::ViewRect& rect) {
        xgs::game::SceneCamera::InitParamBase param;
        param.rect = rect;
        new xgs::game::SceneCamera(param);
        m_camera = param.self;
        return *m_camera;
    }
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_camera;
};

TEST_F(ProjectTest, APointAheadLandsOnTheViewAndItsMirrorBehindComesOutNegated) {
    xgs::game::SceneCamera& camera = Camera({0, 0, 1920, 1080});
    camera.fov = 1.0f;
    // The camera at the origin looks along its +z.
    const Vector centre = HudProjectToScreen({0.0f, 0.0f, 10.0f, 1.0f}, camera, kFullHd);
    EXPECT_NEAR(centre.x, 960.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 540.0f, 1e-3f);
    const Vector ahead = HudProjectToScreen({1.0f, 2.0f, 10.0f, 1.0f}, camera, kFullHd);
    EXPECT_LT(ahead.y, 540.0f) << "up on the screen";
    EXPECT_NE(ahead.x, 960.0f);
    const Vector behind = HudProjectToScreen({-1.0f, -2.0f, -10.0f, 1.0f}, camera, kFullHd);
    EXPECT_NEAR(behind.x, -ahead.x, 1e-2f);
    EXPECT_NEAR(behind.y, -ahead.y, 1e-2f);
}

TEST(HudLabelRectsTest, ALabelMovesPastEveryLabelItsCentreFallsInto) {
    struct Case {
        const char* name;
        HudLabelRects::Rect placed;
        float expectedY;
    };
    // Two labels stacked 60 apart in the upper half, and two in the lower.
    HudLabelRects upper;
    upper.Add({100.0f, 100.0f, 200.0f, 40.0f});
    upper.Add({100.0f, 160.0f, 200.0f, 40.0f});
    upper.Add({100.0f, 800.0f, 200.0f, 40.0f});
    upper.Add({100.0f, 740.0f, 200.0f, 40.0f});
    const Case kCases[] = {
        // Centre 130 in the first, moved 60 down into the second, 60 more.
        {"upper half: down past both", {150.0f, 110.0f, 100.0f, 40.0f}, 230.0f},
        {"lower half: up past both", {150.0f, 790.0f, 100.0f, 40.0f}, 670.0f},
        {"clear of all: stays", {150.0f, 400.0f, 100.0f, 40.0f}, 400.0f},
        // A centre on an edge is not inside.
        {"on an edge: stays", {150.0f, 80.0f, 100.0f, 40.0f}, 80.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HudLabelRects::Rect rect = c.placed;
        upper.AvoidOverlap(rect, 1080.0f);
        EXPECT_FLOAT_EQ(rect.y, c.expectedY);
        EXPECT_FLOAT_EQ(rect.x, c.placed.x);
    }
}

TEST(HudLabelsTest, IntegersAsText) {
    EXPECT_EQ(IntToWString(0), u"0");
    EXPECT_EQ(IntToWString(-42), u"-42");
    EXPECT_EQ(IntToWString(999999), u"999999");
}

TEST(HudTransformTweenTest, GlidesToItsEndAndIdles) {
    HudTransformTween tween;
    EXPECT_TRUE(tween.IsIdle());
    HudTransform to;
    to.position = {10.0f, -4.0f, 0.0f, 1.0f};
    to.scale = {3.0f, 3.0f, 1.0f, 1.0f};
    // A quarter turn about z.
    to.rotation = {0.0f, 0.0f, std::sin(0.785398f), std::cos(0.785398f)};
    tween.Start(HudTransform{}, to, 4);
    tween.Step();
    tween.Step();
    EXPECT_FLOAT_EQ(tween.current.position.x, 5.0f);
    EXPECT_FLOAT_EQ(tween.current.position.y, -2.0f);
    EXPECT_FLOAT_EQ(tween.current.scale.x, 2.0f);
    const tpk::mt::Matrix half = tween.ToMatrix();
    // An eighth of a turn, its rows twice as long.
    EXPECT_NEAR(half.m[0][0], 2.0f * std::cos(0.785398f), 1e-4f);
    EXPECT_NEAR(std::fabs(half.m[0][1]), 2.0f * std::sin(0.785398f), 1e-4f);
    EXPECT_FLOAT_EQ(half.m[3][0], 5.0f);
    tween.Step();
    EXPECT_FALSE(tween.IsIdle());
    tween.Step();
    EXPECT_TRUE(tween.IsIdle());
    EXPECT_FLOAT_EQ(tween.current.position.x, 10.0f);
    const tpk::mt::Matrix end = tween.ToMatrix();
    EXPECT_NEAR(end.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(end.m[0][1]), 3.0f, 1e-5f);
    // Idle: more steps change nothing.
    tween.Step();
    EXPECT_FLOAT_EQ(tween.current.position.x, 10.0f);
}

}  // namespace hud_base_test
