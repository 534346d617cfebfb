#pragma once
// The hook through which the creators of a player's camera (the mission's
// player natives, the console's `player`) have the soldier's HUD built into
// the camera's widget list. The game layer knows no widgets: the HUD layer
// above registers its builder at start-up and takes it out at shutdown;
// without one nothing is built. Main thread only (registration and calls).
namespace xgs::game {
class SceneCamera;
class SceneObject;
}  // namespace xgs::game

// Builds the HUD of `object` into `camera`'s widget list; an object that is
// no soldier gets none.
using SoldierHudBuilder = void (*)(xgs::game::SceneCamera& camera, xgs::game::SceneObject& object);

// Null takes the builder out.
void SetSoldierHudBuilder(SoldierHudBuilder builder);
SoldierHudBuilder GetSoldierHudBuilder();
// Runs the registered builder; nothing without one.
void BuildSoldierHudFor(xgs::game::SceneCamera& camera, xgs::game::SceneObject& object);
