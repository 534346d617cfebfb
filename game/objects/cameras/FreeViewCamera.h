#pragma once
// The developer's fly camera, flown with a pad and bound to no object. While
// it exists the scene is paused (bit 0 of the scene's pause flags); Start
// resumes it and Back advances it one step at a time. The sticks turn and
// move it, the triggers raise and lower it, the shoulder buttons zoom, A
// switches between flying through the scenery and sliding along it, Y fires
// a rocket (with B held: a contact-point trace of everything near).
//
// Made by CreateFreeViewCamera (console commands), owned by its view until
// the scene ends. Main thread. Positions in world units, moves in units per
// fixed 1/60 s step, angles in radians.
#include <cstdint>

#include "animation_physics/physics/CharacterControl.h"
#include "framework/input/ControllerSystem.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "platform/physics/Body.h"

namespace xgs::game {
class System;
}

class FreeViewCamera : public GameCameraBase {
public:
    // The pad inputs in binding order.
    enum Input : int32_t {
        kLeftStickX,
        kLeftStickY,
        kRightStickX,
        kRightStickY,
        kStart,
        kUp,
        kDown,
        kA,
        kX,
        kY,
        kB,
        kLeftTrigger,
        kRightTrigger,
        kLeftThumb,
        kRightThumb,
        kLB,
        kRB,
        kBack,
        kInputCount,
    };
    static const char16_t* const kInputNames[kInputCount];

    static constexpr uint32_t kPauseBit = 0x1;
    static constexpr uint32_t kProbeFilterInfo = 9;
    static constexpr uint32_t kCollidingFilterInfo = 19;
    static constexpr uint32_t kPassingFilterInfo = 27;
    static constexpr float kStickDeadZone = 0.08f;
    static constexpr float kStickScale = 1.0869565f;  // 1 / (1 - dead zone)
    static constexpr float kMinFov = 0.001f;
    static constexpr float kMaxFov = 2.0f;
    static constexpr float kMaxPitch = 1.5707964f;
    static constexpr float kSlowMove = 0.25f;
    static constexpr float kFastMove = 1.5f;
    static constexpr float kDiagnosticRadius = 1000.0f;

    struct InitParam : InitParamBase {
        int32_t padIndex = 0;
    };

    // Fires a rocket from the camera's matrix; registered by the bullets
    // layer. Without one Y only writes a trace line.
    using RocketLauncher = void (*)(const tpk::mt::Matrix& world);
    static void SetRocketLauncher(RocketLauncher launcher);

    explicit FreeViewCamera(InitParam& param);
    ~FreeViewCamera() override;

    void OnUpdate(const xgs::game::UpdateContext& step) override;
    // Silences the pad and lifts the camera's pause.
    void OnDeactivate() override;
    // FreeCameraPlace moves the camera; anything else is the base's.
    bool OnMessage(uint32_t code, void* data) override;

    // A new box phantom with this filter word replaces the camera's one.
    void SetCollisionFilter(uint32_t filterInfo) { ResetProbePhantom(filterInfo); }
    void FireRocket();

    // The dead zone of 0.08 rescaled so a full push still gives 1.
    static float ShapeStick(float value);

    int32_t GetPadIndex() const { return m_padIndex; }
    bool IsPaused() const { return m_paused; }
    bool Collides() const { return m_collides; }
    const tpk::mt::Vector& GetPosition() const { return m_position; }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    float GetRoll() const { return m_roll; }
    const xgs::controller::InputBinding& GetBinding(Input input) const { return m_bindings[input]; }
    pal::physics::RigidBody* GetBody() const { return m_body.GetRigidBody(); }
    pal::physics::AabbPhantom* GetProbePhantom() const { return m_probePhantom.Get(); }

private:
    void ResetProbePhantom(uint32_t filterInfo);
    void BuildMatrix(bool withShake);
    void SetPaused(bool paused);
    void TraceContactPoints() const;

    xgs::controller::InputBinding m_bindings[kInputCount];
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_roll = 0.0f;
    int32_t m_padIndex = 0;
    bool m_collides = true;
    bool m_stepRequest = false;
    bool m_paused = true;
    pal::physics::Ref<pal::physics::AabbPhantom> m_probePhantom;
    xgs::havok::CharacterBody m_body;
    pal::physics::MotionType m_lastMotionType = pal::physics::MotionType::Invalid;
    pal::physics::Ref<pal::physics::Shape> m_probeSphere;
};

// A free camera for a view and a pad, unless that view already has one (of
// the same pad when matchPad is set). A view or pad outside 0-3 makes
// nothing. The new camera is registered and takes its view at the next
// activation; null when none was made.
FreeViewCamera* CreateFreeViewCamera(const tpk::mt::Matrix& world, int32_t view, int32_t pad, bool matchPad);
