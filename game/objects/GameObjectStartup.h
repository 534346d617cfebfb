#pragma once
// Registers the game-object framework with the application: its
// process-wide managers (teams, move area, attack targets, drop items, talk
// with its frame, step, scene-end and pause work and the weapons' talk link)
// and the scene-object factory table in their rows of the start-up and
// shutdown orders, the link through which the physics layer asks about
// game objects and teams, and the cameras' soldier link. The game
// program calls Install once before the application is made and Uninstall
// after it is gone. Main thread.
void InstallGameObjects();
void UninstallGameObjects();
