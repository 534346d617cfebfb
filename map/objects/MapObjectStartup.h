#pragma once
// Plugs the map objects into the program: the query through which the
// physics layer's link learns which scene objects are map objects (their
// crash-holder type, their network part's dead test), and the breakable
// limit the missions set in a sphere. Installed and removed with the map
// manager (InstallMapManager); main thread.
#include <cstdint>

#include "base/math/Vector.h"

namespace map {

class MapMgr;

void InstallMapObjects();
void UninstallMapObjects();

// Every map object of the manager whose bodies' bounds overlap the sphere
// gets `limit` as its maxDurability (1.0 lets it break again, 0 makes it
// refuse all damage); the number of objects changed.
uint32_t SetBreakableLimitInSphere(MapMgr& manager, const tpk::mt::Vector& centre, float radius, float limit);

}  // namespace map
