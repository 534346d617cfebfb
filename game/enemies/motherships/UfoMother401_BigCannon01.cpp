// UfoMother401_BigCannon01: weapon set-up and the open, charge, fire and
// close cycle.
#include "game/enemies/motherships/UfoMother401_BigCannon01.h"

#include "base/math/Random.h"
#include "game/objects/GameDataLink.h"

// Registers the actions, looks up the hatch clips and starts waiting. The beam, the intervals and
// the first countdown are filled in by OnStrengthSet.
UfoMother401_BigCannon01::UfoMother401_BigCannon01(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_CannonPanel(param) {
    group = kGroupBigCannon;
    // Listed in the order of CannonAction, which numbers the actions from kBaseActions; keep the
    // two in step.
    AddKindActions(m_agent, this,
                   {&UfoMother401_BigCannon01::ActionWait, &UfoMother401_BigCannon01::ActionOpen,
                    &UfoMother401_BigCannon01::ActionOpened, &UfoMother401_BigCannon01::ActionCharge,
                    &UfoMother401_BigCannon01::ActionFire, &UfoMother401_BigCannon01::ActionClose});
    // Without a main layer both clips stay -1: PlayClip then does nothing, and the open and close
    // actions end at their first step.
    if (m_mainLayer >= 0) {
        const xgl::anm::CASController& controller = m_model.Controller();
        m_openClip = controller.GetAnimationIndex(m_mainLayer, u"open", false);
        m_closeClip = controller.GetAnimationIndex(m_mainLayer, u"close", false);
    }
    m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionWait);
}

// The panel can go in the middle of a charge or a beam, so both held sounds are faded out here as
// well as in the actions' exit phases.
UfoMother401_BigCannon01::~UfoMother401_BigCannon01() {
    UfoMother401MuzzleRecord::StopSound(muzzle.chargeSound, kFireFade);
    UfoMother401MuzzleRecord::StopSound(muzzle.fireSound, kFireFade);
}

// Rebuilds the whole weapon for a strength, where 10 is the unit: strength 25 gives x = 2.5 and a
// beam damage of 25 before the attack and player count factors. A further call also draws the
// countdown afresh.
void UfoMother401_BigCannon01::OnStrengthSet(float strength) {
    const float x = strength / 10.0f;
    const GameDataLink& data = GetGameData();
    const tpk::TpoDocument document = GetParameterDocument();
    intervalMin = kIntervalMin;
    intervalMax = kIntervalMax;
    countdown = tpk::mt::RandomInt(seed1, 0, kFirstCountdown);
    beam = BulletBase::InitParam();
    beam.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    beam.m_speed = kBeamSpeed;
    beam.m_alive_time = kBeamLife;
    beam.m_damage = kBeamDamage * x * data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    beam.m_size = kBeamSize;
    beam.m_color = {0.5f, 1.5f, 0.5f, 1.0f};
    beam.m_custom_parameter = document.FindValue(kKeyBulletCustom);
    LookUpFactory();
}

// Runs from OnStrengthSet and again on each Update. A parameter file without the key passes a null
// name on.
void UfoMother401_BigCannon01::LookUpFactory() {
    bulletFactory = UfoMother401FindBulletFactory(GetParameterDocument().GetString(kKeyBulletFactory, nullptr),
                                                  m_factoryTraced, u"UfoMother401_BigCannon01");
}

// ---- Passes ----

void UfoMother401_BigCannon01::Update(const xgs::game::UpdateContext& context) {
    UfoMother401_CannonPanel::Update(context);
    // Looked up every step: a class registered later is found then.
    LookUpFactory();
}

// ---- The attack cycle ----

void UfoMother401_BigCannon01::PlayClip(int32_t clip) {
    // A missing layer or clip leaves the model as it is, so callers must not wait for a clip that
    // never started.
    if (m_mainLayer < 0 || clip < 0) return;
    m_model.Controller().PlayIndex(m_mainLayer, clip, 0);
    SetLayerSpeed(1.0f);
}

// No layer counts as finished; otherwise the cycle would stay in the open or close action for
// good.
bool UfoMother401_BigCannon01::IsClipAtEnd() {
    return m_mainLayer < 0 || m_model.Controller().IsFinished(m_mainLayer);
}

// In these actions phase 0 is the entry, 1 a step and 2 the exit.
void UfoMother401_BigCannon01::ActionWait(int32_t phase, void*, void*) {
    if (phase == 0) Announce(m_agent, &UfoMother401_BigCannon01::ActionWait);
    // Undocked or disarmed, the countdown is frozen, not reset, and goes on from the same value
    // later.
    if (phase != 1 || !armed || !docked) return;
    // The decrement comes first, so a copy counts too, even below zero, but stays here until the
    // owner's announcement. Should it stop being a copy by then, it opens at its next step.
    if (--countdown > 0 || IsRemoteCopy()) return;
    // 1200 plus 0 to 600 steps. Drawn now but counted down only once this action runs again, so
    // opening, firing and closing add to the pause between beams.
    countdown = intervalMin + tpk::mt::RandomInt(seed1, 0, intervalMax - intervalMin);
    m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionOpen);
}

void UfoMother401_BigCannon01::ActionOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        Announce(m_agent, &UfoMother401_BigCannon01::ActionOpen);
        PlayClip(m_openClip);
        return;
    }
    // The clip index is tested as well as the layer: with no open clip, IsClipAtEnd would report
    // on whatever the layer played before.
    if (phase == 1 && !IsRemoteCopy() && (m_openClip < 0 || IsClipAtEnd()))
        m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionOpened);
}

void UfoMother401_BigCannon01::ActionOpened(int32_t phase, void*, void*) {
    if (phase == 0) Announce(m_agent, &UfoMother401_BigCannon01::ActionOpened);
    // Lasts one step and does not ask IsRemoteCopy: a copy goes on to the charge by itself.
    if (phase == 1) m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionCharge);
}

void UfoMother401_BigCannon01::ActionCharge(int32_t phase, void*, void*) {
    if (phase == 0) {
        Announce(m_agent, &UfoMother401_BigCannon01::ActionCharge);
        muzzle.SetGlow(true);
        // The old sound is stopped before its handle is overwritten; after that nothing here could
        // stop it.
        UfoMother401MuzzleRecord::StopSound(muzzle.chargeSound, 0.0f);
        muzzle.chargeSound = PlayHeldSound(kSoundCharge);
        return;
    }
    // Sound and glow end in the exit phase, so they stop whichever action follows. ActionFire
    // turns the glow on again at its entry.
    if (phase == 2) {
        UfoMother401MuzzleRecord::StopSound(muzzle.chargeSound, kChargeFade);
        muzzle.SetGlow(false);
        return;
    }
    if (!IsRemoteCopy() && m_actionRecord.time > kChargeSeconds) m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionFire);
}

void UfoMother401_BigCannon01::ActionFire(int32_t phase, void*, void*) {
    if (phase == 0) {
        Announce(m_agent, &UfoMother401_BigCannon01::ActionFire);
        muzzle.SetGlow(true);
        UfoMother401MuzzleRecord::StopSound(muzzle.fireSound, 0.0f);
        muzzle.fireSound = PlayHeldSound(kSoundFire);
        fireStep = 0;
        return;
    }
    if (phase == 2) {
        UfoMother401MuzzleRecord::StopSound(muzzle.fireSound, kFireFade);
        muzzle.SetGlow(false);
        return;
    }
    // Takes the count before raising it, so the first step is 0 and fires at once.
    const int32_t step = fireStep++;
    if (step % kBeamEvery == 0) FireBeam();
    // Step 600 still fires, and step 601 closes: 301 shots in all on the owner. A copy has no
    // limit of its own and fires every second step until the close reaches it.
    if (!IsRemoteCopy() && step > kFireSteps) m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionClose);
}

void UfoMother401_BigCannon01::ActionClose(int32_t phase, void*, void*) {
    if (phase == 0) {
        Announce(m_agent, &UfoMother401_BigCannon01::ActionClose);
        PlayClip(m_closeClip);
        return;
    }
    if (phase == 1 && !IsRemoteCopy() && (m_closeClip < 0 || IsClipAtEnd()))
        m_agent.ChangeAction(&UfoMother401_BigCannon01::ActionWait);
}

// beamShots counts the attempt and bulletsMade only a bullet that was really made, so the two part
// when the firing helper reports failure.
void UfoMother401_BigCannon01::FireBeam() {
    ++beamShots;
    lastShotDirection = UfoMother401MuzzleRecord::Down(*this);
    if (UfoMother401FireBullet(*this, bulletFactory, beam, muzzle.Shot(*this, lastShotDirection))) ++bulletsMade;
}
