/*
 * Holds one flag, off at start, shared by all callers.
 */
#include "game/vehicles/VehicleSceneLight.h"

namespace VehicleSceneLight {

namespace {
bool g_on = false;
}  // namespace

bool IsOn() { return g_on; }
void Set(bool on) { g_on = on; }

}  // namespace VehicleSceneLight
