/*
 * Fetches named textures from the online HUD archive and draws textured or plain quads with them.
 * Loading never fails as a whole: each missing texture is traced and skipped, and the quad drawing
 * then falls back to a flat colour, so a widget needs no check of its own.
 */
#include "ui/hud/HudOnlineSkin.h"

#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelResource.h"
#include "graphics/model/ResourceArchive.h"
#include "platform/gpu/Gpu.h"

void LoadOnlineHudTextures(std::initializer_list<std::pair<const char16_t*, xgl::gs::TextureFile*>> textures,
                           const char* owner) {
    // The archive is open only during this call; afterwards the widget has just what was assigned
    // to its slots.
    tpm::res::ResourceArchive archive;
    if (!archive.Open(kOnlineHudArchive)) {
        tpk::DebugPrint(u"%hs( archive not found : %ls )\n", owner, kOnlineHudArchive);
        return;
    }
    for (auto [name, texture] : textures) {
        // The cast also rejects an entry of that name that is not a texture.
        auto* found = dynamic_cast<tpm::res::TextureResource*>(archive.FindResource(u"Texture", name));
        if (found)
            *texture = found->texture;
        else
            tpk::DebugPrint(u"%hs( no texture : %ls )\n", owner, name);
    }
}

void DrawOnlineHudQuad(xgl::gs::Context& context, const xgl::gs::SamplerState* sampler,
                       const xgl::gs::TextureFile& texture, const tpk::mt::Matrix& world, const float (&colour)[4],
                       const float (&corners)[4], const float (&uv)[4]) {
    const int32_t strip = static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip);
    if (texture.Handle() && sampler) {
        // Strip order is right top, left top, right bottom, left bottom, which makes two triangles
        // sharing the diagonal. Corners {0, 0, 10, 20} give (10, 0), (0, 0), (10, 20), (0, 20).
        const float quad[4][5] = {{corners[2], corners[1], 0.0f, uv[2], uv[1]},
                                  {corners[0], corners[1], 0.0f, uv[0], uv[1]},
                                  {corners[2], corners[3], 0.0f, uv[2], uv[3]},
                                  {corners[0], corners[3], 0.0f, uv[0], uv[3]}};
        xgl::ren::DrawUtility::SetColorTexture(context, *sampler, texture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, world, colour, strip, quad, 4);
        return;
    }
    const float quad[4][3] = {{corners[2], corners[1], 0.0f},
                              {corners[0], corners[1], 0.0f},
                              {corners[2], corners[3], 0.0f},
                              {corners[0], corners[3], 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, world, colour, strip, quad, 4);
}
