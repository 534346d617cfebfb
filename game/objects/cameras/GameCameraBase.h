#pragma once
// The base of the game's cameras. On top of the scene camera it drives the
// two vibration motors of a player's pad, keeps a decaying screen shake as a
// small rotation the derived cameras multiply into their view, runs a timed
// look-at override that carries a priority, and answers the camera messages
// (CameraMessage.h).
//
// Created by its creator with a creation record, registered with
// xgs::game::System::RegisterView and then owned by its view until the scene
// ends. Main thread only (the scene's camera pass and SendMessageToCameras).
// Angles in radians, times in fixed 1/60 s steps, positions in world units.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/input/ControllerManager.h"
#include "framework/scene/SceneCamera.h"
#include "game/objects/cameras/CameraMessage.h"

class GameCameraBase : public xgs::game::SceneCamera {
public:
    static constexpr float kDefaultFov = 0.7853982f;  // pi/4
    static constexpr float kShakePhaseStep = 0.1f;
    static constexpr float kShakeDecay = 0.97f;
    static constexpr float kShakeRange = 800.0f;
    static constexpr float kShakeMinRange = 1e-6f;

    explicit GameCameraBase(InitParamBase& param);
    ~GameCameraBase() override;

    // The scene's camera pass; derived cameras override it and run Update first.
    void OnUpdate(const xgs::game::UpdateContext& step) override { Update(step); }
    // Becoming or ceasing to be the view's camera silences the pad.
    void OnActivate() override { StopFeedback(); }
    void OnDeactivate() override { StopFeedback(); }
    bool OnMessage(uint32_t code, void* data) override;

    // Vibration output, shake rotation and decay, override step.
    void Update(const xgs::game::UpdateContext& step);
    // Both motors of the bound pad to 0.
    void StopFeedback();

    // Read by the derived cameras and the crosshair.
    bool IsOverrideActive() const { return m_overrideActive; }
    const tpk::mt::Vector& GetOverrideWorldPoint() const { return m_overrideWorldPoint; }
    float GetOverrideSubjectSize() const { return m_overrideSubjectSize; }
    float GetOverridePriority() const { return m_overridePriority; }
    int32_t GetOverrideStepsLeft() const { return m_overrideStepsLeft; }
    const tpk::mt::Matrix& GetShakeRotation() const { return m_shakeRotation; }
    float GetShakeStrength() const { return m_shakeStrength; }
    xgs::ControllerManager::PlayerInput* GetPlayerInput() const { return m_playerInput; }
    // Written by the derived cameras.
    void SetPlayerInput(xgs::ControllerManager::PlayerInput* input) { m_playerInput = input; }
    void SetMotorLevels(float large, float small) {
        m_largeMotor = large;
        m_smallMotor = small;
    }

protected:
    // The field of view that frames a subject of `size` at `distance`:
    // atan(size / distance), at most pi/4 (a zero size at distance 0 gives pi/4).
    static float FramingFov(float size, float distance);

    float m_largeMotor = 0.0f;
    float m_smallMotor = 0.0f;
    xgs::ControllerManager::PlayerInput* m_playerInput = nullptr;
    float m_shakeStrength = 0.0f;
    float m_shakePhase = 0.0f;
    tpk::mt::Matrix m_shakeRotation = tpk::mt::kIdentityMatrix;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_overrideTarget;
    tpk::mt::Vector m_overridePoint{0.0f, 0.0f, 0.0f, 1.0f};
    // Below every priority a sender uses, so the first request is taken.
    float m_overridePriority = -3.4028235e38f;
    float m_overrideSubjectSize = 0.0f;
    int32_t m_overrideStepsLeft = 0;
    tpk::mt::Vector m_overrideWorldPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_overrideHasTarget = false;
    bool m_overrideActive = false;

private:
    bool OnShake(const CameraShakeRequest& request);
    void OnOverride(const CameraOverrideRequest& request);
};
