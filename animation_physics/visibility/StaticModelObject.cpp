/*
 * Loads one model from an archive, keeps its world matrices and bounds in step with its occlusion
 * box, and draws it on request. Load comes first, then Place, after which SetWorld may move it.
 */
#include "animation_physics/visibility/StaticModelObject.h"

#include "base/text/DebugPrint.h"
#include "graphics/model/ModelResource.h"

namespace xgs::umbra {

StaticModelObject::~StaticModelObject() {
    // Sets the instance up with nothing first, so that it lets go of the model before the archive
    // is released.
    m_instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
    m_archive.Release();
}

bool StaticModelObject::Load(const char16_t* archivePath, const char16_t* modelName) {
    // Cleared first, so a failed reload leaves Render drawing nothing.
    m_loaded = false;
    if (!m_archive.Open(archivePath)) {
        tpk::DebugPrint(u"xgs::umbra::StaticModelObject: no archive %ls\n", archivePath ? archivePath : u"");
        return false;
    }
    auto* model = dynamic_cast<tpm::res::ModelResource*>(m_archive.FindResource(u"Model", modelName));
    if (!model) {
        tpk::DebugPrint(u"xgs::umbra::StaticModelObject: no model %ls in %ls\n", modelName ? modelName : u"",
                        archivePath);
        return false;
    }
    m_data.InitializeNodes(model);
    m_loaded = m_instance.Setup(m_archive, model, &m_data, nullptr);
    return m_loaded;
}

void StaticModelObject::Place(const tpk::ut::SmartPtr<game::OcclusionCell>& cell, const tpk::mt::Matrix& world) {
    m_data.SetWorldMatrix(world);
    m_data.CopyWorldMatricesToPalette();
    // The box handed to Create comes from these bounds, so the world matrix must be set before
    // them.
    m_data.UpdateBounds();
    if (!Create(cell, m_data.box)) return;
    SetBitmask(kOpaqueBit | kShadowBit);
}

void StaticModelObject::SetWorld(const tpk::mt::Matrix& world) {
    m_data.SetWorldMatrix(world);
    m_data.CopyWorldMatricesToPalette();
    m_data.UpdateBounds();
    SetMatrix(m_data.box);
}

void StaticModelObject::Render(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) {
    if (!m_loaded) return;
    // The last argument is true for a view that isn't drawn into the G-buffer.
    m_instance.Draw(context, phase, m_data, setting.deferred == 0);
}

}  // namespace xgs::umbra
