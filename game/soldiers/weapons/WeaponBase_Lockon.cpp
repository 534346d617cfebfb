// The lock-on of WeaponBase: the cone in front of the weapon, the candidate
// that fills up over LockonTime steps, the list of locks with its hold rule,
// the counters that lock reticles read on the targets, and the guided shots.
#include <algorithm>
#include <cfloat>

#include "game/bullets/BulletBase.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponBase.h"

namespace {

bool IsLockWeapon(const WeaponBase::Parameters& p) { return p.lockonType != 0; }
// These types run UpdateLockon from LockonSteps, under a looser gate in LockStepAllowed: neither
// CanFire nor a burst in progress stops them.
bool LocksEveryStep(const WeaponBase::Parameters& p) { return p.lockonType == 3 || p.lockonType == 4; }

}  // namespace

void WeaponBase::UpdateLockonCone() {
    AttackTargetManager::Cone& cone = lockonCone;
    cone.axisX = aimMatrix.GetRow(0);
    cone.axisY = aimMatrix.GetRow(1);
    cone.forward = aimMatrix.GetRow(2);
    cone.origin = GetWorld().GetRow(3);
    cone.maxAngleX = m_params.lockonAngle.x;
    cone.maxAngleY = m_params.lockonAngle.y;
    cone.range = m_params.lockonRange;
    // Without an owner the team is kNoTeam, which makes UpdateLockon skip its search, so no
    // candidate is picked.
    cone.team = m_owner ? m_owner->GetTeam() : kNoTeam;
    cone.kindMask = m_params.lockonTargetType == 1 ? 2u : 3u;
}

bool WeaponBase::IsLocked(const AttackTarget* target) const {
    for (const LockNode& node : lockedTargets)
        if (AttackTargetRef held = node.target.Lock(); held && held.Get() == target) return true;
    return false;
}

// Keeps the nearest target seen so far; on equal distance the earlier one stays. A target with
// flag set may be picked again while already locked, so it can fill several entries of
// lockedTargets.
void WeaponBase::PickLockonCandidate(const AttackTarget& target, const AttackTargetWeak& handle,
                                     const AttackTargetManager::ConeResult& cone, AttackTargetWeak& best,
                                     float& bestScore) const {
    if (!target.flag && IsLocked(&target)) return;
    if (cone.distance < bestScore) {
        bestScore = cone.distance;
        best = handle;
    }
}

bool WeaponBase::LockStepAllowed() const {
    if (!IsLockWeapon(m_params)) return false;
    // A remote copy of the owner hears the controlling peer's locks instead.
    if (m_owner && m_owner->IsRemoteCopy()) return false;
    if (LocksEveryStep(m_params)) return selected && reloadMayProgress;
    return burstLeft == 0 && selected && CanFire();
}

// Advances one candidate by one step. A candidate found in this call is also tested and credited
// in it, so with weight 1 and lockonTime 30 the lock comes on step 31, since progress must exceed
// the limit.
void WeaponBase::UpdateLockon() {
    if (!LockStepAllowed()) return;
    UpdateLockonCone();
    lockCandidate.stepRan = 1;

    LockCandidate& c = lockCandidate;
    if (!c.target) {
        if (static_cast<int32_t>(lockedTargets.size()) < m_maxLocks) {
            AttackTargetWeak best;
            float bestScore = FLT_MAX;
            if (lockonCone.team != kNoTeam) {
                if (const AttackTargetManager* manager = AttackTargetManager::GetInstance()) {
                    AttackTargetManager::ConeResult result;
                    manager->ForEach([&](const AttackTarget& entry, const AttackTargetWeak& weak) {
                        if (AttackTargetManager::TestInCone(result, entry, lockonCone))
                            PickLockonCandidate(entry, weak, result, best, bestScore);
                    });
                }
            }
            c.target = best.Lock();
            c.progress = 0.0f;
            c.failCount = 0;
            if (c.target) SendLockonCandidateEvent(best);
        } else {
            SendLockonCancelEvent();
        }
    }
    if (!c.target) return;

    // Counted before the cone test, so a candidate briefly outside the cone still shows in the
    // counter until it is dropped.
    ++c.target->counters[2];
    AttackTargetManager::ConeResult result;
    if (AttackTargetManager::TestInCone(result, *c.target, lockonCone)) {
        c.progress += c.target->weight;
        c.failCount = 0;
        // The timer is left at zero when a candidate locks or fails, so the next one sounds on its
        // first step in the cone.
        c.searchTimer -= 1.0f;
        if (c.searchTimer < 0.0f) {
            c.searchTimer = kLockSearchInterval;
            PlayNamed(kLockSearchSound);
        }
        if (c.progress > m_params.lockonTime) {
            c.progress = 0.0f;
            c.searchTimer = 0.0f;
            lockedTargets.push_back({AttackTargetWeak(c.target), 0.0f});
            SendLockonCompleteEvent(AttackTargetWeak(c.target));
            c.target.Reset();
            PlayNamed(kLockCompleteSound);
        }
    } else if (++c.failCount > m_params.lockonFailedTime) {
        // failCount counts misses in a row: with lockonFailedTime 10 the eleventh consecutive miss
        // drops the candidate.
        SendLockonCancelEvent();
        c.target.Reset();
        c.searchTimer = 0.0f;
    }
}

void WeaponBase::ClearLockon() {
    if (lockCandidate.target) SendLockonCancelEvent();
    lockedTargets.clear();
    lockCandidate.target.Reset();
    lockCandidate.progress = 0.0f;
    lockCandidate.searchTimer = 0.0f;
}

// Drops the candidate if UpdateLockon did no work since the previous call, then clears the mark
// for the next round. Calling it twice between lock steps therefore loses the candidate.
void WeaponBase::DropUnattendedCandidate() {
    if (!lockCandidate.stepRan) {
        lockCandidate.target.Reset();
        lockCandidate.progress = 0.0f;
    }
    lockCandidate.stepRan = 0;
}

void WeaponBase::CountLockedTargets() {
    for (const LockNode& node : lockedTargets)
        if (AttackTargetRef target = node.target.Lock()) ++target->counters[1];
}

void WeaponBase::CountRemoteLockon() {
    if (!m_owner || !m_owner->IsRemoteCopy()) return;
    if (AttackTargetRef target = remoteCandidate.Lock()) ++target->counters[2];
}

void WeaponBase::LockonSteps() {
    if (!IsLockWeapon(m_params)) return;
    if (LocksEveryStep(m_params)) UpdateLockon();
    // UpdateLockon may have returned before refreshing the cone, and the hold test below needs the
    // current one. With lockonAutoTimeOut that test does not consult the cone.
    if (!m_params.lockonAutoTimeOut) UpdateLockonCone();

    for (auto it = lockedTargets.begin(); it != lockedTargets.end();) {
        AttackTargetRef target = it->target.Lock();
        // Hold times stand still during a burst, so a lock does not run out between its shots.
        if (target && burstLeft == 0) {
            AttackTargetManager::ConeResult result;
            // With lockonAutoTimeOut a lock ages even inside the cone; otherwise only time outside
            // counts, and a return to the cone sets it back to zero.
            if (m_params.lockonAutoTimeOut || !AttackTargetManager::TestInCone(result, *target, lockonCone))
                it->hold += 1.0f;
            else
                it->hold = 0.0f;
        }
        // A gone or inactive target is removed even during a burst. With lockonHoldTime 60, the
        // sixtieth counted step removes the lock.
        if (!target || !target->active || it->hold >= m_params.lockonHoldTime)
            it = lockedTargets.erase(it);
        else
            ++it;
    }

    std::erase_if(guidedShots, [](const GuidedShot& shot) {
        if (!shot.target.Lock()) return true;
        xgs::game::SceneObjectHandle object = shot.bullet.Lock();
        const auto* bullet = dynamic_cast<const BulletBase*>(object.Get());
        return !bullet || bullet->finished != 0;
    });
    CountRemoteLockon();
}
