#pragma once
// The two creation templates the effect utility owns, for effect classes
// that live outside this folder: the point light and the clay splash. Both
// go through the scene system's typed creation (allocate, construct from the
// record at the world matrix, append to the pending list under the list
// lock, drop the temporary self handle) and answer null when the object
// removed itself while being made.
//
// The point light's class is registered as its creator
// (RegisterPointLightCreator with PointLightCreatorOf<TheClass>): the effect
// utility registers PointLight while it exists; without a registered class
// CreatePointLight answers null with a trace line. A clay splash class plugs
// into CreateClaySplashEffect as its template argument.
//
// Main thread (the registration is a plain pointer). World units; lives in
// steps of 1/60 s.
#include <cstdint>

#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"
#include "framework/scene/System.h"

// The point light's creation record: the base's world matrix, whose
// translation row is the light's position; colour, radius and life are
// filled by the creator (no defaults of its own beyond zero).
struct PointLightInitParam : xgs::game::SceneObject::InitParamBase {
    tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    int32_t m_life = 0;  // steps
};

namespace effects {

// Makes a point light at `world` from the record; null when refused.
using PointLightCreator = xgs::game::SceneObject* (*)(xgs::game::System& system, const tpk::mt::Matrix* world,
                                                      PointLightInitParam& param);

// The creator of a light class whose constructor takes its InitParam (the
// record above, or a type derived from it).
template <typename Light>
xgs::game::SceneObject* PointLightCreatorOf(xgs::game::System& system, const tpk::mt::Matrix* world,
                                            PointLightInitParam& param) {
    return system.CreateTyped<Light>(world, static_cast<typename Light::InitParam&>(param));
}

// Sets the class point lights are made of; null forgets it.
void RegisterPointLightCreator(PointLightCreator creator);
PointLightCreator GetPointLightCreator();

}  // namespace effects

// A point light at `world` (null: the identity); null when no light class is
// registered (one trace line) or the light refused itself.
xgs::game::SceneObject* CreatePointLight(xgs::game::System& system, const tpk::mt::Matrix* world,
                                         PointLightInitParam& param);

// A clay splash effect of class Effect, always at the identity matrix, from
// its own creation record; null when it refused itself.
template <typename Effect>
Effect* CreateClaySplashEffect(xgs::game::System& system, typename Effect::InitParam& param) {
    return system.CreateTyped<Effect>(param);
}
