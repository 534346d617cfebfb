// The map renderer link's terrain hook: kept beside the terrain renderer so
// that the link itself needs no rendering header.
#include "map/loading/MapRendererLink.h"
#include "map/rendering/ShfRender.h"

namespace map {

tpk::ut::SmartPtr<ShfRender> MapRendererLink::CreateTerrainRenderer(const TerrainRenderParam& param) {
    auto render = tpk::ut::MakeShared<ShfRender>(param.resources, param.manager);
    if (!render->Setup(param.path, param.file, param.size, param.colors, param.colorsSize, param.normals,
                       param.normalsSize, param.world))
        return {};
    return render;
}

}  // namespace map
