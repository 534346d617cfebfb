// UfoMother401_FinalCannon01: weapon set-up, the choice of attack, the
// genocide shot and the lightning salvo.
#include "game/enemies/motherships/UfoMother401_FinalCannon01.h"

#include <algorithm>

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

// Registers the five actions and starts waiting. Each attack is a charge followed by its fire
// action, which returns to ActionWait; OnStrengthSet supplies the bullets and the first countdown.
UfoMother401_FinalCannon01::UfoMother401_FinalCannon01(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_CannonPanel(param) {
    AddKindActions(m_agent, this,
                   {&UfoMother401_FinalCannon01::ActionWait, &UfoMother401_FinalCannon01::ActionChargeGenocide,
                    &UfoMother401_FinalCannon01::ActionFireGenocide, &UfoMother401_FinalCannon01::ActionChargeLightning,
                    &UfoMother401_FinalCannon01::ActionFireLightning});
    m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionWait);
}

// Only the charge sound is kept in a handle; the fire sounds are started with PlaySound and are
// not stopped here.
UfoMother401_FinalCannon01::~UfoMother401_FinalCannon01() { UfoMother401MuzzleRecord::StopSound(muzzle.chargeSound, kSoundFade); }

// The spread narrows in a straight line as strength grows and stops at kSpreadMin. FireBolt uses
// it as the outer angle of its cone, so stronger cannons scatter less.
float UfoMother401_FinalCannon01::SpreadOf(float strength) {
    return std::max(kSpreadAtZero - kSpreadPerLevel * strength / 10.0f, kSpreadMin);
}

void UfoMother401_FinalCannon01::OnStrengthSet(float strength) {
    const float x = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float players = data.GetPlayerCountFactor();
    const tpk::TpoDocument document = GetParameterDocument();
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(LockSelf());
    intervalMin = kIntervalMin;
    intervalMax = kIntervalMax;
    countdown = tpk::mt::RandomInt(seed1, 0, kFirstCountdown);

    // Both bullet parameters start from defaults, so nothing set for an earlier strength is left
    // in them.
    genocide = BulletBase::InitParam();
    genocide.m_owner = self;
    genocide.m_speed = 0.01f;
    genocide.m_alive_time = 1800;
    genocide.m_damage = 70.0f * x * factors.durability * players;
    genocide.m_explosion = 60.0f;
    genocide.m_size = 100.0f;
    genocide.m_color = {100.0f, 10.0f, 50.0f, 1.0f};
    genocide.m_custom_parameter = document.FindValue(kKeyGenocideCustom);
    genocide.m_hit_se = UfoMother401HitSound(*this, kSoundGenocideHit);

    lightning = BulletBase::InitParam();
    lightning.m_owner = self;
    lightning.m_speed = 5.0f + 0.1f * x;
    lightning.m_alive_time = 120;
    lightning.m_damage = 3.0f * x * factors.attack * players;
    lightning.m_size = 5.0f + 0.1f * x;
    lightning.m_color = {1.0f, 1.0f, 5.0f, 1.0f};
    lightning.m_custom_parameter = document.FindValue(kKeyLightningCustom);
    lightning.m_hit_se = UfoMother401HitSound(*this, kSoundLightningHit);

    spread = SpreadOf(strength);
    genocideFactory = UfoMother401FindBulletFactory(document.GetString(kKeyGenocideFactory, nullptr), m_genocideTraced,
                                                    u"UfoMother401_FinalCannon01");
    lightningFactory = UfoMother401FindBulletFactory(document.GetString(kKeyLightningFactory, nullptr),
                                                     m_lightningTraced, u"UfoMother401_FinalCannon01");
}

// ---- Damage ----

// Every hit counts, on whatever body it lands; a released panel takes none.
bool UfoMother401_FinalCannon01::IsDamageable(const DamageInfo&) { return !released; }

// ---- The attack cycle ----

void UfoMother401_FinalCannon01::ActionWait(int32_t phase, void*, void*) {
    // The countdown moves only while the panel is armed and docked; otherwise it keeps its value.
    if (phase != 1 || !armed || !docked) return;
    if (--countdown > 0) return;
    // The interval is drawn on every peer, before the owner's choice.
    countdown = intervalMin + tpk::mt::RandomInt(seed1, 0, intervalMax - intervalMin);
    // A copy stops here with a fresh interval already counting and changes to a charge only when
    // the owner announces one.
    if (IsRemoteCopy()) return;
    // Only the bits above the low 32 are compared: raising kGenocideBelow makes the genocide shot
    // more frequent and the lightning rarer.
    if ((tpk::mt::RandomStep(seed1) >> 32) < kGenocideBelow) {
        ++genocideAttacks;
        m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionChargeGenocide);
    } else {
        ++lightningAttacks;
        m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionChargeLightning);
    }
}

// Shared entry of both charges. `action` must be the charge being entered, because it is what gets
// announced to the copies.
void UfoMother401_FinalCannon01::EnterCharge(Method action, const Vector& colour, int32_t sound) {
    Announce(m_agent, action);
    // The colour is set before the glow is turned on, so it never lights up in the colour of the
    // attack before.
    muzzle.SetGlowColour(colour);
    muzzle.SetGlow(true);
    // Stops a charge sound that is still held, since the next line replaces the only handle to it.
    UfoMother401MuzzleRecord::StopSound(muzzle.chargeSound, 0.0f);
    muzzle.chargeSound = PlayHeldSound(sound);
}

// Runs in the exit phase of both charges, so sound and glow end however the charge is left. The
// sound is cut without a fade.
void UfoMother401_FinalCannon01::LeaveCharge() {
    UfoMother401MuzzleRecord::StopSound(muzzle.chargeSound, 0.0f);
    muzzle.SetGlow(false);
}

void UfoMother401_FinalCannon01::ActionChargeGenocide(int32_t phase, void*, void*) {
    if (phase == 0) EnterCharge(&UfoMother401_FinalCannon01::ActionChargeGenocide, {10.0f, 1.0f, 5.0f, 1.0f},
                                kSoundGenocideCharge);
    if (phase == 2) LeaveCharge();
    // Only the owner ends the charge; a copy goes on glowing and humming until the fire action is
    // announced.
    if (phase == 1 && !IsRemoteCopy() && m_actionRecord.time > kChargeSeconds)
        m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionFireGenocide);
}

// The entry announces and plays the sound; the single shot follows in the first step.
void UfoMother401_FinalCannon01::ActionFireGenocide(int32_t phase, void*, void*) {
    if (phase == 0) {
        Announce(m_agent, &UfoMother401_FinalCannon01::ActionFireGenocide);
        PlaySound(kSoundGenocideFire);
        return;
    }
    if (phase != 1) return;
    FireGenocide();
    // Not limited to the owner: ActionWait announces nothing in this class, so each copy has to
    // fire its own shot and find its own way back.
    m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionWait);
}

void UfoMother401_FinalCannon01::ActionChargeLightning(int32_t phase, void*, void*) {
    if (phase == 0) EnterCharge(&UfoMother401_FinalCannon01::ActionChargeLightning, {1.0f, 1.0f, 5.0f, 1.0f},
                                kSoundLightningCharge);
    if (phase == 2) LeaveCharge();
    // As with the genocide charge, the owner alone decides when to fire.
    if (phase == 1 && !IsRemoteCopy() && m_actionRecord.time > kChargeSeconds)
        m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionFireLightning);
}

void UfoMother401_FinalCannon01::ActionFireLightning(int32_t phase, void*, void*) {
    if (phase == 0) {
        Announce(m_agent, &UfoMother401_FinalCannon01::ActionFireLightning);
        // Twice the charge colour, {1, 1, 5}, so the muzzle flares up for the salvo. The glow is
        // turned on again because LeaveCharge turns it off.
        muzzle.SetGlowColour({2.0f, 2.0f, 10.0f, 1.0f});
        muzzle.SetGlow(true);
        PlaySound(kSoundLightningFire);
        // Must restart at 0, or a second salvo would begin past the last bolt step and end without
        // its bolts.
        fireStep = 0;
        return;
    }
    if (phase == 2) {
        muzzle.SetGlow(false);
        return;
    }
    const int32_t step = fireStep++;
    // Bolts fall on step 0 and each multiple of kBoltEvery up to and including kLastBoltStep:
    // kLastBoltStep / kBoltEvery + 1 bolts, rounded down before the one is added.
    if (step % kBoltEvery == 0 && step <= kLastBoltStep) FireBolt();
    // Tested after the shot, so a bolt due on the last step still leaves. Copies end the salvo by
    // the same count, without an announcement.
    if (step >= kLastBoltStep) m_agent.ChangeAction(&UfoMother401_FinalCannon01::ActionWait);
}

// Straight down whatever the target does; only the lightning is aimed. The shot is counted even if
// no bullet comes of it.
void UfoMother401_FinalCannon01::FireGenocide() {
    ++genocideShots;
    const tpk::mt::Matrix shot = muzzle.Shot(*this, UfoMother401MuzzleRecord::Down(*this));
    if (UfoMother401FireBullet(*this, genocideFactory, genocide, shot)) ++bulletsMade;
}

void UfoMother401_FinalCannon01::FireBolt() {
    const tpk::mt::Matrix at = muzzle.World(*this);
    // Row 3 of the world matrix is the muzzle's position, from which the aim is measured.
    const Vector from = at.GetRow(3);
    // Stays the aim when there is no live target or the target's point coincides with the muzzle.
    Vector aim = UfoMother401MuzzleRecord::Down(*this);
    // Asked again for each bolt, so the salvo follows a target that moves or changes.
    if (const GameObjectBase* target = GetLiveTarget()) {
        // The target's first aim point when it has one, else its position.
        const Vector point = target->GetReferencePoint();
        const Vector d{point.x - from.x, point.y - from.y, point.z - from.z, 0.0f};
        // A zero vector cannot be normalised, so that case keeps the downward aim.
        if (tpk::mt::Vec3LengthSq(d) > 0.0f) {
            aim = d;
            tpk::mt::Vec3Normalize(aim);
        }
    }
    // Angles from 0 to `spread` around the aim, drawn from seed1. Each bolt takes its own draw,
    // even when no bullet can be made, so a missing bullet class does not shift the later draws.
    const Vector direction = tpk::mt::RandomDirectionInCone(aim, 0.0f, spread, seed1);
    ++bolts;
    boltDirections.push_back(direction);
    if (UfoMother401FireBullet(*this, lightningFactory, lightning, muzzle.Shot(*this, direction))) ++bulletsMade;
}
