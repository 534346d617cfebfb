/*
 * Update does the per-step work: it writes the pad motors, builds the shake rotation from the
 * present strength and phase, then ages the shake and the look-at override. Shake and override
 * messages only store state, so their effect on the rotation and on the override's world point
 * appears at the next Update.
 */
#include "game/objects/cameras/GameCameraBase.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/System.h"

namespace mt = tpk::mt;

namespace {

bool ScenePaused() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    return system && system->IsPaused();
}

void WriteMotor(const xgs::controller::OutputBinding& motor, float level) {
    if (!motor.channel) return;
    motor.channel->value = level;
    // Zero counts as a valid level: silencing a motor writes value 0 with state 1, and only a
    // negative level or NaN gives state 0.
    motor.channel->state = level >= 0.0f ? 1 : 0;
}

}  // namespace

GameCameraBase::GameCameraBase(InitParamBase& param) : SceneCamera(param) {
    fov = kDefaultFov;
    cascadesEnabled = true;
}

GameCameraBase::~GameCameraBase() { m_overrideTarget.Reset(); }

float GameCameraBase::FramingFov(float size, float distance) {
    // atan2(0, 0) is 0, which would leave the view without any opening.
    if (size == 0.0f && distance == 0.0f) return kDefaultFov;
    return std::min(std::atan2(size, distance), kDefaultFov);
}

void GameCameraBase::Update(const xgs::game::UpdateContext&) {
    // A pause holds back the motor writes alone; shake and override below still advance whenever
    // Update is called.
    if (m_playerInput && !ScenePaused()) {
        const auto& large = m_playerInput->lowMotor;
        const auto& small = m_playerInput->highMotor;
        WriteMotor(large, large.enabled ? std::max(m_largeMotor, 2.0f * m_shakeStrength) : 0.0f);
        WriteMotor(small, small.enabled ? m_smallMotor : 0.0f);
    }

    // Three incommensurate frequencies keep the shake from looking periodic;
    // its amplitude follows the field of view so a zoomed view shakes alike.
    const float a = 10.0f * m_shakePhase;
    const float amplitude = (fov / kDefaultFov) * (m_shakeStrength * 0.05f * 0.785f);
    m_shakeRotation = mt::kIdentityMatrix;
    mt::Matrix::RotateY(m_shakeRotation, std::sin(0.86754394f * a) * amplitude);
    mt::Matrix::RotateX(m_shakeRotation, std::sin(a) * amplitude);
    mt::Matrix::RotateZ(m_shakeRotation, std::sin(0.7457323f * a) * amplitude);

    m_shakePhase += kShakePhaseStep;
    // Decay follows use, so a new shake shows once at full strength; after 60 steps about 0.16 of
    // it is left.
    m_shakeStrength *= kShakeDecay;
    if (m_shakeStrength < 0.0f) m_shakeStrength = 0.0f;

    // Cleared first, so the flag is set only in updates that use up a step: a request for 3 steps
    // is active for three updates.
    m_overrideActive = false;
    // A negative count (a negative duration from mission data) would run for
    // billions of steps; it counts as none.
    if (m_overrideStepsLeft <= 0) return;
    --m_overrideStepsLeft;
    m_overrideActive = true;
    if (!m_overrideHasTarget) {
        m_overrideWorldPoint = m_overridePoint;
        return;
    }
    xgs::game::SceneObjectHandle target = m_overrideTarget.Lock();
    if (!target) {
        m_overrideStepsLeft = 0;
        m_overrideActive = false;
        return;
    }
    // With a target the stored point is in the target's frame, so it is transformed anew each step
    // to follow the movement.
    m_overrideWorldPoint = mt::Vector::Transform(m_overridePoint, target->GetWorld());
}

bool GameCameraBase::OnMessage(uint32_t code, void* data) {
    switch (code) {
    case CameraMessage::Shake:
        return data && OnShake(*static_cast<const CameraShakeRequest*>(data));
    case CameraMessage::Override:
        if (data) OnOverride(*static_cast<const CameraOverrideRequest*>(data));
        return true;
    case CameraMessage::HudPing: {
        auto& huds = HudList();
        for (size_t i = 0; i < huds.size(); ++i)
            if (huds[i]) huds[i]->OnMessage(CameraMessage::HudPing, data);
        return false;
    }
    default:
        return false;
    }
}

bool GameCameraBase::OnShake(const CameraShakeRequest& request) {
    const float distance = mt::Vec3Length(mt::Vec3Sub(GetWorld().GetRow(3), request.position));
    float range = request.mode == 0 ? request.strength * request.scale : request.mode == 1 ? request.scale : 0.0f;
    range *= kShakeRange;
    if (!(range > kShakeMinRange)) range = kShakeMinRange;
    // This equals strength - distance / range: mode 1 with scale 0.5 and strength 1 has range 400,
    // so at distance 100 the value is 0.75. The floor on range prevents a division by zero.
    const float value = (range * request.strength - distance) / range;
    // Out of reach (or a request that is no number) leaves the shake alone.
    if (!(value >= 0.0f)) return false;
    // Shakes do not add up; the stronger one stays.
    m_shakeStrength = std::max(m_shakeStrength, value);
    return true;
}

void GameCameraBase::OnOverride(const CameraOverrideRequest& request) {
    // An equal priority replaces the running override, while a NaN priority is refused.
    if (!(request.priority >= m_overridePriority)) return;
    m_overrideTarget = request.target;
    m_overridePoint = request.point;
    m_overridePriority = request.priority;
    m_overrideSubjectSize = request.subjectSize;
    m_overrideStepsLeft = request.steps;
    // An empty or already expired handle makes the point a world position; a target lost later
    // ends the override in Update.
    m_overrideHasTarget = !m_overrideTarget.IsEmpty() && m_overrideTarget.StrongCount() > 0;
}

void GameCameraBase::StopFeedback() {
    if (!m_playerInput) return;
    WriteMotor(m_playerInput->lowMotor, 0.0f);
    WriteMotor(m_playerInput->highMotor, 0.0f);
}
