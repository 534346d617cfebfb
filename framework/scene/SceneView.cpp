/*
 * Keeps one view's cameras and render targets and turns them into the plan a renderer draws from.
 * Initialise ties the view to a renderer and a default rectangle, UpdateRenderTargets brings the
 * targets in line with the requested rectangle, and BuildDrawPlan then needs both those targets
 * and a living active camera. Targets go back through the renderer, which must therefore outlive
 * them. The base renderer's record-only CreateTargets and the count of screens wanting the last
 * picture are here as well.
 */
#include "framework/scene/SceneView.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"

namespace xgs::game {

namespace {

constexpr uint8_t kColorBinds = kBindShaderResource | kBindRenderTarget | kBindUnorderedAccess;
constexpr uint8_t kGBufferBinds = kBindShaderResource | kBindRenderTarget;
// A plain view takes the first four entries and a deferred one all ten. CreateTargets reads as
// many entries as it is told, so the table's length and order must stay in step with kMaxTargets
// and kPlainTargetCount.
constexpr TargetDesc kViewTargets[] = {
    {TargetFormat::RGBA16Float, kColorBinds},        {TargetFormat::RGBA16Float, kColorBinds},
    {TargetFormat::RGBA8Unorm, kColorBinds},         {TargetFormat::Depth32, kBindShaderResource | kBindDepth},
    {TargetFormat::R11G11B10Float, kGBufferBinds},   {TargetFormat::R11G11B10Float, kGBufferBinds},
    {TargetFormat::RGBA16Float, kGBufferBinds},      {TargetFormat::R11G11B10Float, kGBufferBinds},
    {TargetFormat::R11G11B10Float, kGBufferBinds},   {TargetFormat::R11G11B10Float, kGBufferBinds},
};
constexpr uint32_t kPlainTargetCount = 4;
constexpr float kShadowFarEnds[2] = {27.5f, 120.0f};

}  // namespace

tpk::ut::SmartPtr<RenderTargetSet> SceneRenderer::CreateTargets(const TargetDesc* descs, uint32_t count,
                                                                 int32_t width, int32_t height) {
    auto set = tpk::ut::MakeShared<RenderTargetSet>();
    // Cut to the size of the descs array: a request for 12 records 10.
    set->count = count < RenderTargetSet::kMaxTargets ? count : RenderTargetSet::kMaxTargets;
    for (uint32_t i = 0; i < set->count; ++i) set->descs[i] = descs[i];
    set->width = width;
    set->height = height;
    return set;
}

namespace {
int32_t g_lastPictureWanted = 0;
}  // namespace

// Stops at zero, so a surplus false cannot cancel a later true: from 0, false gives 0 and the next
// true gives 1.
void WantLastPicture(bool want) { g_lastPictureWanted = std::max(0, g_lastPictureWanted + (want ? 1 : -1)); }
int32_t LastPictureWanted() { return g_lastPictureWanted; }

SceneView::~SceneView() {
    m_cameras.clear();
    ReleaseRenderTargets();
}

void SceneView::Initialise(uint32_t index, SceneRenderer* renderer, bool deferred) {
    // Comes before m_renderer changes, so that old targets go back to the renderer that made them.
    ReleaseRenderTargets();
    m_index = index;
    m_renderer = renderer;
    m_deferred = deferred;
    int32_t width = 0;
    int32_t height = 0;
    if (m_renderer) m_renderer->GetBackBufferSize(width, height);
    // Without a renderer this is a rectangle of 0 x 0, and a caller has to set requested before
    // targets can be made.
    requested = ViewRect{0, 0, width, height};
    m_current = requested;
}

void SceneView::GetScreenSize(int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    if (m_renderer) m_renderer->GetBackBufferSize(width, height);
}

// The old camera is deactivated before the new one is activated. A camera that has already gone
// gets no call, and setting the active camera again runs both hooks on it.
void SceneView::SetCamera(const tpk::ut::WeakPtr<SceneCamera>& camera) {
    if (auto old = m_active.Lock()) old->OnDeactivate();
    m_active = camera;
    if (auto now = m_active.Lock()) now->OnActivate();
}

void SceneView::SwitchToNextCamera() {
    if (m_cameras.empty()) {
        m_active.Reset();
        return;
    }
    size_t next = 0;
    for (size_t i = 0; i < m_cameras.size(); ++i) {
        // Compares control blocks, so no handle has to be locked; the null test keeps an unset
        // active camera from matching. With three cameras and the last active, (2 + 1) % 3 gives
        // 0. An active camera not in the list also leads to the first.
        if (m_cameras[i].Block() == m_active.Block() && m_active.Block() != nullptr) {
            next = (i + 1) % m_cameras.size();
            break;
        }
    }
    SetCamera(tpk::ut::WeakPtr<SceneCamera>(m_cameras[next]));
}

void SceneView::AddCamera(const tpk::ut::SmartPtr<SceneCamera>& camera) {
    // Adding does not activate: the camera is used once SetCamera or SwitchToNextCamera picks it.
    if (camera) m_cameras.push_back(camera);
}

void SceneView::UpdateRenderTargets() {
    if (!m_cameras.empty()) {
        if (requested.IsEmpty()) {
            // A view without area has nothing to draw into.
            if (m_targets) ReleaseRenderTargets();
            tpk::DebugPrint("xgs::game::SceneView::UpdateRenderTargets: view %u has an empty rectangle %dx%d\n",
                            m_index, requested.width, requested.height);
        } else {
            const float scale = m_renderer ? m_renderer->ViewScale() : 1.0f;
            const auto scaled = [scale](int32_t side) {
                // Rounds to the nearest pixel and never below one: 1281 at a scale of 0.5 gives
                // 641, and 1 at 0.25 would give 0 but is raised to 1.
                return std::max<int32_t>(1, static_cast<int32_t>(static_cast<float>(side) * scale + 0.5f));
            };
            const int32_t width = scaled(requested.width), height = scaled(requested.height);
            // A moved rectangle rebuilds the targets even at the same size. The size test catches
            // a changed ViewScale under an unchanged rectangle, and the test for missing targets
            // tries a failed creation again on the next call.
            if (!(requested == m_current) || !m_targets || width != m_targetWidth || height != m_targetHeight) {
                ReleaseRenderTargets();
                const uint32_t count = m_deferred ? RenderTargetSet::kMaxTargets : kPlainTargetCount;
                if (m_renderer) m_targets = m_renderer->CreateTargets(kViewTargets, count, width, height);
                if (!m_targets)
                    tpk::DebugPrint("xgs::game::SceneView::UpdateRenderTargets: view %u targets %dx%d not made\n",
                                    m_index, width, height);
                m_targetWidth = width;
                m_targetHeight = height;
            }
        }
    } else if (m_targets) {
        ReleaseRenderTargets();
    }
    m_builtMarker = static_cast<uint32_t>(m_cameras.size());
    m_current = requested;
}

void SceneView::ReleaseRenderTargets() {
    if (!m_targets) return;
    if (m_renderer) m_renderer->ReleaseTargets(m_targets);
    // Empties the handle even when there is no renderer, so a second call returns at once.
    m_targets.Reset();
}

void SceneView::Reset() {
    m_active.Reset();
    m_cameras.clear();
    m_builtMarker = 0;
    // The main view's last picture may stand behind the screens that follow
    // the scene (a mission's banner and result).
    if (m_index == 0 && m_renderer && m_targets) {
        // The renderer takes the targets over through the handle, so the normal release is
        // skipped; views other than 0 always release theirs.
        m_renderer->KeepLastPicture(m_targets);
        return;
    }
    ReleaseRenderTargets();
}

void SceneView::ComputeFrustumCorners(tpk::mt::Vector corners[8], const tpk::mt::Matrix& view,
                                      const tpk::mt::Matrix& sliceProjection) {
    tpk::mt::Matrix viewProjection;
    // Vectors are rows, so the view comes first in the product; its inverse leads from clip space
    // back to the world.
    tpk::mt::Matrix::Multiply(viewProjection, view, sliceProjection);
    tpk::mt::Matrix inverse;
    tpk::mt::Matrix::Inverse(inverse, viewProjection);
    for (int i = 0; i < 8; ++i) {
        // The first four corners have x = 1, pairs alternate in y, and odd ones lie at depth 1:
        // corner 3 is (1, -1, 1) and corner 6 is (-1, -1, 0).
        const tpk::mt::Vector unit{i < 4 ? 1.0f : -1.0f, (i % 4) < 2 ? 1.0f : -1.0f, (i & 1) ? 1.0f : 0.0f, 1.0f};
        tpk::mt::Vector p = tpk::mt::Vector::Transform(unit, inverse);
        // The inverse of a perspective projection leaves w other than 1, so each corner is divided
        // by it; a zero w leaves the point undivided.
        const float w = p.w != 0.0f ? p.w : 1.0f;
        corners[i] = {p.x / w, p.y / w, p.z / w, 1.0f};
    }
}

// On false the plan is untouched. On true it holds raw pointers to the camera, its occlusion data
// and the targets, so these must stay alive as long as the plan is used.
bool SceneView::BuildDrawPlan(ViewDrawPlan& plan, const tpk::mt::Vector& sun, bool shadows, uint32_t cascades,
                              int32_t sceneType, const PostProcessParams* post) {
    tpk::ut::SmartPtr<SceneCamera> camera = m_active.Lock();
    if (!camera || requested.IsEmpty() || !m_targets) return false;
    camera->sunDirection = sun;
    // Any count but 1 becomes 2, which keeps the cascade indexes below within two entries. The
    // cascade matrices are read after UpdateProjection.
    camera->cascadeCount = cascades == 1 ? 1u : 2u;
    camera->UpdateProjection(requested);

    plan.viewIndex = m_index;
    plan.camera = camera.Get();
    plan.zoomRatio = camera->ZoomRatio();
    plan.fov = camera->fov;
    plan.depthMode = 0;
    plan.deferred = m_deferred;
    plan.sceneType = sceneType;
    plan.shadowPassCount = 0;
    if (shadows && sceneType == 0) {
        for (uint32_t l = 0; l < camera->cascadeCount; ++l) {
            ShadowPass& pass = plan.shadowPasses[plan.shadowPassCount++];
            pass.cascade = static_cast<int32_t>(l);
            pass.occlusion = &camera->CascadeOcclusion(l);
            pass.lightView = camera->GetCascade(l).lightView;
            pass.lightProjection = camera->GetCascade(l).lightProjection;
        }
    }
    // Modes 1 and 2 both take cascade 0's occlusion for the main pass, but only mode 2 draws it
    // with the light's matrices and without capture. Any other value gives the camera's normal
    // view.
    switch (mode) {
    case 1:
        plan.mainOcclusion = &camera->CascadeOcclusion(0);
        plan.mainCapture = 1;
        plan.mainUsesLightMatrices = false;
        break;
    case 2:
        plan.mainOcclusion = &camera->CascadeOcclusion(0);
        plan.mainCapture = 0;
        plan.mainUsesLightMatrices = true;
        break;
    default:
        plan.mainOcclusion = &camera->Occlusion();
        plan.mainCapture = 1;
        plan.mainUsesLightMatrices = false;
        break;
    }
    plan.targets = m_targets.Get();
    plan.bindGBuffer = m_deferred;
    for (int l = 0; l < 2; ++l) {
        // One cascade stands for both: the second repeats it.
        const int cascade = camera->cascadeCount == 1 ? 0 : l;
        plan.shadowData[l].lightView = camera->GetCascade(cascade).lightView;
        plan.shadowData[l].lightProjection = camera->GetCascade(cascade).lightProjection;
        // With two cascades the ends are 27.5 and 120; with one, both entries get 120, as it spans
        // the whole range.
        plan.shadowData[l].farEnd = kShadowFarEnds[camera->cascadeCount == 1 ? 1 : l];
    }
    // In mode 0 frustumCorners keeps whatever it held, so it may be read only when drawFrustum is
    // set.
    plan.drawFrustum = mode != 0;
    if (plan.drawFrustum)
        ComputeFrustumCorners(plan.frustumCorners, camera->GetViewMatrix(), camera->GetCascade(0).sliceProjection);
    plan.post = post;
    return true;
}

}  // namespace xgs::game
