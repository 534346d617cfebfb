#pragma once
// Shows, in another view, what a traced camera sees from 0.2 units to its
// left (against its X axis), with the same lens: the second eye of a stereo
// pair. It runs none of the base camera's step (no shake, override or
// vibration), though it still stores the messages it receives.
//
// Made by the console's stereo command, owned by its view. Main thread.
// World units, radians.
#include "game/objects/cameras/GameCameraBase.h"

namespace xgs::game {
class System;
}

class TraceCamera : public GameCameraBase {
public:
    static constexpr float kEyeSeparation = 0.2f;

    struct InitParam : InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneCamera> traced;
    };

    explicit TraceCamera(InitParam& param);
    ~TraceCamera() override;

    // Copies the traced camera's frame (shifted) and lens; keeps the last
    // view once the traced camera is gone.
    void OnUpdate(const xgs::game::UpdateContext& step) override;

private:
    tpk::ut::WeakPtr<xgs::game::SceneCamera> m_traced;
};
