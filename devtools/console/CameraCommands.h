#pragma once
// The console rows over the scene's cameras: a following camera for the
// current object, a stereo eye, cycling a view's cameras, reading a camera,
// turning one, the free camera's probe filter and the cube-map capture mode.
// Handlers of namespace db; they check their arguments
// (devtools/console/ConsoleArgs.h), trace what they did and fail without a
// change when the camera or object they need is missing. Main thread.
// Slots are the scene's views 0 to 3; angles typed in degrees.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "framework/debug/DebugSystem.h"
#include "framework/scene/SceneCamera.h"

namespace db {

// The pause-reason bit of the capture modes, and the view size they draw.
inline constexpr uint32_t kCapturePauseBit = 0x10;
inline constexpr int32_t kCubeMapSize = 1024;
// stereo_camera doubles slot 0's base view angle each time, up to below this.
inline constexpr float kMaxStereoBaseFov = 3.1415927f;

// "ghost_camera slot": a camera in that slot following the current object.
bool GhostCamera(const xgs::debug::CommandArgs& args);
// "stereo_camera slot": slot 0's base view angle doubled (while it stays
// below half a turn), and in the slot a camera 0.2 units to the left of
// slot 0's with the same lens.
bool StereoCamera(const xgs::debug::CommandArgs& args);
// "next_camera slot": (slot 0: a free camera for pad 1 first, unless the
// slot has one) the slot's next camera in creation order, wrapping.
bool NextCamera(const xgs::debug::CommandArgs& args);
// "camera_get [slot]": traces the slot's (0 without one) camera: position,
// pitch, yaw and roll in degrees, view angle. Changes nothing.
bool CameraGet(const xgs::debug::CommandArgs& args);
// "camera_rot_set slot pitch yaw roll": slot 0's camera turned to the
// angles where it stands (a free camera moves; others ignore it).
bool CameraRotSet(const xgs::debug::CommandArgs& args);
// "camera_set_filter_type slot filter": the slot's free camera gets a new
// probe with that collision filter word (a camera without a probe keeps
// none); false when the slot's camera is no free camera.
bool CameraSetFilterType(const xgs::debug::CommandArgs& args);
// "cubemap_mode_set on": slot 0 square (1024 x 1024) with a quarter-turn
// view angle, the debug modules off and the scene paused; off: back to the
// back buffer, an eighth of a turn, modules on, pause lifted.
bool CubeMapModeSet(const xgs::debug::CommandArgs& args);

// The capture modes' switch: the debug modules that would draw into the
// picture off (on) or on again, and the capture pause bit set or cleared.
void SetCaptureState(bool on);
// Slot 0's rectangle, each side at least 0, with its render targets made
// anew; kWholeBackBuffer asks for the back buffer's size.
inline constexpr xgs::game::ViewRect kWholeBackBuffer{0, 0, -1, -1};
void SetSlotRect(xgs::game::ViewRect rect);
// The current camera of a slot: the active one, else the newest registered
// and not yet taken in; empty for no camera or a slot outside 0 to 3.
tpk::ut::SmartPtr<xgs::game::SceneCamera> SlotCamera(uint32_t slot);

// R = Rz(roll) Rx(pitch) Ry(yaw) for row vectors, radians; translation 0.
tpk::mt::Matrix ConsoleRotation(float pitch, float yaw, float roll);

}  // namespace db
