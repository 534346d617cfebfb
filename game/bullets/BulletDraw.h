#pragma once
// What the drawn bullet kinds share when they place and texture themselves:
// an effect texture looked up by name, and the occlusion box of a box given
// in bullet space. Main thread. World units.
#include <cstdint>

#include "base/math/Matrix.h"
#include "graphics/device/TextureFile.h"

// The effect archive's texture of that name; empty (after the effect
// utility's trace line) when it is missing or no effect utility exists.
xgl::gs::TextureFile BulletEffectTexture(const char16_t* name);

namespace xgs::umbra {
class Object;
}
namespace xgl::gs {
class Context;
}

// A count from a parameter file scaled by a factor, as a number of steps or
// particles: 0 when the product is not positive or too large for the count.
uint32_t ScaledBulletCount(int32_t value, float factor);

// One camera-facing billboard of `size` at `position` in `colour`, drawn with
// the texture and states the caller has bound (a bullet's glowing head).
void DrawBulletHead(xgl::gs::Context& context, const tpk::mt::Vector& position, const tpk::mt::Vector& colour,
                    float size);

// Puts a drawn bullet or hit effect into the scene's occlusion cell with the
// box (an occlusion matrix) on the draw lists `bits`, free to cull and never
// an occluder. False without an occlusion system.
bool PlaceEffectOcclusion(xgs::umbra::Object& object, const tpk::mt::Matrix& box, uint32_t bits);

// The axis-aligned box of a bullet-space box (centre, half extents) under
// the world matrix, as an occlusion matrix: half-extent axes, then centre.
tpk::mt::Matrix BulletWorldBox(const tpk::mt::Matrix& world, const tpk::mt::Vector& centre,
                               const tpk::mt::Vector& half);

// The box of a streak `width` wide that reaches `length` back along the
// world matrix's z axis from its position, widened by half the width at both
// ends (a bolt and the distance of its last step).
tpk::mt::Matrix StreakWorldBox(const tpk::mt::Matrix& world, float width, float length);
