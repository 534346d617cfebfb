#pragma once
// The occlusion object of an animated model: the model's box placed in the
// scene's current cell, taking part in the opaque and translucent passes
// and casting shadows; when a view reports it, it draws the model, which
// picks its level of detail by the distance the commander wrote for that
// view. The visibility layer hands its factory to the animation library at
// install, so every model created with the occlusion flag gets one.
//
// Owned by its model (created, moved and destroyed on the model's thread
// while the render thread draws nothing of it); drawn on the render thread.
// World units; distances squared.
#include "animation_physics/animation/ModelOcclusion.h"
#include "animation_physics/visibility/Object.h"

class AnimationModel;

namespace xgs::umbra {

class AnimatedModelObject final : public Object, public xgl::anm::ModelOcclusion {
public:
    explicit AnimatedModelObject(AnimationModel& model) : m_model(model) {}

    // The model's object in the scene's current cell with the box, or null
    // when there is no occlusion system or scene (traced).
    static tpk::ut::SmartPtr<xgl::anm::ModelOcclusion> Make(AnimationModel& model, const tpk::mt::Matrix& box);

    void SetMatrix(const tpk::mt::Matrix& box) override { Object::SetMatrix(box); }
    float GetDistanceSquared() const override { return distanceSquared; }
    void SetShown(bool shown) override { SetProperty(shown); }
    void Render(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) override;
    // The model's drawn marks; its level and pose only feed the drawing.
    void Account(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) override;

private:
    AnimationModel& m_model;
};

}  // namespace xgs::umbra
