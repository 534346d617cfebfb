/*
 * Handlers for console rows that make, switch, read, turn and reconfigure the cameras of the
 * scene's views. A handler checks its arguments, fetches the scene singleton, finds the camera or
 * object it works from, acts on it, traces the outcome and reports success as a bool. What they
 * share lives in the scene: its views, their cameras and requested rectangles, and the pause
 * flags. Where a row depends on a view's list being up to date, pending registrations are taken in
 * before the camera is looked up or switched.
 */
#include "devtools/console/CameraCommands.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/scene/System.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/cameras/CameraMessage.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "game/objects/cameras/TraceCamera.h"

namespace mt = tpk::mt;
using xgs::debug::CommandArgs;

namespace db {

namespace {

constexpr float kDegrees = 180.0f / 3.1415927f;
constexpr float kRadians = 3.1415927f / 180.0f;
// In radians, like every angle the cameras store. At a right angle a square view covers exactly
// one face of a cube, so six of them meet without gap or overlap.
constexpr float kCubeMapFov = 1.5707964f;
constexpr float kNormalFov = 0.7853982f;
// The debug modules the capture modes switch off, so none draws into it.
constexpr const char16_t* kCaptureHiddenModules[] = {u"xgs_console", u"xgs_debug_draw", u"xgs_system"};

// A camera made after earlier lines of the same frame is found only once
// the scene has taken in what was registered.
void TakeInPending(xgs::game::System& scene) {
    scene.SortUpdateLists();
    scene.ProcessRemovals();
    scene.ActivatePending();
}

// Registers a camera whose constructor made its view handle.
void RegisterMade(xgs::game::System& scene, xgs::game::SceneCamera::InitParamBase& param) {
    // Read only after the constructor has run, because the constructor fills self in the param it
    // was given. An empty self registers nothing.
    if (param.self) scene.RegisterView(param.self);
}

}  // namespace

// Sets a state rather than flipping one, so repeating a call changes nothing further. The debug
// modules are switched even when there is no scene; names that are not found are skipped.
void SetCaptureState(bool on) {
    if (xgs::debug::System* debug = xgs::debug::System::GetInstance()) {
        for (const char16_t* name : kCaptureHiddenModules)
            if (xgs::debug::System::Module* module = debug->FindModule(name)) module->m_active = on ? 0 : 1;
    }
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    // Only the capture bit changes, so other pause reasons survive: flags 0x3 become 0x13 when on
    // and 0x3 again when off.
    const uint32_t flags = scene->GetPauseFlags();
    // SetPauseFlags tells the pause callbacks only when the paused state flips.
    scene->SetPauseFlags(on ? flags | kCapturePauseBit : flags & ~kCapturePauseBit);
}

void SetSlotRect(xgs::game::ViewRect rect) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    xgs::game::SceneView& view = scene->GetView(0);
    // Both sides must be negative to ask for the full size; x and y then go back to 0. With a
    // single negative side the clamp below applies instead: {0, 0, -5, 600} ends as 0 x 600.
    if (rect.width < 0 && rect.height < 0) {
        rect = {};
        view.GetScreenSize(rect.width, rect.height);
    }
    rect.width = std::max(rect.width, 0);
    rect.height = std::max(rect.height, 0);
    // Stored before the update, which takes no rectangle of its own. The camera-making rows also
    // read requested, so it must hold the resolved size, never -1.
    view.requested = rect;
    view.UpdateRenderTargets();
}

tpk::ut::SmartPtr<xgs::game::SceneCamera> SlotCamera(uint32_t slot) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // slot is unsigned, so a negative number cast to it turns huge and fails this same test.
    if (!scene || slot >= xgs::game::SceneCamera::kViewCount) return {};
    if (auto active = scene->GetView(slot).LockActive()) return active;
    auto cameras = scene->GetViewCameras(slot);
    return cameras.empty() ? tpk::ut::SmartPtr<xgs::game::SceneCamera>() : cameras.back();
}

// The order is part of the contract, since CameraGet takes the angles apart by the same rule. Yaw
// 90 with no pitch or roll gives row 2 = (1, 0, 0), which reads back as atan2(1, 0) = 90 degrees.
mt::Matrix ConsoleRotation(float pitch, float yaw, float roll) {
    mt::Matrix rotation = mt::kIdentityMatrix;
    // Each turn multiplies from the right: Rz, then Rz Rx, then Rz Rx Ry.
    mt::Matrix::RotateZ(rotation, roll);
    mt::Matrix::RotateX(rotation, pitch);
    mt::Matrix::RotateY(rotation, yaw);
    return rotation;
}

bool GhostCamera(const CommandArgs& args) {
    if (args.Count() < 1 || !SlotInRange(args[0].i)) return false;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const LockedGameObject current = LockGameObject(CurrentObject());
    if (!scene || !current.object) {
        tpk::DebugPrint("ghost_camera: no current game object to follow\n");
        return false;
    }
    const auto slot = static_cast<uint32_t>(args[0].i);
    CharacterGhostCamera::InitParam param;
    param.cell = scene->GetCell();
    param.viewIndex = slot;
    param.rect = scene->GetView(slot).requested;
    param.object = tpk::ut::WeakPtr<xgs::game::SceneObject>(current.handle);
    // The pointer from new is not kept. The camera is reached through param.self, so RegisterMade
    // has to follow while param is still in scope.
    new CharacterGhostCamera(param);
    RegisterMade(*scene, param);
    tpk::DebugPrint("ghost_camera: slot %u follows the current object\n", slot);
    return true;
}

// Changes slot 0's camera as well as making a new one, and the doubling stays. From 0.785 the
// first call gives 1.571; a second would give 3.1416, which is not below the limit, so the angle
// stays and only the camera is made.
bool StereoCamera(const CommandArgs& args) {
    if (args.Count() < 1 || !SlotInRange(args[0].i)) return false;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> traced = SlotCamera(0);
    if (!scene || !traced) {
        tpk::DebugPrint("stereo_camera: slot 0 has no camera\n");
        return false;
    }
    // Doubling again and again would reach half a turn, where the zoom
    // ratio's tangent has no value; the lens stops short of it.
    if (traced->baseFov * 2.0f < kMaxStereoBaseFov) traced->baseFov *= 2.0f;
    else tpk::DebugPrint("stereo_camera: slot 0's base view angle %f stays (doubled it would be half a turn or more)\n",
                         traced->baseFov);
    const auto slot = static_cast<uint32_t>(args[0].i);
    TraceCamera::InitParam param;
    param.cell = scene->GetCell();
    param.viewIndex = slot;
    param.rect = scene->GetView(slot).requested;
    param.traced = tpk::ut::WeakPtr<xgs::game::SceneCamera>(traced);
    new TraceCamera(param);
    RegisterMade(*scene, param);
    tpk::DebugPrint("stereo_camera: slot %u shows slot 0's left eye, base view angle %f\n", slot, traced->baseFov);
    return true;
}

bool NextCamera(const CommandArgs& args) {
    if (args.Count() < 1 || !SlotInRange(args[0].i)) return false;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene || !scene->HasWorld()) {
        tpk::DebugPrint("next_camera: no scene has begun\n");
        return false;
    }
    TakeInPending(*scene);
    const auto slot = static_cast<uint32_t>(args[0].i);
    // The free camera starts from the current camera's matrix, so the picture does not jump;
    // without a camera it starts at the identity.
    if (slot == 0) {
        const tpk::ut::SmartPtr<xgs::game::SceneCamera> current = SlotCamera(0);
        CreateFreeViewCamera(current ? current->GetWorld() : mt::kIdentityMatrix, 0, 1, false);
    }
    xgs::game::SceneView& view = scene->GetView(slot);
    view.SwitchToNextCamera();
    // Asks for the active camera itself, not SlotCamera, whose fallback would report a camera that
    // is merely registered as the one shown.
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> now = view.LockActive();
    if (!now) {
        tpk::DebugPrint("next_camera: slot %u has no camera\n", slot);
        return false;
    }
    const auto& cameras = view.Cameras();
    size_t index = 0;
    while (index < cameras.size() && cameras[index].Get() != now.Get()) ++index;
    tpk::DebugPrint("next_camera: slot %u shows its camera %zu of %zu\n", slot, index + 1, cameras.size());
    return true;
}

bool CameraGet(const CommandArgs& args) {
    const int32_t slot = args.Empty() ? 0 : args[0].i;
    if (!SlotInRange(slot)) return false;
    // Pending cameras are not taken in here, as that would change the scene; SlotCamera's fallback
    // still finds a newly registered one.
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = SlotCamera(static_cast<uint32_t>(slot));
    if (!camera) {
        tpk::DebugPrint("camera_get: slot %d has no camera\n", slot);
        return false;
    }
    const mt::Matrix& world = camera->GetWorld();
    // The angles of the rotation rule camera_set and camera_rot_set build:
    // row 2 is (cos p sin y, -sin p, cos p cos y), row 0 and 1 carry the roll.
    const float pitch = std::asin(std::clamp(-world.m[2][1], -1.0f, 1.0f));
    // The factor cos p cancels while it is positive, which asin's range of -90 to 90 ensures away
    // from the ends. A camera set to pitch 120 therefore reads as pitch 60 with yaw and roll half
    // a turn each: the same rotation under other numbers.
    const float yaw = std::atan2(world.m[2][0], world.m[2][2]);
    const float roll = std::atan2(world.m[0][1], world.m[1][1]);
    tpk::DebugPrint("camera_get: slot %d at (%.3f, %.3f, %.3f), pitch %.2f yaw %.2f roll %.2f, view angle %.2f\n", slot,
                    world.m[3][0], world.m[3][1], world.m[3][2], pitch * kDegrees, yaw * kDegrees, roll * kDegrees,
                    camera->fov * kDegrees);
    return true;
}

bool CameraRotSet(const CommandArgs& args) {
    if (args.Count() < 4 || !SlotInRange(args[0].i)) return false;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return false;
    TakeInPending(*scene);
    // The turn is always slot 0's, whatever slot is named.
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = SlotCamera(0);
    if (!camera) {
        tpk::DebugPrint("camera_rot_set: slot 0 has no camera\n");
        return false;
    }
    mt::Matrix place = ConsoleRotation(args[1].f * kRadians, args[2].f * kRadians, args[3].f * kRadians);
    // ConsoleRotation leaves the translation at 0, so without copying row 3 the camera would be
    // sent to the origin.
    const mt::Vector at = camera->GetWorld().GetRow(3);
    place.SetRow(3, {at.x, at.y, at.z, 1.0f});
    const bool moved = camera->OnMessage(CameraMessage::FreeCameraPlace, &place);
    tpk::DebugPrint("camera_rot_set: slot 0 %s to pitch %.2f yaw %.2f roll %.2f\n", moved ? "turned" : "asked to turn",
                    args[1].f, args[2].f, args[3].f);
    // True means the camera was asked; whether it acted shows only in the trace.
    return true;
}

bool CameraSetFilterType(const CommandArgs& args) {
    if (args.Count() < 2 || !SlotInRange(args[0].i)) return false;
    // Negative words are refused because the value is cast to unsigned below.
    if (!ArgumentInRange(args[1].i, 0, INT32_MAX, u"filter")) return false;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return false;
    TakeInPending(*scene);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = SlotCamera(static_cast<uint32_t>(args[0].i));
    // A null camera casts to null, so an empty slot and a camera of another type end in the same
    // refusal.
    auto* free = dynamic_cast<FreeViewCamera*>(camera.Get());
    if (!free) {
        tpk::DebugPrint("camera_set_filter_type: slot %d's camera is no free camera\n", args[0].i);
        return false;
    }
    if (free->GetProbePhantom()) {
        free->SetCollisionFilter(static_cast<uint32_t>(args[1].i));
        tpk::DebugPrint("camera_set_filter_type: slot %d's probe takes filter %d\n", args[0].i, args[1].i);
    } else {
        tpk::DebugPrint("camera_set_filter_type: slot %d's free camera has no probe\n", args[0].i);
    }
    return true;
}

bool CubeMapModeSet(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = SlotCamera(0);
    if (!scene || !camera) {
        tpk::DebugPrint("cubemap_mode_set: slot 0 has no camera\n");
        return false;
    }
    // Any nonzero number means on. The checks above come before the first change, so a refused
    // call leaves lens, rectangle, modules and pause as they were.
    const bool on = args[0].i != 0;
    camera->fov = on ? kCubeMapFov : kNormalFov;
    camera->zoomScaled = !on;
    SetSlotRect(on ? xgs::game::ViewRect{0, 0, kCubeMapSize, kCubeMapSize} : kWholeBackBuffer);
    SetCaptureState(on);
    // Read after SetSlotRect, so when switching off the trace shows the real back buffer size
    // instead of -1 x -1.
    const xgs::game::ViewRect& rect = scene->GetView(0).requested;
    tpk::DebugPrint("cubemap_mode_set: %s, slot 0 %dx%d\n", on ? "on" : "off", rect.width, rect.height);
    return true;
}

}  // namespace db
