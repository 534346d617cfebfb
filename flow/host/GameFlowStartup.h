#pragma once
// Plugs the game flow into the application: the "MissionMgr" and
// "MainScript" rows of the start-up and shutdown orders, and the world-step
// hook that resumes the game-flow script, updates the running mission (with
// its skip input) and releases a mission that has ended. The game program
// calls InstallGameFlow before the application is made and UninstallGameFlow
// after it is gone. Main thread.

void InstallGameFlow();
void UninstallGameFlow();
// The work of one world step (the Application's hook).
void GameFlowWorldStep();
// Starts the game-flow script's "int main()" with the start-up routine
// (null: none); false when there is no script to run (no host, or its file
// was missing or did not build).
bool StartMainScript(const char16_t* routine);
// Deletes the mission manager with its mission and makes a fresh one (the
// system reset); nothing without a manager.
void RecreateMissionManager();
// The scene's physics world goes and a new, empty one takes its place;
// nothing without physics services.
void RecreatePhysicsWorld();
