#pragma once
// The console's map commands: reload the map-wide parameters, end the scene
// and unload the map, load a map by name. Run on the thread that executes
// the console line (the main thread); each answers false without a map
// manager.
#include <cstdint>

#include "framework/debug/DebugSystem.h"

namespace db {

// Waits until the render thread has drawn what was queued (nothing without a
// device).
void WaitRenderThread();
// "map_hup": true when the reloaded parameter file's root is present.
bool MapHup(const xgs::debug::CommandArgs& args);
// "free_map_resource": ends the scene, then unloads the map.
bool FreeMapResource(const xgs::debug::CommandArgs& args);
// "map"/"Map" (name, weather): a fresh scene with a free camera where the
// last one stood, the map parameters reloaded, then "app:/Map/<name>.mac"
// loaded with that weather.
bool LoadMapCommand(const xgs::debug::CommandArgs& args);
// "map_no_camera" (name, weather): the scene ended and begun again, no
// camera, the map parameters reloaded, the map loaded (not unloaded first).
bool MapNoCamera(const xgs::debug::CommandArgs& args);
// "MapPreview"/"map_preview" (weather): as "map" with "app:/Map/Preview.mac",
// then the console hidden whether or not the load succeeded.
bool MapPreview(const xgs::debug::CommandArgs& args);
// "MapPreview_NoCollision" (weather): the scene ended and begun again in the
// same physics world, a free camera where the last one stood, the preview
// map loaded without its collision; the console is hidden only when the
// load succeeded.
bool MapPreviewNoCollision(const xgs::debug::CommandArgs& args);
// "map_obj_break_show" (flag): collapses draw their debris pieces' boxes as
// lines while the flag is not 0. True.
bool MapObjBreakShow(const xgs::debug::CommandArgs& args);
// "free_all_resource": a running mission is told to exit, streaming is
// cleared, the scene ended, the map unloaded, the map and mission resource
// group freed, the physics world and the mission manager made anew. True.
bool FreeAllResource(const xgs::debug::CommandArgs& args);
// "map_obj_break" (identifier, two ignored texts): the map object whose key
// is written "MAP_GetObject(w0,w1,w2,w3)" (hexadecimal words) gets the test
// damage handed straight to its break operation; false for a malformed
// identifier or no such object. Without arguments every map object that
// takes the test damage with the break flag breaks; true.
bool MapObjBreak(const xgs::debug::CommandArgs& args);
// The four words of an identifier text; false unless it holds
// "MAP_GetObject(", a later ")" and exactly four pieces between them.
bool ParseMapObjectKey(const char16_t* text, uint32_t words[4]);

}  // namespace db
