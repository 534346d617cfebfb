#pragma once
// The terrain material "map_shf_material", built into the program: GLSL for
// the "ZPass", "Forward" and "Deferred" techniques with the reflection the
// engine reads. The vertex stage places a grid vertex of a block from the
// block's constant block (extent, corner) and reads its height (a half
// float) from the sample buffer at the vertex's field position; the block's
// word buffer gives that position as (first column, first row, cells across,
// cells down) and a block without words lies flat. The pixel stage blends
// the colour-array slices of the sample's layer and the next one by the
// interpolated layer index, each through its layer slot's texture transform.
//
// Built on the thread that creates the renderer; the effect description
// lives as long as the material is being created. Slots as shader registers.
#include <cstdint>

#include "graphics/deferred/BuiltinShader.h"

namespace map {

// Shader-resource and sampler slots the material reads.
constexpr uint32_t kShfSampleSlot = 2;  // vertex stage, structured
constexpr uint32_t kShfWordSlot = 3;    // vertex stage, structured
constexpr uint32_t kShfPairSlot = 4;    // vertex and pixel stages, structured
constexpr uint32_t kShfColorSlot = 0;   // pixel stage, texture array
constexpr uint32_t kShfNormalSlot = 1;  // pixel stage, texture array
constexpr uint32_t kShfConstantSlot = 2;

// Fills `effect` with the three techniques.
void BuildShfEffect(xgl::ren::BuiltinEffect& effect);

}  // namespace map
