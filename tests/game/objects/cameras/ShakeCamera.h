#pragma once
// A scene camera for tests that keeps every shake request it is sent.
// Main thread; owned by the scene system like any camera.
#include <cstdint>
#include <vector>

#include "framework/scene/SceneCamera.h"
#include "game/objects/cameras/CameraMessage.h"

namespace camtest {

class ShakeCamera : public xgs::game::SceneCamera {
public:
    explicit ShakeCamera(InitParamBase& param) : SceneCamera(param) {}
    bool OnMessage(uint32_t code, void* data) override {
        if (code != CameraMessage::Shake) return false;
        shakes.push_back(*static_cast<CameraShakeRequest*>(data));
        return true;
    }
    std::vector<CameraShakeRequest> shakes;
};

}  // namespace camtest
