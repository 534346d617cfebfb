/*
 * Holds one process-wide pointer that is never null, so callers use the link untested.
 */
#include "map/objects/MapNetworkLink.h"

namespace map {

namespace {

MapNetworkLink g_offline;
MapNetworkLink* g_link = &g_offline;

}  // namespace

void SetMapNetworkLink(MapNetworkLink* link) { g_link = link ? link : &g_offline; }

MapNetworkLink& GetMapNetwork() { return *g_link; }

}  // namespace map
