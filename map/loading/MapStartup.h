#pragma once
// Plugs the map manager into the program: its "MapMgr" row of the start-up
// and shutdown orders (with its scene-end work), its per-frame and
// world-step-begin hooks, and the holder of ".mac" resources, which runs the
// map's asynchronous load phase on the resource-loader thread. Main thread,
// before the Application is built and after it is gone.
namespace map {

void InstallMapManager();
void UninstallMapManager();

}  // namespace map
