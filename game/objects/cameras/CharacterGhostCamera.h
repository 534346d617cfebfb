#pragma once
// The camera of a local player during play. It follows one object (normally
// the player's soldier) by the framing values the object publishes, keeps
// the view out of walls with a small sphere probe, turns toward the override
// point when the player allows camera effects, switches to the seat's view
// while the soldier rides a vehicle, applies the screen shake and passes the
// object's vibration to the player's pad. Over its view it draws the
// player's markers and lock-on displays (CameraOverlays.h): gathered in
// OnFrame and OnUpdate, drawn on the render thread in OnViewDrawEnd (world)
// and OnDraw (screen).
//
// Made by the mission natives and console commands that create a player's
// object, registered with the scene's views and owned by its view until the
// scene ends. Main thread (the scene's camera pass). Positions in world
// units, angles in radians, rates per fixed 1/60 s step.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "game/objects/cameras/CameraOverlays.h"
#include "game/objects/cameras/CameraSubjectLink.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "platform/physics/Body.h"

// A sphere swept through the scene's physics world to keep a camera out of
// walls. Its caching phantom stays in the world for the owner's life so that
// every cast starts from the phantom's overlap set. Main thread; owned by
// its camera. World units.
class CameraProbe {
public:
    static constexpr uint32_t kFilterInfo = 19;

    CameraProbe() = default;
    ~CameraProbe() { Release(); }
    CameraProbe(const CameraProbe&) = delete;
    CameraProbe& operator=(const CameraProbe&) = delete;

    // A sphere of the radius in a phantom at the position, added to the
    // scene's world (when there is one and the phantom is in none).
    void Create(float radius, const tpk::mt::Vector& position);
    void Release();
    // Moves the phantom to `from` and sweeps the sphere to `to`; true with
    // the closest contact's point and normal (pointing away from the surface)
    // when it touches anything on the way. Phantoms are never struck.
    bool Cast(const tpk::mt::Vector& from, const tpk::mt::Vector& to, tpk::mt::Vector& point,
              tpk::mt::Vector& normal) const;
    // Where a point moving from `from` to `to` must stop so the sphere keeps
    // clear of what it meets (`to` itself when nothing is in the way); w = 1.
    tpk::mt::Vector Clear(const tpk::mt::Vector& from, const tpk::mt::Vector& to) const;

    float GetRadius() const { return m_radius; }
    pal::physics::ShapePhantom* GetPhantom() const { return m_phantom.Get(); }

private:
    float m_radius = 0.0f;
    pal::physics::Ref<pal::physics::Shape> m_sphere;
    pal::physics::Ref<pal::physics::ShapePhantom> m_phantom;
};

class CharacterGhostCamera : public GameCameraBase {
public:
    static constexpr float kProbeRadius = 0.11f;
    static constexpr float kOverrideRate = 0.1f;
    static constexpr float kBlendEpsilon = 1.1920929e-7f;
    // The look point is pulled out of walls only within this squared
    // distance (10 units) of the object's origin.
    static constexpr float kLookProbeRangeSq = 100.0f;

    struct InitParam : InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneObject> object;
    };

    explicit CharacterGhostCamera(InitParam& param);
    ~CharacterGhostCamera() override;

    void OnFrame() override;
    void OnUpdate(const xgs::game::UpdateContext& step) override;
    // Render thread: the world overlay, then the HUD widgets' part.
    void OnViewDrawEnd(xgs::game::OverlayContext& context, uint32_t renderSetting) override;
    // Render thread: the screen overlay.
    void OnDraw(xgs::game::OverlayContext& context) override;

    static constexpr int32_t kMaxWeaponSets = 4;
    static constexpr int32_t kLockonDisplays = 2;
    // The view-projection of the screen overlay (the camera matrix at the
    // start of the frame) and the rectangle's size; false without a view.
    bool ComputeViewProjection(tpk::mt::Matrix& out, float& width, float& height) const;
    // The screen overlay's lock-on and counter marks, as they would be drawn.
    void BuildScreenOverlay(ScreenDrawList& out, float quadWidth, float quadHeight) const;
    const ArcState& GetArc() const { return m_arc; }
    const VehicleDraw& GetSeatMarkers() const { return m_seatMarkers; }
    const InterflowMarkDraw& GetJoinMarks() const { return m_joinMarks; }
    const LockonDisplay& GetLockonDisplay(int32_t index) const { return m_lockon[index]; }
    const std::vector<TargetCounterMarker>& GetTargetMarkers() const { return m_targetMarkers; }

    // The two-stage probe of the ride view: the look point is pulled back
    // toward `start` (when within 10 units of it), then the eye toward the
    // look point.
    void AvoidWalls(tpk::mt::Vector& look, tpk::mt::Vector& eye, const tpk::mt::Vector& start) const;

    bool IsRiding() const { return m_state == &CharacterGhostCamera::RideState; }
    float GetOverrideBlend() const { return m_overrideBlend; }
    int32_t GetStepCounter() const { return m_stepCounter; }
    float GetTime() const { return m_time; }
    const FollowRig& GetRig() const { return m_rig; }
    const tpk::mt::Matrix& GetPreviousMatrix() const { return m_previousMatrix; }
    const CameraProbe& GetProbe() const { return m_probe; }
    // The frame of the framing angles: a positive pitch tips Z downward.
    static void AngleFrame(tpk::mt::Matrix& out, float pitch, float yaw);

private:
    enum Phase : int32_t { kEnter = 0, kStep = 1, kLeave = 2 };
    using State = void (CharacterGhostCamera::*)(int32_t phase);

    void ChangeState(State next);
    void FollowState(int32_t phase);
    void RideState(int32_t phase);
    bool CameraEffectAllowed() const;
    void CollectOverlays(const xgs::game::SceneObject& object);
    void BindLockonDisplays(const xgs::game::SceneObject& object);
    void BindSeatLockon(const RideView& view);
    void AddAttackTargetMarker(const AttackTarget& target);

    tpk::ut::WeakPtr<xgs::game::SceneObject> m_followed;
    bool m_followedIsSoldier = false;
    bool m_followedAlive = false;
    FollowedPlayer m_player;
    tpk::mt::Matrix m_followedMatrix = tpk::mt::kIdentityMatrix;
    FollowRig m_rig;
    int32_t m_stepCounter = 0;
    float m_time = 0.0f;
    float m_overrideBlend = 0.0f;
    tpk::mt::Vector m_overrideEyeTarget{0.0f, 0.0f, 0.0f, 1.0f};
    float m_overrideFovTarget = 0.0f;
    CameraProbe m_probe;
    tpk::mt::Vector m_rideEye{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_rideLook{0.0f, 0.0f, 0.0f, 1.0f};
    float m_rideEyeRate = 0.0f;
    float m_rideLookRate = 0.0f;
    float m_ridePitchFactor = 0.0f;
    tpk::mt::Matrix m_previousMatrix = tpk::mt::kIdentityMatrix;
    float m_previousTime = 0.0f;
    // The behaviour's states with their clock (seconds and steps in the state).
    State m_state = nullptr;
    float m_stateTime = 0.0f;
    int32_t m_stateSteps = 0;
    float m_stepElapsed = 0.0f;
    // Overlays.
    ArcState m_arc;
    VehicleDraw m_seatMarkers;
    InterflowMarkDraw m_joinMarks;
    LockonDisplay m_lockon[kLockonDisplays];
    std::vector<TargetCounterMarker> m_targetMarkers;
    std::unique_ptr<effects::EmitterTexture> m_arcTexture;
    bool m_overlayAlive = false;  // the followed object lived at the frame update
};
