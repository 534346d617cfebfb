#pragma once
// The scene object around one emitter render: it asks for the SafeUpdate
// and Update passes, refreshes the render's box once a frame, steps the core
// every step and removes itself in the step its ring is empty while it does
// not emit continuously. ParticleObject, LineParticleObject and
// LineStripObject are its three forms.
//
// Main thread only (the render draws on the render thread); the scene
// system owns it. World units, steps of 1/60 s.
#include "framework/scene/SceneObject.h"
#include "game/effects/EffectLimitter.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/EmitterRender.h"

namespace effects {

template <typename Core>
class EmitterObject : public xgs::game::SceneObject {
public:
    explicit EmitterObject(InitParamBase& param) : SceneObject(param) {
        EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    }

    void SafeUpdate() override { m_render.SetMatrix(GetWorld()); }
    void Update(const xgs::game::UpdateContext&) override {
        Core& core = m_render.GetCore();
        core.Update();
        if (core.RingCount() == 0 && !core.Param().m_emit_continuously) Remove();
    }

    EmitterRender<Core>& Render() { return m_render; }
    Core& GetCore() { return m_render.GetCore(); }

protected:
    // Sets the render up at the object's world matrix and fires the
    // creation burst.
    void Start(const typename Core::InitParam& param, const tpk::mt::Vector& position,
               const tpk::mt::Vector& direction, int32_t count) {
        m_render.Setup(param, GetWorld());
        m_render.GetCore().Emit(position, direction, CountOf(count));
    }

    // The limiter's admission test with the ring capacity as the cost, then
    // Start with the record's burst (its own fields where its pointers are
    // null); a refused object removes itself and is never set up.
    template <typename Param>
    void StartCounted(EffectLimitterBase& limiter, const Param& param) {
        if (!limiter.Admit(param.m_limit_group, Core::Capacity(param), param.m_limit_max)) {
            Remove();
            return;
        }
        Start(param, param.m_burst_position ? *param.m_burst_position : param.m_position,
              param.m_burst_direction ? *param.m_burst_direction : param.m_direction,
              param.m_burst_count ? *param.m_burst_count : param.m_initial_count);
    }

private:
    EmitterRender<Core> m_render;
};

}  // namespace effects
