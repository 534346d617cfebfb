/*
 * Holds one builder pointer for the whole program, which BuildSoldierHudFor tests at every call,
 * so registration may come late or be undone.
 */
#include "game/objects/cameras/SoldierHudHook.h"

namespace {
SoldierHudBuilder g_soldierHudBuilder = nullptr;
}  // namespace

void SetSoldierHudBuilder(SoldierHudBuilder builder) { g_soldierHudBuilder = builder; }

SoldierHudBuilder GetSoldierHudBuilder() { return g_soldierHudBuilder; }

void BuildSoldierHudFor(xgs::game::SceneCamera& camera, xgs::game::SceneObject& object) {
    if (g_soldierHudBuilder) g_soldierHudBuilder(camera, object);
}
