/*
 * Creates a model's occlusion object in the current scene's cell and passes its draw and
 * accounting calls on to the model, which it holds by reference and so must not outlive.
 */
#include "animation_physics/visibility/AnimatedModelObject.h"

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

namespace xgs::umbra {

tpk::ut::SmartPtr<xgl::anm::ModelOcclusion> AnimatedModelObject::Make(AnimationModel& model,
                                                                       const tpk::mt::Matrix& box) {
    game::System* scene = game::System::GetInstance();
    if (!scene) {
        tpk::DebugPrint("xgs::umbra::AnimatedModelObject: no scene\n");
        return {};
    }
    auto object = tpk::ut::MakeShared<AnimatedModelObject>(model);
    // On failure the local pointer drops the half-made object, and the caller gets the same empty
    // result as without a scene.
    if (!object->Create(scene->GetCell(), box)) return {};
    object->SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
    return object;
}

void AnimatedModelObject::Render(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) {
    m_model.Render(context, phase, &setting);
}

void AnimatedModelObject::Account(xgl::gs::Context&, RenderPhase phase, const RenderSetting&) {
    // Draws nothing: only the phase reaches the model, so context and setting go unused.
    m_model.MarkDrawn(phase);
}

}  // namespace xgs::umbra
