#pragma once
// An ejected shell case: a small opaque model that a gun creates by class
// name at its shell-ejection point, from the creation record the gun keeps.
// ShellCaseBase is the drawn model; its archive is opened by path (shared
// with every other holder of the path) and its model is the archive's
// resource "Model" of group "Model". A case whose archive is missing or
// lacks that model draws nothing. The bounce sound is read from the gun's
// sound node once per case.
//
// Main thread, except Render, which the render thread calls while the
// occlusion object is visible; it draws the pose SafeUpdate wrote. Owned by
// the scene system; the case holds its archive reference, model instance
// and occlusion object. World units; velocities in units per second,
// angular velocities in radians per second.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ResourceArchive.h"

namespace tpk {
struct TpoValue;
}
class HktReader;

class ShellCaseBase : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    // The world matrix of the base record is the ejection transform.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        const char16_t* modelArchive = nullptr;  // "ShellCase" element 1
        const HktReader* collision = nullptr;     // the loaded ".shkt" file, null when none
        const tpk::TpoValue* customParameter = nullptr;  // "ShellCase_CustomParameter"
        tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};         // world space, per second
        tpk::mt::Vector angularVelocity{0.0f, 0.0f, 0.0f, 1.0f};  // world space, per second, before the x10
        const tpk::TpoValue* sound = nullptr;  // "ShellCase" element 2: the bounce sound
        int32_t interval = 60;                 // "FireInterval" when a class is named, else 60
    };

    explicit ShellCaseBase(InitParam& param);
    ~ShellCaseBase() override;

    void SafeUpdate() override;
    void FetchForPass(uint8_t pass, int stage) const override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    bool HasModel() const { return m_model_ready; }
    // The matrix the case's model is drawn with (its node's, for a model of
    // one node; the model data's palette otherwise).
    const tpk::mt::Matrix& DrawnMatrix() const;
    audio::SePreset& BounceSe() { return m_bounce_se; }

protected:
    // What the model pass reads and writes every step, on the two lines
    // after the occlusion record, which it writes too. A model of one node
    // (every case model) is placed by the world matrix alone: the pass
    // copies the world matrix to m_drawn, which the render thread draws
    // with, and makes the bounds from it, instead of placing the node,
    // copying it to the palette and making the bounds from the node (lines
    // of three more blocks and three more of the case, for a crowd of cases
    // every step).
    bool m_model_ready = false;
    const tpm::res::ModelResource* m_one_node_model = nullptr;  // the model when it has one node
    alignas(64) tpk::mt::Matrix m_drawn = tpk::mt::kIdentityMatrix;
    tpm::res::ResourceArchive m_model_archive;
    tpm::ModelGpuData m_model_gpu;
    tpm::ModelInstance m_model;
    audio::SePreset m_bounce_se;
};
