/*
 * Holds the map's one set of distance scales; a console value of 0.5 with share 0.3 gives 0.5 +
 * 0.5 x 0.3 = 0.65.
 */
#include "map/loading/MapLodScales.h"

namespace map {

namespace {

MapLodScales g_scales;

float Blend(float v, float share) { return v + (1.0f - v) * share; }

}  // namespace

void MapLodScales::SetFromConsole(float v) {
    lodBuilding = lodOther = Blend(v, 0.3f);
    viewBuilding = Blend(v, 0.2f);
    viewOther = Blend(v, 0.5f);
    prop = Blend(v, 0.4f);
    grass = Blend(v, 0.1f);
}

MapLodScales& GetMapLodScales() { return g_scales; }

}  // namespace map
