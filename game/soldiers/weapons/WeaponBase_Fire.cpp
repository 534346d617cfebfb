// The firing state machine of WeaponBase: the per-step update, bursts, the
// bullets of a shot, the magazine, the three kinds of reload, taking the
// weapon in hand and putting it away, and the secondary fire with the
// spawned objects.
#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"

namespace {

constexpr const char16_t* kActivateSound = u"武器起動";
constexpr const char16_t* kSnipeOn = u"ＳＲスナイプモードＯＮ";
constexpr const char16_t* kSnipeOff = u"ＳＲスナイプモードＯＦＦ";
constexpr float kObstructionHalfExtent = 0.001f;

}  // namespace

// The magazine, both timers and the model must all agree. A model animation played with
// kModelBlocksFire therefore holds back a new burst even when the timers have run out.
bool WeaponBase::CanFire() const {
    return ammo > 0 && fireBlock == 0 && fireWait < 1 && (m_modelFlags & kModelBlocksFire) == 0;
}

// The owner's velocity is scaled by ammoOwnerMove / 60, so ammoOwnerMove 0.5 and an owner x of 120
// give a bullet x of 1. The w component passes through unscaled.
tpk::mt::Vector WeaponBase::GetInheritedVelocity() const {
    const float share = m_params.ammoOwnerMove / 60.0f;
    return {ownerVelocity.x * share, ownerVelocity.y * share, ownerVelocity.z * share, ownerVelocity.w};
}

// One step of the weapon. The order matters: input first, then the timers, then the reload, then
// the next shot of a running burst, so each stage sees the values the earlier ones settled in this
// same step.
void WeaponBase::OnUpdate() {
    if (equipVoiceCooldown != 0) --equipVoiceCooldown;
    tpk::mt::RandomStep(randomState);
    // A restart raised by a reload animation lasts until the next update, where it is withdrawn
    // before ReloadStep can raise a new one.
    ownerRequest.restart = 0;

    // The press is the edge between two steps, so it must be worked out while triggerHeld still
    // has the previous step's value. The latch is cleared each step and has to be set again for
    // the trigger to count as held.
    triggerPressed = (triggerLatch && !triggerHeld) ? 1 : 0;
    triggerHeld = triggerLatch;
    triggerLatch = 0;
    secondaryPressed = (secondaryLatch == 1 && !secondaryHeld) ? 1 : 0;
    secondaryHeld = secondaryLatch;
    secondaryLatch = 0;

    DropUnattendedCandidate();
    if (fireBlock != 0) --fireBlock;
    for (Muzzle& muzzle : m_muzzles) UpdateMuzzle(muzzle);

    if (m_model->IsAnimated() && m_loadCountdown != 0) {
        // BeginShot starts this countdown. The loading animation is skipped if the magazine has
        // run empty by the time it reaches zero.
        if (--m_loadCountdown == 0 && ammo > 0 && loadAnimation != -1) PlayModelAnimation(loadAnimation, 0);
    }
    CountLockedTargets();
    PruneSpawnedObjects();
    if (secondaryPressed) {
        SecondaryFire();
        SendSecondaryFireEvent();
    }

    // The wait is counted down before the burst check below. A fireBurstInterval of 3 set by a
    // shot goes 2, 1, 0, and the next shot leaves on the third update; 0 and 1 both mean the very
    // next update.
    fireWait = fireWait > 0 ? fireWait - 1 : 0;
    recoil = 0.0f;
    if (fireWait >= 1) fireState = kWaiting;

    ReloadStep();

    if (m_fireLoop && m_fireLoop->IsPlaying()) m_fireLoop->SetPosition(GetWorld().GetRow(3));
    if ((!triggerHeld && burstLeft == 0) || ammo <= 0) {
        // The value before the decrement is tested, so a hold of 4 keeps the loop through four
        // steps without firing and stops it on the fifth. This bridges the pauses between shots.
        const int32_t before = m_fireLoopHold--;
        if (before < 1 && m_fireLoop && m_fireLoop->IsPlaying()) StopFireLoopSound();
    }

    if (burstLeft > 0 && ammo > 0 && fireBlock == 0 && fireWait < 1) {
        // Counted down before the shot, because EmitBullets reads burstLeft to choose between the
        // wait inside a burst and the wait after it.
        --burstLeft;
        OnShoot(m_params.ammoCount - ammo);
        // Such a magazine is good for one burst: rounds left over after the last shot are dropped
        // so that the reload can begin.
        if (singleBurstMagazine && burstLeft == 0) ammo = 0;
    }
    LockonSteps();
}

// The handle is dropped even when the sound has already ended by itself, so the next looping shot
// starts a new one.
void WeaponBase::StopFireLoopSound() {
    if (m_fireLoop && m_fireLoop->IsPlaying()) m_fireLoop->FadeOut(kSoundFadeSeconds);
    m_fireLoop.Reset();
}

float WeaponBase::ReadTeamCounter() const {
    TeamManager* teams = TeamManager::GetInstance();
    if (!m_owner || !teams) return 0.0f;
    return teams->GetScore(m_owner->GetTeam());
}

// Advances the reload by one step and calls FinishReload when it is complete. Energy weapons work
// off energyLeft, reloadType 0 counts steps, and the remaining types count points gained by the
// owner's team. A negative reloadTime means the weapon does not reload.
void WeaponBase::ReloadStep() {
    const bool energy = IsEnergyWeapon();
    if (!selected) fireState = kIdle;
    if (m_params.reloadTime < 0) return;
    // Energy weapons and reloadType 1 go on reloading while put away; the others must be in hand.
    // Energy weapons also ignore fireWait.
    if (!(((selected || m_params.reloadType == 1) && fireWait < 1) || energy)) return;
    // Live spawned objects hold the reload back even with an empty magazine, and so does an active
    // owner request that is not on the weapon layer.
    if (ammo > 0 || HasLiveSpawnedObjects() || (ownerRequest.active && !ownerRequest.weaponLayer)) {
        fireState = kIdle;
        return;
    }
    // The animation runs in two stages tracked by fireState: the start is played once, then the
    // finish once the counter falls below its length. With reloadFinishLength 30 the finish begins
    // at counter 29. Energy weapons with a single round skip both.
    if ((m_params.ammoCount > 1 || !energy) && reloadCounter > 0 && reloadAnimationAllowed && fireState >= 0) {
        if (fireState <= kWaiting) {
            ownerRequest = {1, 1, 1, 1, 1.0f, reloadAnimation};
            PlayModelAnimation(reloadModelAnimation, kModelHold);
            fireState = kReloadStarted;
        } else if (fireState == kReloadStarted && reloadFinishLength > static_cast<float>(reloadCounter)) {
            ownerRequest = {1, 1, 1, 0, 1.0f, reloadFinishAnimation};
            if (!energy) PlayModelAnimation(reloadEndAnimation, kModelBlocksFire);
            fireState = kReloadFinishing;
        }
    }
    if (energy) {
        if (!reloadMayProgress) return;
        // A requirement of 100 with reloadTime 50 charges 2 per step. The lower bound of 1 avoids
        // a division by zero, and the cap at energyLeft keeps the last step from drawing more than
        // is still needed.
        float rate = m_params.energyChargeRequire /
                     std::max(static_cast<float>(m_params.reloadTime), 1.0f);
        rate = std::min(rate, energyLeft);
        // The charge advances by what TakeReserve returns, not by the amount asked for.
        // Requirements below 0.0011 charge without touching the owner's reserve.
        if (m_params.energyChargeRequire >= 0.0011f && m_owner) rate = m_owner->TakeReserve(rate);
        energyLeft -= rate;
        if (energyLeft > 0.0f) return;
        if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) {
            if (m_chargeComplete.HasCue())
                player->Play3D(m_chargeComplete, GetWorld().GetRow(3));
        }
    } else if (m_params.reloadType == 0) {
        // While reloadMayProgress is off the counter stands still and keeps what it has reached.
        if (reloadMayProgress) --reloadCounter;
        if (reloadCounter > 0) return;
    } else {
        const float counter = ReadTeamCounter();
        // Only whole points count, and the snapshot moves only when one is gained, so small gains
        // add up. From a snapshot of 10, a counter of 10.6 gives nothing, and 11.2 then gives one
        // point.
        const int32_t gained = static_cast<int32_t>(counter - teamPointsSnapshot);
        if (gained > 0) {
            reloadCounter -= gained;
            teamPointsSnapshot = counter;
        }
        if (reloadCounter > 0) return;
    }
    FinishReload();
    // FinishReload has just set the counter back to reloadTime, so this ends the owner's reload
    // animation for each weapon with a real reload time. With reloadTime 0 the request is left as
    // it is.
    if (reloadCounter > 0) {
        ownerRequest.active = 0;
        ownerRequest.restart = 0;
    }
}

// Refills the magazine and also rearms both progress values, reloadCounter and energyLeft, so that
// the next reload starts from the full amount.
void WeaponBase::FinishReload() {
    fireWait = postReloadWait;
    // A burst that ran out of ammunition midway still has shots pending; without this it would
    // resume by itself as soon as the magazine is full.
    burstLeft = 0;
    if (m_params.lockonFireEndToClear) ClearLockon();
    reloadCounter = m_params.reloadTime;
    energyLeft = m_params.energyChargeRequire;
    ammo = m_params.ammoCount;
    // Energy weapons play the closing animation here, since the finishing stage in ReloadStep
    // leaves it out for them.
    if (IsEnergyWeapon() && m_params.ammoCount > 1) PlayModelAnimation(reloadEndAnimation, kModelBlocksFire);
    if (m_params.equipVoice && m_params.equipVoice->GetArrayCount() > 0 && WeaponConditionSwitch() == 0 &&
        (!GetWeaponLink().IsUndergroundMap() || m_params.useUnderground))
        PlayVoice(0);
}

// Keeps ammo between 0 and ammoCount. Running empty also takes the team counter snapshot, so a
// reload by points counts only what is gained from then on.
void WeaponBase::AddAmmo(int32_t delta) {
    ammo += delta;
    if (ammo <= 0) {
        teamPointsSnapshot = ReadTeamCounter();
        ammo = 0;
        // Replaces the wait EmitBullets set just before: after the last round the reload starts 20
        // steps later, or without delay when reloadTime is under 20.
        fireWait = m_params.reloadTime >= 20 ? 20 : 0;
    }
    if (ammo > m_params.ammoCount) ammo = m_params.ammoCount;
}

// Fires the first shot of a burst at once and leaves the rest to OnUpdate. With fireBurstCount 3,
// one shot leaves here and burstLeft is 2.
void WeaponBase::StartBurst() {
    if (!CanFire()) return;
    if (m_owner && !IsControlledHere()) return;
    if (m_params.lockonType != 0) {
        // A weapon that needs a lock does not fire without one, and no round is spent.
        if (lockedTargets.empty()) return;
        // The locks decide the burst (one shot each) or the shot (one bullet each).
        const auto locks = static_cast<int32_t>(lockedTargets.size());
        // This overwrites the weapon's own parameters, and the value stays until the next burst.
        // Four locks give either four shots or four bullets in each shot.
        if (m_params.lockonDistributionType == 0)
            m_params.fireBurstCount = locks;
        else
            m_params.fireCount = locks;
    }
    lockVolleyCounter = 0;
    burstLeft = std::max(m_params.fireBurstCount - 1, 0);
    OnShoot(m_params.ammoCount - ammo);
    if (singleBurstMagazine && burstLeft == 0) ammo = 0;
}

// Both references are weak, so a record does not keep its target alive. An empty target clears
// them, which EmitBullets uses to clean the record after a shot.
void WeaponBase::AimAtTarget(BulletBase::InitParam& record, const AttackTargetRef& target) {
    record.m_attack_target = target ? AttackTargetWeak(target) : AttackTargetWeak();
    record.m_target = target && target->object
                          ? tpk::ut::WeakPtr<SceneObject>(target->object->LockSelf())
                          : tpk::ut::WeakPtr<SceneObject>();
}

// Shots go round the muzzles in turn: with three muzzles, shot 4 uses index 1. Without muzzles the
// result is 0 and must not be used as an index, so callers test for that first.
size_t WeaponBase::MuzzleIndex(int32_t shot) const {
    const uint32_t number = shot < 0 ? 0u : static_cast<uint32_t>(shot);
    return m_muzzles.empty() ? 0 : number % m_muzzles.size();
}

void WeaponBase::BeginShot(int32_t shot) {
    if (m_ejectAtFire) EjectShellCase();
    PlayModelAnimation(fireAnimation, 0);
    m_loadCountdown = m_loadDelay;
    // The muzzle is brought up to date here because EmitBullets takes both position and direction
    // from its matrix.
    if (!m_muzzles.empty()) UpdateMuzzle(m_muzzles[MuzzleIndex(shot)]);
}

// Only the side that controls the weapon gets past the first line. The event is sent first also
// because EmitBullets advances shotSerial, and the event has to carry the serial of the first
// bullet.
void WeaponBase::FireShot(int32_t shot, const ShotParameter* shotParameter) {
    if (!IsControlledHere()) return;
    BeginShot(shot);
    // The event carries the locks as the shot finds them: the copy spends
    // them with its own bullets just as the bullets below do here.
    SendShotEvent(shot, FindShotParameter(shotParameter), shotSerial);
    EmitBullets(shot, shotParameter, shotSerial, false);
}

// Builds the orientation of one pellet: the spread turns the muzzle frame, fireVector is taken
// through that frame, and the accuracy cone scatters the result. Types 1 and 2 turn sideways, 3
// and 4 up and down; odd types pick a random angle, even ones space the pellets evenly. Other
// types have only the cone.
tpk::mt::Matrix WeaponBase::ComputePelletMatrix(const Muzzle& muzzle, int32_t count, float width, float extraYaw,
                                                int32_t pellet) {
    float start = 0.0f, step = 0.0f;
    // Five pellets with width 0.2 get -0.2, -0.1, 0, 0.1 and 0.2. A single pellet keeps angle 0 in
    // the even types, and the division by count - 1 is avoided.
    if (count > 1) {
        start = -width;
        step = 2.0f * width / static_cast<float>(count - 1);
    }
    tpk::mt::Matrix frame = muzzle.world;
    // The position is taken out so that only rotation is left; EmitBullets writes the spawn point
    // into that row afterwards.
    frame.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
    const int32_t type = m_params.fireSpreadType;
    if (type >= 1 && type <= 4) {
        float angle;
        if (type == 1 || type == 3)
            angle = -width + tpk::mt::RandomFloat(xgs::GlobalRandomSeed()) * 2.0f * width;
        else
            angle = start + static_cast<float>(pellet) * step;
        const float c = std::cos(angle), s = std::sin(angle);
        tpk::mt::Matrix turn = tpk::mt::kIdentityMatrix;
        if (type <= 2) {
            turn.SetRow(0, {c, 0.0f, -s, 0.0f});
            turn.SetRow(2, {s, 0.0f, c, 0.0f});
        } else {
            turn.SetRow(1, {0.0f, c, s, 0.0f});
            turn.SetRow(2, {0.0f, -s, c, 0.0f});
        }
        tpk::mt::Matrix rotated;
        tpk::mt::Matrix::Multiply(rotated, turn, frame);
        frame = rotated;
    }
    tpk::mt::Vector vector = m_params.fireVector;
    if (extraYaw != 0.0f) {
        // The turn of the quaternion (0, sin(e/2), 0, cos(e/2)) about up.
        tpk::mt::Matrix yaw = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::RotateY(yaw, extraYaw);
        vector = tpk::mt::Vector::Transform({vector.x, vector.y, vector.z, 0.0f}, yaw);
    }
    const tpk::mt::Vector r0 = frame.GetRow(0), r1 = frame.GetRow(1), r2 = frame.GetRow(2);
    // Takes the local vector into the world by the rows of the frame, so a fireVector of (0, 0, 1)
    // points along row 2.
    tpk::mt::Vector direction{vector.x * r0.x + vector.y * r1.x + vector.z * r2.x,
                              vector.x * r0.y + vector.y * r1.y + vector.z * r2.y,
                              vector.x * r0.z + vector.y * r1.z + vector.z * r2.z, 1.0f};
    direction = tpk::mt::RandomDirectionInCone(direction, 0.0f, m_params.fireAccuracy, xgs::GlobalRandomSeed());
    tpk::mt::Matrix out;
    tpk::mt::Matrix::FromDirection(out, direction);
    return out;
}

// Finds where the bullets start. If something stands between the weapon and the muzzle tip, they
// start just short of it, as a bullet made at the tip could begin on the far side of a wall.
tpk::mt::Vector WeaponBase::SpawnPoint(const Muzzle& muzzle) {
    tpk::mt::Vector origin = m_rootNode ? m_rootNode->world.GetRow(3) : GetWorld().GetRow(3);
    float factor = 0.99f;
    if (obstructionFromOwner && m_owner) {
        origin = m_owner->GetReferencePoint();
        factor = 0.9f;
    }
    const tpk::mt::Vector target = muzzle.world.GetRow(3);
    const tpk::mt::Vector half{kObstructionHalfExtent, kObstructionHalfExtent, kObstructionHalfExtent, 0.0f};
    // The box cast gathers candidates into m_obstruction, and the ray is then tested against that
    // list alone to get the exact distance. If either finds nothing, the muzzle itself is used.
    if (!hit_query::CastAabb(*m_obstruction, origin, target, half)) return target;
    pal::physics::RayInput ray;
    ray.from = xgs::havok::ToPhysics(origin);
    ray.to = xgs::havok::ToPhysics(target);
    pal::physics::ClosestRayHitCollector hit;
    hit_query::CastRayAgainstList(ray, m_obstruction->hits, hit);
    if (!hit.HasHit()) return target;
    // A hit halfway along puts the start at 0.495 of the way from the weapon, or at 0.45 when
    // measured from the owner.
    factor *= hit.GetHit().fraction;
    return {origin.x + (target.x - origin.x) * factor, origin.y + (target.y - origin.y) * factor,
            origin.z + (target.z - origin.z) * factor, 1.0f};
}

// Creates all bullets of one shot, then the flash, the sound, the next wait and the ammo cost. The
// serial is a reference, so the caller's count moves on by one for each bullet registered online.
void WeaponBase::EmitBullets(int32_t shot, const ShotParameter* shotParameter, int32_t& serial, bool replay) {
    // A weapon without a usable muzzle fires from its own world matrix.
    Muzzle fallback;
    fallback.world = GetWorld();
    const Muzzle& muzzle = m_muzzles.empty() ? fallback : m_muzzles[MuzzleIndex(shot)];

    int32_t pellets = m_params.fireCount;
    float width = m_params.fireSpreadWidth;
    float extraYaw = 0.0f;
    SceneObject::FactoryBase* bulletClass = m_bulletClass;
    BulletBase::InitParam* record = &bulletRecord;
    if (shotParameter) {
        if (shotParameter->bulletClass) bulletClass = shotParameter->bulletClass;
        // Each shot begins from a fresh copy, so the factors do not build up: damage 100 with
        // factor 1.5 gives 150 every time. The lifetime is cut to whole steps, 45 at 0.5 giving
        // 22.
        m_shotRecord = bulletRecord;
        m_shotRecord.m_damage = bulletRecord.m_damage * shotParameter->damageFactor;
        m_shotRecord.m_size = bulletRecord.m_size * shotParameter->sizeFactor;
        m_shotRecord.m_alive_time =
            static_cast<int32_t>(static_cast<float>(bulletRecord.m_alive_time) * shotParameter->lifetimeFactor);
        record = &m_shotRecord;
        if (shotParameter->spreadOverride) {
            pellets = shotParameter->pelletCount;
            width = shotParameter->spreadWidth;
            extraYaw = shotParameter->extraYaw;
        }
    }
    bulletRecord.m_model = m_ammoInstance;
    if (m_ammoInstance) bulletRecord.m_model_ref = AmmoInstanceRef();
    // The shot's copy was made before the model was filled in, so it has to be given the model
    // separately.
    if (record == &m_shotRecord) {
        m_shotRecord.m_model = bulletRecord.m_model;
        m_shotRecord.m_model_ref = bulletRecord.m_model_ref;
    }
    // Persistent locks are spread over the burst: shot k starts at lock k.
    size_t lock = 0;
    // The index may equal the number of locks, which simply means that the bullets of this shot
    // have no target.
    if (!m_params.lockonAutoTimeOut && lockVolleyCounter > 0)
        lock = std::min(static_cast<size_t>(lockVolleyCounter), lockedTargets.size());
    const bool lockPerBullet = m_params.lockonDistributionType != 0;
    const tpk::mt::Vector spawn = SpawnPoint(muzzle);
    record->m_damage_rate = bulletPowerFactor;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (bulletClass && system) {
        for (int32_t i = 0; i < pellets; ++i) {
            tpk::mt::Matrix matrix = ComputePelletMatrix(muzzle, pellets, width, extraYaw, i);
            matrix.SetRow(3, spawn);
            record->m_team = bulletTeam;
            record->m_owner_velocity = GetInheritedVelocity();
            AttackTargetRef target;
            if (lock < lockedTargets.size()) target = lockedTargets[lock].target.Lock();
            if (lockPerBullet && lock < lockedTargets.size()) {
                // A spent lock is erased and the next one slides into the same index, so the index
                // advances only when locks persist.
                if (m_params.lockonAutoTimeOut)
                    lockedTargets.erase(lockedTargets.begin() + static_cast<std::ptrdiff_t>(lock));
                else
                    ++lock;
            }
            AimAtTarget(*record, target);
            tpk::mt::RandomStep(randomState);
            // Each bullet gets its own seed from the top 16 bits of the weapon's random state,
            // which is stepped once for every pellet.
            record->m_random_seed = static_cast<uint16_t>(randomState >> 48);
            record->m_follow_matrix = &muzzle.world;
            SceneObject* made = system->CreateSceneObject(&matrix, bulletClass, *record);
            ++record->m_shot_index;
            auto* bullet = dynamic_cast<BulletBase*>(made);
            // An object that is not a bullet still exists in the scene, but it is not tracked and
            // takes no serial.
            if (!bullet) continue;
            if (target && target->active && !IsEnergyWeapon())
                guidedShots.push_back({tpk::ut::WeakPtr<SceneObject>(bullet->LockSelf()), AttackTargetWeak(target)});
            if (IsOnlineMode()) {
                SetupNetworkBullet(bullet, replay);
                // The peers name this bullet by the weapon's slot and its serial.
                const int32_t bulletSerial = serial++;
                GetBulletNet().RegisterBullet(*bullet, static_cast<int32_t>(m_slotIndex), bulletSerial);
            }
            // Persistent bullets join the spawned objects, so they hold back the reload, answer to
            // the secondary fire and are removed by Reload.
            if (bullet->persistent) m_spawned.push_back({tpk::ut::WeakPtr<SceneObject>(bullet->LockSelf()), 0, 0});
        }
    }
    record->m_damage_rate = 1.0f;
    // The muzzle may be the local fallback, so its address must not stay in the record after this
    // call. The model and target references are likewise held only for the length of the shot.
    record->m_follow_matrix = nullptr;
    record->m_model = nullptr;
    record->m_model_ref.Reset();
    bulletRecord.m_model = nullptr;
    bulletRecord.m_model_ref.Reset();
    AimAtTarget(*record, AttackTargetRef());
    // Here all pellets shared one lock, so it is used up once after the loop. The counter makes
    // the next shot of the burst take the following persistent lock.
    if (!lockPerBullet) {
        if (m_params.lockonAutoTimeOut && lock < lockedTargets.size())
            lockedTargets.erase(lockedTargets.begin() + static_cast<std::ptrdiff_t>(lock));
        ++lockVolleyCounter;
    }

    if (m_flashClass && system) {
        const tpk::mt::Vector at = muzzle.world.GetRow(3);
        if (system->QueryViewDistance(at, 2.0f).visible) {
            m_flashRecord.followMatrix = &muzzle.world;
            system->CreateSceneObject(&muzzle.world, m_flashClass, m_flashRecord);
            m_flashRecord.followMatrix = nullptr;
        }
    }
    WeaponSe shotSe;
    const WeaponSe* se = &m_fireSe;
    if (shotParameter && shotParameter->fireSe) {
        LoadSe(shotSe, shotParameter->fireSe);
        // The shot's own sound replaces the weapon's only if its bank was found; otherwise the
        // normal sound plays.
        if (shotSe.preset.bank) se = &shotSe;
    }
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (player && se->NamesCue()) {
        if (!se->loop) {
            player->Play3D(se->preset, muzzle.world.GetRow(3));
        } else if (!m_fireLoop || !m_fireLoop->IsPlaying()) {
            m_fireLoop = player->Play3D(se->preset, muzzle.world.GetRow(3));
        }
    }
    // Remote copies hold the loop longer: with fireInterval 6 it survives 26 steps without firing
    // instead of 10.
    if (se->loop) m_fireLoopHold = m_params.fireInterval + ((m_owner && m_owner->IsRemoteCopy()) ? 20 : 4);
    // Must come before AddAmmo, which puts its own wait in place when the magazine runs empty.
    fireWait = burstLeft > 0 ? m_params.fireBurstInterval : m_params.fireInterval;
    if (consumeAmmo) AddAmmo(-1);
    fireState = kFired;
    recoil = m_params.fireRecoil;
}

// Voice 0 plays if the weapon can be used here and has ammunition, voice 1 if it cannot be used; a
// usable but empty weapon stays silent. Taking it in hand twice has no further effect.
void WeaponBase::Activate() {
    if (selected) return;
    selected = 1;
    ResetFireState();
    const int32_t voices = m_params.equipVoice ? m_params.equipVoice->GetArrayCount() : 0;
    if (voices > 0 && equipVoiceCooldown == 0) {
        const bool usable = !GetWeaponLink().IsUndergroundMap() || m_params.useUnderground;
        if (WeaponConditionSwitch() == 0 && usable) {
            if (ammo > 0) PlayVoice(0);
        } else {
            PlayVoice(1);
        }
    }
    OnActivate();
}

void WeaponBase::Deactivate() {
    if (!selected) return;
    selected = 0;
    ResetFireState();
    OnDeactivate();
}

// Cuts off whatever firing was under way, both when the weapon is taken up and when it is put
// away.
void WeaponBase::ResetFireState() {
    // Both checks need burstLeft before it is cleared. A cut burst still costs the full
    // fireInterval, and a single-burst magazine is lost, so switching weapons is no shortcut past
    // either.
    if (singleBurstMagazine && burstLeft > 0) ammo = 0;
    if (burstLeft > 0) fireWait = m_params.fireInterval;
    snipeMode = 0;
    burstLeft = 0;
    triggerLatch = 0;
    triggerHeld = 0;
    triggerPressed = 0;
    zoom = 1.0f;
    ClearLockon();
    ownerRequest.active = 0;
    ownerRequest.restart = 0;
}

// Only empties the magazine; ReloadStep does the actual reload on later updates. The spawned
// objects are removed in any case, since live ones would hold the reload back.
void WeaponBase::Reload(bool) {
    if (ammo < m_params.ammoCount && m_params.reloadTime >= 0) ammo = 0;
    RemoveSpawnedObjects();
}

// Reports 1 while there is ammunition, while the shot wait still runs, or while spawned objects
// are alive. Otherwise it is the finished share: reloadTime 120 with 30 left gives 0.75.
float WeaponBase::GetReloadProgress() const {
    if (ammo > 0 || fireWait >= 1 || HasLiveSpawnedObjects()) return 1.0f;
    if (IsEnergyWeapon()) return 1.0f - energyLeft / m_params.energyChargeRequire;
    // A weapon that reloads at once has nothing left to wait for.
    if (m_params.reloadTime == 0) return 1.0f;
    return 1.0f - static_cast<float>(reloadCounter) / static_cast<float>(m_params.reloadTime);
}

// ---- secondary fire ----

void WeaponBase::SecondaryFire() {
    switch (m_params.secondaryFireType) {
        case 1:
            ToggleSnipeMode();
            break;
        case 2:
        case 3:
            PlayNamed(kActivateSound);
            NotifySpawnedObjects();
            // Type 3 also gives up the remaining rounds. The reload that follows still waits until
            // the notified objects are gone.
            if (m_params.secondaryFireType == 3 && ammo < m_params.ammoCount && m_params.reloadTime >= 0) ammo = 0;
            break;
        case 4:
        case 5: {
            OwnerActionMessage message{m_params.secondaryFireType == 4 ? 0 : 1, m_params.secondaryFireParameter};
            if (m_owner) m_owner->DeliverMessage(kMessageOwnerAction, &message);
            break;
        }
        case 6:
            OnSecondaryAction();
            break;
        default:
            break;
    }
}

void WeaponBase::ToggleSnipeMode() {
    if (m_params.secondaryFireType != 1) return;
    snipeMode = snipeMode ? 0 : 1;
    if (snipeMode) {
        PlayNamed(kSnipeOn);
        const tpk::TpoValue* parameter = m_params.secondaryFireParameter;
        // The zoom may be stored as a whole number or a float, and a missing parameter gives 0.
        // ResetFireState returns it to 1 when the weapon changes hands.
        zoom = !parameter ? 0.0f
               : parameter->Is(tpk::TpoValueType::Int) ? static_cast<float>(parameter->GetInt())
                                                       : parameter->GetFloat();
    } else {
        PlayNamed(kSnipeOff);
        zoom = 1.0f;
    }
}

// Runs once per update, so age counts the updates an object has been seen alive.
void WeaponBase::PruneSpawnedObjects() {
    for (auto it = m_spawned.begin(); it != m_spawned.end();) {
        if (!it->object.Lock()) {
            it = m_spawned.erase(it);
        } else {
            ++it->age;
            ++it;
        }
    }
}

// Tests each reference itself, as an object can disappear between two prunings and leave its entry
// behind.
bool WeaponBase::HasLiveSpawnedObjects() const {
    for (const SpawnedObject& spawned : m_spawned)
        if (spawned.object.Lock()) return true;
    return false;
}

void WeaponBase::NotifySpawnedObjects() {
    int32_t index = 0;
    for (auto it = m_spawned.begin(); it != m_spawned.end();) {
        xgs::game::SceneObjectHandle object = it->object.Lock();
        if (!object) {
            it = m_spawned.erase(it);
            continue;
        }
        // An object is marked only when it accepts the message, so one that refuses is asked again
        // next time. The index counts only the objects asked in this call: if the first of three
        // was notified before, the others get 0 and 1.
        if (!it->notified) {
            SpawnedNotifyMessage message{index};
            ++index;
            if (object->DeliverMessage(kMessageSpawnedNotify, &message)) it->notified = 1;
        }
        ++it;
    }
}

// The list is emptied at once, so HasLiveSpawnedObjects returns false right afterwards and the
// reload can go ahead.
void WeaponBase::RemoveSpawnedObjects() {
    for (SpawnedObject& spawned : m_spawned)
        if (xgs::game::SceneObjectHandle object = spawned.object.Lock()) object->Remove();
    m_spawned.clear();
}
