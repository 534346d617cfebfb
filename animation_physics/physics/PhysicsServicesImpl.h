#pragma once
// Registers the physics subsystem with the framework: the physics system,
// the scene's world holder, the collision filter and the collision-file
// kinds of the resource manager. The game program calls Install once before
// the framework starts and Uninstall after it is gone. Main thread.
namespace xgs::havok {

void InstallPhysicsServices();
void UninstallPhysicsServices();

}  // namespace xgs::havok
