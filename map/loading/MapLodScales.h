#pragma once
// The scales the map multiplies its objects' level-of-detail and view
// distances by: one LOD and one view scale for the building kinds (class
// kinds 2, 4, 5 and 6) and one each for the other kinds, the prop distance
// scale and the grass scale of the map renderer. Every scale is 1.0 until the
// developer console's "set_lod_distance_scale" changes them through
// SetFromConsole.
//
// Written on the main thread (console), read by the loading thread while
// preloads are made; a load never overlaps a console command, so plain
// floats. Unitless factors.
#include <cstdint>

namespace map {

struct MapLodScales {
    float lodBuilding = 1.0f;
    float lodOther = 1.0f;
    float viewBuilding = 1.0f;
    float viewOther = 1.0f;
    float prop = 1.0f;
    float grass = 1.0f;

    // Class kinds 2, 4, 5 and 6 count as buildings.
    static bool IsBuildingKind(int32_t kind) { return kind == 2 || kind == 4 || kind == 5 || kind == 6; }
    float LodScale(int32_t kind) const { return IsBuildingKind(kind) ? lodBuilding : lodOther; }
    float ViewScale(int32_t kind) const { return IsBuildingKind(kind) ? viewBuilding : viewOther; }

    // The console's value v for the map: each scale becomes v + (1 - v) x
    // its own share of the old distance (LOD 0.3; view 0.2 for buildings,
    // 0.5 for the rest; props 0.4; grass 0.1).
    void SetFromConsole(float v);
};

// The one set the map reads.
MapLodScales& GetMapLodScales();

}  // namespace map
