/*
 * Sorts the objects the occlusion library reports for one view into lists and draws them pass by
 * pass. Begin stores the context and a copy of the setting, Command dispatches each report, and
 * ViewEnd drops the context. VisibleObjects fills the lists, DrawPass empties the shadow or
 * occluder one, and MainViewEnd draws the opaque list, lights and post-processes a deferred view,
 * then draws the translucent list. The stages share one render state, which the presets and Change
 * alter field by field.
 */
#include "animation_physics/visibility/Commander.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/visibility/Object.h"
#include "animation_physics/visibility/System.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/SceneDeviceRenderer.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"

namespace xgs::umbra {

namespace {

namespace gpu = pal::gpu;
using xgl::ren::DeferredRenderSystem;

// Both parameters deduce T, so the value must have exactly the field's type: hence the 0u and
// uint8_t{0} at the calls. The dirty bit is raised on a real change only; a field written directly
// would change without its group being marked.
template <typename T>
void Change(T& field, T value, uint32_t bit, xgl::gs::RenderState& state) {
    if (field == value) return;
    field = value;
    state.dirty |= bit;
}

// The view matrix of the library's cell-to-camera matrix: its camera space
// turned half round about the vertical axis, so that the view looks along -z.
tpk::mt::Matrix ViewOf(const pal::occlusion::Matrix4& cellToCamera) {
    tpk::mt::Matrix view = FromLibrary(cellToCamera);
    // Negating columns 0 and 2 flips x and z of a transformed row vector: a camera-space point (1,
    // 2, 5) comes out as (-1, 2, -5). Row 3 is included, so the translation turns with the axes.
    for (int r = 0; r < 4; ++r) {
        view.m[r][0] = -view.m[r][0];
        view.m[r][2] = -view.m[r][2];
    }
    return view;
}

void UnbindShaders(xgl::gs::Context& context) {
    for (uint32_t stage = 0; stage < 5; ++stage)
        if (context.BoundShader(stage).object) context.BindShader(stage, nullptr);
}

gpu::ComparisonFunc DepthFunc(const RenderSetting& setting) {
    return setting.depthMode ? gpu::ComparisonFunc::GreaterEqual : gpu::ComparisonFunc::LessEqual;
}

}  // namespace

// Fields a preset does not name keep what the last draw left: kPresetLines touches neither culling
// nor depth writing, and an unknown value sets no more than the depth comparison. Shaders are
// unbound in every case, so later draws must bind their own.
void Commander::ApplyStatePreset(xgl::gs::Context& context, const RenderSetting& setting, int32_t preset) {
    context.ownerTag = xgl::gs::Context::kNoOwner;
    UnbindShaders(context);
    xgl::gs::RenderState& state = context.State();
    Change(state.depthStencil.DepthFunc, DepthFunc(setting), xgl::gs::kDirtyDepthStencil, state);
    uint8_t& writeMask = state.blend.RenderTarget[0].RenderTargetWriteMask;
    switch (preset) {
    case kPresetQueries:
        Change(state.rasterizer.CullMode, gpu::CullMode::Front, xgl::gs::kDirtyRasterizer, state);
        Change(state.depthStencil.DepthWriteMask, 0u, xgl::gs::kDirtyDepthStencil, state);
        Change(writeMask, uint8_t{0}, xgl::gs::kDirtyBlend, state);
        Change(state.rasterizer.FillMode, gpu::FillMode::Solid, xgl::gs::kDirtyRasterizer, state);
        break;
    case kPresetDepth:
    case kPresetOpaque:
    case kPresetWire:
        Change(state.rasterizer.CullMode, gpu::CullMode::Back, xgl::gs::kDirtyRasterizer, state);
        Change(state.depthStencil.DepthWriteMask, 1u, xgl::gs::kDirtyDepthStencil, state);
        Change(writeMask, static_cast<uint8_t>(preset == kPresetDepth ? 0 : 15), xgl::gs::kDirtyBlend, state);
        Change(state.rasterizer.FillMode, preset == kPresetWire ? gpu::FillMode::Wireframe : gpu::FillMode::Solid,
               xgl::gs::kDirtyRasterizer, state);
        // Clears to the farthest value for the comparison in use: 0 for GreaterEqual, 1 for
        // LessEqual. Without it, depth laid down by the occluder pass could hide the lines behind
        // it.
        if (preset == kPresetWire && state.depthTarget)
            context.Clear(0, nullptr, setting.depthMode ? 0.0f : 1.0f, 0, gpu::kClearDepth | gpu::kClearStencil);
        break;
    case kPresetLines:
        Change(writeMask, uint8_t{15}, xgl::gs::kDirtyBlend, state);
        Change(state.rasterizer.FillMode, gpu::FillMode::Solid, xgl::gs::kDirtyRasterizer, state);
        break;
    default:
        break;
    }
}

// The setting is copied, so ViewParameters can replace its matrices without touching the caller's.
// The context is kept by pointer and must stay valid until ViewEnd.
void Commander::Begin(xgl::gs::Context& context, const RenderSetting& setting, bool seen) {
    m_context = &context;
    m_setting = setting;
    m_setting.seen = seen ? 1 : 0;
}

void Commander::RunPass(const std::vector<Object*>& objects, RenderPhase phase, bool draw) {
    if (draw) {
        for (Object* object : objects) object->Render(*m_context, phase, m_setting);
    } else {
        for (Object* object : objects) object->Account(*m_context, phase, m_setting);
    }
}

void Commander::Notify(void (Callback::*operation)(xgl::gs::Context&, const RenderSetting&)) {
    if (System* system = System::GetInstance()) system->NotifyCallbacks(operation, *m_context, m_setting);
}

void Commander::Command(Code code) {
    if (!m_context) return;
    switch (code) {
    case kViewBegin: {
        // VisibleObjects appends, so objects left over from a view that ended before its passes
        // ran would be drawn in this one.
        m_opaque.clear();
        m_translucent.clear();
        m_occluders.clear();
        DeferredRenderSystem::BeginDepthPass(*m_context);
        if (m_context->State().depthTarget)
            m_context->Clear(0, nullptr, 1.0f, 0, gpu::kClearDepth | gpu::kClearStencil);
        break;
    }
    case kViewEnd: ViewEnd(); break;
    case kViewParameters: ViewParameters(); break;
    case kVisibleObjects: VisibleObjects(); break;
    case kDrawPass: DrawPass(); break;
    case kDebugLine: DebugLine(); break;
    default: break;
    }
}

void Commander::ViewParameters() {
    // With capture set, the library's viewer supplies the matrices; otherwise those of the request
    // stand, which is how a shadow view keeps its light's matrices.
    if (m_setting.capture) {
        const Viewer& viewer = GetViewer();
        m_setting.view = ViewOf(viewer.cellToCamera);
        m_setting.projection = FromLibrary(viewer.projection);
    }
    Notify(&Callback::OnViewChanged);
}

void Commander::VisibleObjects() {
    const float t = std::tan(m_setting.fov);
    // Shadow views measure from the main camera too, so casters are culled by their distance from
    // it and not from the light. Without a main camera, the origin serves.
    tpk::mt::Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_setting.mainCamera) eye = m_setting.mainCamera->cameraToCell.GetRow(3);
    for (size_t i = 0; i < GetDataCount(); ++i) {
        const ObjectData& data = GetObjectData(i);
        // Object::Create stores this pointer before the library object enters a cell, and Detach
        // leaves the cell before clearing it. The cast and the calls below rely on that order.
        auto* object = static_cast<Object*>(data.userPointer);
        const tpk::mt::Vector& p = object->Position();
        // The zoom ratio scales the distance before squaring: at 0.5 an object 100 units away
        // counts as 50 and stores 2500. Culling, occluder size and translucent order all use that
        // figure.
        const float d[3] = {(p.x - eye.x) * m_setting.zoomRatio, (p.y - eye.y) * m_setting.zoomRatio,
                            (p.z - eye.z) * m_setting.zoomRatio};
        object->distanceSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (object->distanceSquared > object->CullDistanceSquared()) continue;
        // A shadow view has a single pass, so the opaque list doubles as its caster list and the
        // draw bits are not tested here.
        if (m_setting.pass == RenderSetting::kShadowView) {
            m_opaque.push_back(object);
            continue;
        }
        // With tan(fov) = 1, radius 2 at distance 100 gives 0.02 and passes the 1/128 limit (about
        // 0.0078); at distance 256 it gives exactly 1/128 and fails, since the test is strict.
        const uint32_t bits = object->Bitmask();
        // Large enough on screen: radius over the view's width at that
        // distance; an object of radius 0 never qualifies, unless it asks to
        // take part whatever its size.
        if (data.occluder && (bits & Object::kOpaqueBit) &&
            (object->OccluderAnySize() ||
             object->Radius() / (std::sqrt(object->distanceSquared) * t) > kOccluderSize))
            m_occluders.push_back(object);
        // The bits are tested independently: an object with both is rendered in both passes and
        // has to tell them apart by the phase. An occluder stays in the opaque list as well, as
        // the depth pass writes no colour.
        if (bits & Object::kTranslucentBit) m_translucent.push_back(object);
        if (bits & Object::kOpaqueBit) m_opaque.push_back(object);
    }
}

void Commander::DrawPass() {
    ApplyStatePreset(*m_context, m_setting, kPresetDepth);
    if (m_setting.pass == RenderSetting::kShadowView) {
        Notify(&Callback::OnShadowPassBegin);
        RunPass(m_opaque, kPhaseShadow, IsSeen());
        m_opaque.clear();
        Notify(&Callback::OnShadowPassEnd);
    } else {
        Notify(&Callback::OnOccluderPassBegin);
        RunPass(m_occluders, kPhaseOccluder, IsSeen());
        m_occluders.clear();
        Notify(&Callback::OnOccluderPassEnd);
    }
    if (gpu::Context* immediate = m_context->Immediate()) immediate->Flush();
}

void Commander::DebugLine() {
    ApplyStatePreset(*m_context, m_setting, kPresetLines);
    const Line3D& line = GetLine3D();
    const float points[2][3] = {{line.from.x, line.from.y, line.from.z}, {line.to.x, line.to.y, line.to.z}};
    const float color[4] = {line.color[0], line.color[1], line.color[2], line.color[3]};
    // Additive, unculled; on the render thread the setter applies at once.
    xgl::ren::DrawUtility::SetStates(1, 2, 0);
    xgl::ren::DrawUtility::DrawPositionVertices(*m_context, tpk::mt::kIdentityMatrix, color,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::LineList), points, 2);
    xgl::ren::DrawUtility::SetViewDefaultsNow();
}

void Commander::ViewEnd() {
    if (m_setting.pass == RenderSetting::kMainView) MainViewEnd();
    m_context = nullptr;
}

void Commander::LightAndCompose() {
    xgl::gs::Context& context = *m_context;
    DeferredRenderSystem::Resource* system = DeferredRenderSystem::Get();
    // The targets just drawn are about to be read as textures, and a texture cannot serve as
    // output and input at once.
    context.SetRenderTargets(0, nullptr, nullptr);
    context.Unbind(xgl::gs::Context::kUnbindResources);
    game::FrameLightList* lights = m_setting.lightList;
    // An unseen view is not lit: its light list goes at the view's end
    // either way, and the lighting is only a picture.
    if (IsSeen() && lights && !lights->Empty() && system) {
        // Line lights become runs of point lights, added behind the plain ones and limited to the
        // slots still free: with ten left, the next line may add at most ten. The plain lights
        // therefore keep their places when space runs out.
        for (const game::LineLight& line : lights->lineLights) {
            const uint32_t used = static_cast<uint32_t>(lights->pointLights.size());
            if (used >= DeferredRenderSystem::kMaxPointLights) break;
            game::AppendLineLightPoints(line, DeferredRenderSystem::kMaxPointLights - used, lights->pointLights);
        }
        for (const xgl::ren::PointLight& light : lights->pointLights)
            if (system->pointLights.Count() < DeferredRenderSystem::kMaxPointLights) system->pointLights.Append(light);
        DeferredRenderSystem::BeginLightAccumulation(context);
        // Lights in a group share a texture and go out in batches: two and a half batches' worth
        // makes two full draws and a half one, and an empty group makes none.
        for (auto& [key, group] : lights->spotGroups)
            for (size_t done = 0; done < group.lights.size(); done += DeferredRenderSystem::kVolumeBatch) {
                const auto count = static_cast<uint32_t>(
                    std::min<size_t>(group.lights.size() - done, DeferredRenderSystem::kVolumeBatch));
                DeferredRenderSystem::DrawSpotLights(context, group.lights.data() + done, count, group.texture);
            }
        DeferredRenderSystem::EndLightPass(context);
    }
    // Sent after the light volumes and before ComputeLighting, and sent for an unseen view as
    // well, which is why the return for unseen views comes after it.
    Notify(&Callback::OnLightingDone);
    if (!IsSeen()) return;
    DeferredRenderSystem::UpdateSystemConstants();
    xgl::ren::LightingSettings settings;
    settings.shadowsEnabled = m_setting.sceneType == 1 ? 0 : 1;
    for (int c = 0; c < 2; ++c) {
        settings.cascades[c].view = m_setting.shadows[c].lightView;
        settings.cascades[c].projection = m_setting.shadows[c].lightProjection;
        settings.cascades[c].splitDistance = m_setting.shadows[c].farEnd;
    }
    DeferredRenderSystem::ComputeLighting(context, settings, DeferredRenderSystem::ShadowOption());
}

void Commander::RunPostProcessChain() {
    DeferredRenderSystem::Resource* system = DeferredRenderSystem::Get();
    if (!system) return;
    PostProcessChain chain;
    // Callbacks pass the picture back and forth: one that wrote the destination sets swap, and the
    // next then reads that result as its source. From colour target A and request target B, one
    // swap leaves the result in B, two bring it back to A. The flag is reset each time so that a
    // callback which wrote nothing does not trigger another exchange.
    chain.source = system->colorTarget;
    chain.destination = m_setting.target;
    chain.spare = m_setting.target;
    if (System* occlusion = System::GetInstance()) {
        for (uint64_t i = 0; i < occlusion->Callbacks().Count(); ++i) {
            occlusion->Callbacks()[i]->OnPostProcess(*m_context, m_setting, chain);
            if (!chain.swap) continue;
            chain.swap = false;
            std::swap(chain.source, chain.destination);
        }
    }
    // The final image becomes the colour target the post-process pass and
    // the translucent objects work on.
    if (chain.source.Resource().Get() != system->colorTarget.Resource().Get())
        DeferredRenderSystem::SetOutputTargetsNow(chain.source, system->depthTarget);
}

void Commander::MainViewEnd() {
    xgl::gs::Context& context = *m_context;
    const float zero[6][4] = {};
    DeferredRenderSystem::NoteViewDrawn();
    if (m_setting.deferred) {
        DeferredRenderSystem::BeginGBufferPass(context);
        context.Clear(6, zero, 1.0f, 0, 0xFC);
    } else {
        DeferredRenderSystem::BeginColorPass(context, true);
        const float red[1][4] = {{1.0f, 0.0f, 0.0f, 1.0f}};
        context.Clear(1, red, 1.0f, 0, 0x4);
    }
    game::SceneCamera* owner = m_setting.mainCamera ? m_setting.mainCamera->owner : nullptr;
    game::DeviceOverlayContext overlay(context, xgl::gs::Device::Get());
    if (owner) owner->OnViewDrawBegin(overlay, 0);
    ApplyStatePreset(context, m_setting, m_setting.wire ? kPresetWire : kPresetOpaque);
    Notify(&Callback::OnOpaquePassBegin);
    // A pass a developer leaves out still keeps its objects' books: the
    // frame rate then shows the drawing's share, and the game runs as ever.
    RunPass(m_opaque, kPhaseOpaque, IsSeen() && !DeferredRenderSystem::Skips(DeferredRenderSystem::kSkipOpaque));
    m_opaque.clear();
    Notify(&Callback::OnOpaquePassEnd);
    if (m_setting.deferred) {
        LightAndCompose();
        RunPostProcessChain();
    }
    // Bound again because LightAndCompose released the targets and the post-process chain may have
    // put another texture in the colour target's place.
    DeferredRenderSystem::BeginColorPass(context, true);
    UnbindShaders(context);
    xgl::gs::RenderState& state = context.State();
    // Translucent objects are tested against the opaque depth but leave none of their own, so one
    // cannot hide another; the sort below gives their order.
    Change(state.depthStencil.DepthFunc, DepthFunc(m_setting), xgl::gs::kDirtyDepthStencil, state);
    Change(state.depthStencil.DepthWriteMask, 0u, xgl::gs::kDirtyDepthStencil, state);
    if (m_setting.sceneType == 1) DeferredRenderSystem::UpdateSystemConstants();
    Notify(&Callback::OnTranslucentPassBegin);
    // Far to near; equal keys in no particular order.
    std::sort(m_translucent.begin(), m_translucent.end(), [](const Object* a, const Object* b) {
        // The bias adds to the squared distance, not the distance: at zoom ratio 1, an object 10
        // units away with bias 50 has key 150 and draws before an unbiased one at 11 units, key
        // 121.
        return a->distanceSquared + a->sortBias > b->distanceSquared + b->sortBias;
    });
    RunPass(m_translucent, kPhaseTranslucent,
            IsSeen() && !DeferredRenderSystem::Skips(DeferredRenderSystem::kSkipTranslucent));
    m_translucent.clear();
    Notify(&Callback::OnTranslucentPassEnd);
    // Translucent objects set the draw utility's blending for themselves
    // (additive bullets and sparks); what draws after them (the overlays, the
    // view's picture composed onto the back buffer) expects the defaults.
    xgl::ren::DrawUtility::SetViewDefaultsNow();
    UnbindShaders(context);
    Change(state.depthStencil.DepthFunc, DepthFunc(m_setting), xgl::gs::kDirtyDepthStencil, state);
    Change(state.blend.RenderTarget[0].RenderTargetWriteMask, uint8_t{15}, xgl::gs::kDirtyBlend, state);
    Change(state.rasterizer.FillMode, gpu::FillMode::Solid, xgl::gs::kDirtyRasterizer, state);
    if (owner) owner->OnViewDrawEnd(overlay, 0);
    Notify(&Callback::OnViewEnd);
    if (DeferredRenderSystem::Resource* system = DeferredRenderSystem::Get()) {
        system->systemConstants.time += DeferredRenderSystem::kFrameSeconds;
        DeferredRenderSystem::UpdateSystemConstants();
    }
    context.SetRenderTargets(0, nullptr, nullptr);
    context.Unbind(xgl::gs::Context::kUnbindResources);
    // LightAndCompose has added the line lights' points to this list, so keeping it would light
    // the next view with them again. Shadow views share the list but do not get here, which keeps
    // it intact for the main view.
    if (m_setting.lightList) m_setting.lightList->Clear();
    DeferredRenderSystem::ClearPointLights();
}

}  // namespace xgs::umbra
