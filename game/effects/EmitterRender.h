#pragma once
// An emitter core joined to an occlusion object: the visibility system
// decides whether the emitter is drawn, and it draws in the translucent
// phase only. The object is the box of the live records, on the
// translucent draw list, never an occluder, enabled only while the ring
// holds records; rings below 64 slots cost the culler nothing.
// ParticleRender, LineParticleRender and LineStripRender are its three forms.
//
// Threads: Setup and SetMatrix on the main thread (SetMatrix once a frame,
// after the frame's steps); Render on the render thread. Owns its core.
// World units.
#include "animation_physics/visibility/Object.h"
#include "base/math/Matrix.h"

namespace effects {

// Below this many ring slots an emitter is registered with render cost 0.
inline constexpr uint64_t kFreeRenderSlots = 64;

// The current occlusion cell of the scene system (empty without one).
const tpk::ut::SmartPtr<xgs::game::OcclusionCell>& SceneCell();

template <typename Core>
class EmitterRender : public xgs::umbra::Object {
public:
    EmitterRender() = default;

    void Setup(const typename Core::InitParam& param, const tpk::mt::Matrix& world) {
        m_core.Setup(param);
        m_world = world;
        tpk::mt::Matrix box;
        m_core.GetBoundsMatrix(box, m_world);
        if (!Create(SceneCell(), box)) return;
        SetBitmask(kTranslucentBit);
        if (m_core.RingCapacity() < kFreeRenderSlots) Library()->SetRenderCost(0.0f);
        // Nothing draws this object yet: it is new to the library.
        ApplyProperty(pal::occlusion::kOccluder, false);
        ApplyProperty(pal::occlusion::kEnabled, false);
        m_visible = false;
    }

    void SetMatrix(const tpk::mt::Matrix& world) {
        m_world = world;
        m_core.UpdateBounds();
        const bool holds = m_core.RingCount() > 0;
        if (holds) {
            tpk::mt::Matrix box;
            m_core.GetBoundsMatrix(box, m_world);
            Object::SetMatrix(box);
        }
        if (holds != m_visible) {
            SetProperty(holds);
            m_visible = holds;
        }
    }

    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting&) override {
        if (phase == xgs::umbra::kPhaseTranslucent) m_core.Draw(context, m_world);
    }

    Core& GetCore() { return m_core; }
    const Core& GetCore() const { return m_core; }
    const tpk::mt::Matrix& World() const { return m_world; }
    bool Visible() const { return m_visible; }

private:
    Core m_core;
    tpk::mt::Matrix m_world = tpk::mt::kIdentityMatrix;
    bool m_visible = false;
};

}  // namespace effects
