#include "game/soldiers/DodgeRoll.h"

#include <cmath>
#include <string_view>

#include "game/soldiers/SoldierBase.h"

void DodgeRoll::Bind(SoldierBase* soldier, const DodgeSettings& settings) {
    m_soldier = soldier;
    m_settings = settings;
    if (settings.contactDamage) {
        if (pal::physics::RigidBody* body = soldier->walk.body.GetRigidBody()) contact.Attach(body, soldier, 2);
        contact.mode = 0;
        contact.directionScale = kContactForce;
    }
    dodgeAnimation = -1;
    xgl::anm::CASController& controller = soldier->model.Controller();
    if (controller.IsInitialized() && soldier->mainLayer >= 0)
        dodgeAnimation = controller.GetAnimationIndex(soldier->mainLayer, u"dodge", false);
}

bool DodgeRoll::TurnsJumpIntoRoll(bool* roll) const {
    if (!(std::fabs(m_soldier->rawStick.x) > m_settings.sidewaysThreshold)) return false;
    *roll = !m_soldier->IsRemoteCopy();
    return true;
}

bool DodgeRoll::TurnsGetUpIntoRoll(bool* roll) const {
    if (!m_settings.rollsOutOfGetUp) return false;
    const tpk::mt::Vector& stick = m_soldier->rawStick;
    const float lengthSquared = stick.x * stick.x + stick.y * stick.y + stick.z * stick.z;
    if (m_soldier->stateRecord.steps <= kGetUpSteps || !m_soldier->input.buttons[HumanInput::kJumpPressed] ||
        !(lengthSquared > kGetUpStickSquared))
        return false;
    *roll = !m_soldier->IsRemoteCopy();
    return true;
}

bool DodgeRoll::Enter() {
    SoldierBase& s = *m_soldier;
    if (!s.TakeActionLock(nullptr, kLockLevel)) return false;
    s.poseFlags = kPoseFlags;
    tpk::mt::Vector local = s.localTargetVelocity;
    local.w = 0.0f;
    tpk::mt::Vec3SetLength(local, kSpeed);
    const float a = s.smoothedAim.y, c = std::cos(a), sn = std::sin(a);
    s.worldTargetVelocity = {local.x * c + local.z * sn, local.y, -local.x * sn + local.z * c, s.worldTargetVelocity.w};
    s.smoothedVelocity = {s.worldTargetVelocity.x, s.worldTargetVelocity.y, s.worldTargetVelocity.z,
                          s.smoothedVelocity.w};
    const tpk::mt::Vector& l = s.localTargetVelocity;
    const float yaw = (l.x == 0.0f && l.z == 0.0f) ? 0.0f : std::atan2(l.x, l.z);
    s.turn.yawOffsetTarget = yaw;
    s.turn.yawOffset = yaw;
    if (m_settings.contactDamage) contact.mode = 1;
    if (dodgeAnimation >= 0 && s.mainLayer >= 0)
        s.model.Controller().PlayIndex(s.mainLayer, dodgeAnimation, xgl::anm::CASController::kPlayRestart);
    s.SetMainSpeed(1.0f);
    return true;
}

bool DodgeRoll::Step() {
    SoldierBase& s = *m_soldier;
    if (m_settings.contactDamage && s.stateRecord.steps > kContactSteps) contact.mode = 0;
    if (m_settings.lowerLockAfter >= 0.0f && s.stateRecord.time > m_settings.lowerLockAfter)
        s.TakeActionLock(nullptr, kLoweredLockLevel);
    s.worldTargetVelocity.x *= kDecay;
    s.worldTargetVelocity.y *= kDecay;
    s.worldTargetVelocity.z *= kDecay;
    s.smoothedVelocity = {s.worldTargetVelocity.x, s.worldTargetVelocity.y, s.worldTargetVelocity.z,
                          s.smoothedVelocity.w};
    return !s.IsMainFinished();
}

void DodgeRoll::Leave() {
    if (m_settings.contactDamage) contact.mode = 0;
    m_soldier->ReleaseActionLock(nullptr);
}

void DodgeRoll::SendContactDamage() {
    if (m_settings.contactDamage) contact.hits.SendDamage(nullptr, nullptr);
}
