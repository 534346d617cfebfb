#pragma once
// The messages that objects send to the game cameras through
// xgs::game::System::SendMessageToCameras, and their payload records. The
// codes share the number space of the object messages. Records are plain
// values built by the sender on the main thread and read during the call.
// Positions in world units, durations in fixed 1/60 s steps.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

namespace xgs::game {
class SceneObject;
}

struct CameraMessage {
    // Payload: a tpk::mt::Matrix the free camera moves to.
    static constexpr uint32_t FreeCameraPlace = 0x80000017u;
    // Payload: CameraShakeRequest.
    static constexpr uint32_t Shake = 0x80000018u;
    // Payload: CameraOverrideRequest.
    static constexpr uint32_t Override = 0x80000019u;
    // Payload: the sender's record, handed on untouched to the camera's HUD widgets.
    static constexpr uint32_t HudPing = 0x8000001Au;
};

// A shake felt by cameras near its position. The range of mode 0 grows with
// the strength (strength x scale x 800), that of mode 1 does not (scale x
// 800); any other mode reaches only a camera standing on the position.
struct CameraShakeRequest {
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float strength = 0.0f;
    float scale = 0.0f;
    int32_t mode = 0;
};

// Turns the camera toward a point for a number of steps. The point is in the
// target's frame when a target is given, else in the world. A request of a
// lower priority than the one last taken is ignored.
struct CameraOverrideRequest {
    tpk::ut::WeakPtr<xgs::game::SceneObject> target;
    tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    float priority = 1.0f;
    float subjectSize = 0.0f;
    int32_t steps = 0;
};
