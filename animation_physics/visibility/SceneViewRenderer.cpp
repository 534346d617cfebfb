/*
 * Turns a view plan into visibility requests and connects the occlusion code to the engine.
 * DrawView, on the main thread, issues the shadow cascades first, then the main view, and last the
 * frustum lines and the final combine, since the later steps use or draw over what the earlier
 * ones produced. The frustum lines travel as a ring command, and view changes come back through
 * the scene callback. Install publishes the function table that creates the system and the
 * renderer and registers the console commands.
 */
#include "animation_physics/visibility/SceneViewRenderer.h"

#include "animation_physics/visibility/AnimatedModelObject.h"

#include "base/text/DebugPrint.h"
#include "framework/app/Framework.h"
#include "framework/debug/DebugSystem.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"
#include "platform/occlusion/Occlusion.h"

namespace xgs::umbra {

namespace {

namespace gpu = pal::gpu;
using game::SceneView;
using xgl::ren::DeferredRenderSystem;

// Returns a reference to a lasting empty texture when the set or the entry is missing, so that
// DrawView can store the address of any result in its G-buffer array.
const xgl::gs::TextureBase& TargetOf(const game::RenderTargetSet* targets, uint32_t index) {
    static const xgl::gs::TextureBase kNone;
    const xgl::gs::TextureBase* texture = targets ? targets->Texture(index) : nullptr;
    return texture ? *texture : kNone;
}

// Render thread: the two line lists of an inspection view's frustum, over
// the view's colour target with its depth.
void FrustumLinesCommand(void* owner, xgl::gs::CommandRing::Reader& reader) {
    tpk::mt::Vector corners[8];
    // The corners are read before the context is checked: leaving them in the ring would make the
    // next command start on this one's data.
    reader.ReadUnits(corners, 8);
    xgl::gs::Context* context = xgl::gs::Device::ContextOf(owner);
    if (!context) return;
    // Each two entries are one segment between corners: red draws 0-1, 4-5, 1-5 and 5-7, blue
    // draws 2-3, 6-7, 1-3 and 7-3.
    static constexpr int kRed[8] = {0, 1, 4, 5, 1, 5, 5, 7};
    static constexpr int kBlue[8] = {2, 3, 6, 7, 1, 3, 7, 3};
    DeferredRenderSystem::BeginColorPass(*context, true);
    for (int list = 0; list < 2; ++list) {
        const int* pairs = list == 0 ? kRed : kBlue;
        const float color[4] = {list == 0 ? 1.0f : 0.0f, 0.0f, list == 0 ? 0.0f : 1.0f, 1.0f};
        float points[8][3];
        for (int i = 0; i < 8; ++i) {
            points[i][0] = corners[pairs[i]].x;
            points[i][1] = corners[pairs[i]].y;
            points[i][2] = corners[pairs[i]].z;
        }
        xgl::ren::DrawUtility::DrawPositionVertices(*context, tpk::mt::kIdentityMatrix, color,
                                                    static_cast<int32_t>(gpu::PrimitiveTopology::LineList), points, 8);
    }
    DeferredRenderSystem::EndFrameNow(*context);
}

// The debug flags of the occlusion library by their console index.
struct DebugFlag {
    const char16_t* name;
    uint32_t bit;
};
constexpr DebugFlag kDebugFlags[] = {{u"OBJECT_BOUNDS", pal::occlusion::kDebugObjectBounds},
                                     {u"LINE_VOXELS", pal::occlusion::kDebugLineVoxels},
                                     {u"LINE_OBJECT_OBBS", pal::occlusion::kDebugLineObjectObbs},
                                     {u"OCCLUSION_QUERIES", pal::occlusion::kDebugOcclusionQueries}};
// Highest valid index of kDebugFlags; it has to grow with the table.
constexpr uint32_t kLastDebugFlag = 3;

bool WireCommand(const debug::CommandArgs& args) {
    System* system = System::GetInstance();
    if (!system) return true;
    // An argument sets the state; the bare command toggles it.
    system->SetWire(args.Count() > 0 ? args[0].i != 0 : !system->GetWire());
    return true;
}

bool OcclusionCommand(const debug::CommandArgs& args) {
    System* system = System::GetInstance();
    if (!system) return true;
    system->SetOcclusion(args.Count() > 0 ? args[0].i != 0 : !system->GetOcclusion());
    tpk::DebugPrint(u"UmbraOB : %ls\n", system->GetOcclusion() ? u"ON" : u"OFF");
    return true;
}

bool DebugFlagCommand(const debug::CommandArgs& args) {
    // A negative argument wraps to a large unsigned value, -1 to 4294967295, so the one comparison
    // below rejects both ends. Reading args[0] without a count relies on both registrations asking
    // for at least one integer.
    const auto index = static_cast<uint32_t>(args[0].i);
    if (index > kLastDebugFlag) {
        tpk::DebugPrint("umbra_db( index out of range : %d)\n", args[0].i);
        return false;
    }
    const DebugFlag& flag = kDebugFlags[index];
    // With the index alone the flag toggles: the comparison yields true, meaning switch on, when
    // the bit is currently clear.
    const bool on = args.Count() > 1 ? args[1].i != 0 : (pal::occlusion::GetFlags() & flag.bit) == 0;
    if (on) pal::occlusion::SetFlags(flag.bit);
    else pal::occlusion::ClearFlags(flag.bit);
    tpk::DebugPrint(u"    %ls:%ls\n", flag.name, on ? u"ON" : u"OFF");
    return true;
}

bool CreateSystem() { return System::CreateInstance() != nullptr; }
void DestroySystem() { System::DestroyInstance(); }
game::DeviceSceneRenderer* CreateRenderer(xgl::gs::Device& device) { return new SceneViewRenderer(device); }

const OcclusionInstaller kInstaller = {&CreateSystem, &DestroySystem, &CreateRenderer, &RegisterConsoleCommands};

}  // namespace

void SceneViewRenderer::SceneCallback::OnViewChanged(xgl::gs::Context&, const RenderSetting& setting) {
    if (game::System* scene = game::System::GetInstance())
        scene->GetUmbraCallback().OnViewChanged(setting.view, setting.projection);
}

SceneViewRenderer::SceneViewRenderer(xgl::gs::Device& device) : DeviceSceneRenderer(device) {
    // Registers only if the occlusion system already exists; a renderer made before it would pass
    // no view changes on to the scene.
    if (System* system = System::GetInstance()) system->AddCallback(&m_sceneCallback);
}

SceneViewRenderer::~SceneViewRenderer() {
    // The registered callback is a member of this renderer, so it has to be withdrawn before the
    // member is destroyed.
    if (System* system = System::GetInstance()) system->RemoveCallback(&m_sceneCallback);
}

void SceneViewRenderer::QueueFrustumLines(const tpk::mt::Vector (&corners)[8]) {
    xgl::gs::CommandRing& ring = Device().Ring();
    ring.PushCallback(&FrustumLinesCommand);
    // The parameter is a reference to an array, so sizeof covers all eight vectors. The block must
    // directly follow the callback, where FrustumLinesCommand reads it.
    ring.PushBlock(corners, sizeof(corners));
}

void SceneViewRenderer::DrawView(const game::ViewDrawPlan& plan) {
    System* system = System::GetInstance();
    game::System* scene = game::System::GetInstance();
    // Everything is checked before the first command is queued, so a refused plan leaves no
    // half-drawn view behind.
    if (!system || !scene || !plan.camera || !plan.targets || !Device().IsCreated() || !Device().IsMainThread())
        return;
    static const xgl::gs::TextureBase kNone;
    // 3. What every request of this view shares.
    VisibilityRequest request;
    request.mainCamera = &plan.camera->GetOcclusion();
    request.zoomRatio = plan.zoomRatio;
    request.fov = plan.fov;
    request.depthMode = static_cast<uint8_t>(plan.depthMode);
    request.deferred = plan.deferred ? 1 : 0;
    request.lightList = &scene->GetFrameLightList();
    request.sceneType = plan.sceneType;
    // 4. The shadow cascades, each into its layer of the shadow-map array;
    // none while the player has switched the shadows off.
    const uint32_t shadowPasses =
        DeferredRenderSystem::ShadowOption() && !DeferredRenderSystem::Skips(DeferredRenderSystem::kSkipShadow)
            ? plan.shadowPassCount
            : 0;
    for (uint32_t i = 0; i < shadowPasses; ++i) {
        const game::ShadowPass& pass = plan.shadowPasses[i];
        xgl::gs::TextureBase layer;
        if (!DeferredRenderSystem::ShadowMapLayer(static_cast<uint32_t>(pass.cascade), layer)) continue;
        DeferredRenderSystem::SetOutputTargets(kNone, layer);
        // Each cascade works on a copy, leaving the shared request as it is for the main view.
        // Capture is zero so that the light's matrices are kept and not replaced by the viewer's.
        VisibilityRequest shadow = request;
        shadow.occlusionCamera = pass.occlusion;
        shadow.capture = 0;
        shadow.view = pass.lightView;
        shadow.projection = pass.lightProjection;
        system->ProcessSecondaryView(shadow);
    }
    // 5. The main request's camera.
    request.occlusionCamera = plan.mainOcclusion;
    request.capture = plan.mainCapture;
    // These matrices last only where capture is zero; with it set, Commander::ViewParameters puts
    // the viewer's in their place.
    if (plan.mainUsesLightMatrices) {
        request.view = plan.shadowData[0].lightView;
        request.projection = plan.shadowData[0].lightProjection;
    }
    // 6. The view's targets.
    DeferredRenderSystem::SetOutputTargets(TargetOf(plan.targets, SceneView::kColorTarget),
                                           TargetOf(plan.targets, SceneView::kDepthTarget));
    if (plan.bindGBuffer) {
        const xgl::gs::TextureBase* gBuffer[DeferredRenderSystem::kGBufferTargets];
        for (uint32_t i = 0; i < DeferredRenderSystem::kGBufferTargets; ++i)
            gBuffer[i] = &TargetOf(plan.targets, SceneView::kGBufferTarget + i);
        DeferredRenderSystem::SetGBufferTargets(gBuffer);
    }
    // 7.
    for (int l = 0; l < 2; ++l) {
        // Filled whether or not the shadow passes ran; Commander::LightAndCompose passes them on
        // to the lighting, with farEnd as the cascade's split distance.
        request.shadows[l].lightView = plan.shadowData[l].lightView;
        request.shadows[l].lightProjection = plan.shadowData[l].lightProjection;
        request.shadows[l].farEnd = plan.shadowData[l].farEnd;
    }
    // Becomes the first destination of the chain in Commander::RunPostProcessChain.
    request.target = TargetOf(plan.targets, SceneView::kSecondColorTarget);
    system->ProcessView(request);
    // 8.
    if (plan.drawFrustum) QueueFrustumLines(plan.frustumCorners);
    // 9. The finished picture.
    if (plan.post) {
        xgl::ren::PostCombineParams params{};
        params.border0 = plan.post->glow1[0];
        params.fade0 = plan.post->glow1[1];
        params.maximum0 = plan.post->glow1[2];
        params.brightness0 = plan.post->glow1Weight;
        params.border1 = plan.post->glow2[0];
        params.fade1 = plan.post->glow2[1];
        params.maximum1 = plan.post->glow2[2];
        params.brightness1 = plan.post->glow2Weight;
        params.toneBuffer = AdaptationBuffer(plan.viewIndex);
        params.toneTarget = plan.post->adaptation[0];
        params.toneLerp = plan.post->adaptation[1];
        params.tonePower = plan.post->adaptation[2];
        // Without an adaptation buffer for this view index no combine is issued, even though the
        // plan asks for one.
        if (params.toneBuffer)
            DeferredRenderSystem::PostCombine(TargetOf(plan.targets, SceneView::kComposedTarget), params);
    }
}

void RegisterConsoleCommands(debug::System& system) {
    system.RegisterCommand(u"umbra_wire", &WireCommand, debug::kArgInt);
    system.RegisterCommand(u"umbra_wire", &WireCommand);
    system.RegisterCommand(u"umbra", &OcclusionCommand, debug::kArgInt);
    system.RegisterCommand(u"umbra", &OcclusionCommand);
    system.RegisterCommand(u"umbra_db", &DebugFlagCommand, debug::kArgInt);
    system.RegisterCommand(u"umbra_db", &DebugFlagCommand, debug::kArgInt, debug::kArgInt);
}

void Install() {
    // The table has static storage, so the pointer stays good until Uninstall withdraws it.
    SetOcclusionInstaller(&kInstaller);
    xgl::anm::SetModelOcclusionFactory(&AnimatedModelObject::Make);
}

void Uninstall() {
    // Undone in the reverse order of Install.
    xgl::anm::SetModelOcclusionFactory(nullptr);
    SetOcclusionInstaller(nullptr);
}

}  // namespace xgs::umbra
