// A weapon's events for the peers: its shots (muzzle, shot parameter,
// bullet serials, muzzle transform and locks), secondary fire and lock-on
// progress, sent through the owner's object and replayed on the owner's
// copies so that the bullets fly alike everywhere.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponBase.h"

namespace {

// How a shot's muzzle transform travels: -1 not at all, 0 rotation, 1 rotation and position.
int32_t ShotTransformMode(const WeaponBase::Parameters& p, int32_t level, float ammoExplosion) {
    // The receiver does not read the mode but works it out again from its own parameters, so both
    // ends must reach the same value or the fields behind the transform are read wrongly. An
    // explosion above zero overrides the sync level.
    if (ammoExplosion > 0.0f) return p.lockonType == 0 ? 1 : 0;
    if (level == 3) return 1;
    if (level == 2) return 0;
    return -1;
}

bool LocksOn(const WeaponBase::Parameters& p) { return p.lockonType >= 1 && p.lockonType <= 4; }

bool IsLiveTarget(const AttackTargetWeak& weak) {
    AttackTargetRef target = weak.Lock();
    return target && target->active;
}

void WriteEventHead(tpk::SerialStream& stream, int32_t slot, int32_t kind) {
    stream.WriteInt8(0);
    stream.WriteInt8(static_cast<int8_t>(slot));
    stream.WriteInt8(static_cast<int8_t>(kind));
}

// A target reference: the key of the target's object, then its ids. A
// target without ids, or whose object has no key here, travels as none (-1
// alone): ids after a -1 would be read as the event's next fields.
void WriteTargetIds(tpk::SerialStream& stream, int32_t key, int32_t id1, int32_t id2) {
    if (key == -1) {
        stream.WriteInt8(-1);
        return;
    }
    stream.WriteInt(key);
    stream.WriteInt(id1);
    // The second id travels only with a negative first id; ReadTargetReference reads it under the
    // same condition.
    if (id1 < 0) stream.WriteInt(id2);
}

}  // namespace

// Scores slow, accurate and scarce shots higher, from 0 to 3, which decides how much of the muzzle
// transform is sent. Accuracy 0 adds 2, as does an interval above 45. For accuracy 0.005, interval
// 40 and ammoCount 10 the level is 1 + 1 = 2, so without an explosion only the rotation travels.
// An interval of 2 or less gives 0 whatever the rest.
int32_t WeaponBase::GetShotSyncLevel() const {
    const Parameters& p = m_params;
    if (p.fireInterval <= 2) return 0;
    int32_t level = 0;
    if (p.fireAccuracy < 0.01f) ++level;
    if (p.fireAccuracy <= 0.0f) ++level;
    if (p.fireInterval > 30) ++level;
    if (p.fireInterval > 45) ++level;
    if (p.ammoCount < 4 && p.reloadTime > 30) ++level;
    return std::min(level, 3);
}

void WeaponBase::BeginEvent(tpk::SerialStream& stream, int32_t kind) const { WriteEventHead(stream, m_slotIndex, kind); }

void WeaponBase::WriteTargetReference(tpk::SerialStream& stream, const AttackTarget* target) {
    if (!target || !target->identified) {
        stream.WriteInt8(-1);
        return;
    }
    WriteTargetIds(stream, GetGameNetwork().GetObjectKey(target->object), target->id1, target->id2);
}

// False means the stream itself failed. A well-formed reference that finds no object returns true
// with out empty, so the caller can go on reading the fields after it.
bool WeaponBase::ReadTargetReference(tpk::SerialStream& stream, AttackTargetWeak& out) {
    out.Reset();
    const int64_t key = stream.ReadInt();
    if (stream.IsFailed()) return false;
    if (key == -1) return true;
    const int64_t first = stream.ReadInt();
    if (stream.IsFailed()) return false;
    // The first id travels as a 16-bit signed value: bit 15 marks a shared marker target.
    const int16_t id = static_cast<int16_t>(static_cast<uint16_t>(first));
    if (id < 0) {
        stream.ReadInt();
        if (stream.IsFailed()) return false;
        // Shared marker targets come with the online synchronisation layer:
        // until then none is found.
        return true;
    }
    // Checked only after the ids were read, so a key out of range costs this one target and not
    // the rest of the event.
    if (key < INT32_MIN || key > INT32_MAX) return true;
    GameObjectBase* object = GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key));
    if (!object) return true;
    out = object->GetAttackTargetWeak(id);
    return true;
}

// Writes the muzzle, shot parameter, serial, optional transform and optional locks in exactly the
// order ReceiveShotEvent reads them; a change here needs the same change there.
void WeaponBase::SendShotEvent(int32_t shot, int32_t shotParameter, int32_t serial) {
    if (!IsOnlineMode() || !IsControlledHere()) return;
    const Parameters& p = m_params;
    tpk::SerialStream stream;
    BeginEvent(stream, kShotEvent);
    // A weapon without muzzles sends index 0 and the aim matrix; the receiver accepts index 0 in
    // that case.
    const int32_t muzzle = m_muzzles.empty() ? 0 : static_cast<int32_t>(MuzzleIndex(shot));
    stream.WriteInt8(static_cast<int8_t>(muzzle & 0xFF));
    stream.WriteInt8(static_cast<int8_t>(shotParameter));
    stream.WriteInt(serial);
    const int32_t level = GetShotSyncLevel();
    const int32_t mode = ShotTransformMode(p, level, bulletRecord.m_explosion);
    if (mode >= 0) {
        const tpk::mt::Matrix& world =
            m_muzzles.empty() ? aimMatrix : m_muzzles[static_cast<size_t>(muzzle)].world;
        stream.WriteTransform(mode, world);
    }
    if (LocksOn(p)) {
        // The live targets are collected first because their number goes ahead of them. Holding
        // strong references keeps them until they are written, so the count stays true; an
        // unidentified target still counts and writes -1.
        std::vector<AttackTargetRef> live;
        for (const AttackTargetWeak& weak : lockedTargets)
            if (AttackTargetRef target = weak.Lock(); target && target->active) live.push_back(target);
        stream.WriteInt(static_cast<int32_t>(live.size()));
        for (const AttackTargetRef& target : live) WriteTargetReference(stream, target.Get());
    }
    // Shots whose muzzle matters most leave at once; the rest with the next send.
    const bool now = (mode == 1 && level == 3 && bulletRecord.m_explosion <= 0.0f) ||
                     (mode == 0 && bulletRecord.m_explosion > 0.0f && p.lockonType != 0);
    // An explosive shot without lock-on waits for the next send even though its full transform
    // travels, and so does a level 2 shot without explosion.
    m_owner->SendEvent(stream, !now);
}

void WeaponBase::SendSecondaryFireEvent() {
    if (!IsOnlineMode() || !m_owner || !IsControlledHere()) return;
    const int32_t type = m_params.secondaryFireType;
    // Peers hear only of types 2, 3 and 6. The event is just its head, since the receiver simply
    // runs SecondaryFire.
    if (type != 2 && type != 3 && type != 6) return;
    tpk::SerialStream stream;
    BeginEvent(stream, kSecondaryEvent);
    m_owner->SendEvent(stream, false);
}

void WeaponBase::SendLockonCompleteEvent(const AttackTargetWeak& target) {
    if (!IsOnlineMode() || !m_owner || !IsControlledHere()) return;
    AttackTargetRef locked = target.Lock();
    if (!locked) return;
    SendLockonEvent(kLockCompleteEvent, *locked);
}

void WeaponBase::SendLockonCandidateEvent(const AttackTargetWeak& target) {
    if (!IsOnlineMode() || !m_owner || !IsControlledHere()) return;
    AttackTargetRef candidate = target.Lock();
    if (!candidate) return;
    SendLockonEvent(kLockCandidateEvent, *candidate);
}

void WeaponBase::SendLockonEvent(int32_t kind, const AttackTarget& target) {
    // A guest may lock on an enemy before the host's key of it came: the
    // event then waits for the key. A target without ids names nothing.
    GameObjectBase* named = target.identified ? target.object : nullptr;
    const bool names = named != nullptr;
    // Copied into locals because the callback may run later, when the key arrives, and must not
    // depend on this weapon or the target then.
    const int32_t slot = m_slotIndex, id1 = target.id1, id2 = target.id2;
    GetGameNetwork().SendObjectEventNamingIfAny(*m_owner, named, [=](tpk::SerialStream& stream, int32_t key) {
        WriteEventHead(stream, slot, kind);
        WriteTargetIds(stream, names ? key : -1, id1, id2);
    }, false);
}

void WeaponBase::SendLockonCancelEvent() {
    if (!IsOnlineMode() || !m_owner || !IsControlledHere()) return;
    tpk::SerialStream stream;
    BeginEvent(stream, kLockCancelEvent);
    m_owner->SendEvent(stream, false);
}

void WeaponBase::ReceiveEvent(tpk::SerialStream& stream) {
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("WeaponBase::ReceiveEvent( broken event )\n");
        return;
    }
    switch (kind) {
        case kShotEvent: ReceiveShotEvent(stream); return;
        case kSecondaryEvent: SecondaryFire(); return;
        case kLockCompleteEvent: ReceiveLockonCompleteEvent(stream); return;
        case kLockCandidateEvent: ReceiveLockonCandidateEvent(stream); return;
        case kLockCancelEvent:
            // Only the candidate goes; locks already completed stay in lockedTargets.
            remoteCandidate.Reset();
            remoteProgress = 0.0f;
            return;
        default:
            tpk::DebugPrint("WeaponBase::ReceiveEvent( unknown kind %lld )\n", static_cast<long long>(kind));
            return;
    }
}

// Reads and checks the whole event into locals before BeginShot, so a broken event leaves the
// weapon as it was.
void WeaponBase::ReceiveShotEvent(tpk::SerialStream& stream) {
    const Parameters& p = m_params;
    const int64_t muzzle = stream.ReadInt();
    const int64_t parameter = stream.ReadInt();
    const int64_t serial = stream.ReadInt();
    const int32_t mode = ShotTransformMode(p, GetShotSyncLevel(), bulletRecord.m_explosion);
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    if (mode >= 0) stream.ReadTransform(mode, transform);
    const size_t muzzles = std::max<size_t>(m_muzzles.size(), 1);
    if (stream.IsFailed() || muzzle < 0 || static_cast<uint64_t>(muzzle) >= muzzles || parameter < -1 ||
        parameter > INT32_MAX || serial < INT32_MIN || serial > INT32_MAX) {
        tpk::DebugPrint("WeaponBase::ReceiveShotEvent( broken shot )\n");
        return;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(transform.m[r][c])) {
                tpk::DebugPrint("WeaponBase::ReceiveShotEvent( broken transform )\n");
                return;
            }
    std::vector<AttackTargetWeak> locks;
    if (LocksOn(p)) {
        const int64_t count = stream.ReadInt();
        // The count is bounded before the loop, so an event cannot make it read or store more than
        // GetMaxLocks entries; a negative maximum admits only 0.
        if (stream.IsFailed() || count < 0 || count > std::max(GetMaxLocks(), 0)) {
            tpk::DebugPrint("WeaponBase::ReceiveShotEvent( lock count %lld refused )\n", static_cast<long long>(count));
            return;
        }
        for (int64_t i = 0; i < count; ++i) {
            AttackTargetWeak target;
            if (!ReadTargetReference(stream, target)) {
                tpk::DebugPrint("WeaponBase::ReceiveShotEvent( broken target reference )\n");
                return;
            }
            // Targets unknown here or no longer active are skipped, so with a count of 4 and 3
            // found alive the shot has 3 locks.
            if (IsLiveTarget(target)) locks.push_back(target);
        }
    }
    const ShotParameter* shotParameter = parameter >= 0 ? GetShotParameter(static_cast<int32_t>(parameter)) : nullptr;
    if (parameter >= 0 && !shotParameter)
        tpk::DebugPrint("WeaponBase::ReceiveShotEvent( shot parameter %lld unknown )\n", static_cast<long long>(parameter));
    const int32_t shot = static_cast<int32_t>(muzzle);
    BeginShot(shot);
    if (mode >= 0 && !m_muzzles.empty()) {
        tpk::mt::Matrix& world = m_muzzles[static_cast<size_t>(muzzle)].world;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) world.m[r][c] = transform.m[r][c];
        // Mode 0 turns the muzzle but leaves its local position; only mode 1 moves row 3 to the
        // sender's position.
        if (mode == 1) world.SetRow(3, {transform.m[3][0], transform.m[3][1], transform.m[3][2], 1.0f});
    }
    if (LocksOn(p)) {
        lockVolleyCounter = 0;
        // The list sent with the shot replaces the locks gathered here from lock events, so one
        // that was missed or has since run out does not change the shot.
        lockedTargets.assign(locks.begin(), locks.end());
        // With a distribution type the number of locks sets fireCount: three live locks give 3,
        // none gives 0.
        if (p.lockonDistributionType != 0) m_params.fireCount = static_cast<int32_t>(lockedTargets.size());
    }
    int32_t bulletSerial = static_cast<int32_t>(serial);
    EmitBullets(shot, shotParameter, bulletSerial, true);
    remoteCandidate.Reset();
    remoteProgress = 0.0f;
}

void WeaponBase::ReceiveLockonCompleteEvent(tpk::SerialStream& stream) {
    AttackTargetWeak target;
    if (!ReadTargetReference(stream, target)) {
        tpk::DebugPrint("WeaponBase::ReceiveEvent( broken lock )\n");
        return;
    }
    // At least one lock is accepted even if GetMaxLocks returns 0. A full list drops the new
    // target, but the candidate is cleared either way.
    if (IsLiveTarget(target) && static_cast<int32_t>(lockedTargets.size()) < std::max(GetMaxLocks(), 1))
        lockedTargets.push_back(target);
    remoteCandidate.Reset();
    remoteProgress = 0.0f;
}

void WeaponBase::ReceiveLockonCandidateEvent(tpk::SerialStream& stream) {
    AttackTargetWeak target;
    if (!ReadTargetReference(stream, target)) {
        tpk::DebugPrint("WeaponBase::ReceiveEvent( broken lock candidate )\n");
        return;
    }
    // A new candidate starts from zero and replaces the old one. One that cannot be found here
    // clears it, so CountRemoteLockon stops counting the former target.
    remoteProgress = 0.0f;
    if (IsLiveTarget(target)) remoteCandidate = target;
    else remoteCandidate.Reset();
}
