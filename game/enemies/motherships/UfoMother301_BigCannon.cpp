// UfoMother301_BigCannon: the counter-turn, the eight actions (closed to
// fall), the laser sweep and its events.
#include "game/enemies/motherships/UfoMother301_BigCannon.h"

#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

UfoMother301_BigCannon::UfoMother301_BigCannon(InitParam& param) : UfoMother301_PartsBase(param, false) {
    bigCannonMarker = 1;
    m_document = GetParameterDocument();
    laser.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    // These values are the same for every shot. Explosion, custom parameter, hit sound, team and
    // owner are filled in by FireLaserShot.
    laser.m_speed = 20.0f;
    laser.m_alive_time = 60;
    laser.m_damage = 5000.0f;
    laser.m_size = 50.0f;
    laser.m_color = {1.0f, 1.0f, 1.0f, 1.0f};
    m_agent.Bind(&m_record, this);
    // The order of this table is part of the event format: SendActionEvent sends an index into it
    // and ReceiveEvent switches by that index. Closed is 0, fire is 4 and fall is 7, so moving an
    // entry changes what peers tell each other. The table must be filled before the first
    // ChangeAction.
    m_record.table.AddMethods(this, {&UfoMother301_BigCannon::ActionClosed, &UfoMother301_BigCannon::ActionOpening,
                                     &UfoMother301_BigCannon::ActionReady, &UfoMother301_BigCannon::ActionCharge,
                                     &UfoMother301_BigCannon::ActionFire, &UfoMother301_BigCannon::ActionClosing,
                                     &UfoMother301_BigCannon::ActionDestroyed, &UfoMother301_BigCannon::ActionFall});
    m_agent.ChangeAction(&UfoMother301_BigCannon::ActionClosed);
    // A starting level, so the cannon has durability before OnAiActivate applies the real
    // strength.
    ApplyLevel(10.0f);
}

UfoMother301_BigCannon::~UfoMother301_BigCannon() {
    // The cannon can go in the middle of a charge, without the exit phase that normally stops this
    // held sound.
    if (m_chargeSound) m_chargeSound->Stop();
    m_chargeSound.Reset();
}

// Sets the maximum and refills the current durability to it, so calling it later also undoes any
// damage taken.
void UfoMother301_BigCannon::ApplyLevel(float strength) { maxDurability = durability = LevelDurability(strength); }

bool UfoMother301_BigCannon::OnAiActivate() {
    ApplyLevel(aiStrength);
    return true;
}

void UfoMother301_BigCannon::Update(const xgs::game::UpdateContext& context) {
    UfoMother301_PartsBase::Update(context);
    --damageSoundCooldown;
    counterTurn -= kCounterTurn;
    // The rotation about the vertical axis is rebuilt from the summed angle each step, so rounding
    // errors do not pile up in the matrix. Row 3 is left alone, which keeps the local offset.
    const float c = std::cos(counterTurn), s = std::sin(counterTurn);
    localMatrix.SetRow(0, {c, 0.0f, -s, 0.0f});
    localMatrix.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    localMatrix.SetRow(2, {s, 0.0f, c, 0.0f});
    StateMachine::Step(m_record, context);
    // Comes after the state machine step, so a charge sound started in this very step is placed as
    // well.
    if (m_chargeSound) m_chargeSound->SetPosition(GetPosition());
}

void UfoMother301_BigCannon::OnDamageReaction(DamageInfo& damage) {
    // TakeDamage reports true when the hit should end the cannon, and that switches to
    // ActionDestroyed from whichever action is running.
    if (TakeDamage(damage, kDamageSound)) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionDestroyed);
}

// ---- Actions ----

void UfoMother301_BigCannon::ActionClosed(int32_t phase, void*, void*) {
    if (phase == 0) PlayMain(u"close_state");
    if (phase == 1 && PartActiveFlag) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionOpening);
}

void UfoMother301_BigCannon::ActionOpening(int32_t phase, void*, void*) {
    if (phase == 0) PlayMain(u"open");
    if (phase == 1 && IsClipAtEnd()) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionReady);
    // The flash happens on exit: light jumps to 10 with a target of 1, so it marks the end of the
    // opening.
    if (phase == 2) {
        targetLightColour = {1.0f, 1.0f, 1.0f, 1.0f};
        lightColour = {10.0f, 10.0f, 10.0f, 1.0f};
    }
}

void UfoMother301_BigCannon::ActionReady(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent();
    if (phase != 1) return;
    // The order of tests sets the priority: closing beats firing, and automatic fire beats a
    // single shot. Since the automatic branch returns early, a pending single shot stays set until
    // automatic fire is off.
    if (!PartActiveFlag) {
        m_agent.ChangeAction(&UfoMother301_BigCannon::ActionClosing);
        return;
    }
    if (PartAutoFireFlag && !PartSpareFlag) {
        m_agent.ChangeAction(&UfoMother301_BigCannon::ActionCharge);
        return;
    }
    // A single shot asked for; a spare swallows it.
    const uint8_t once = PartFireOnceFlag;
    PartFireOnceFlag = 0;
    if (once && !PartSpareFlag) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionCharge);
}

void UfoMother301_BigCannon::ActionCharge(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        return;
    }
    // Every way out of the charge passes here, including closing and destruction, so the held
    // sound cannot outlast the action.
    if (phase == 2) {
        if (m_chargeSound) m_chargeSound->Stop();
        m_chargeSound.Reset();
        return;
    }
    // The cues compare for equality, so each one plays once as the step count passes it.
    const int32_t s = m_record.steps;
    if (s == kChargeSoundStep) {
        m_chargeSound = PlayPresetHeld(kChargeSound, GetPosition());
        ++soundsPlayed;
    } else if (s == kChargedSoundStep) {
        PlaySelf(kChargedSound);
    } else if (s == kChargeCueEnd) {
        if (m_chargeSound) m_chargeSound->Stop();
        m_chargeSound.Reset();
    }
    // The glow climbs from 2 at the sound step to 7 after 240 steps and 12 after 480. Before the
    // sound step the clamp holds it at 2. Taking the larger value per channel keeps a brighter
    // flash from being dimmed.
    const float g = std::max(static_cast<float>(s - kChargeSoundStep) / 480.0f, 0.0f);
    const float glow = 10.0f * g + 2.0f;
    lightColour = {std::max(lightColour.x, glow), std::max(lightColour.y, glow), std::max(lightColour.z, glow),
                   std::max(lightColour.w, glow)};
    if (!PartActiveFlag) {
        m_agent.ChangeAction(&UfoMother301_BigCannon::ActionClosing);
        return;
    }
    if (s >= kChargeSteps) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionFire);
}

void UfoMother301_BigCannon::ActionFire(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        // Chosen once per sweep, so all its shots lie in one tilted plane. For a random value from
        // 0 to 1 the tilt is between -0.5 and 0.5 radians.
        sweepYaw = tpk::mt::RandomFloat(seed1) - 0.5f;
        fireStep = 0;
        PlaySelf(kFireSound);
        return;
    }
    if (phase != 1) return;
    // The sweep counts its own steps from 0: the clock of an action entered
    // from another's step already reads 1 at its first step.
    const int32_t s = fireStep++;
    lightColour = {50.0f, 50.0f, 100.0f, 1.0f};
    // A remote copy only runs the count and the light here. Its shots come from ReceiveEvent, and
    // firing here too would double them.
    if (!IsRemoteCopy()) {
        FireLaserShot(s);
        SendShotEvent(s);
    }
    // The shot is fired before this test, so a sweep covers steps 0 to 61. The active flag is not
    // read during the sweep; ActionReady looks at it afterwards.
    if (s > 60) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionReady);
}

void UfoMother301_BigCannon::ActionClosing(int32_t phase, void*, void*) {
    if (phase == 0) PlayMain(u"close");
    if (phase == 1 && IsClipAtEnd()) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionClosed);
}

void UfoMother301_BigCannon::ActionDestroyed(int32_t phase, void*, void*) {
    if (phase == 0) EnterDestroyed(kDestroyedSound);
    if (phase == 1 && StepDestroyed(m_record.steps)) m_agent.ChangeAction(&UfoMother301_BigCannon::ActionFall);
}

void UfoMother301_BigCannon::ActionFall(int32_t phase, void*, void*) {
    if (phase == 0) {
        EnterFall(kFallSound);
        return;
    }
    if (phase != 1) return;
    const int32_t s = m_record.steps;
    // Three blasts, each lower than the last: 400, 500 and 600 units below the cannon's position.
    // The sound plays only with the first.
    if (s == 360 || s == 380 || s == 400) {
        if (s == 360) PlaySelf(kExplosionSound);
        const Vector at = GetPosition();
        const float drop = 400.0f + static_cast<float>(s - 360) * 5.0f;
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, -1.0f, 0.0f, 0.0f}, 0.0f, kFallCone, xgs::GlobalRandomSeed());
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnLargeExplosion({at.x, at.y - drop, at.z, 1.0f}, d, 3.0f, 1.0f);
    }
    if (s >= kFallRemoveStep) Remove();
}

// ---- The sweep ----

void UfoMother301_BigCannon::FireLaserShot(int32_t step) {
    // Turns the step into a swing angle: step 0 gives -1.5 radians, step 30 gives 0 and step 60
    // gives 1.5.
    const float phi = (static_cast<float>(step) / 30.0f - 1.0f) * 1.5f;
    const float theta = sweepYaw;
    // The direction has length 1 for any pair of angles. With both at 0 it is (0, -1, 0), straight
    // down in the cannon's own frame.
    const Vector d{std::sin(phi), -std::cos(theta) * std::cos(phi), -std::sin(theta) * std::cos(phi), 0.0f};
    Matrix local;
    Matrix::FromDirection(local, d);
    local.SetRow(3, {0.0f, -kMuzzleDrop, 0.0f, 1.0f});
    Matrix shot;
    // Direction and muzzle offset are local, so the product with the world matrix makes the beam
    // follow the cannon's turning and place.
    Matrix::Multiply(shot, local, GetWorld());
    // Step 0 is a multiple, so each sweep opens with a blast. A blast takes element 1 of the
    // custom data and an ordinary shot element 0.
    const bool blast = step % kBlastEvery == 0;
    const tpk::TpoValue* custom = m_document.FindValue(kKeyLaserCustom);
    laser.m_explosion = blast ? kBlastRadius : 0.0f;
    laser.m_custom_parameter = custom ? custom->GetElement(blast ? 1 : 0) : nullptr;
    laser.m_hit_se = blast ? HitSound(kHitSound) : audio::SePreset();
    laser.m_team = team;
    // Team and owner are read again for each shot, so a change since construction reaches the
    // bullet.
    laser.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    lastShotDirection = shot.GetRow(2);
    ++shots;
    if (blast) ++blastShots;
    if (xgs::game::System* system = xgs::game::System::GetInstance()) system->CreateLaserBullet02(&shot, laser);
}

// ---- Online ----

void UfoMother301_BigCannon::SendShotEvent(int32_t step) {
    // The step number is enough to send, because the receiver works out the swing angle and the
    // blast choice from it.
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventShot);
    stream.WriteInt(step);
    SendEvent(stream, false);
    ++eventsSent;
}

// Ready, Charge and Fire call this on entry. Closing and opening are not announced here, as each
// peer's cannon takes those from its part flags.
void UfoMother301_BigCannon::SendActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    const uint8_t index = m_agent.GetCurrentActionIndex();
    if (index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventAction + index);
    SendEvent(stream, false);
    ++eventsSent;
}

void UfoMother301_BigCannon::ReceiveEvent(tpk::SerialStream& stream) {
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) return;
    if (code == kEventShot) {
        const int64_t step = stream.ReadInt();
        // The step is checked while still 64 bits wide, before the cast could cut it down. A value
        // out of range would also send the beam outside the sweep.
        if (stream.IsFailed() || step < 0 || step > kLastShot) {
            tpk::DebugPrint(u"UfoMother301_BigCannon::ReceiveEvent( bad shot step )\n");
            return;
        }
        FireLaserShot(static_cast<int32_t>(step));
        return;
    }
    if (code == kEventDamage) {
        Vector at{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector3(at) || stream.IsFailed()) return;
        DamageSound(kDamageSound, {at.x, at.y, at.z, 1.0f});
        return;
    }
    // A destroyed cannon plays its own end: a late switch would bring it back.
    if (code >= kEventAction && code <= kEventAction + 7 && !destroyed && durability > 0.0f)
        m_agent.ChangeAction(static_cast<uint32_t>(code - kEventAction));
}
