#pragma once
// Plugs the map manager into the program: its "MapMgr" row of the start-up
// and shutdown orders (with its scene-end work), its per-frame and
// world-step-begin hooks, the holder of ".mac" resources, which runs the
// map's asynchronous load phase on the resource-loader thread, and the
// missions' map link (their map loads go to MapMgr::Load with collision,
// their breakable limits to the map objects in a sphere), the map's preload
// factory and the map objects' answers to the physics layer.
// Main thread, before the Application is built and after it is gone.
namespace map {

void InstallMapManager();
void UninstallMapManager();

class MapMgr;

// Runs after every map load that succeeded through the missions' link or
// the console (the developer tools lay their stand-in ground there); null
// removes it.
using MapLoadedHook = void (*)(MapMgr& manager);
void SetMapLoadedHook(MapLoadedHook hook);
void RunMapLoadedHook();

}  // namespace map
