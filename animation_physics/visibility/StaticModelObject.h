#pragma once
// A model of a model archive drawn in the world as it stands: one instance
// of the archive's model, placed by a world matrix, with the occlusion box
// of the model's bounds; it takes part in the opaque pass (as an occluder
// too) and casts shadows, and draws itself with the pass's technique. The
// drawable that scenes without animated objects (tests, the sample scene)
// are made of.
//
// Loaded, placed and destroyed on the main thread while the render thread
// draws nothing (between frames); drawn on the render thread. Holds its
// archive open while it exists. World units.
#include "animation_physics/visibility/Object.h"
#include "graphics/model/ModelInstance.h"

namespace xgs::umbra {

class StaticModelObject final : public Object {
public:
    StaticModelObject() = default;
    ~StaticModelObject() override;

    // Opens the archive and sets up an instance of the named model of its
    // "Model" group; false (traced) when either is missing.
    bool Load(const char16_t* archivePath, const char16_t* modelName);
    // Moves the model and its occlusion box into the cell at the matrix.
    void Place(const tpk::ut::SmartPtr<game::OcclusionCell>& cell, const tpk::mt::Matrix& world);
    // Moves the model within its cell.
    void SetWorld(const tpk::mt::Matrix& world);

    void Render(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) override;
    // Its Render only draws.
    void Account(xgl::gs::Context&, RenderPhase, const RenderSetting&) override {}

    const tpm::ModelGpuData& Data() const { return m_data; }

private:
    tpm::res::ResourceArchive m_archive;
    tpm::ModelGpuData m_data;
    tpm::ModelInstance m_instance;
    bool m_loaded = false;
};

}  // namespace xgs::umbra
