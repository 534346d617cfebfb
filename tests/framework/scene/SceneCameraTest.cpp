/*
 * Drives the scene system with test cameras and a recording renderer, then compares the resulting
 * views, logs and render plans with values worked out in each test. A camera made for a view is
 * taken in at the next Step, which also makes the view's targets and hands a plan to the renderer.
 * Tests of the views therefore create cameras and set options first, call Step, and read the
 * results last. Plans and log lines pile up, so a test that counts them after several steps clears
 * them in between.
 */
#include <cfloat>
#include <cmath>

#include "SceneRig.h"
#include "tests/support/TestSupport.h"

namespace scenetest {
namespace {

using xgs::game::SceneCamera;
using xgs::game::TargetFormat;
namespace tm = tpk::mt;

// Opens a scene with the renderer already attached, so a test body can make cameras at once. The
// base SetUp comes first because m_system is used right after it. TearDown runs in the opposite
// order, closing the scene before the base takes its own things down.
class SceneCameraTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        m_system->SetRenderer(&m_renderer);
        m_system->BeginScene();
    }
    void TearDown() override {
        m_system->EndScene();
        SceneTest::TearDown();
    }

    RecordingRenderer m_renderer{m_log};
};

// The system gives one answer for both cameras: the smallest distance to the sphere's centre,
// after scaling by each camera's zoom ratio. A sphere that neither camera sees gives FLT_MAX.
TEST_F(SceneCameraTest, ViewDistanceOfSpheresAroundTwoCameras) {
    TestCamera* near = TestCamera::Make(*m_system, m_log, "near", 0);
    TestCamera* zoomed = TestCamera::Make(*m_system, m_log, "zoomed", 1, {0, 0, -10, 1});
    // Halving the angle brings the ratio below one half, because tan(x / 2) is less than half of
    // tan(x). The sphere at z = 50 is 60 away from this camera but counts as less than 30, which
    // beats the other camera's plain 50.
    zoomed->fov = zoomed->baseFov * 0.5f;
    m_system->Step(0);
    const float ratio = std::tan(zoomed->fov * 0.5f) / std::tan(zoomed->baseFov * 0.5f);
    struct Case {
        const char* name;
        tm::Vector centre;
        float radius;
        bool visible;
        float distance;
    };
    // The radius decides whether a sphere is seen but is not taken off the distance: radius 1 at z
    // = 50 still counts as 50 before scaling.
    const Case kCases[] = {
        {"behind both", {0, 0, -50, 1}, 1.0f, false, FLT_MAX},
        {"ahead of both: zoom makes it nearer", {0, 0, 50, 1}, 1.0f, true, std::min(50.0f, 60.0f * ratio)},
        {"beyond the far plane", {0, 0, 1200, 1}, 1.0f, false, FLT_MAX},
        {"just behind the near one, poking through its near plane", {0, 0, 0.05f, 1}, 0.1f, true,
         std::min(0.05f, 10.05f * ratio)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto result = m_system->QueryViewDistance(c.centre, c.radius);
        EXPECT_EQ(result.visible, c.visible);
        EXPECT_FLOAT_EQ(result.distance, c.distance);
    }
    EXPECT_TRUE(near->IsAlive());
}

// Compared exactly, without a tolerance, so that an unzoomed camera leaves distances unchanged to
// the last bit.
TEST_F(SceneCameraTest, ZoomRatioIsExactlyOneAtTheBaseFieldOfView) {
    SceneCamera::InitParamBase param;
    auto* camera = new SceneCamera(param);
    for (float base : {0.3f, 0.7853982f, 1.2f}) {
        camera->baseFov = base;
        camera->fov = base;
        EXPECT_EQ(camera->ZoomRatio(), 1.0f) << base;
    }
    // The base is still 1.2 from the last round, so an angle of 0.2 would give a ratio of about
    // 0.15. With zoomScaled off it has to stay at 1.
    camera->fov = 0.2f;
    camera->zoomScaled = false;
    EXPECT_EQ(camera->ZoomRatio(), 1.0f);
}

TEST_F(SceneCameraTest, PlanesFaceInwardAndSpheresTouchingFromOutsideCount) {
    SceneCamera::Planes planes;
    tm::Matrix world = tm::kIdentityMatrix;
    // Row 3 holds the translation, so the camera sits at x = 5 and the spheres at x = 5 lie on its
    // axis.
    world.SetRow(3, {5, 0, 0, 1});
    SceneCamera::ComputeFrustumPlanes(planes, 1.0f, 1.0f, 1.0f, 100.0f, world);
    EXPECT_TRUE(SceneCamera::SphereInFrustum(planes, {5, 0, 50, 1}, 0.0f));
    // The near plane is at 1. From depth 0.5 a radius of 0.25 reaches only 0.75 and stays out,
    // while 0.6 reaches 1.1 and counts as inside.
    EXPECT_FALSE(SceneCamera::SphereInFrustum(planes, {5, 0, 0.5f, 1}, 0.25f));
    EXPECT_TRUE(SceneCamera::SphereInFrustum(planes, {5, 0, 0.5f, 1}, 0.6f));
    // The far plane at 100 works the same way: from 101 a radius of 0.5 gets back to 100.5 and is
    // out, while 1.5 gets back to 99.5 and is in.
    EXPECT_FALSE(SceneCamera::SphereInFrustum(planes, {5, 0, 101, 1}, 0.5f));
    EXPECT_TRUE(SceneCamera::SphereInFrustum(planes, {5, 0, 101, 1}, 1.5f));
    // This centre is 65 to the left of the axis at depth 50, past the side plane by much more than
    // its radius of 1.
    EXPECT_FALSE(SceneCamera::SphereInFrustum(planes, {-60, 0, 50, 1}, 1.0f));
}

// Both cameras enter view 2 in one step and are activated in order of creation. The later one
// takes over, so the first is activated and deactivated within the same frame but keeps its place
// in the list.
TEST_F(SceneCameraTest, SecondCameraOfAFrameIsActive) {
    TestCamera* first = TestCamera::Make(*m_system, m_log, "first", 2);
    TestCamera* second = TestCamera::Make(*m_system, m_log, "second", 2);
    m_system->Step(0);
    auto& view = m_system->GetView(2);
    EXPECT_EQ(view.LockActive().Get(), second);
    ASSERT_EQ(view.Cameras().size(), 2u);
    EXPECT_EQ(view.Cameras()[0].Get(), first);
    EXPECT_EQ(m_log.With("first."), (std::vector<std::string>{"first.activate", "first.deactivate"}));
    EXPECT_EQ(m_log.With("second.")[0], "second.activate");
}

// Switching moves on by list position from the active camera. With b active at index 1, the first
// switch wraps to 0 and the second returns to 1.
TEST_F(SceneCameraTest, SwitchToNextCameraWraps) {
    TestCamera::Make(*m_system, m_log, "a", 0);
    TestCamera* b = TestCamera::Make(*m_system, m_log, "b", 0);
    TestCamera* single = TestCamera::Make(*m_system, m_log, "single", 3);
    m_system->Step(0);
    auto& view = m_system->GetView(0);
    ASSERT_EQ(view.LockActive().Get(), b);
    view.SwitchToNextCamera();
    EXPECT_EQ(view.LockActive().Get(), view.Cameras()[0].Get());
    view.SwitchToNextCamera();
    EXPECT_EQ(view.LockActive().Get(), b);

    // A view with one camera wraps round to that same camera, which still goes through deactivate
    // and then activate. Clearing the log keeps the activation made by Step out of the comparison.
    m_log.lines.clear();
    m_system->GetView(3).SwitchToNextCamera();
    EXPECT_EQ(m_system->GetView(3).LockActive().Get(), single);
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"single.deactivate", "single.activate"}));

    // An empty view has nothing to switch to, so the call must simply leave it without an active
    // camera.
    m_system->GetView(1).SwitchToNextCamera();
    EXPECT_FALSE(m_system->GetView(1).LockActive());
}

TEST_F(SceneCameraTest, ViewIndexOutsideTheFourViewsIsRefused) {
    testsupport::TraceCapture trace;
    // Shows whether the system kept the refused camera. The owning reference in param goes at the
    // end of the block, so this expires only if RegisterView took no reference of its own.
    tpk::ut::WeakPtr<SceneCamera> watch;
    {
        TestCamera::InitParam param;
        param.viewIndex = 4;
        new TestCamera(param);
        watch = tpk::ut::WeakPtr<SceneCamera>(param.self);
        m_system->RegisterView(param.self);
    }
    EXPECT_TRUE(trace.Contains("view index 4 out of range"));
    EXPECT_TRUE(watch.Expired());
    // A step takes in waiting cameras, so the views are checked after one and not straight after
    // the refusal.
    m_system->Step(0);
    for (uint32_t v = 0; v < SceneCamera::kViewCount; ++v) EXPECT_TRUE(m_system->GetView(v).Cameras().empty());
}

TEST_F(SceneCameraTest, ViewTargetsFollowCamerasRectangleAndDeferredFlag) {
    struct Case {
        const char* name;
        xgs::game::ViewRect rect;
        bool deferred;
        uint32_t targets;  // 0: none made, nothing drawn
    };
    // The zero-size cases follow cases that did make targets, so they also show that old targets
    // do not linger into the next scene.
    const Case kCases[] = {
        {"deferred", {0, 0, 640, 360}, true, 10},
        {"forward", {0, 0, 640, 360}, false, 4},
        {"zero width", {0, 0, 0, 360}, true, 0},
        {"zero height", {10, 10, 640, 0}, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_system->BeginScene();
        m_renderer.plans.clear();
        auto& view = m_system->GetView(1);
        // The rectangle and the deferred flag must be in place before Step, which makes the
        // targets from them.
        view.requested = c.rect;
        m_system->SetDeferred(c.deferred);
        TestCamera::Make(*m_system, m_log, "cam", 1);
        m_system->Step(0);
        if (c.targets == 0) {
            EXPECT_FALSE(view.Targets());
            EXPECT_TRUE(m_renderer.plans.empty());
            continue;
        }
        ASSERT_TRUE(view.Targets());
        const auto& set = *view.Targets();
        EXPECT_EQ(set.count, c.targets);
        EXPECT_EQ(set.width, c.rect.width);
        EXPECT_EQ(set.height, c.rect.height);
        // Forward views use the first four entries of this order and deferred views use all ten,
        // so one table serves both counts.
        const TargetFormat kOrder[] = {TargetFormat::RGBA16Float,    TargetFormat::RGBA16Float,
                                       TargetFormat::RGBA8Unorm,     TargetFormat::Depth32,
                                       TargetFormat::R11G11B10Float, TargetFormat::R11G11B10Float,
                                       TargetFormat::RGBA16Float,    TargetFormat::R11G11B10Float,
                                       TargetFormat::R11G11B10Float, TargetFormat::R11G11B10Float};
        for (uint32_t i = 0; i < set.count; ++i) EXPECT_EQ(set.descs[i].format, kOrder[i]) << i;
        ASSERT_EQ(m_renderer.plans.size(), 1u);
        EXPECT_EQ(m_renderer.plans[0].bindGBuffer, c.deferred);
        // A changed rectangle reaches the targets only at the next update.
        view.requested.width = 320;
        // Step alone leaves the old width in place, and the explicit update is what replaces the
        // targets. A changed renderer scale behaves differently: Step picks that up by itself.
        m_system->Step(0);
        EXPECT_EQ(view.Targets()->width, c.rect.width);
        view.UpdateRenderTargets();
        EXPECT_EQ(view.Targets()->width, 320);
    }
    // TearDown ends the scene again after this, so EndScene has to accept a scene that is already
    // closed.
    m_system->EndScene();
    EXPECT_FALSE(m_system->GetView(1).Targets());
    EXPECT_TRUE(m_system->GetView(1).Cameras().empty());
}

// One camera lives through all the cases, so each Step must read the settings afresh. Turning the
// option off or using scene type 3 drops the passes, while a mode other than 0 draws the frustum
// and swaps the main occlusion for that of cascade 0.
TEST_F(SceneCameraTest, ShadowPassesFollowTheOptionSceneTypeAndMode) {
    TestCamera* camera = TestCamera::Make(*m_system, m_log, "cam", 0);
    camera->cascadesEnabled = true;
    struct Case {
        const char* name;
        bool shadows;
        int32_t sceneType;
        int32_t mode;
        uint32_t passes;
        uint8_t capture;
        bool frustum;
    };
    const Case kCases[] = {
        {"normal", true, 0, 0, 2, 1, false},
        {"option off", false, 0, 0, 0, 1, false},
        {"other scene type", true, 3, 0, 0, 1, false},
        {"cascade inspection", true, 0, 1, 2, 1, true},
        {"light inspection", true, 0, 2, 2, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_system->shadowsEnabled = c.shadows;
        m_system->frameLightSceneType = c.sceneType;
        m_system->GetView(0).mode = c.mode;
        m_renderer.plans.clear();
        m_system->Step(0);
        ASSERT_EQ(m_renderer.plans.size(), 1u);
        const auto& plan = m_renderer.plans[0];
        EXPECT_EQ(plan.shadowPassCount, c.passes);
        EXPECT_EQ(plan.mainCapture, c.capture);
        EXPECT_EQ(plan.drawFrustum, c.frustum);
        EXPECT_EQ(plan.mainOcclusion, c.mode == 0 ? &camera->GetOcclusion() : &camera->GetCascade(0).occlusion);
        // The cascade data is expected even in the cases that draw no shadow pass, so it must not
        // depend on the pass count.
        EXPECT_FLOAT_EQ(plan.shadowData[0].farEnd, 27.5f);
        EXPECT_FLOAT_EQ(plan.shadowData[1].farEnd, 120.0f);
        EXPECT_EQ(plan.shadowData[1].lightView.m[3][0], camera->GetCascade(1).lightView.m[3][0]);
    }
}

// Projects the eight corners of each slice into the light's box. The box is convex, so if the
// corners are inside, the whole slice is.
TEST_F(SceneCameraTest, CascadesEncloseTheirSlices) {
    // This camera has no cascades enabled and must keep identity matrices, although another camera
    // in the same frame has its own computed.
    TestCamera* plain = TestCamera::Make(*m_system, m_log, "plain", 1);
    TestCamera* camera = TestCamera::Make(*m_system, m_log, "cam", 0, {3, 2, 1, 1});
    camera->cascadesEnabled = true;
    tm::Matrix world;
    tm::Matrix::FromDirection(world, {0.3f, -0.2f, 1.0f, 0.0f});
    // Row 3 is the position, put in after the rotation is built. The tilted direction keeps the
    // slices from lining up with the world axes.
    world.SetRow(3, {3, 2, 1, 1});
    camera->SetWorld(world);
    m_system->Step(0);
    for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n) EXPECT_EQ(plain->GetCascade(0).lightView.m[m][n], tm::kIdentityMatrix.m[m][n]);

    const float aspect = 1280.0f / 720.0f;
    const float t = std::tan(camera->fov * 0.5f);
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        const auto& cascade = camera->GetCascade(j);
        EXPECT_TRUE(cascade.occlusion.orthographic);
        EXPECT_FALSE(cascade.occlusion.cullPlanes.empty());
        // A caster between the light and the slice is kept; one beside the slice is not.
        const tm::Vector mid = tm::Vector::Transform({0, 0, SceneCamera::kCascadeSlices[j + 1] * 0.5f, 1}, world);
        tm::Vector sun = m_system->sunDirection;
        tm::Vec3Normalize(sun);
        // The sun direction is the way the light travels, so a step of minus 300 goes back toward
        // the light. Normalising it first makes 300 a true distance.
        const tm::Vector towardLight = tm::Vec3Add(mid, tm::Vec3Scale(sun, -300.0f));
        const tm::Vector beside = tm::Vec3Add(mid, tm::Vec3Scale(world.GetRow(0), 500.0f));
        bool lightKept = true;
        bool besideKept = true;
        // The planes face inward, and dot(normal, point) - w is the signed distance to one. A
        // single negative result is enough to drop the point, hence the running and.
        for (const auto& plane : cascade.occlusion.cullPlanes) {
            lightKept = lightKept && tm::Vec3Dot(plane, towardLight) - plane.w >= 0.0f;
            besideKept = besideKept && tm::Vec3Dot(plane, beside) - plane.w >= 0.0f;
        }
        EXPECT_TRUE(lightKept);
        EXPECT_FALSE(besideKept);
        tm::Matrix lightViewProjection;
        // Points are row vectors, so the matrices combine from left to right: light view first,
        // then projection. The projection is orthographic, so w stays 1 and the results need no
        // divide.
        tm::Matrix::Multiply(lightViewProjection, cascade.lightView, cascade.lightProjection);
        for (float d : {SceneCamera::kCascadeSlices[j], SceneCamera::kCascadeSlices[j + 1]}) {
            for (float sx : {-1.0f, 1.0f}) {
                for (float sy : {-1.0f, 1.0f}) {
                    // At depth d the frustum reaches d * t above the axis and d * t * aspect to
                    // the side. With t = 0.5 and d = 90 that is 45 and 80.
                    const tm::Vector local{sx * d * t * aspect, sy * d * t, d, 1.0f};
                    const tm::Vector corner = tm::Vector::Transform(local, world);
                    const tm::Vector p = tm::Vector::Transform(corner, lightViewProjection);
                    // Inside means x and y from -1 to 1 and z from 0 to 1. The extra 0.001 is for
                    // rounding, since a corner may lie right on a face of the box.
                    EXPECT_LE(std::fabs(p.x), 1.001f);
                    EXPECT_LE(std::fabs(p.y), 1.001f);
                    EXPECT_GE(p.z, -0.001f);
                    EXPECT_LE(p.z, 1.001f);
                    for (const auto& plane : cascade.occlusion.cullPlanes)
                        EXPECT_GE(tm::Vec3Dot(plane, corner) - plane.w, -0.01f);
                }
            }
        }
    }
}

TEST_F(SceneCameraTest, ARendererOfOneCascadeAndHalfSizeViewsGetsOneCascadeSpanningBothSlices) {
    TestCamera* camera = TestCamera::Make(*m_system, m_log, "cam", 0);
    camera->cascadesEnabled = true;
    m_system->shadowsEnabled = true;
    // The cascade count and the scale are set before Step, because the frame's cascades and
    // targets are made there.
    m_renderer.cascades = 1;
    m_renderer.scale = 0.5f;
    m_system->Step(0);
    ASSERT_EQ(m_renderer.plans.size(), 1u);
    const auto& plan = m_renderer.plans[0];
    ASSERT_EQ(plan.shadowPassCount, 1u);
    EXPECT_EQ(plan.shadowPasses[0].cascade, 0);
    // The second cascade repeats the first, both reaching the far slice's end.
    for (const auto& data : plan.shadowData) {
        EXPECT_FLOAT_EQ(data.farEnd, SceneCamera::kCascadeSlices[2]);
        EXPECT_EQ(data.lightView.m[3][0], camera->GetCascade(0).lightView.m[3][0]);
        EXPECT_EQ(data.lightProjection.m[0][0], camera->GetCascade(0).lightProjection.m[0][0]);
    }
    // The one cascade holds the whole frustum up to the far slice's end.
    const float aspect = 1280.0f / 720.0f;
    const float t = std::tan(camera->fov * 0.5f);
    tm::Matrix lightViewProjection;
    tm::Matrix::Multiply(lightViewProjection, camera->GetCascade(0).lightView, camera->GetCascade(0).lightProjection);
    // The near end of the first slice and the far end of the last are enough, because the boundary
    // between them lies inside the shape these eight corners span.
    for (float d : {SceneCamera::kCascadeSlices[0], SceneCamera::kCascadeSlices[2]})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const tm::Vector corner = tm::Vector::Transform({sx * d * t * aspect, sy * d * t, d, 1.0f},
                                                                camera->GetWorld());
                const tm::Vector p = tm::Vector::Transform(corner, lightViewProjection);
                EXPECT_LE(std::fabs(p.x), 1.001f);
                EXPECT_LE(std::fabs(p.y), 1.001f);
            }
    // The view's targets take half its rectangle a side; the rectangle stays.
    ASSERT_TRUE(m_system->GetView(0).Targets());
    // The 1280 by 720 view at a scale of 0.5 gives 640 by 360.
    EXPECT_EQ(m_system->GetView(0).Targets()->width, 640);
    EXPECT_EQ(m_system->GetView(0).Targets()->height, 360);
    EXPECT_EQ(m_system->GetView(0).Current().width, 1280);
    // Back to full size when the targets are next made.
    m_renderer.scale = 1.0f;
    m_system->GetView(0).UpdateRenderTargets();
    EXPECT_EQ(m_system->GetView(0).Targets()->width, 1280);
    // A scale changed between frames (the software path's governor) is
    // taken by the next frame's views, before they are drawn.
    m_renderer.scale = 0.75f;
    // Cleared so that the one plan counted below belongs to this frame. Remaking the targets at
    // 0.75 must not lead to a second draw.
    m_renderer.plans.clear();
    m_system->Step(0);
    EXPECT_EQ(m_system->GetView(0).Targets()->width, 960);
    EXPECT_EQ(m_system->GetView(0).Targets()->height, 540);
    ASSERT_EQ(m_renderer.plans.size(), 1u);
}

TEST_F(SceneCameraTest, CameraMessagesAndOverlays) {
    // With no camera present there is none to refuse the message, so the result is true.
    EXPECT_TRUE(m_system->SendMessageToCameras(0x80000018, nullptr));
    TestCamera::Make(*m_system, m_log, "a", 0);
    TestCamera* b = TestCamera::Make(*m_system, m_log, "b", 2);
    m_system->Step(0);
    EXPECT_TRUE(m_system->SendMessageToCameras(0x80000018, nullptr));
    // One refusal turns the whole result false, though a still receives the message. Its count is
    // two because the first send came before it existed.
    b->handles = false;
    EXPECT_FALSE(m_system->SendMessageToCameras(0x80000018, nullptr));
    EXPECT_EQ(m_log.Count("a.message"), 2u);
    m_system->PushCameraDraws();
    ASSERT_EQ(m_renderer.overlays.size(), 2u);
    EXPECT_EQ(m_renderer.overlays[1], b);
}

TEST_F(SceneCameraTest, OverlayDrawsInsideTheCameraViewportAndRestoresTheOldOne) {
    struct Context : xgs::game::OverlayContext {
        xgs::game::Viewport GetViewport() const override { return current; }
        // Records the viewport and also makes it current, so a later GetViewport returns the last
        // one set.
        void SetViewport(const xgs::game::Viewport& v) override {
            current = v;
            set.push_back(v);
        }
        bool IsLetterboxed() const override { return true; }
        float LetterboxTop() const override { return 20.0f; }
        float LogicalWidth() const override { return 1280.0f; }
        float LogicalHeight() const override { return 720.0f; }
        float BackBufferWidth() const override { return 1920.0f; }
        float BackBufferHeight() const override { return 1080.0f; }
        xgs::game::Viewport current{0, 0, 1280, 720, 0.2f, 0.8f};
        std::vector<xgs::game::Viewport> set;
    } context;
    struct RectHud : xgs::game::Hud {
        void Draw(xgs::game::OverlayContext&, const xgs::game::ViewRect& rect) override { seen = rect; }
        xgs::game::ViewRect seen;
    };
    SceneCamera::InitParamBase param;
    param.rect = {100, 50, 640, 360};
    auto* camera = new SceneCamera(param);
    auto hud = tpk::ut::MakeShared<RectHud>();
    camera->HudList().push_back(hud);
    camera->DrawOverlay(context);
    ASSERT_EQ(context.set.size(), 3u);
    EXPECT_FLOAT_EQ(context.set[0].x, 100.0f);
    // The rectangle's y of 50 plus 20 of letterbox gives 70. The size is scaled by 1920 / 1280 =
    // 1.5, so 640 by 360 becomes 960 by 540, while the x of 100 is left unscaled.
    EXPECT_FLOAT_EQ(context.set[0].y, 70.0f);
    EXPECT_FLOAT_EQ(context.set[0].width, 960.0f);
    EXPECT_FLOAT_EQ(context.set[0].height, 540.0f);
    EXPECT_FLOAT_EQ(context.set[2].width, 1280.0f);
    // The old size comes back, but with the full depth range of 0 to 1 and not the 0.2 to 0.8 that
    // was found.
    EXPECT_FLOAT_EQ(context.set[2].minDepth, 0.0f);
    EXPECT_FLOAT_EQ(context.set[2].maxDepth, 1.0f);
    // The HUD is given the logical rectangle, not the scaled viewport.
    EXPECT_EQ(hud->seen, param.rect);

    // A camera over the whole picture puts back the viewport it found, not
    // moved by the letterbox a second time.
    SceneCamera::InitParamBase whole;
    whole.rect = {0, 0, 1280, 720};
    auto* full = new SceneCamera(whole);
    context.current = {0.0f, 20.0f, 1920.0f, 1040.0f, 0.0f, 1.0f};
    context.set.clear();
    full->DrawOverlay(context);
    ASSERT_FALSE(context.set.empty());
    // Adding the letterbox a second time would give 40 here.
    EXPECT_FLOAT_EQ(context.set.back().y, 20.0f);
    EXPECT_FLOAT_EQ(context.set.back().height, 1040.0f);

    // With the screen pass switched off nothing is drawn and the viewport stays.
    camera->hudPassEnabled = false;
    // Wiped so that the rectangle left from the first draw cannot pass for a new one.
    hud->seen = {};
    context.set.clear();
    camera->DrawOverlay(context);
    EXPECT_TRUE(context.set.empty());
    EXPECT_TRUE(hud->seen.IsEmpty());
}

// Camera a is already in the view and b still waits for a step; the list gives the one taken in
// first. Camera c belongs to another view and is left out.
TEST_F(SceneCameraTest, ViewCamerasIncludeThoseNotYetTakenIn) {
    TestCamera* a = TestCamera::Make(*m_system, m_log, "a", 1);
    m_system->Step(0);
    TestCamera* b = TestCamera::Make(*m_system, m_log, "b", 1);
    TestCamera::Make(*m_system, m_log, "c", 2);
    const auto cameras = m_system->GetViewCameras(1);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].Get(), a);
    EXPECT_EQ(cameras[1].Get(), b);
    // An index past the last view gives an empty list.
    EXPECT_TRUE(m_system->GetViewCameras(4).empty());
}

}  // namespace
}  // namespace scenetest
