/*
 * Runs its own set of states on top of the plain gun's entry reading and shot handling, locking
 * targets while the trigger is held and firing on its release. Update derives the release between
 * OnUpdate and the state step, and the states must use it in that same step.
 */
#include "game/soldiers/weapons/Weapon_HomingShoot.h"

bool Weapon_HomingShoot::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckShootParameters(u"Weapon_HomingShoot", custom, file);
}

Weapon_HomingShoot::Weapon_HomingShoot(InitParam& param) : Weapon_BasicShoot(param, NoFirstState{}) {
    m_className = u"Weapon_HomingShoot";
    // The base was built with NoFirstState, so its own agent was given no state and this one
    // drives the weapon on the shared m_clock.
    m_homing.Bind(this, &m_clock);
    if (m_fireMode == 2)
        m_homing.ChangeState(&Weapon_HomingShoot::Idle);
    else
        m_homing.ChangeState(&Weapon_HomingShoot::TriggerFire);
    m_heldLast = false;
    m_released = false;
    if (GetParams().lockonDistributionType == 0) singleBurstMagazine = 1;
}

Weapon_HomingShoot::~Weapon_HomingShoot() { m_homing.Bind(nullptr, nullptr); }

void Weapon_HomingShoot::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    // Reads the previous value before the next line overwrites it: held 1, 1, 0, 0 gives released
    // 0, 0, 1, 0.
    m_released = m_heldLast && !triggerHeld;
    m_heldLast = triggerHeld != 0;
    RunStates(context);
}

void Weapon_HomingShoot::LockonStep() {
    if (triggerHeld)
        UpdateLockon();
    else if (lockCandidate.target)
        SendLockonCancelEvent();
}

void Weapon_HomingShoot::TriggerFire(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const int32_t type = GetParams().lockonType;
    if (type == 3 || type == 4) {
        if (triggerHeld) StartBurst();
        return;
    }
    LockonStep();
    if (m_released && CanFire() && TakeOwnerActionLock(1)) {
        ReleaseOwnerActionLock();
        StartBurst();
    }
    if (triggerHeld && ammo != 0) return;
    if (!m_holdFireAnimation || !IsFireAnimationRunning(m_fireMode == 0)) return;
    ClearOwnerAnimationRequest();
    ReleaseOwnerActionLock();
}

void Weapon_HomingShoot::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        ReleaseOwnerActionLock();
    } else if (phase == 1) {
        LockonStep();
        if (m_released && CanFire()) m_homing.ChangeState(&Weapon_HomingShoot::WaitLock);
    }
}

void Weapon_HomingShoot::WaitLock(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // The release lasts one step, so this state keeps the wish to fire and asks for level 2 until
    // it is granted or no locked target is left.
    if (lockedTargets.empty())
        m_homing.ChangeState(&Weapon_HomingShoot::Idle);
    else if (TakeOwnerActionLock(2))
        m_homing.ChangeState(&Weapon_HomingShoot::FireAction);
}

void Weapon_HomingShoot::FireAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        ownerRequest = {1, 1, 0, 0, m_fireAnimationSpeed, m_fireAnimation};
    } else if (phase == 1) {
        if (!IsFireAnimationRunning(false)) m_homing.ChangeState(&Weapon_HomingShoot::Idle);
    } else {
        ReleaseOwnerActionLock();
    }
}
