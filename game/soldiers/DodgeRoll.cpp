/*
 * Turns a sideways jump or a press while getting up into a short, decaying burst of speed, and
 * carries it between peers. DodgeSoldier registers its actions in the soldier's shared action
 * table, and the Dodge action drives DodgeRoll through Enter, Step and Leave. The roll writes
 * straight into the soldier's velocities, yaw, pose flags and action lock, so Bind must have run
 * before any of them. A received event starts the same action as a local press.
 */
#include "game/soldiers/DodgeRoll.h"

#include <cmath>
#include <string_view>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"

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
    // The test is on the absolute value, so left and right count alike: a stick at -0.3 rolls with
    // a threshold of 0.15 and jumps normally with 0.35.
    if (!(std::fabs(m_soldier->rawStick.x) > m_settings.sidewaysThreshold)) return false;
    *roll = !m_soldier->IsRemoteCopy();
    return true;
}

bool DodgeRoll::TurnsGetUpIntoRoll(bool* roll) const {
    if (!m_settings.rollsOutOfGetUp) return false;
    const tpk::mt::Vector& stick = m_soldier->rawStick;
    const float lengthSquared = stick.x * stick.x + stick.y * stick.y + stick.z * stick.z;
    // The limit is squared to spare a root: 0.1225 is 0.35 squared. A stick of (0.3, 0, 0.2) gives
    // 0.13 and rolls; (0.3, 0, 0.1) gives 0.10 and does not.
    if (m_soldier->stateRecord.steps <= kGetUpSteps || !m_soldier->input.buttons[HumanInput::kJumpPressed] ||
        !(lengthSquared > kGetUpStickSquared))
        return false;
    *roll = !m_soldier->IsRemoteCopy();
    return true;
}

bool DodgeRoll::Enter() {
    SoldierBase& s = *m_soldier;
    // The lock comes first, so a refusal leaves pose, velocity and contact mode untouched.
    if (!s.TakeActionLock(nullptr, kLockLevel)) return false;
    s.poseFlags = kPoseFlags;
    tpk::mt::Vector local = s.localTargetVelocity;
    local.w = 0.0f;
    tpk::mt::Vec3SetLength(local, kSpeed);
    // Rotates the local direction by the aim yaw: at a quarter turn, local (0, 0, 24) becomes
    // world (24, 0, 0).
    const float a = s.smoothedAim.y, c = std::cos(a), sn = std::sin(a);
    s.worldTargetVelocity = {local.x * c + local.z * sn, local.y, -local.x * sn + local.z * c, s.worldTargetVelocity.w};
    // The smoothed velocity is set to the target as well, so the roll starts at full speed instead
    // of easing up to it.
    s.smoothedVelocity = {s.worldTargetVelocity.x, s.worldTargetVelocity.y, s.worldTargetVelocity.z,
                          s.smoothedVelocity.w};
    const tpk::mt::Vector& l = s.localTargetVelocity;
    // Without a direction the yaw is 0; the explicit test matters because atan2 of 0 and a
    // negative zero would give half a turn.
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
    // With 0.975 per step the speed goes from 24 to 23.4 after one step and to about 18.6 after
    // ten.
    s.worldTargetVelocity.x *= kDecay;
    s.worldTargetVelocity.y *= kDecay;
    s.worldTargetVelocity.z *= kDecay;
    s.smoothedVelocity = {s.worldTargetVelocity.x, s.worldTargetVelocity.y, s.worldTargetVelocity.z,
                          s.smoothedVelocity.w};
    return !s.IsMainFinished();
}

void DodgeRoll::Leave() {
    // Needed for a roll that ends within its first contact steps, before Step has switched the
    // mode off.
    if (m_settings.contactDamage) contact.mode = 0;
    m_soldier->ReleaseActionLock(nullptr);
}

void DodgeRoll::SendContactDamage() {
    if (m_settings.contactDamage) contact.hits.SendDamage(nullptr, nullptr);
}

DodgeSoldier::DodgeSoldier(xgs::game::SceneObject::InitParamBase& param, const DodgeSettings& settings)
    : SoldierBase(param) {
    SetBaseAnimation(u"assault");
    // The agent must be bound before roll events or jumps use it; it works on the same state
    // record as the base class's agent.
    classAgent.Bind(&stateRecord, this);
    // JumpStart and GetUp dispatch through their virtual slots.
    using Function = StateMachineTable::ActionTable::Function<DodgeSoldier>;
    auto add = [this](Function::Method method) {
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(method, this)));
    };
    add(&DodgeSoldier::JumpStart);
    if (settings.rollsOutOfGetUp) add(&DodgeSoldier::GetUp);
    add(&DodgeSoldier::Dodge);
    roll.Bind(this, settings);
}

DodgeSoldier::~DodgeSoldier() { classAgent.Bind(nullptr, nullptr); }

int32_t DodgeSoldier::DodgeActionIndex() const {
    // The table's marker for a missing action becomes -1 here.
    const uint8_t index = classAgent.IndexOfFunction(&DodgeSoldier::Dodge);
    return index == StateMachineTable::kNoAction ? -1 : index;
}

bool DodgeSoldier::IsActionInterruptible(int32_t actionIndex) {
    if (actionIndex == DodgeActionIndex()) return false;
    return SoldierBase::IsActionInterruptible(actionIndex);
}

void DodgeSoldier::JumpStart(int32_t phase, void* a, void* b) {
    bool start = false;
    // When the roll takes over, the base enter phase is skipped even if no roll starts here, as on
    // a remote copy.
    if (phase == 0 && roll.TurnsJumpIntoRoll(&start)) {
        if (start) StartDodge();
        return;
    }
    SoldierBase::JumpStart(phase, a, b);
}

void DodgeSoldier::Dodge(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!roll.Enter()) {
            agent.ChangeAction(&HumanBase::Stand);
            return;
        }
        // Sent after Enter has succeeded, so a refused roll is not announced. A copy that enters
        // Dodge through an event sends nothing back, because SendDodgeEvent returns on remote
        // copies.
        SendDodgeEvent();
    } else if (phase == 1) {
        if (!roll.Step()) agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 2) {
        roll.Leave();
    }
}

void DodgeSoldier::SendDodgeEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    if (!stream.WriteInt(DodgeRoll::kEventCode) || !stream.WriteVector3Half(localTargetVelocity) ||
        !WriteSyncState(stream, kSyncPosition)) {
        tpk::DebugPrint("DodgeSoldier::SendDodgeEvent( not written )\n");
        return;
    }
    SendEvent(stream, true);
}

void DodgeSoldier::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed() || code != DodgeRoll::kEventCode) {
        // The code has been consumed by now, and the base class expects to read it itself.
        stream.Seek(start);
        SoldierBase::ReceiveEvent(stream);
        return;
    }
    const DodgeSettings& settings = roll.Settings();
    if (settings.eventSkipsLocalPlayer && IsPlayer() && !IsRemoteCopy()) return;
    tpk::mt::Vector velocity;
    if (!stream.ReadVector3(velocity) || !std::isfinite(velocity.x) || !std::isfinite(velocity.y) ||
        !std::isfinite(velocity.z)) {
        tpk::DebugPrint("DodgeSoldier::ReceiveEvent( broken dodge event )\n");
        return;
    }
    if (!ReadSyncState(stream, kSyncPosition)) return;
    localTargetVelocity = {velocity.x, velocity.y, velocity.z, localTargetVelocity.w};

    // A dead soldier has already taken the velocity and position at this point, but does not roll.
    if (IsDead()) return;
    const bool ragdoll = agent.IsRunning(&HumanBase::Ragdoll);
    const bool gettingUp = agent.IsRunning(&HumanBase::GetUp) || classAgent.IsRunning(&DodgeSoldier::GetUp);
    // A running dodge is exempt from the test because IsActionInterruptible refuses it; without
    // that, a second dodge event could not restart the roll.
    if (!IsDodging() && !(settings.eventFromRagdoll && ragdoll) &&
        !IsActionInterruptible(agent.GetCurrentActionIndex()))
        return;
    if (settings.eventFromRagdoll && (ragdoll || gettingUp)) poseFlags &= ~DodgeRoll::kPoseBlockActions;
    StartDodge();
}
