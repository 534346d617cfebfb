#pragma once
// The preload of an animated placed model (".mdx" with "HAS_ANIMATION"): a
// model instance of its own (never shared through the store's cache), its
// occlusion object at the model's bounds, its fixed collision bodies, the
// node animation of its default action and the material animations of that
// action, which it evaluates while it draws. The map object made for the
// entry later plays the animations and reads the drawn flag.
//
// Made on the loading thread; owned by MapMgr::preloads; drawn on the render
// thread (Render); Withdraw on the main thread. The map object that animates
// the model writes its pose and material times under PoseLock, which Render
// holds while it evaluates and draws. Cull distances in world units.
#include <atomic>
#include <cstdint>
#include <string>

#include "animation_physics/visibility/Object.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "graphics/model/MaterialAnimation.h"
#include "map/loading/MapPreload.h"
#include "map/physics/RigidBody.h"

namespace map {

namespace res {
class Holder;
class Holder_Model;
}

// A material animation of the default action bound to the preload's model.
struct MaterialAnimBinding {
    tpk::ut::SmartPtr<res::Holder> holder;
    tpk::ut::SmartPtr<tpm::MaterialAnimationState> state;
    bool bound = false;
};

class Preload_AnimationModel final : public Preload_Base, public xgs::umbra::Object {
public:
    // The far cull distance is the scaled radius plus this.
    static constexpr float kCullMargin = 20.0f;
    // An occlusion box axis of length 0 gets this x component.
    static constexpr float kFlatAxis = 0.001f;

    explicit Preload_AnimationModel(const PreloadParam& param);
    ~Preload_AnimationModel() override;

    void Withdraw() override;
    // Evaluates the material animations (opaque and translucent passes),
    // draws the model and marks the preload drawn; the translucent pass sets
    // the drawn flag.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The key prefix of an action number: "Action_0<n>_".
    static std::u16string ActionPrefix(int32_t action);
    // Rows 0-2 of a box whose squared length is 0 get x = kFlatAxis.
    static void FixFlatAxes(tpk::mt::Matrix& box);

    res::Holder_Model* Model() const;
    const tpk::ut::SmartPtr<res::Holder>& NodeAnimation() const { return m_nodeAnimation; }
    const tpk::ut::Buffer<tpk::ut::SmartPtr<MaterialAnimBinding>>& AnimatedMaterials() const { return m_materials; }
    const RigidBody& Body() const { return m_body; }
    RigidBody& Body() { return m_body; }
    tpk::th::SpinLock& PoseLock() const { return m_poseLock; }
    // The action number read from "DefaultAction", -1 without one.
    int32_t DefaultAction() const { return m_action; }
    // Set by the translucent pass, cleared by the animating map object.
    std::atomic<uint8_t> drawn{1};

private:
    tpk::ut::SmartPtr<res::Holder> m_model;
    tpk::ut::SmartPtr<res::Holder> m_nodeAnimation;
    RigidBody m_body;
    tpk::ut::Buffer<tpk::ut::SmartPtr<MaterialAnimBinding>> m_materials;
    tpk::ut::SmartPtr<res::Holder> m_collision;
    int32_t m_action = -1;
    mutable tpk::th::SpinLock m_poseLock;
};

}  // namespace map
