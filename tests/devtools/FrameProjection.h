#pragma once
// The screen point, in the frame read back, of a world point seen through
// the program's active character camera; for the program tests that look
// for what they drew at a place.
#include "ProgramGlRig.h"
#include "game/objects/cameras/CameraOverlays.h"
#include "game/objects/cameras/CharacterGhostCamera.h"

namespace programgl {

// False when no character camera is active or the point is off screen.
inline bool ProjectToFrame(xgs::game::System& scene, const testsupport::ProbedApplication& app, const float* at,
                           ScreenPoint& out) {
    auto* camera = dynamic_cast<CharacterGhostCamera*>(scene.GetView(0).LockActive().Get());
    if (!camera) return false;
    tpk::mt::Matrix viewProjection;
    float width = 0.0f, height = 0.0f;
    if (!camera->ComputeViewProjection(viewProjection, width, height)) return false;
    if (ProjectToScreen(out, {at[0], at[1], at[2], 1.0f}, viewProjection, width, height, false, 0.0f) &
        ScreenFlag::Outside)
        return false;
    out.x *= static_cast<float>(app.width) / width;
    out.y *= static_cast<float>(app.height) / height;
    return true;
}

}  // namespace programgl
