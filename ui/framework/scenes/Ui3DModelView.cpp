/*
 * Shows one animated model turning on the spot in a 3-D space of its own. The constructor loads it
 * and starts a pose; a failed load or a missing layer stays behind as a null model or a negative
 * layer, which Update and Draw test. Update poses the skeleton, writes the turned root and fills
 * the palette, and Draw renders the result in two phases.
 */
#include "ui/framework/scenes/Ui3DModelView.h"

#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "ui/framework/UiFrame.h"

namespace {

constexpr const char16_t* kPoses[] = {u"assault_menu1", u"assault2_menu2"};

}  // namespace

Ui3DModelView::Ui3DModelView(InitParamBase& param) : Ui3DSpace(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    EnableInput(-1);
    m_model = ui::LoadFrameModel(kModelFile, m_file, m_document, u"Ui3DModelView");
    if (!m_model) return;
    xgl::anm::CASController& controller = m_model->Controller();
    m_layer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    if (m_layer < 0) return;
    // Both poses go to the same layer in order, so the last one found is the last one started; a
    // name not found is skipped and leaves the earlier pose.
    for (const char16_t* pose : kPoses) {
        const int32_t index = controller.GetAnimationIndex(m_layer, pose, false);
        if (index < 0) continue;
        controller.PlayIndex(m_layer, index, 0);
        // The menu pose is the layer's whole weight.
        if (auto* layer = controller.GetLayer(m_layer)) layer->fadeWeight = 0.0f;
    }
}

Ui3DModelView::~Ui3DModelView() {
    m_model.reset();
    m_document.Detach();
    m_file.Release();
}

void Ui3DModelView::Update(const UpdateParam& param) {
    if (m_model) {
        tpm::ModelGpuData& nodes = m_model->Nodes();
        xgl::anm::CASController& controller = m_model->Controller();
        if (m_layer >= 0) {
            controller.Update(1.0f);
            controller.ComputePose(m_layer);
            controller.DispatchEvents();
        }
        if (!nodes.nodes.empty()) {
            const float c = std::cos(m_angle);
            const float s = std::sin(m_angle);
            // Rows 0 and 2 hold the turn and row 3 the offset. At a quarter turn c is 0 and s is
            // 1, so the model's x axis points along -z.
            tpk::mt::Matrix root = tpk::mt::kIdentityMatrix;
            root.m[0][0] = c;
            root.m[0][2] = -s;
            root.m[2][0] = s;
            root.m[2][2] = c;
            root.m[3][0] = kRootOffset[0];
            root.m[3][1] = kRootOffset[1];
            root.m[3][2] = kRootOffset[2];
            nodes.nodes[0].world = root;
            nodes.UpdateWorldMatrices(0);
        }
        if (m_layer >= 0) controller.RunClipCommands(m_layer);
        nodes.CopyWorldMatricesToPalette();
    }
    // Added after the matrix is built, so the first update shows angle 0 and its 0.5 s, say, turns
    // the next one by 0.5 radian.
    m_angle += param.elapsed;
}

void Ui3DModelView::Draw(xgl::gs::Context& context) {
    SetViewMatrix(tpk::mt::kIdentityMatrix);
    SetFieldOfView(kFieldOfView);
    SetupDrawState(context);
    if (!m_model) return;
    xgl::gs::RenderState& state = context.State();
    state.rasterizer.CullMode = pal::gpu::CullMode::Back;
    state.dirty |= xgl::gs::kDirtyRasterizer;
    state.depthStencil.DepthEnable = 1;
    state.depthStencil.DepthWriteMask = 1;
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    // These flags outlive this call, so the old value is kept and put back after both phases.
    const uint32_t flags = tpm::GetModelRenderFlags();
    tpm::SetModelRenderFlags(flags | tpm::kModelRenderKeepDepth);
    m_model->Render(context, 1, nullptr);
    state.depthStencil.DepthWriteMask = 0;
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    m_model->Render(context, 2, nullptr);
    tpm::SetModelRenderFlags(flags);
    state.depthStencil.DepthEnable = 0;
    state.rasterizer.CullMode = pal::gpu::CullMode::None;
    state.dirty |= xgl::gs::kDirtyDepthStencil | xgl::gs::kDirtyRasterizer;
}
