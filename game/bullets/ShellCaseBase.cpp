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
    // Drawn like any opaque model, neither a shadow caster nor translucent.
    Create(effects::SceneCell(), m_model_gpu.box);
}

// The instance goes first, then its data, then the archive reference.
ShellCaseBase::~ShellCaseBase() = default;

void ShellCaseBase::SafeUpdate() {
    if (!m_model_ready) return;
    m_model_gpu.SetWorldMatrix(GetWorld());
    m_model_gpu.CopyWorldMatricesToPalette();
    m_model_gpu.UpdateBounds();
    if (Library()) SetMatrix(m_model_gpu.box);
}

void ShellCaseBase::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                           const xgs::umbra::RenderSetting& setting) {
    if (!m_model_ready || phase < xgs::umbra::kPhaseOccluder || phase > xgs::umbra::kPhaseShadow) return;
    m_model.Draw(context, phase, m_model_gpu, setting.deferred == 0);
}
