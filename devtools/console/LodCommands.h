#pragma once
// The console rows of the level-of-detail capture tool
// (devtools/testscene/LodCapture.h): lod_mode_set enters or leaves the
// capture scene, lod_model_select, lod_mode_type and lod_mode_bg_color act
// on its camera. Main thread; handlers of namespace db.
#include "framework/debug/DebugSystem.h"

namespace db {

// "lod_mode_set mode archive model envmap value": waits for the render
// thread around a new scene. 0: a free camera for pad 0 in slot 0, the whole
// back buffer, the debug modules on, the capture pause lifted. Else the
// environment of a capture (white sky and ground, no lights, fog pushed
// out), the model object, and once its archive opened the whole back
// buffer, the modules off, the capture pause and the capture camera. True.
bool LodModeSet(const xgs::debug::CommandArgs& args);
// "lod_model_select name", "lod_mode_type mode", "lod_mode_bg_color r g b
// a": false without a camera in slot 0; a capture camera there shows that
// model next, takes that view mode or that background colour; any other
// camera is left as it is (true).
bool LodModelSelect(const xgs::debug::CommandArgs& args);
bool LodModeType(const xgs::debug::CommandArgs& args);
bool LodModeBgColor(const xgs::debug::CommandArgs& args);

}  // namespace db
