// The occlusion system, its requests and the view rendering commander on
// the null backend: which pass draws an object by its bits and size, the
// order of the callbacks, the translucent sort, the post-process chain, the
// properties a request resolves with, hiding in ring order, the console's
// switches and the views nothing shows.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "animation_physics/visibility/Commander.h"
#include "animation_physics/visibility/Object.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/System.h"
#include "framework/debug/DebugSystem.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "platform/gpu/NullGpu.h"
#include "tests/animation_physics/visibility/ViewRig.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace visibility_test {

using tpk::mt::Matrix;
using xgl::ren::DeferredRenderSystem;
using xgs::game::OcclusionCameraRecord;
using xgs::game::SceneCamera;
namespace um = xgs::umbra;

// What was drawn, in order: "<name>:<phase>".
std::vector<std::string> g_drawn;

class Drawable final : public um::Object {
public:
    explicit Drawable(std::string name) : m_name(std::move(name)) {}
    void Render(xgl::gs::Context&, um::RenderPhase phase, const um::RenderSetting&) override {
        g_drawn.push_back(m_name + ":" + std::to_string(phase));
    }

private:
    std::string m_name;
};

// Draws as Drawable does, and keeps its books apart: "<name>:<phase>:books".
class Bookkeeper final : public um::Object {
public:
    explicit Bookkeeper(std::string name) : m_name(std::move(name)) {}
    void Render(xgl::gs::Context&, um::RenderPhase phase, const um::RenderSetting&) override {
        g_drawn.push_back(m_name + ":" + std::to_string(phase));
    }
    void Account(xgl::gs::Context&, um::RenderPhase phase, const um::RenderSetting&) override {
        g_drawn.push_back(m_name + ":" + std::to_string(phase) + ":books");
    }

private:
    std::string m_name;
};

// Records every callback of a view.
class RecordingCallback final : public um::Callback {
public:
    void OnVisibilityBegin(const OcclusionCameraRecord&) override { calls.push_back("visibility"); }
    void OnViewChanged(xgl::gs::Context&, const um::RenderSetting& setting) override {
        calls.push_back("changed");
        seen.push_back(setting.seen);
    }
    void OnOccluderPassBegin(xgl::gs::Context&, const um::RenderSetting&) override { calls.push_back("occluders"); }
    void OnOpaquePassBegin(xgl::gs::Context&, const um::RenderSetting&) override { calls.push_back("opaque"); }
    void OnLightingDone(xgl::gs::Context&, const um::RenderSetting&) override { calls.push_back("lit"); }
    void OnPostProcess(xgl::gs::Context&, const um::RenderSetting&, um::PostProcessChain&) override {
        calls.push_back("post");
    }
    void OnTranslucentPassBegin(xgl::gs::Context&, const um::RenderSetting&) override {
        calls.push_back("translucent");
    }
    void OnShadowPassBegin(xgl::gs::Context&, const um::RenderSetting&) override { calls.push_back("shadow"); }
    void OnViewEnd(xgl::gs::Context&, const um::RenderSetting&) override { calls.push_back("end"); }
    std::vector<std::string> calls;
    std::vector<uint8_t> seen;  // the setting's flag, a view at a time
};

// A swapping post-process step.
class SwappingStep final : public um::Callback {
public:
    void OnPostProcess(xgl::gs::Context&, const um::RenderSetting&, um::PostProcessChain& chain) override {
        chain.swap = true;
    }
};

Matrix Placed(float half, float x, float y, float z) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = half;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

class VisibilityTest : public viewrig::ViewRig {
protected:
    void SetUp() override {
        StartView();
        if (HasFatalFailure()) return;
        m_cell = tpk::ut::MakeShared<xgs::game::OcclusionCell>();
        // Cascades fitted for the sun above.
        MakeCamera(m_cell);
        m_camera->cascadesEnabled = true;
        m_camera->sunDirection = {0.0f, -1.0f, 0.2f, 0.0f};
        m_camera->UpdateProjection(xgs::game::ViewRect{0, 0, 64, 64});
        g_drawn.clear();
        um::System::GetInstance()->AddCallback(&m_calls);
    }
    void TearDown() override {
        Dev().WaitIdle();
        m_objects.clear();
        ViewRig::TearDown();
    }

    Drawable& Add(const std::string& name, uint32_t bits, const Matrix& world) {
        m_objects.push_back(std::make_unique<Drawable>(name));
        Drawable& d = *m_objects.back();
        EXPECT_TRUE(d.Create(m_cell, world));
        d.SetBitmask(bits);
        return d;
    }
    void DrawMain(uint8_t deferred = 1) {
        um::System::GetInstance()->ProcessView(MainRequest(deferred));
        Dev().WaitIdle();
    }
    void DrawShadow(int cascade) {
        um::VisibilityRequest request = MainRequest();
        request.occlusionCamera = &m_camera->CascadeOcclusion(cascade);
        request.capture = 0;
        um::System::GetInstance()->ProcessSecondaryView(request);
        Dev().WaitIdle();
    }

    tpk::ut::SmartPtr<xgs::game::OcclusionCell> m_cell;
    std::vector<std::unique_ptr<Drawable>> m_objects;
    RecordingCallback m_calls;
};

TEST_F(VisibilityTest, TheBitsOfAnObjectDecideWhichPassesDrawIt) {
    struct Case {
        const char* name;
        uint32_t bits;
        std::vector<std::string> main;
        std::vector<std::string> shadow;
    };
    const Case kCases[] = {
        {"opaque and translucent", 0x30000000, {"o:0", "o:1", "o:2"}, {}},
        {"opaque", 0x10000000, {"o:0", "o:1"}, {}},
        {"translucent", 0x20000000, {"o:2"}, {}},
        {"neither: shadow casters only", 0x40000000, {}, {"o:3"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_objects.clear();
        Add("o", c.bits, Placed(1.0f, 0, 0, 10));
        g_drawn.clear();
        DrawMain();
        EXPECT_EQ(g_drawn, c.main);
        g_drawn.clear();
        DrawShadow(0);
        EXPECT_EQ(g_drawn, c.shadow);
    }
}

TEST_F(VisibilityTest, OccludersMustBeLargerThanOneHundredAndTwentyEighthOfTheView) {
    // With a field of view whose tangent is exactly 1 the limit is radius /
    // distance > 1/128; the radius of an axis-only box is its axis length.
    ASSERT_EQ(std::tan(0.7853982f), 1.0f);
    struct Case {
        const char* name;
        float radius;
        bool anySize;
        bool occluder;
    };
    // A map block asks to take part whatever its size.
    const Case kCases[] = {{"exactly at the limit", 10.0f / 128.0f, false, false},
                           {"just above it", 10.0f / 128.0f * 1.001f, false, true},
                           {"radius zero", 0.0f, false, false},
                           {"small but of any size", 10.0f / 128.0f * 0.5f, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_objects.clear();
        Matrix world = tpk::mt::kIdentityMatrix;
        world.m[0][0] = c.radius;
        world.m[1][1] = world.m[2][2] = 0.0f;
        world.m[3][2] = 10.0f;
        Drawable& d = Add("o", 0x10000000, world);
        d.SetOccluderAnySize(c.anySize);
        EXPECT_EQ(d.Radius(), c.radius);
        g_drawn.clear();
        DrawMain();
        const std::vector<std::string> expected =
            c.occluder ? std::vector<std::string>{"o:0", "o:1"} : std::vector<std::string>{"o:1"};
        EXPECT_EQ(g_drawn, expected);
    }
}

TEST_F(VisibilityTest, ObjectsOutOfViewOrBeyondTheirDistancesAreNotDrawn) {
    Add("ahead", 0x10000000, Placed(0.5f, 0, 0, 10));
    Add("behind", 0x10000000, Placed(0.5f, 0, 0, -10));
    Add("far", 0x10000000, Placed(0.5f, 0, 0, 60)).Library()->SetCullDistance(0.0f, 50.0f);
    Add("squared", 0x10000000, Placed(0.5f, 0, 0, 30)).SetCullDistanceSquared(29.0f * 29.0f);
    DrawMain();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"ahead:0", "ahead:1"}));
}

TEST_F(VisibilityTest, TranslucentObjectsAreDrawnFarToNearWithTheirSortBias) {
    Add("near", 0x20000000, Placed(0.5f, 0, 0, 5));
    Add("far", 0x20000000, Placed(0.5f, 0, 0, 20));
    Add("middle", 0x20000000, Placed(0.5f, 0, 0, 10));
    // A bias that moves the near one behind everything.
    Add("biased", 0x20000000, Placed(0.5f, 0, 0, 4)).sortBias = 1000.0f;
    DrawMain();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"biased:2", "far:2", "middle:2", "near:2"}));
}

TEST_F(VisibilityTest, CallbacksComeAtTheirFixedPointsOfMainAndShadowViews) {
    Add("o", 0x70000000, Placed(1.0f, 0, 0, 10));
    DrawMain();
    EXPECT_EQ(m_calls.calls, (std::vector<std::string>{"visibility", "changed", "occluders", "opaque", "lit", "post",
                                                       "translucent", "end"}));
    m_calls.calls.clear();
    DrawShadow(1);
    EXPECT_EQ(m_calls.calls, (std::vector<std::string>{"visibility", "changed", "shadow"}));
    // A forward view is neither lit nor post-processed.
    m_calls.calls.clear();
    DrawMain(0);
    EXPECT_EQ(m_calls.calls,
              (std::vector<std::string>{"visibility", "changed", "occluders", "opaque", "translucent", "end"}));
}

// On the null backend, with nobody logging its calls, a view is seen by
// nothing: an object that keeps its books apart only keeps them, one that
// does not draws as ever, in every pass and with the same callbacks; logged
// calls, another backend or the switch off draw everything.
TEST_F(VisibilityTest, AViewNothingShowsOnlyKeepsTheBooksOfObjectsThatKeepThemApart) {
    um::System& system = *um::System::GetInstance();
    ASSERT_TRUE(system.GetSkipUnseen()) << "on by default";
    Add("plain", 0x70000000, Placed(1.0f, 0, 0, 10));
    Bookkeeper books("books");
    ASSERT_TRUE(books.Create(m_cell, Placed(1.0f, 0, 0, 12)));
    books.SetBitmask(0x70000000);
    auto draw = [&] {
        g_drawn.clear();
        m_calls.calls.clear();
        m_calls.seen.clear();
        DrawMain();
        DrawShadow(0);
        return g_drawn;
    };
    const std::vector<std::string> drawn = {"plain:0", "books:0", "plain:1", "books:1", "books:2",
                                            "plain:2", "plain:3", "books:3"};
    const std::vector<std::string> unseen = {"plain:0", "books:0:books", "plain:1", "books:1:books",
                                             "books:2:books", "plain:2", "plain:3", "books:3:books"};
    // The rig logs the device's calls: they are looked at.
    EXPECT_EQ(draw(), drawn);
    const std::vector<std::string> calls = m_calls.calls;
    EXPECT_EQ(m_calls.seen, (std::vector<uint8_t>{1, 1}));
    {
        const bool logged = pal::gpu::null::SetCallLogEnabled(false);
        EXPECT_EQ(draw(), unseen);
        EXPECT_EQ(m_calls.calls, calls) << "the callbacks come as in a drawn view";
        EXPECT_EQ(m_calls.seen, (std::vector<uint8_t>{0, 0})) << "and are told so";
        system.SetSkipUnseen(false);
        EXPECT_EQ(draw(), drawn);
        system.SetSkipUnseen(true);
        pal::gpu::null::SetCallLogEnabled(logged);
    }
    EXPECT_EQ(draw(), drawn);
    Dev().WaitIdle();
}

// The opaque and translucent passes left out for measuring
// (VEXARA_SKIP_PASSES, read when the renderer is made).
class SkippedPassesTest : public VisibilityTest {
protected:
    void SetUp() override {
        m_skip.emplace("VEXARA_SKIP_PASSES", "opaque,translucent");
        VisibilityTest::SetUp();
    }
    std::optional<testsupport::ScopedEnv> m_skip;
};

TEST_F(SkippedPassesTest, APassLeftOutStillKeepsItsObjectsBooks) {
    Bookkeeper books("books");
    ASSERT_TRUE(books.Create(m_cell, Placed(1.0f, 0, 0, 10)));
    books.SetBitmask(0x30000000);
    DrawMain();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"books:0", "books:1:books", "books:2:books"}));
    Dev().WaitIdle();
}

TEST_F(VisibilityTest, AnOddNumberOfChainSwapsLeavesTheImageInTheRequestsTarget) {
    struct Case {
        const char* name;
        int steps;
        bool inTarget;
    };
    const Case kCases[] = {{"no swap", 0, false}, {"one swap", 1, true}, {"two swaps", 2, false},
                           {"three swaps", 3, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AttachTargets(m_color, m_depth, m_gBuffer);
        std::vector<SwappingStep> steps(static_cast<size_t>(c.steps));
        for (SwappingStep& s : steps) um::System::GetInstance()->AddCallback(&s);
        DrawMain();
        const xgl::gs::TextureResource* now = DeferredRenderSystem::Get()->colorTarget.Resource().Get();
        EXPECT_EQ(now, (c.inTarget ? m_second : m_color).Resource().Get());
        for (SwappingStep& s : steps) um::System::GetInstance()->RemoveCallback(&s);
    }
}

TEST_F(VisibilityTest, ARequestResolvesWithoutZoomAndOcclusionPropertiesOnlyWhileAsked) {
    struct Case {
        const char* name;
        float zoom;
        bool occlusion;
        uint32_t resolved;
    };
    const Case kCases[] = {{"plain", 1.0f, true, 11},          {"zoom 1.0005 keeps 8", 1.0005f, true, 11},
                           {"zoom 1.002 drops 8", 1.002f, true, 3}, {"zoom 0.998 drops 8", 0.998f, true, 3},
                           {"occlusion off drops 2", 1.0f, false, 9}, {"both", 1.002f, false, 1}};
    OcclusionCameraRecord& record = m_camera->Occlusion();
    // A new camera starts pending: its first request resolves at once.
    EXPECT_TRUE(record.pending);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        um::System::GetInstance()->SetOcclusion(c.occlusion);
        um::VisibilityRequest request = MainRequest();
        request.zoomRatio = c.zoom;
        um::System::GetInstance()->ProcessView(request);
        EXPECT_EQ(record.library->GetProperties(), c.resolved);
        // The camera's own value is unchanged for the next request.
        EXPECT_EQ(record.properties, 11u);
        EXPECT_TRUE(record.pending);
        Dev().WaitIdle();
    }
}

TEST_F(VisibilityTest, HidingAppliesInRingOrderBetweenQueuedViews) {
    Drawable& d = Add("o", 0x10000000, Placed(1.0f, 0, 0, 10));
    // Both views and the hide wait in the ring until the wait below.
    um::System::GetInstance()->ProcessView(MainRequest());
    d.SetProperty(false);
    um::System::GetInstance()->ProcessView(MainRequest());
    d.SetProperty(true);
    um::System::GetInstance()->ProcessView(MainRequest());
    Dev().WaitIdle();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"o:0", "o:1", "o:0", "o:1"}));
}

TEST_F(VisibilityTest, AnObjectGoneWhileItsCommandWaitsInTheRingIsNotTouchedAfterwards) {
    // The hide waits unpublished in the ring; the object goes before the
    // render thread reaches it (an effect removed in the step that hid it).
    auto gone = std::make_unique<Drawable>("gone");
    ASSERT_TRUE(gone->Create(m_cell, Placed(1.0f, 0, 0, 10)));
    gone->SetProperty(false);
    EXPECT_EQ(gone->PendingCommands(), 1u);
    gone.reset();
    Drawable& kept = Add("kept", 0x10000000, Placed(1.0f, 0, 0, 12));
    kept.SetProperty(false);
    kept.SetProperty(true);
    Dev().WaitIdle();
    EXPECT_EQ(kept.PendingCommands(), 0u);
}

TEST_F(VisibilityTest, CallbacksAreRemovedFirstEntryFirstAndAbsentOnesAreIgnored) {
    um::System& system = *um::System::GetInstance();
    SwappingStep a, b;
    system.AddCallback(&a);
    system.AddCallback(&b);
    system.AddCallback(&a);
    system.RemoveCallback(&b);
    system.RemoveCallback(&a);
    SwappingStep never;
    system.RemoveCallback(&never);
    ASSERT_EQ(system.Callbacks().Count(), 2u);
    EXPECT_EQ(system.Callbacks()[0], &m_calls);
    EXPECT_EQ(system.Callbacks()[1], &a);
    system.RemoveCallback(&a);
}

TEST_F(VisibilityTest, ConsoleCommandsSwitchWireOcclusionAndTheLibrarysDebugFlags) {
    xgs::debug::System debug;
    um::RegisterConsoleCommands(debug);
    um::System& system = *um::System::GetInstance();
    EXPECT_TRUE(debug.ExecuteLine(u"umbra_wire"));
    EXPECT_TRUE(system.GetWire());
    EXPECT_TRUE(debug.ExecuteLine(u"umbra_wire 0"));
    EXPECT_FALSE(system.GetWire());
    testsupport::TraceCapture trace;
    EXPECT_TRUE(debug.ExecuteLine(u"umbra 0"));
    EXPECT_FALSE(system.GetOcclusion());
    EXPECT_TRUE(trace.Contains("UmbraOB : OFF"));
    EXPECT_TRUE(debug.ExecuteLine(u"umbra"));
    EXPECT_TRUE(system.GetOcclusion());
    // An index given twice returns the flag to its first state; with a value
    // it stays set.
    EXPECT_TRUE(debug.ExecuteLine(u"umbra_db 0"));
    EXPECT_TRUE(pal::occlusion::GetFlags() & pal::occlusion::kDebugObjectBounds);
    EXPECT_TRUE(trace.Contains("    OBJECT_BOUNDS:ON"));
    EXPECT_TRUE(debug.ExecuteLine(u"umbra_db 0"));
    EXPECT_FALSE(pal::occlusion::GetFlags() & pal::occlusion::kDebugObjectBounds);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(debug.ExecuteLine(u"umbra_db 2 1"));
    EXPECT_TRUE(pal::occlusion::GetFlags() & pal::occlusion::kDebugLineObjectObbs);
    EXPECT_FALSE(debug.ExecuteLine(u"umbra_db 4"));
    EXPECT_FALSE(debug.ExecuteLine(u"umbra_db -1 1"));
    pal::occlusion::ClearFlags(0xFFFFFFFFu);
}

TEST_F(VisibilityTest, TheBoxFlagsDrawTheirLinesThroughTheDrawUtility) {
    Add("o", 0x10000000, Placed(1.0f, 0, 0, 10));
    pal::occlusion::SetFlags(pal::occlusion::kDebugLineObjectObbs);
    OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
    DrawMain();
    pal::occlusion::ClearFlags(0xFFFFFFFFu);
    // Twelve edges, one line-list draw of two points each.
    EXPECT_EQ(Calls({"Draw(2,"}).size(), 12u);
}

TEST_F(VisibilityTest, LightsGatheredForAViewAreDrawnInItsLightingThenCleared) {
    Add("o", 0x10000000, Placed(1.0f, 0, 0, 10));
    xgl::ren::SpotLight spot{};
    spot.world = tpk::mt::kIdentityMatrix;
    spot.angle = 0.5f;
    spot.distance = 5.0f;
    xgl::gs::Texture mask;
    ASSERT_TRUE(MakeTarget(mask, 4, 4));
    // Two spot lights of one texture and one of another: two groups.
    m_lights.AddSpotLight(spot, mask);
    m_lights.AddSpotLight(spot, mask);
    m_lights.AddSpotLight(spot, m_color);
    m_lights.pointLights.push_back(xgl::ren::PointLight{});
    ASSERT_EQ(m_lights.spotGroups.size(), 2u);
    OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
    DrawMain();
    std::vector<std::string> instanced = Calls({"DrawIndexedInstanced(18,"});
    ASSERT_EQ(instanced.size(), 2u);
    EXPECT_EQ(instanced[0].rfind("DrawIndexedInstanced(18,", 0), 0u);
    EXPECT_TRUE(m_lights.Empty());
    EXPECT_EQ(DeferredRenderSystem::Get()->pointLights.Count(), 0u);
    // A view nothing shows is not lit, and its lights go all the same.
    m_lights.AddSpotLight(spot, mask);
    m_lights.pointLights.push_back(xgl::ren::PointLight{});
    const bool logged = pal::gpu::null::SetCallLogEnabled(false);
    const pal::gpu::null::Counters before = Null().GetCounters();
    DrawMain();
    const pal::gpu::null::Counters after = Null().GetCounters();
    pal::gpu::null::SetCallLogEnabled(logged);
    EXPECT_EQ(after.draws, before.draws);
    EXPECT_EQ(after.dispatches, before.dispatches);
    EXPECT_TRUE(m_lights.Empty());
    EXPECT_EQ(DeferredRenderSystem::Get()->pointLights.Count(), 0u);
    mask.Release();
}

// A camera that notes where its overlay is drawn.
class OverlayCamera final : public SceneCamera {
public:
    explicit OverlayCamera(InitParamBase& param) : SceneCamera(param) {}
    void OnDraw(xgs::game::OverlayContext& context) override {
        drawnOnRenderThread = xgl::gs::Device::Get().IsRenderThread();
        viewportWidth = context.GetViewport().width;
    }
    bool drawnOnRenderThread = false;
    float viewportWidth = 0.0f;
};

TEST_F(VisibilityTest, TheViewRendererDrawsInspectionFrustumsAndCameraOverlays) {
    xgs::game::System* scene = xgs::game::System::CreateInstance();
    xgs::umbra::SceneViewRenderer renderer(Dev());
    scene->SetRenderer(&renderer);
    scene->BeginScene();
    scene->GetView(0).requested = xgs::game::ViewRect{0, 0, 64, 64};
    scene->GetView(0).mode = 1;
    SceneCamera::InitParamBase param;
    param.cell = scene->GetCell();
    auto* camera = new OverlayCamera(param);
    camera->cascadesEnabled = true;
    scene->RegisterView(param.self);
    param.self.Reset();
    scene->Step(0);
    OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
    scene->Step(1);
    scene->PushCameraDraws();
    Dev().WaitIdle();
    // The red and the blue list of the frustum's corners, eight points each.
    EXPECT_EQ(Calls({"Draw(8,"}).size(), 2u);
    EXPECT_TRUE(camera->drawnOnRenderThread);
    EXPECT_EQ(camera->viewportWidth, 64.0f);
    scene->EndScene();
    xgs::game::System::DestroyInstance();
}

}  // namespace visibility_test
