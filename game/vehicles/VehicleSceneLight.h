#pragma once
// Whether the loaded map is dark enough for the vehicles' headlights (the
// scene's light flag). No map sets it yet: it answers "off" until a map
// loader calls Set. Main thread.
namespace VehicleSceneLight {

bool IsOn();
void Set(bool on);

}  // namespace VehicleSceneLight
