#pragma once
// The cut-scene camera: plays a named camera path of the mission-map data in
// view 0, sampling every step its eye point, target point, field of view and
// roll, and still turns toward the override point when a mission asks for it.
// Missions start it by the path's name and wait for its finished flag.
//
// Made by CreateDemoCamera, owned by view 0 until the scene ends or another
// camera replaces it. Main thread. Times in seconds, angles in radians
// (the path's values are degrees), positions in world units.
#include <cstdint>
#include <string>

#include "base/handles/SmartPtr.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "script/mission/RmpaManager.h"

namespace xgs::game {
class System;
}

class DemoAnimationCamera : public GameCameraBase {
public:
    static constexpr float kDegrees = 0.017453292f;
    // The field of view of a path that gives none.
    static constexpr float kPathDefaultFovDegrees = 60.0f;
    static constexpr float kOverrideRate = 0.1f;
    static constexpr float kBlendThreshold = 0.01f;

    struct InitParam : InitParamBase {
        std::u16string pathName;
    };

    // The path being played and the mission-map entry whose data holds it.
    struct PathHolder {
        rmpa::CameraPath path;
        rmpaManager::Handle entry;
    };

    explicit DemoAnimationCamera(InitParam& param);
    ~DemoAnimationCamera() override;

    void OnUpdate(const xgs::game::UpdateContext& step) override;

    bool IsFinished() const { return m_finished; }
    bool HasPath() const { return static_cast<bool>(m_path); }
    float GetTime() const { return m_time; }
    float GetOverrideBlend() const { return m_overrideBlend; }

private:
    float m_time = 0.0f;
    bool m_finished = false;
    tpk::ut::SmartPtr<PathHolder> m_path;
    tpk::mt::Vector m_savedOverridePoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_overrideFovTarget = 1.0f;
    float m_overrideBlend = 0.0f;
};

// The mission-map data the demo camera finds its paths in: the mission
// manager's. Registered by its owner (null: no paths). Main thread.
void SetCameraPathSource(const rmpaManager* manager);
const rmpaManager* GetCameraPathSource();

// Creates the camera in view 0 (identity start, view 0's requested
// rectangle) and registers it; it becomes view 0's camera when the scene
// system next activates pending views.
DemoAnimationCamera* CreateDemoCamera(xgs::game::System& system, DemoAnimationCamera::InitParam& param);
// CreateDemoCamera in the running scene for a path name; null without one.
DemoAnimationCamera* StartDemoCamera(const char16_t* pathName);
