// The gun battery kinds: the single-shot cycle and its three kinds' bullet
// values, and the rapid cannon's charge and burst.
#include "game/enemies/motherships/UfoMother401_GunBattery.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"

using tpk::mt::Vector;

namespace {

// `from` turned toward `to` (both unit) by at most `limit` radians.
Vector TurnToward(const Vector& from, const Vector& to, float limit) {
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    const float c = std::clamp(tpk::mt::Vec3Dot(from, to), -1.0f, 1.0f);
    const float angle = std::acos(c);
    // A target within reach is taken exactly, so the direction settles on it instead of swinging
    // past.
    if (angle <= limit) return to;
    // Taking away the part of `to` along `from` leaves the sideways part. With from (0, -1, 0), to
    // (1, 0, 0) and limit 0.05, across is (1, 0, 0) and the result about (0.05, -0.999, 0).
    Vector across = tpk::mt::Vec3Sub(to, tpk::mt::Vec3Scale(from, c));
    across.w = 0.0f;
    // Exactly opposite directions leave no sideways part and so no plane to turn in. The direction
    // is kept, as normalizing a near-zero vector would give garbage.
    if (tpk::mt::Vec3LengthSq(across) <= 1e-12f) return from;
    tpk::mt::Vec3Normalize(across);
    Vector out = tpk::mt::Vec3Add(tpk::mt::Vec3Scale(from, std::cos(limit)), tpk::mt::Vec3Scale(across, std::sin(limit)));
    out.w = 0.0f;
    // The rapid cannon feeds the result back in on every step, so rounding errors in its length
    // must not build up.
    tpk::mt::Vec3Normalize(out);
    return out;
}

}  // namespace

// ---- The single-shot kinds ----

UfoMother401_GunBatteryShot::UfoMother401_GunBatteryShot(xgs::game::SceneObject::InitParamBase& param, float range_,
                                                         int32_t intervalMin_, int32_t intervalMax_, float fireDelay_,
                                                         bool shotSound_)
    : UfoMother401_GunBatteryBase(param), fireDelay(fireDelay_), shotSound(shotSound_ ? 1 : 0) {
    range = range_;
    intervalMin = intervalMin_;
    intervalMax = intervalMax_;
    // The first wait is drawn from 0, not from intervalMin, which spreads the opening shots: a
    // small laser may wait anything from 0 to 119 steps.
    fireCountdown = tpk::mt::RandomInt(seed1, 0, intervalMax);
    // The list must keep the order of ShotAction, since ChangeAction and the payload methods
    // select actions by those indices.
    AddKindActions(this, {&UfoMother401_GunBatteryShot::ActionIdle, &UfoMother401_GunBatteryShot::ActionFire});
    ChangeAction(kActionIdle);
}

void UfoMother401_GunBatteryShot::ActionIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Idle is not announced for these kinds: a copy gets back here by itself once its own shot
        // is done.
        if (glowOn) SetGlow(false);
        return;
    }
    if (phase == 1 && CountDown()) ChangeAction(kActionFire);
}

void UfoMother401_GunBatteryShot::ActionFire(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        SetGlow(true);
        return;
    }
    if (phase == 2) {
        SetGlow(false);
        return;
    }
    if (m_actionRecord.time < fireDelay) return;
    // The aim is taken now, not when the light came on, so a target that moved during the delay is
    // still aimed at. The shot then strays by at most aimCone radians.
    Vector direction;
    AimDirection(direction);
    direction = tpk::mt::RandomDirectionInCone(direction, 0.0f, aimCone, xgs::GlobalRandomSeed());
    direction.w = 0.0f;
    FireBullet(direction, kSoundBullet);
    if (shotSound) PlaySound(kSoundShot);
    // Leaving at once makes this a single shot, and the exit phase puts the glow out.
    ChangeAction(kActionIdle);
}

void UfoMother401_GunBatteryShot::WriteActionPayload(tpk::SerialStream& stream, uint32_t index) {
    // Only the fire event carries a countdown. ReadActionPayload must test the same index, or
    // reader and writer would disagree about what the stream holds.
    if (index == kActionFire) WriteCountdown(stream);
}

void UfoMother401_GunBatteryShot::ReadActionPayload(tpk::SerialStream& stream, uint32_t index) {
    if (index == kActionFire) ReadCountdown(stream);
}

UfoMother401_GunBattery_SmallLaser::UfoMother401_GunBattery_SmallLaser(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_GunBatteryShot(param, 700.0f, 60, 120, 1.5f, true) {
    // The call is made here because a virtual call from the base constructor would not reach this
    // override. It gives the gun the values of strength 10 until another strength is set.
    OnStrengthSet(10.0f);
}

void UfoMother401_GunBattery_SmallLaser::OnStrengthSet(float strength) {
    const float k = strength / 10.0f;
    // The record is reset first, so the fields not assigned below start from the reset state and
    // not from an earlier strength.
    ResetBulletRecord();
    bulletRecord.m_speed = 30.0f;
    bulletRecord.m_alive_time = 60;
    bulletRecord.m_size = 1.0f;
    bulletRecord.m_damage = k * 5.0f * AttackScale();
    bulletRecord.m_hit_impulse_adjust = 0.05f;
    bulletRecord.m_color = {0.5f, 1.5f, 0.5f, 1.0f};
    // The cone is 0.23 at strength 10 and shrinks to its floor of 0.05 at strength 100 (k = 10).
    aimCone = std::max(0.05f, 0.25f - 0.02f * k);
}

UfoMother401_GunBattery_Sniper::UfoMother401_GunBattery_Sniper(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_GunBatteryShot(param, 500.0f, 300, 420, 3.0f, false) {
    OnStrengthSet(10.0f);
}

void UfoMother401_GunBattery_Sniper::OnStrengthSet(float strength) {
    const float k = strength / 10.0f;
    ResetBulletRecord();
    // Speed is 5.5 at strength 10 and reaches its cap of 20 at k = 30; the size below shrinks from
    // 3.8 to its floor of 2 at k = 10.
    bulletRecord.m_speed = std::min(20.0f, 5.0f + 0.5f * k);
    bulletRecord.m_alive_time = 180;
    bulletRecord.m_size = std::max(2.0f, 4.0f - 0.2f * k);
    bulletRecord.m_damage = k * 0.5f * AttackScale();
    bulletRecord.m_hit_impulse_adjust = 0.05f;
    const float h = std::min(1.0f, 1.0f + 0.1f * k);
    bulletRecord.m_color = {0.5f * h, 0.5f * h, 1.2f * h, 1.0f};
    aimCone = 0.01f;
}

UfoMother401_GunBattery_PlasmaCannon::UfoMother401_GunBattery_PlasmaCannon(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_GunBatteryShot(param, 500.0f, 900, 1260, 3.0f, false) {
    OnStrengthSet(10.0f);
}

void UfoMother401_GunBattery_PlasmaCannon::OnStrengthSet(float strength) {
    const float k = strength / 10.0f;
    ResetBulletRecord();
    bulletRecord.m_speed = std::min(2.0f, 0.5f + 0.05f * k);
    bulletRecord.m_alive_time = 600;
    bulletRecord.m_size = 6.0f;
    // The radius is 9.55 at strength 10 (k = 1), exactly 10 at k = 10, and is capped at 20 from k
    // = 210.
    bulletRecord.m_explosion = std::min(20.0f, 10.0f + 0.05f * (k - 10.0f));
    bulletRecord.m_damage = k * 20.0f * AttackScale();
    bulletRecord.m_color = {5.0f, 2.5f, 5.0f, 1.0f};
    aimCone = 0.1f;
}

// ---- The rapid cannon ----

UfoMother401_GunBattery_RapidCannon::UfoMother401_GunBattery_RapidCannon(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_GunBatteryBase(param) {
    range = 500.0f;
    intervalMin = 5400;
    intervalMax = 7560;
    // Here too the first wait starts from 0, so the first charge can come at once or after nearly
    // 126 s.
    fireCountdown = tpk::mt::RandomInt(seed1, 0, intervalMax);
    AddKindActions(this, {&UfoMother401_GunBattery_RapidCannon::ActionIdle,
                          &UfoMother401_GunBattery_RapidCannon::ActionCharge,
                          &UfoMother401_GunBattery_RapidCannon::ActionBurst});
    OnStrengthSet(10.0f);
    ChangeAction(kActionIdle);
}

UfoMother401_GunBattery_RapidCannon::~UfoMother401_GunBattery_RapidCannon() {
    // Both sounds are stopped outright, without the fades of the exit phases, so none outlives a
    // battery removed in mid-charge or mid-burst.
    for (xgl::anm::SoundPlaybackHandle* sound : {&m_chargeSound, &m_burstSound}) {
        if (*sound) (*sound)->Stop();
        sound->Reset();
    }
}

void UfoMother401_GunBattery_RapidCannon::OnStrengthSet(float strength) {
    const float k = strength / 10.0f;
    ResetBulletRecord();
    bulletRecord.m_speed = 40.0f;
    bulletRecord.m_alive_time = 15;
    bulletRecord.m_size = 2.0f + 0.025f * (k - 1.0f);
    bulletRecord.m_damage = k * 0.25f * AttackScale();
    bulletRecord.m_hit_impulse_adjust = 0.005f;
    bulletRecord.m_damage_param = 0.95f;
    bulletRecord.m_color = {0.8f, 0.2f, 0.8f, 1.0f};
    aimCone = std::max(0.05f, 0.18f - 0.02f * k);
    // Radians per step: 0.0004 at strength 10 is 0.024 per second, so a whole 30 s burst can turn
    // by about 0.72 radians, or 41 degrees.
    trackingRate = std::min(0.05f, 0.0004f + 0.000016f * (k - 1.0f));
}

void UfoMother401_GunBattery_RapidCannon::ActionIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        SetGlow(false);
        return;
    }
    if (phase == 1 && CountDown()) ChangeAction(kActionCharge);
}

void UfoMother401_GunBattery_RapidCannon::ActionCharge(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        SetGlow(true);
        m_chargeSound = StartSound(kSoundShot);
        return;
    }
    if (phase == 2) {
        if (m_chargeSound) m_chargeSound->FadeOut(kChargeFade);
        m_chargeSound.Reset();
        // The glow belongs to the charge only and goes out as the burst begins.
        SetGlow(false);
        return;
    }
    if (m_chargeSound) m_chargeSound->SetPosition(GetPosition());
    if (m_actionRecord.time >= kChargeSeconds) ChangeAction(kActionBurst);
}

void UfoMother401_GunBattery_RapidCannon::ActionBurst(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        // The stream starts around the panel's own downward axis, not at the target, and is swung
        // toward the aim afterwards. Normalizing matters because TurnToward expects unit vectors.
        const Vector up = GetWorld().GetRow(1);
        burstDirection = tpk::mt::RandomDirectionInCone({-up.x, -up.y, -up.z, 0.0f}, 0.0f, aimCone, xgs::GlobalRandomSeed());
        burstDirection.w = 0.0f;
        tpk::mt::Vec3Normalize(burstDirection);
        m_burstSound = StartSound(kSoundBullet);
        return;
    }
    if (phase == 2) {
        if (m_burstSound) m_burstSound->FadeOut(kBurstFade);
        m_burstSound.Reset();
        return;
    }
    if (m_burstSound) m_burstSound->SetPosition(GetPosition());
    Vector aim;
    AimDirection(aim);
    // The turn is made on every step but a bullet leaves only on every second, so neighbouring
    // bullets differ by up to twice trackingRate.
    burstDirection = TurnToward(burstDirection, aim, trackingRate);
    const int32_t steps = m_actionRecord.steps;
    // Bullets leave on steps 0, 2, 4 and so on, and those on steps 0, 16, 32 use the marked sound,
    // one in eight. kMarkEvery should stay a multiple of kShotEvery, as the mark is tested only
    // when a bullet is fired.
    if (steps % kShotEvery == 0) FireBullet(burstDirection, steps % kMarkEvery == 0 ? kSoundMarked : -1);
    if (m_actionRecord.time >= kBurstSeconds) ChangeAction(kActionIdle);
}

void UfoMother401_GunBattery_RapidCannon::WriteActionPayload(tpk::SerialStream& stream, uint32_t index) {
    // The countdown travels with the charge, the action that ends the wait; the idle and burst
    // events carry none. ReadActionPayload has to match.
    if (index == kActionCharge) WriteCountdown(stream);
}

void UfoMother401_GunBattery_RapidCannon::ReadActionPayload(tpk::SerialStream& stream, uint32_t index) {
    if (index == kActionCharge) ReadCountdown(stream);
}
