#pragma once
// The textures the HUD's online widgets (ally name plates, chat balloons)
// take from the group "Texture" of "app:/Hud/OnlineHudTexture.rab", and the
// plain quad they draw them with. Main thread loads; render thread draws.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "base/math/Matrix.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"

namespace xgl::gs {
class Context;
}

constexpr const char16_t* kOnlineHudArchive = u"app:/Hud/OnlineHudTexture.rab";

// Each named texture into its slot; a name the group lacks leaves its slot
// empty and is traced under the owner's name, as is a missing archive.
void LoadOnlineHudTextures(std::initializer_list<std::pair<const char16_t*, xgl::gs::TextureFile*>> textures,
                           const char* owner);

// The quad (x0, y0)-(x1, y1) of the world's space with texture coordinates
// (u0, v0)-(u1, v1) as a four-vertex strip; without the texture or sampler a
// plain quad in the colour, so the piece still shows.
void DrawOnlineHudQuad(xgl::gs::Context& context, const xgl::gs::SamplerState* sampler,
                       const xgl::gs::TextureFile& texture, const tpk::mt::Matrix& world, const float (&colour)[4],
                       const float (&corners)[4], const float (&uv)[4]);
