#include "game/bullets/ShellCaseBase.h"

#include "base/text/DebugPrint.h"
#include "game/effects/EmitterRender.h"
#include "graphics/model/ModelResource.h"

ShellCaseBase::ShellCaseBase(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    audio::SePreset::LoadFromParameter(&m_bounce_se, param.sound);
    if (!param.modelArchive || !m_model_archive.Open(param.modelArchive)) {
        tpk::DebugPrint(u"ShellCaseBase: no model archive %ls\n", param.modelArchive ? param.modelArchive : u"");
        return;
    }
    // A missing group is traced by the look-up itself.
    auto* model = dynamic_cast<tpm::res::ModelResource*>(m_model_archive.FindResource(u"Model", u"Model"));
    if (!model) {
        tpk::DebugPrint(u"ShellCaseBase: no model \"Model\" in %ls\n", param.modelArchive);
        return;
    }
    m_model_ready = m_model_gpu.InitializeNodes(model) && m_model.Setup(m_model_archive, model, &m_model_gpu, nullptr);
    if (!m_model_ready) return;
    m_model_gpu.SetWorldMatrix(GetWorld());
    m_model_gpu.CopyWorldMatricesToPalette();
    m_model_gpu.UpdateBounds();
    // The instance's nodes are the model's.
    if (m_model_gpu.nodes.size() == 1) m_one_node_model = model;
    m_drawn = GetWorld();
    // Drawn like any opaque model, neither a shadow caster nor translucent.
    Create(effects::SceneCell(), m_model_gpu.box);
}

// The instance goes first, then its data, then the archive reference.
ShellCaseBase::~ShellCaseBase() = default;

const tpk::mt::Matrix& ShellCaseBase::DrawnMatrix() const {
    if (m_one_node_model || m_model_gpu.palette.empty()) return m_drawn;
    return m_model_gpu.palette[0];
}

void ShellCaseBase::SafeUpdate() {
    if (!m_model_ready) return;
    if (m_one_node_model) {
        // The node would be placed at the world matrix and copied to the
        // palette unchanged; the model data keeps its first placement.
        m_drawn = GetWorld();
        tpk::mt::Matrix bounds;
        tpm::ModelGpuData::BoundsOfOneNode(m_one_node_model, m_drawn, bounds);
        if (Library()) SetMatrix(bounds);
        return;
    }
    m_model_gpu.SetWorldMatrix(GetWorld());
    m_model_gpu.CopyWorldMatricesToPalette();
    m_model_gpu.UpdateBounds();
    if (Library()) SetMatrix(m_model_gpu.box);
}

// The model pass writes the occlusion record's radius and the drawn matrix,
// then the occlusion library's placement.
void ShellCaseBase::FetchForPass(uint8_t pass, int stage) const {
    if (pass != UpdateFlags::SafeUpdate) return;
    if (stage == 0) {
        __builtin_prefetch(&m_model_ready, 1);
        __builtin_prefetch(&m_drawn, 1);
    } else if (stage == 1) {
        if (const pal::occlusion::Object* library = Library(); library && m_one_node_model) __builtin_prefetch(library, 1);
    }
}

void ShellCaseBase::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                           const xgs::umbra::RenderSetting& setting) {
    if (!m_model_ready || phase < xgs::umbra::kPhaseOccluder || phase > xgs::umbra::kPhaseShadow) return;
    if (m_one_node_model) m_model.Draw(context, phase, m_model_gpu, {&m_drawn, 1}, setting.deferred == 0);
    else m_model.Draw(context, phase, m_model_gpu, setting.deferred == 0);
}
