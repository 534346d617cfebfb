/*
 * Keeps the registered link in one atomic pointer, which either thread can read while it is
 * swapped; null selects the static plain link.
 */
#include "map/loading/MapRendererLink.h"

#include <atomic>

namespace map {

namespace {

MapRendererLink g_nullRendererLink;
std::atomic<MapRendererLink*> g_rendererLink{nullptr};

}  // namespace

MapRendererLink& GetMapRendererLink() {
    MapRendererLink* link = g_rendererLink.load();
    return link ? *link : g_nullRendererLink;
}

void SetMapRendererLink(MapRendererLink* link) { g_rendererLink.store(link); }

}  // namespace map
